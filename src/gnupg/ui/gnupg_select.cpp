/*
 * Shows a three-entry choice and returns the outcome through EndModal. The constructor builds the
 * controls, has the programs detected and then fills in the version texts. Picking an entry goes
 * through after_pick, which may move the selection, and OK hands the selection to confirm_choice,
 * which stores the prefix. The position of an entry is its meaning: 0 off, 1 gpg, 2 gpg2.
 */
#include "gnupg/ui/gnupg_select.h"

#include <wx/sizer.h>

#include "common/messages.h"
#include "common/ui/thrower.h"
#include "gnupg/gpg_program.h"

const long gnupg_select::ID_STATICTEXT1 = wxNewId();
const long gnupg_select::ID_CHOICE1 = wxNewId();
const long gnupg_select::ID_BUTTON1 = wxNewId();
const long gnupg_select::ID_BUTTON2 = wxNewId();

// The table stays empty because the constructor connects the handlers with Bind.
wxBEGIN_EVENT_TABLE(gnupg_select, wxDialog)
wxEND_EVENT_TABLE()

gnupg_select::gnupg_select(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                           const wxSize& size)
    : StaticText1(nullptr), Choice1(nullptr), Button1(nullptr), Button2(nullptr) {
  Create(parent, id, wxEmptyString, pos, size, wxDEFAULT_DIALOG_STYLE, wxT("id"));
  wxFlexGridSizer* grid = new wxFlexGridSizer(0, 2, 0, 0);
  const int flags = wxALL | wxALIGN_CENTER_VERTICAL;

  StaticText1 = new wxStaticText(this, ID_STATICTEXT1, tr("Select GnuPG"), wxDefaultPosition,
                                 wxDefaultSize, 0, wxT("ID_STATICTEXT1"));
  StaticText1->SetFont(ward::sans_font(11));
  grid->Add(StaticText1, 1, flags, 5);

  Choice1 = new wxChoice(this, ID_CHOICE1, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                         wxDefaultValidator, wxT("ID_CHOICE1"));
  // Keep this order: the indexes are passed unchanged to program_entry, after_pick and
  // confirm_choice.
  Choice1->Append(tr("disable GnuPG"));
  Choice1->Append(tr("gpg"));
  Choice1->Append(tr("gpg2"));
  Choice1->SetSelection(0);
  Choice1->SetFont(ward::sans_font(10));
  grid->Add(Choice1, 1, flags | wxEXPAND, 5);

  Button1 = new wxButton(this, ID_BUTTON1, tr("OK"), wxDefaultPosition, wxDefaultSize, 0,
                         wxDefaultValidator, wxT("ID_BUTTON1"));
  Button1->SetFont(ward::sans_font(11));
  grid->Add(Button1, 1, flags, 5);
  Button2 = new wxButton(this, ID_BUTTON2, tr("Cancel"), wxDefaultPosition, wxDefaultSize, 0,
                         wxDefaultValidator, wxT("ID_BUTTON2"));
  Button2->SetFont(ward::sans_font(11));
  grid->Add(Button2, 1, flags, 5);

  Bind(wxEVT_CHOICE, &gnupg_select::OnChoice, this, ID_CHOICE1);
  Bind(wxEVT_BUTTON, &gnupg_select::OnOk, this, ID_BUTTON1);
  Bind(wxEVT_BUTTON, &gnupg_select::OnCancel, this, ID_BUTTON2);
  ward::escape_presses(this, ID_BUTTON2);

  // Must come before the texts and the preselection, which read the found flags and the prefix it
  // sets.
  ward::gnupg::detect_programs();
  Choice1->SetString(1, ward::gnupg::program_entry(1));
  Choice1->SetString(2, ward::gnupg::program_entry(2));
  Choice1->SetSelection(ward::gnupg::preselection());

  SetSizer(grid);
  grid->Fit(this);
  grid->SetSizeHints(this);
}

gnupg_select::~gnupg_select() = default;

void gnupg_select::OnChoice(wxCommandEvent& event) {
  const int sel = event.GetSelection();
  if (sel == wxNOT_FOUND) return;
  const int shown = ward::gnupg::after_pick(sel);
  // SetSelection sends no choice event, so the correction does not call this handler again.
  if (shown != sel) Choice1->SetSelection(shown);
}

void gnupg_select::OnOk(wxCommandEvent&) { EndModal(ward::gnupg::confirm_choice(Choice1->GetSelection())); }

// Leaves the prefix alone, though detection may already have set it when the dialog was built.
void gnupg_select::OnCancel(wxCommandEvent&) { EndModal(0); }
