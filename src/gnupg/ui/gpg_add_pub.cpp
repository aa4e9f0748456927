/*
 * Lets the user choose and maintain the public keys held in gpg_pubkeys. The constructor lays out
 * the controls, binds the handlers, starts the close timer and then reads the keys into the list
 * box. After that the row number links screen and data: the handlers use the selected row as an
 * index into gpg_pubkeys and hand that key to the shared helpers. The list box is a copy of the
 * key list, so it has to be refilled after a deletion or an import, or its rows would stand for
 * the wrong keys.
 */
#include "gnupg/ui/gpg_add_pub.h"

#include <wx/settings.h>
#include <wx/sizer.h>

#include "common/messages.h"
#include "common/ui/thrower.h"
#include "gnupg/gpg_key_ops.h"
#include "gnupg/gpg_keys.h"
#include "gnupg/ui/key_list_actions.h"

using ward::gnupg::chosen_row;
using ward::gnupg::key_button;
using ward::gnupg::list_pick;
using ward::gnupg::refill_list;

// The ids are drawn while the program starts, so their values are good for one run; the Bind calls
// in the constructor match events by them.
const long gpg_add_pub::ID_BUTTON1 = wxNewId();
const long gpg_add_pub::ID_STATICTEXT1 = wxNewId();
const long gpg_add_pub::ID_BUTTON5 = wxNewId();
const long gpg_add_pub::ID_LISTBOX1 = wxNewId();
const long gpg_add_pub::ID_BUTTON4 = wxNewId();
const long gpg_add_pub::ID_BUTTON2 = wxNewId();
const long gpg_add_pub::ID_BUTTON3 = wxNewId();
const long gpg_add_pub::ID_TEXTCTRL2 = wxNewId();
const long gpg_add_pub::ID_BUTTON6 = wxNewId();
const long gpg_add_pub::ID_STATICTEXT3 = wxNewId();

wxBEGIN_EVENT_TABLE(gpg_add_pub, wxDialog)
wxEND_EVENT_TABLE()

gpg_add_pub::gpg_add_pub(wxWindow* parent, wxWindowID id, const wxPoint&, const wxSize&) {
  // gpg_dialog makes no window in its own constructor, so Create must come before the controls
  // that take this as their parent. The caller's position and size are dropped: Fit below sets the
  // size from the controls.
  Create(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
         wxT("id"));
  wxFlexGridSizer* grid = new wxFlexGridSizer(0, 2, 0, 0);
  const int flags = wxALL | wxALIGN_CENTER_VERTICAL;

  Button1 = key_button(this, ID_BUTTON1, "Exit\nUse sel. key", "ID_BUTTON1", 10);
  Button1->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
  Button1->SetBackgroundColour(wxColour(240, 162, 133));
  grid->Add(Button1, 1, flags, 5);
  StaticText1 = new wxStaticText(this, ID_STATICTEXT1,
                                 tr("Select Key or Import GnuPG public key into GnuPG"),
                                 wxDefaultPosition, wxDefaultSize, 0, wxT("ID_STATICTEXT1"));
  StaticText1->SetFont(ward::sans_font(12));
  grid->Add(StaticText1, 1, flags, 5);

  Button5 = key_button(this, ID_BUTTON5, "Export selected\npublic key", "ID_BUTTON5", 8);
  grid->Add(Button5, 1, flags, 5);
  ListBox1 = new wxListBox(this, ID_LISTBOX1, wxDefaultPosition, wxSize(460, 160), 0, nullptr,
                           wxLB_SINGLE, wxDefaultValidator, wxT("ID_LISTBOX1"));
  ListBox1->SetFont(ward::sans_font(7));
  grid->Add(ListBox1, 1, wxALL | wxEXPAND, 5);

  Button4 = key_button(this, ID_BUTTON4, "Delete\nselected key", "ID_BUTTON4", 8);
  grid->Add(Button4, 1, flags, 5);
  Button2 = key_button(this, ID_BUTTON2, "Load key\nfrom file", "ID_BUTTON2", 8);
  grid->Add(Button2, 1, flags, 5);

  Button3 = key_button(this, ID_BUTTON3, "Load from \ntext field", "ID_BUTTON3", 8);
  grid->Add(Button3, 1, flags, 5);
  TextCtrl2 = new wxTextCtrl(this, ID_TEXTCTRL2, wxEmptyString, wxDefaultPosition,
                             wxSize(460, 120), wxTE_MULTILINE, wxDefaultValidator,
                             wxT("ID_TEXTCTRL2"));
  TextCtrl2->SetFont(ward::sans_font(6));
  grid->Add(TextCtrl2, 1, wxALL | wxEXPAND, 5);

  Button6 = key_button(this, ID_BUTTON6, "Sign selected key", "ID_BUTTON6", 0);
  grid->Add(Button6, 1, flags, 5);
  StaticText3 = new wxStaticText(this, ID_STATICTEXT3, tr("Insert armored asc above"),
                                 wxDefaultPosition, wxDefaultSize, 0, wxT("ID_STATICTEXT3"));
  StaticText3->SetFont(ward::sans_font(8));
  grid->Add(StaticText3, 1, flags, 5);

  SetSizer(grid);
  grid->Fit(this);
  grid->SetSizeHints(this);

  Bind(wxEVT_BUTTON, &gpg_add_pub::OnUseKey, this, ID_BUTTON1);
  ward::escape_presses(this, ID_BUTTON1);
  // A double click runs the handler of the exit button, so the clicked row becomes the chosen key
  // and the dialog ends with 1.
  Bind(wxEVT_LISTBOX_DCLICK, &gpg_add_pub::OnUseKey, this, ID_LISTBOX1);
  Bind(wxEVT_BUTTON, &gpg_add_pub::OnExportKey, this, ID_BUTTON5);
  Bind(wxEVT_BUTTON, &gpg_add_pub::OnDeleteKey, this, ID_BUTTON4);
  Bind(wxEVT_BUTTON, &gpg_add_pub::OnLoadFromFile, this, ID_BUTTON2);
  Bind(wxEVT_BUTTON, &gpg_add_pub::OnLoadFromText, this, ID_BUTTON3);
  Bind(wxEVT_BUTTON, &gpg_add_pub::OnSignKey, this, ID_BUTTON6);
  // No modal loop runs yet, so a failed check_setup below can do no more than set setup_failed;
  // this timer closes the dialog later.
  start_close_timer();

  if (check_setup(read_gpg_pubkeys(),
                  tr("No public key present!\nPlease create a first one using GnuPG "
                     "directly.\nAborting!"),
                  3))
    refill_list(ListBox1, gpg_pubkeys, list_pick::none);
}

gpg_add_pub::~gpg_add_pub() = default;

int gpg_add_pub::take_selection() {
  return ward::gnupg::take_row(ListBox1, gpg_pubkeys, ward::gnupg::select_pubkey);
}

// A missing selection is no error here: the row is negative, select_pubkey is skipped, the earlier
// chosen key stays and the result is still 1.
void gpg_add_pub::OnUseKey(wxCommandEvent&) {
  const int row = chosen_row(ListBox1, gpg_pubkeys);
  if (row >= 0) ward::gnupg::select_pubkey(row);
  EndModal(1);
}

void gpg_add_pub::OnExportKey(wxCommandEvent&) {
  const int row = take_selection();
  if (row < 0) return;
  ward::gnupg::export_chosen_key(false, gpg_pubkeys.lines[row], gpg_pubkeys.ids[row]);
}

void gpg_add_pub::OnDeleteKey(wxCommandEvent&) {
  const int row = take_selection();
  if (row < 0) return;
  // A false return leaves the list box as it is. After a deletion the keys are read again before
  // the refill, because the rows behind the deleted key move up.
  if (!gpg_delete_public(ward::gnupg::key_name(gpg_pubkeys, row))) return;
  if (read_gpg_pubkeys() < 1) {
    info_box(tr("error in Delete Key,\n should not occur?!?"));
    return;
  }
  refill_list(ListBox1, gpg_pubkeys, list_pick::none);
}

void gpg_add_pub::OnSignKey(wxCommandEvent&) {
  const int row = take_selection();
  if (row < 0) return;
  if (gpg_sign_key(ward::gnupg::key_name(gpg_pubkeys, row)))
    show_message(tr("Public key signed"), 1);
  else
    show_message(tr("Public key not signed!"), 2);
}

void gpg_add_pub::OnLoadFromFile(wxCommandEvent&) {
  // Unlike OnDeleteKey, this reads no keys itself: the refill shows gpg_pubkeys as the import left
  // it.
  if (ward::gnupg::import_chosen_file(false)) refill_list(ListBox1, gpg_pubkeys, list_pick::last);
}

// The pasted lines go to gpg's standard input: no file is made.
void gpg_add_pub::OnLoadFromText(wxCommandEvent&) {
  const int n = TextCtrl2->GetNumberOfLines();
  // 2000 lines pass and 2001 are refused, before a line is copied. An empty field still counts as
  // one line, so the import then gets a single empty string.
  if (n > max_text_lines) {
    show_message(tr("are you nuts!\nmore than 2000 lines!!!\naborting"), 5);
    return;
  }
  wxArrayString lines;
  for (int i = 0; i < n; ++i) lines.Add(TextCtrl2->GetLineText(i));
  if (ward::gnupg::import_public_text(lines))
    refill_list(ListBox1, gpg_pubkeys, list_pick::last);
  else
    show_message(tr("Import failed!"), 2);
}
