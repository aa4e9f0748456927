/*
 * Enciphers a document for one recipient through gpg_encrypt. A chosen or dropped document goes to
 * propose_cipher, which derives the cipher name, while the recipient's fields are filled at set-up
 * from the current public key and later from the key chooser. OnMakeCipher reads the document,
 * cipher name and recipient back from the fields, so what stands there at the press of the button
 * is what counts. It refuses an existing cipher name instead of asking, and the dialog stays open
 * afterwards.
 */
#include "gnupg/ui/gpg_enc_dialog.h"

#include <wx/filename.h>
#include <wx/sizer.h>

#include "common/files.h"
#include "common/messages.h"
#include "common/responder.h"
#include "common/ui/thrower.h"
#include "gnupg/gpg_cipher.h"
#include "gnupg/gpg_keys.h"
#include "gnupg/ui/key_list_actions.h"
#include "session/process_state.h"

using ward::gnupg::key_button;
using ward::gnupg::task_field;
using ward::gnupg::task_label;

const long gpg_enc_dialog::ID_BUTTON1 = wxNewId();
const long gpg_enc_dialog::ID_STATICTEXT1 = wxNewId();
const long gpg_enc_dialog::ID_STATICTEXT3 = wxNewId();
const long gpg_enc_dialog::ID_TEXTCTRL2 = wxNewId();
const long gpg_enc_dialog::ID_BUTTON5 = wxNewId();
const long gpg_enc_dialog::ID_STATICTEXT2 = wxNewId();
const long gpg_enc_dialog::ID_TEXTCTRL1 = wxNewId();
const long gpg_enc_dialog::ID_STATICTEXT4 = wxNewId();
const long gpg_enc_dialog::ID_TEXTCTRL4 = wxNewId();
const long gpg_enc_dialog::ID_TEXTCTRL5 = wxNewId();
const long gpg_enc_dialog::ID_BUTTON6 = wxNewId();
const long gpg_enc_dialog::ID_BUTTON3 = wxNewId();

wxBEGIN_EVENT_TABLE(gpg_enc_dialog, wxDialog)
wxEND_EVENT_TABLE()

gpg_enc_dialog::gpg_enc_dialog(wxWindow* parent, wxWindowID id, const wxPoint&, const wxSize&) {
  // The window has to exist before the controls that name it as their parent. Position and size
  // from the caller are ignored, as Fit works out the size.
  Create(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
         wxT("id"));
  wxFlexGridSizer* grid = new wxFlexGridSizer(0, 3, 0, 0);
  grid->AddGrowableCol(1);
  const int flags = wxALIGN_CENTER_VERTICAL;

  Button1 = key_button(this, ID_BUTTON1, "Exit", "ID_BUTTON1", 11);
  Button1->SetBackgroundColour(wxColour(253, 208, 208));
  grid->Add(Button1, 1, flags, 0);
  StaticText1 = task_label(this, ID_STATICTEXT1, "GnuPG Encipher File", "ID_STATICTEXT1", 14);
  grid->Add(StaticText1, 1, flags, 0);
  grid->AddStretchSpacer();

  StaticText3 = task_label(this, ID_STATICTEXT3, "Document File:", "ID_STATICTEXT3", 7);
  grid->Add(StaticText3, 1, flags, 0);
  TextCtrl2 = task_field(this, ID_TEXTCTRL2, "ID_TEXTCTRL2", 7, 420);
  grid->Add(TextCtrl2, 1, flags | wxEXPAND, 0);
  Button5 = key_button(this, ID_BUTTON5, "Select Plainfile", "ID_BUTTON5", 7);
  grid->Add(Button5, 1, flags, 0);

  StaticText2 = task_label(this, ID_STATICTEXT2, "Name of Cipher:", "ID_STATICTEXT2", 7);
  grid->Add(StaticText2, 1, flags, 0);
  TextCtrl1 = task_field(this, ID_TEXTCTRL1, "ID_TEXTCTRL1", 7, 420);
  grid->Add(TextCtrl1, 1, flags | wxEXPAND, 0);
  grid->AddStretchSpacer();

  // This spacer takes the first of the three columns, so that the warning stands in the middle
  // one, above the key fields.
  grid->AddSpacer(10);
  StaticText4 = new wxStaticText(
      this, ID_STATICTEXT4,
      tr("Public Key of Recipient.\nDo not fetch from Keyserver! \nExplicitly imported from "
         "Source !YOU! evaluated as trustworthy."),
      wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE | wxBORDER_SIMPLE, wxT("ID_STATICTEXT4"));
  StaticText4->SetFont(ward::sans_font(11));
  StaticText4->SetForegroundColour(wxColour(213, 5, 5));
  grid->Add(StaticText4, 1, wxALIGN_CENTER, 0);
  grid->AddSpacer(10);

  TextCtrl4 = task_field(this, ID_TEXTCTRL4, "ID_TEXTCTRL4", 7, 270);
  grid->Add(TextCtrl4, 1, flags | wxEXPAND, 0);
  TextCtrl5 = task_field(this, ID_TEXTCTRL5, "ID_TEXTCTRL5", 7, 420);
  TextCtrl5->SetForegroundColour(wxColour(210, 8, 8));
  grid->Add(TextCtrl5, 1, flags | wxEXPAND, 0);
  Button6 = key_button(this, ID_BUTTON6, "Select\nrecipient key", "ID_BUTTON6", 7);
  grid->Add(Button6, 1, flags, 0);

  grid->AddStretchSpacer();
  Button3 = key_button(this, ID_BUTTON3, "Make GnuPG Cipher", "ID_BUTTON3", 11);
  Button3->SetBackgroundColour(wxColour(197, 198, 252));
  grid->Add(Button3, 1, flags, 0);

  SetSizer(grid);
  start_close_timer();
  grid->Fit(this);
  grid->SetSizeHints(this);

  // OnExit is the dialog's own here and hides the one in gpg_dialog, which would look at
  // setup_failed.
  Bind(wxEVT_BUTTON, &gpg_enc_dialog::OnExit, this, ID_BUTTON1);
  ward::escape_presses(this, ID_BUTTON1);
  Bind(wxEVT_BUTTON, &gpg_enc_dialog::OnSelectPlainfile, this, ID_BUTTON5);
  Bind(wxEVT_BUTTON, &gpg_enc_dialog::OnSelectRecipient, this, ID_BUTTON6);
  Bind(wxEVT_BUTTON, &gpg_enc_dialog::OnMakeCipher, this, ID_BUTTON3);
  // OnDropFile has already put the path into TextCtrl2 when this runs, so only the cipher name is
  // left to derive.
  accept_drops(TextCtrl2, [this](const wxString& path) {
    if (ward::file_exists(path))
      propose_cipher(path);
    else
      show_message(tr("Plainfile file does not exist"), 2);
  });

  // This comes last because it writes into TextCtrl4 and TextCtrl5, which must exist by then. If
  // no key is found, it sets setup_failed and the running timer ends the dialog.
  show_public_keys(TextCtrl4, TextCtrl5);
}

gpg_enc_dialog::~gpg_enc_dialog() = default;

// The result is 1 even if the set-up failed and the user is quicker than the timer; the 0 comes
// from OnCloseTimer.
void gpg_enc_dialog::OnExit(wxCommandEvent&) { EndModal(1); }

void gpg_enc_dialog::propose_cipher(const wxString& document) {
  // The ending is added to the full name, not put in place of the old one: /docs/a.txt gives
  // /docs/a.txt.gpg.
  TextCtrl1->ChangeValue(document + wxT(".gpg"));
  cipher_work_path = wxFileName(document).GetPath();
  // This is an early warning and the name stays in the field; the refusal itself is in
  // OnMakeCipher.
  if (ward::file_exists(TextCtrl1->GetValue()))
    show_message(tr("Cipher already exists\nPlease change cipher name before enciphering!"), 3);
}

void gpg_enc_dialog::OnSelectPlainfile(wxCommandEvent&) {
  const wxString start = cipher_work_path.empty() ? cryptpath : cipher_work_path;
  const wxString path = ward::current_responder().choose_file(
      tr("Select a file to encipher"), start, wxEmptyString, tr("all files(*.*)|*.*"),
      ward::fd_open);
  // An empty path means that there is no choice to act on, so the fields stay as they are and no
  // message appears.
  if (path.empty()) return;
  if (!ward::file_exists(path)) {
    show_message(tr("Plainfile file does not exist"), 2);
    return;
  }
  // This handler sets the document field itself, whereas for a drop the base class has done so
  // before propose_cipher runs.
  TextCtrl2->ChangeValue(path);
  propose_cipher(path);
}

void gpg_enc_dialog::OnSelectRecipient(wxCommandEvent&) {
  ward::gnupg::choose_public_key(this, TextCtrl4, TextCtrl5);
}

void gpg_enc_dialog::OnMakeCipher(wxCommandEvent&) {
  const wxString recipient = TextCtrl4->GetValue();
  const wxString document = TextCtrl2->GetValue();
  if (!ward::file_exists(document)) {
    show_message(tr("file to GnuPG-encipher does not exist!\nDo Nothing."), 3);
    return;
  }
  const wxString cipher = TextCtrl1->GetValue();
  // The name is tested again because the file may have appeared, or the name changed, since it was
  // proposed. A second press after a success also stops here while the first cipher is still in
  // place.
  if (ward::file_exists(cipher)) {
    show_message(tr("Cipher already exists\nPlease change cipher name before enciphering!"), 3);
    return;
  }
  wxString errors;
  // The text in errors is shown after a success too, and a failure stays on screen twice as long,
  // 12 against 6.
  if (gpg_encrypt(recipient, document, cipher, errors))
    show_message(tr("encoding successful\n :-))\n\n") + errors, 6);
  else
    show_message(tr("encoding not successful\n 8-0\n\n") + errors, 12);
}
