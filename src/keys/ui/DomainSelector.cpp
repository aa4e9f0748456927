/*
 * Presents the session's domain list in a modal editor and passes each button on to the functions
 * of the domain editor. The line index is the only thing exchanged: line n of ListBox1 must stand
 * for entry n of domain_list. Handlers that reorder the list therefore end the dialog with a code
 * that asks the opener for a new one, while deletion removes the matching line and the remaining
 * actions leave the lines alone. Several handlers call EndModal without testing IsModal, so the
 * dialog has to be run with ShowModal.
 */
#include "keys/ui/DomainSelector.h"

#include <wx/sizer.h>

#include "common/messages.h"
#include "common/ui/thrower.h"
#include "elliptic/elliptic.h"
#include "keys/domain_editor.h"
#include "session/session_state.h"

// As these are filled in at static initialisation, they are not compile-time constants and cannot
// serve as case labels.
const long DomainSelector::ID_BUTTON1 = wxNewId();
const long DomainSelector::ID_TEXTCTRL1 = wxNewId();
const long DomainSelector::ID_BUTTON2 = wxNewId();
const long DomainSelector::ID_STATICTEXT1 = wxNewId();
const long DomainSelector::ID_LISTBOX1 = wxNewId();
const long DomainSelector::ID_BUTTON9 = wxNewId();
const long DomainSelector::ID_BUTTON3 = wxNewId();
const long DomainSelector::ID_BUTTON4 = wxNewId();
const long DomainSelector::ID_BUTTON5 = wxNewId();
const long DomainSelector::ID_BUTTON7 = wxNewId();
const long DomainSelector::ID_BUTTON6 = wxNewId();
const long DomainSelector::ID_BUTTON8 = wxNewId();
const long DomainSelector::ID_BUTTON10 = wxNewId();
const long DomainSelector::ID_BUTTON11 = wxNewId();
const long DomainSelector::ID_BUTTON12 = wxNewId();
const long DomainSelector::ID_BUTTON13 = wxNewId();

using namespace ward::keys;

DomainSelector::DomainSelector(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                               const wxSize& size) {
  Create(parent, id, wxEmptyString, pos, size, wxDEFAULT_DIALOG_STYLE, wxT("id"));
  const int flags = wxALL | wxEXPAND;
  // Creates a button without placing it in a sizer, so creation order, which also sets the default
  // tab order, is independent of the layout below.
  auto button = [this](long bid, const char* name, const char* label, int points) {
    wxButton* b = new wxButton(this, bid, tr(label), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, wxString::FromUTF8(name));
    b->SetFont(ward::sans_font(points));
    return b;
  };
  // Controls in creation order; the names are the identifiers' names.
  Button1 = button(ID_BUTTON1, "ID_BUTTON1", "Ok/\naccept changes\nfor session", 10);
  Button1->SetBackgroundColour(wxColour(149, 250, 143));
  TextCtrl1 = new wxTextCtrl(this, ID_TEXTCTRL1, tr("Chose Domain!"), wxDefaultPosition,
                             wxDefaultSize, 0, wxDefaultValidator, wxT("ID_TEXTCTRL1"));
  // The heading is a text control used for display only; disabling it keeps it from taking input
  // or focus.
  TextCtrl1->Disable();
  TextCtrl1->SetFont(ward::sans_font(11));
  Button2 = button(ID_BUTTON2, "ID_BUTTON2", "Exit\ndiscard sessions\nchanges", 10);
  StaticText1 = new wxStaticText(this, ID_STATICTEXT1, tr("Select Domain!"), wxDefaultPosition,
                                 wxDefaultSize, 0, wxT("ID_STATICTEXT1"));
  StaticText1->SetFont(ward::sans_font(7));
  ListBox1 = new wxListBox(this, ID_LISTBOX1, wxDefaultPosition, wxSize(300, 180), 0, nullptr,
                           wxLB_SINGLE, wxDefaultValidator, wxT("ID_LISTBOX1"));
  ListBox1->SetFont(ward::sans_font(7));
  // One row of the table below. It holds the address of the member pointer, not the pointer
  // itself, because the button does not exist yet when the table is written.
  struct small_button {
    wxButton** at;
    long id;
    const char* name;
    const char* label;
  };
  // The row order decides both creation and position. In two columns the eleven entries give six
  // rows: default and delete, the two sorts, import and top, bottom and export, analyze and
  // permanent, and show parameters alone in the last.
  const small_button smalls[] = {
      {&Button9, ID_BUTTON9, "ID_BUTTON9", "Set as new\ndefault"},
      {&Button3, ID_BUTTON3, "ID_BUTTON3", "Delete\nDomain"},
      {&Button4, ID_BUTTON4, "ID_BUTTON4", "Sort for\nsize asc"},
      {&Button5, ID_BUTTON5, "ID_BUTTON5", "Sort for\nsize desc"},
      {&Button7, ID_BUTTON7, "ID_BUTTON7", "Import new\ndomain(s)"},
      {&Button6, ID_BUTTON6, "ID_BUTTON6", "Move to top"},
      {&Button8, ID_BUTTON8, "ID_BUTTON8", "Move to\nbottom"},
      {&Button10, ID_BUTTON10, "ID_BUTTON10", "Export domain"},
      {&Button11, ID_BUTTON11, "ID_BUTTON11", "Analyze/check\ndomain"},
      {&Button12, ID_BUTTON12, "ID_BUTTON12", "Make changes\npermanent"},
      {&Button13, ID_BUTTON13, "ID_BUTTON13", "show domain\nparameters"},
  };
  // Sets the eleven member pointers, which have no initial value in the class. It must run before
  // the colours are set on Button12 and before the second loop adds the buttons to the grid.
  for (const small_button& s : smalls) *s.at = button(s.id, s.name, s.label, 7);
  Button12->SetForegroundColour(wxColour(195, 10, 10));
  Button12->SetBackgroundColour(wxColour(255, 224, 254));

  // Top row: Ok, heading, exit; then the list beside two columns of buttons.
  wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
  wxBoxSizer* head = new wxBoxSizer(wxHORIZONTAL);
  head->Add(Button1, 0, flags, 5);
  head->Add(TextCtrl1, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  head->Add(Button2, 0, flags, 5);
  top->Add(head, 0, wxEXPAND, 0);
  wxBoxSizer* body = new wxBoxSizer(wxHORIZONTAL);
  wxBoxSizer* left = new wxBoxSizer(wxVERTICAL);
  left->Add(StaticText1, 0, wxALL, 5);
  left->Add(ListBox1, 1, flags, 5);
  body->Add(left, 1, wxEXPAND, 0);
  wxFlexGridSizer* grid = new wxFlexGridSizer(0, 2, 0, 0);
  // Reads the pointers through the table again, so a new small button needs only a table row, a
  // member, an id and a binding.
  for (const small_button& s : smalls) grid->Add(*s.at, 1, flags, 3);
  body->Add(grid, 0, wxEXPAND, 0);
  top->Add(body, 1, wxEXPAND, 0);
  SetSizer(top);
  top->Fit(this);
  top->SetSizeHints(this);

  Bind(wxEVT_BUTTON, &DomainSelector::OnOk, this, ID_BUTTON1);
  // A double click shares the handler of the Ok button, which reads the selection from the list
  // and not from the event.
  Bind(wxEVT_LISTBOX_DCLICK, &DomainSelector::OnOk, this, ID_LISTBOX1);
  Bind(wxEVT_BUTTON, &DomainSelector::OnExitDiscard, this, ID_BUTTON2);
  ward::escape_presses(this, ID_BUTTON2);
  Bind(wxEVT_BUTTON, &DomainSelector::OnSetDefault, this, ID_BUTTON9);
  Bind(wxEVT_BUTTON, &DomainSelector::OnDeleteDomain, this, ID_BUTTON3);
  Bind(wxEVT_BUTTON, &DomainSelector::OnSortAsc, this, ID_BUTTON4);
  Bind(wxEVT_BUTTON, &DomainSelector::OnSortDesc, this, ID_BUTTON5);
  Bind(wxEVT_BUTTON, &DomainSelector::OnImportDomains, this, ID_BUTTON7);
  Bind(wxEVT_BUTTON, &DomainSelector::OnMoveTop, this, ID_BUTTON6);
  Bind(wxEVT_BUTTON, &DomainSelector::OnMoveBottom, this, ID_BUTTON8);
  Bind(wxEVT_BUTTON, &DomainSelector::OnExportDomain, this, ID_BUTTON10);
  Bind(wxEVT_BUTTON, &DomainSelector::OnAnalyze, this, ID_BUTTON11);
  Bind(wxEVT_BUTTON, &DomainSelector::OnMakePermanent, this, ID_BUTTON12);
  Bind(wxEVT_BUTTON, &DomainSelector::OnShowParams, this, ID_BUTTON13);

  // The lines are added in the order domain_lines returns them, and the list has no sort style.
  // Each handler below relies on that order being the order of domain_list.
  const wxArrayString lines = domain_lines(ward::session::domain_list());
  if (!lines.IsEmpty()) ListBox1->Append(lines);
}

DomainSelector::~DomainSelector() = default;

// Gives wxNOT_FOUND, which is -1, when no line is selected. Apart from OnOk, the handlers pass it
// on unchecked, so the editor functions receive -1 as a possible argument.
int DomainSelector::Selection() const { return ListBox1->GetSelection(); }

void DomainSelector::OnOk(wxCommandEvent&) {
  const int sel = Selection();
  // The index is checked against the current list and not just for its sign. Selecting the third
  // line ends with 2 if the list has such an entry; without a selection the result is
  // editor_no_choice.
  EndModal(valid_selection(ward::session::domain_list(), sel) ? sel : editor_no_choice);
}

// The discard runs first, while the dialog is still open, and its return value becomes the
// dialog's result.
void DomainSelector::OnExitDiscard(wxCommandEvent&) { EndModal(discard_session_changes(this)); }

void DomainSelector::OnSetDefault(wxCommandEvent&) { set_default_domain(Selection()); }

void DomainSelector::OnDeleteDomain(wxCommandEvent&) {
  const int sel = Selection();
  if (delete_domain(sel)) ListBox1->Delete(static_cast<unsigned>(sel));
}

void DomainSelector::OnSortAsc(wxCommandEvent&) {
  // Sorting works on the session's list directly, so the lines on screen are out of date
  // afterwards and the dialog has to end. The selection is lost with it.
  sort_domains(ward::session::domain_list(), true);
  EndModal(editor_redisplay);
}

void DomainSelector::OnSortDesc(wxCommandEvent&) {
  sort_domains(ward::session::domain_list(), false);
  EndModal(editor_redisplay);
}

void DomainSelector::OnImportDomains(wxCommandEvent&) {
  // Any other result keeps the dialog open, with its lines and selection as they were.
  if (import_domains() == editor_redisplay) EndModal(editor_redisplay);
}

// The dialog ends after each press, with whatever code the move returns; the move is finished
// before EndModal is called. The same holds for the move to the bottom.
void DomainSelector::OnMoveTop(wxCommandEvent&) { EndModal(move_domain_to_top(Selection())); }

void DomainSelector::OnMoveBottom(wxCommandEvent&) {
  EndModal(move_domain_to_bottom(Selection()));
}

// Export, like analysis and the parameter display, leaves the dialog open and ignores any result,
// so the user can go on with the same selection.
void DomainSelector::OnExportDomain(wxCommandEvent&) { export_domain(Selection()); }

void DomainSelector::OnAnalyze(wxCommandEvent&) { analyze_domain(Selection()); }

// Takes no index because it concerns the list as a whole; the selection plays no part.
void DomainSelector::OnMakePermanent(wxCommandEvent&) { make_list_permanent(); }

void DomainSelector::OnShowParams(wxCommandEvent&) { show_selected_parameters(Selection()); }
