/*
 * Turns a chosen cipher file into a plaintext file through gpg_decrypt. The selector and a drop
 * both end in adopt_cipher, which fills the two file fields and remembers the folder for the next
 * selection. OnDoDecipher then works from the fields alone and checks them again before it calls
 * gpg_decrypt. The dialog stays open after a run, good or bad, so several ciphers can be handled
 * in turn.
 */
#include "gnupg/ui/gpg_dec_dialog.h"

#include <wx/filename.h>
#include <wx/sizer.h>

#include "common/files.h"
#include "common/messages.h"
#include "common/responder.h"
#include "common/ui/thrower.h"
#include "gnupg/gpg_cipher.h"
#include "gnupg/gpg_output.h"
#include "gnupg/ui/key_list_actions.h"
#include "session/process_state.h"

using ward::gnupg::key_button;
using ward::gnupg::task_field;
using ward::gnupg::task_label;

const long gpg_dec_dialog::ID_BUTTON3 = wxNewId();
const long gpg_dec_dialog::ID_STATICTEXT1 = wxNewId();
const long gpg_dec_dialog::ID_STATICTEXT4 = wxNewId();
const long gpg_dec_dialog::ID_TEXTCTRL3 = wxNewId();
const long gpg_dec_dialog::ID_BUTTON2 = wxNewId();
const long gpg_dec_dialog::ID_STATICTEXT5 = wxNewId();
const long gpg_dec_dialog::ID_TEXTCTRL6 = wxNewId();
const long gpg_dec_dialog::ID_BUTTON4 = wxNewId();

wxBEGIN_EVENT_TABLE(gpg_dec_dialog, wxDialog)
wxEND_EVENT_TABLE()

gpg_dec_dialog::gpg_dec_dialog(wxWindow* parent, wxWindowID, const wxPoint&, const wxSize&) {
  // The id given by the caller is not used; the window is made with -1.
  Create(parent, -1, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
         wxT("id"));
  wxFlexGridSizer* outer = new wxFlexGridSizer(0, 3, 0, 0);
  wxFlexGridSizer* grid = new wxFlexGridSizer(0, 3, 0, 0);
  grid->AddGrowableCol(1);
  const int flags = wxALL | wxALIGN_CENTER_VERTICAL;

  Button3 = key_button(this, ID_BUTTON3, "Exit/Cancel", "ID_BUTTON3", 11);
  Button3->SetBackgroundColour(wxColour(253, 229, 229));
  grid->Add(Button3, 1, flags, 5);
  StaticText1 = task_label(this, ID_STATICTEXT1, "Decode GnuPG Cipher", "ID_STATICTEXT1", 13);
  grid->Add(StaticText1, 1, flags, 5);
  // The grid fills row by row with three cells each, so a row without a third control needs this
  // spacer, or the next label would slide up into it.
  grid->AddSpacer(0);

  StaticText4 = task_label(this, ID_STATICTEXT4, "Cipher File:", "ID_STATICTEXT4", 7);
  grid->Add(StaticText4, 1, flags, 5);
  TextCtrl3 = task_field(this, ID_TEXTCTRL3, "ID_TEXTCTRL3", 7, 420);
  grid->Add(TextCtrl3, 1, flags | wxEXPAND, 5);
  Button2 = key_button(this, ID_BUTTON2, "Select Cipher", "ID_BUTTON2", 7);
  grid->Add(Button2, 1, flags, 5);

  StaticText5 = task_label(this, ID_STATICTEXT5, "Plaintext Filename", "ID_STATICTEXT5", 7);
  grid->Add(StaticText5, 1, flags, 5);
  TextCtrl6 = task_field(this, ID_TEXTCTRL6, "ID_TEXTCTRL6", 7, 420);
  // The user can't type here, but ChangeValue and GetValue still work on a disabled field, so the
  // name comes from adopt_cipher.
  TextCtrl6->Disable();
  grid->Add(TextCtrl6, 1, flags | wxEXPAND, 5);
  grid->AddSpacer(0);

  grid->AddSpacer(0);
  Button4 = key_button(this, ID_BUTTON4, "Do Decipher", "ID_BUTTON4", 11);
  Button4->SetBackgroundColour(wxColour(189, 213, 247));
  grid->Add(Button4, 1, flags, 5);

  outer->Add(grid, 1, wxALL | wxEXPAND, 5);
  SetSizer(outer);
  outer->Fit(this);
  outer->SetSizeHints(this);

  // This binds the dialog's own OnExit, which hides the one in gpg_dialog and ends with 0 instead
  // of 1.
  Bind(wxEVT_BUTTON, &gpg_dec_dialog::OnExit, this, ID_BUTTON3);
  ward::escape_presses(this, ID_BUTTON3);
  Bind(wxEVT_BUTTON, &gpg_dec_dialog::OnSelectCipher, this, ID_BUTTON2);
  Bind(wxEVT_BUTTON, &gpg_dec_dialog::OnDoDecipher, this, ID_BUTTON4);
  accept_drops(TextCtrl3, [this](const wxString& path) { adopt_cipher(path); });
}

gpg_dec_dialog::~gpg_dec_dialog() = default;

void gpg_dec_dialog::OnExit(wxCommandEvent&) { EndModal(0); }

void gpg_dec_dialog::adopt_cipher(const wxString& path) {
  if (!ward::file_exists(path)) {
    show_message(tr("file to decipher does not exist!\nDo Nothing."), 3);
    return;
  }
  TextCtrl3->ChangeValue(path);
  // For example, /tmp/report.pdf.gpg gives /tmp/report.pdf. The last 4 characters go whatever they
  // are, so note.asc gives note.
  TextCtrl6->ChangeValue(ward::gnupg::plaintext_name(path));
  cipher_work_path = wxFileName(path).GetPath();
}

void gpg_dec_dialog::OnSelectCipher(wxCommandEvent&) {
  const wxString start = cipher_work_path.empty() ? cryptpath : cipher_work_path;
  // The result goes straight to adopt_cipher, which makes the existence check; a path that fails
  // it leaves both fields and the remembered folder unchanged.
  adopt_cipher(ward::current_responder().choose_file(
      tr("Open a file to decipher"), start, wxEmptyString,
      tr("gpg cipher (*.gpg)|*.gpg|all files(*)|*"), ward::fd_open));
}

void gpg_dec_dialog::OnDoDecipher(wxCommandEvent&) {
  const wxString cipher = TextCtrl3->GetValue();
  // The file may have been moved or deleted since it was chosen, so the earlier check in
  // adopt_cipher is not enough.
  if (!ward::file_exists(cipher)) {
    show_message(tr("file to decipher does not exist!\nDo Nothing."), 3);
    return;
  }
  const wxString plain = TextCtrl6->GetValue();
  if (ward::gnupg::no_output_name(plain)) {
    show_message(tr("No plaintext file name!\nChoose the cipher with \"Select Cipher\"\nor drop "
                    "it on its field."),
                 3);
    return;
  }
  // The question comes up only when the plaintext file exists; any answer but yes leaves before
  // gpg_decrypt is called.
  if (ward::file_exists(plain) &&
      !ask_yes_no(tr("The plaintext file exists already:\n") + plain + tr("\nReplace it?")))
    return;
  if (gpg_decrypt(cipher, plain))
    show_message(tr("GnuPG Cipher decoded."), 3);
  else
    show_message(tr("Could not decode"), 10);
}
