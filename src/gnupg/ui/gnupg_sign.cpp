/*
 * Lets the user pick a private key and a file, and makes a detached signature of that file. The
 * key travels through shared state: the key list dialog leaves its pick in gpg_sec_selected, and
 * show_key copies it into the text fields. Do Sign reads the key, the file and the signature name
 * from the fields and passes them to gpg_sign_detached. Success leaves the dialog open for another
 * file, while a failed signing run switches GnuPG off and closes it.
 */
#include "gnupg/ui/gnupg_sign.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/sizer.h>

#include "common/files.h"
#include "common/messages.h"
#include "common/responder.h"
#include "common/ui/thrower.h"
#include "gnupg/gpg_keys.h"
#include "gnupg/gpg_program.h"
#include "gnupg/gpg_signing.h"
#include "gnupg/ui/gpg_manag_priv.h"
#include "gnupg/ui/key_list_actions.h"
#include "session/process_state.h"

using ward::gnupg::key_button;
using ward::gnupg::task_field;
using ward::gnupg::task_label;

// Each id is taken at program start and links a control to its Bind call in the constructor.
const long gnupg_sign::ID_BUTTON3 = wxNewId();
const long gnupg_sign::ID_STATICTEXT1 = wxNewId();
const long gnupg_sign::ID_STATICTEXT2 = wxNewId();
const long gnupg_sign::ID_STATICTEXT3 = wxNewId();
const long gnupg_sign::ID_TEXTCTRL1 = wxNewId();
const long gnupg_sign::ID_TEXTCTRL2 = wxNewId();
const long gnupg_sign::ID_BUTTON1 = wxNewId();
const long gnupg_sign::ID_STATICTEXT4 = wxNewId();
const long gnupg_sign::ID_TEXTCTRL3 = wxNewId();
const long gnupg_sign::ID_BUTTON2 = wxNewId();
const long gnupg_sign::ID_STATICTEXT5 = wxNewId();
const long gnupg_sign::ID_TEXTCTRL6 = wxNewId();
const long gnupg_sign::ID_BUTTON4 = wxNewId();

wxBEGIN_EVENT_TABLE(gnupg_sign, wxDialog)
wxEND_EVENT_TABLE()

gnupg_sign::gnupg_sign(wxWindow* parent, wxWindowID id, const wxPoint&, const wxSize&) {
  // The caller's position and size are ignored; the sizer fits the window to its contents further
  // down.
  Create(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
         wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, wxT("id"));
  wxFlexGridSizer* grid = new wxFlexGridSizer(0, 3, 0, 0);
  const int flags = wxALL | wxALIGN_CENTER_VERTICAL;

  Button3 = key_button(this, ID_BUTTON3, "Exit/Cancel", "ID_BUTTON3", 11);
  Button3->SetBackgroundColour(wxColour(253, 229, 229));
  grid->Add(Button3, 1, flags, 5);
  StaticText1 =
      task_label(this, ID_STATICTEXT1, "Create GnuPG detached signature", "ID_STATICTEXT1", 13);
  grid->Add(StaticText1, 1, flags, 5);
  // The grid fills row by row in three columns, so an empty cell needs a spacer or the later
  // controls would shift to the left.
  grid->AddSpacer(0);

  StaticText2 = task_label(this, ID_STATICTEXT2, "use key:", "ID_STATICTEXT2", 8);
  grid->Add(StaticText2, 1, flags, 5);
  StaticText3 = task_label(this, ID_STATICTEXT3, "Keyinfo", "ID_STATICTEXT3", 8);
  grid->Add(StaticText3, 1, flags, 5);
  grid->AddSpacer(0);

  TextCtrl1 = task_field(this, ID_TEXTCTRL1, "ID_TEXTCTRL1", 8, 310);
  grid->Add(TextCtrl1, 1, flags | wxEXPAND, 5);
  TextCtrl2 = task_field(this, ID_TEXTCTRL2, "ID_TEXTCTRL2", 8, 360, wxTE_MULTILINE);
  TextCtrl2->SetMinSize(wxSize(360, 48));
  grid->Add(TextCtrl2, 1, wxALL | wxEXPAND, 5);
  Button1 = key_button(this, ID_BUTTON1, "Select other \nkey", "ID_BUTTON1", 8);
  grid->Add(Button1, 1, flags, 5);

  grid->AddSpacer(0);
  // A row of three spacers; the middle one gives the 16 pixel gap between the key part and the
  // file part.
  grid->AddSpacer(16);
  grid->AddSpacer(0);

  StaticText4 = task_label(this, ID_STATICTEXT4, "File to sign:", "ID_STATICTEXT4", 11);
  grid->Add(StaticText4, 1, flags, 5);
  TextCtrl3 = task_field(this, ID_TEXTCTRL3, "ID_TEXTCTRL3", 7, 360);
  grid->Add(TextCtrl3, 1, flags | wxEXPAND, 5);
  Button2 = key_button(this, ID_BUTTON2, "Select File", "ID_BUTTON2", 8);
  grid->Add(Button2, 1, flags, 5);

  StaticText5 = task_label(this, ID_STATICTEXT5, "Signature File:", "ID_STATICTEXT5", 11);
  grid->Add(StaticText5, 1, flags, 5);
  TextCtrl6 = task_field(this, ID_TEXTCTRL6, "ID_TEXTCTRL6", 7, 360);
  // The user cannot type here: the name is filled in by code, from a dropped or a selected file.
  TextCtrl6->Disable();
  grid->Add(TextCtrl6, 1, flags | wxEXPAND, 5);
  grid->AddSpacer(0);

  grid->AddSpacer(0);
  Button4 = key_button(this, ID_BUTTON4, "Do Sign", "ID_BUTTON4", 11);
  Button4->SetBackgroundColour(wxColour(189, 213, 247));
  grid->Add(Button4, 1, flags, 5);

  SetSizer(grid);
  start_close_timer();
  grid->Fit(this);
  grid->SetSizeHints(this);

  Bind(wxEVT_BUTTON, &gnupg_sign::OnExit, this, ID_BUTTON3);
  ward::escape_presses(this, ID_BUTTON3);
  Bind(wxEVT_BUTTON, &gnupg_sign::OnSelectKey, this, ID_BUTTON1);
  Bind(wxEVT_BUTTON, &gnupg_sign::OnSelectFile, this, ID_BUTTON2);
  Bind(wxEVT_BUTTON, &gnupg_sign::OnDoSign, this, ID_BUTTON4);
  // For a dropped file the callback supplies the signature name, by the same ".sig" rule as
  // OnSelectFile.
  accept_drops(TextCtrl3,
               [this](const wxString& path) { TextCtrl6->ChangeValue(path + wxT(".sig")); });

  // The private keys are read before the first key is shown, since show_key takes its data from
  // gpg_seckeys. If check_setup returns false, the key fields are not filled here.
  if (check_setup(read_gpg_seckeys(), tr("Error, got empty keylist!\ncannot sign, aborting"), 5))
    ward::gnupg::show_key(gpg_seckeys, gpg_sec_selected, TextCtrl1, TextCtrl2);
}

gnupg_sign::~gnupg_sign() = default;

void gnupg_sign::OnSelectKey(wxCommandEvent&) {
  gpg_manag_priv dlg(this, -1);
  // Any result other than 1 leaves the key fields as they were.
  if (dlg.ShowModal() != 1) return;
  ward::gnupg::show_key(gpg_seckeys, gpg_sec_selected, TextCtrl1, TextCtrl2);
}

void gnupg_sign::OnSelectFile(wxCommandEvent&) {
  // Starts in the folder of the last file picked for signing, or in docpath when none is
  // remembered.
  const wxString start = sign_work_path.empty() ? docpath : sign_work_path;
  const wxString path = ward::current_responder().choose_file(
      tr("Open a file for signing"), start, wxEmptyString, wxFileSelectorDefaultWildcardStr,
      ward::fd_open);
  // Checked before any field or the remembered folder changes, so a path that names no file leaves
  // the earlier choice intact.
  if (!ward::file_exists(path)) {
    show_message(tr("file to gnupg-sign does not exist!\nDo Nothing."), 3);
    return;
  }
  TextCtrl3->ChangeValue(path);
  // Picking /home/u/report.pdf stores /home/u as the next start folder and gives
  // /home/u/report.pdf.sig as the signature name.
  sign_work_path = wxFileName(path).GetPath();
  TextCtrl6->ChangeValue(path + wxT(".sig"));
}

void gnupg_sign::OnDoSign(wxCommandEvent&) {
  const wxString file = TextCtrl3->GetValue();
  // Checked again because the path can come from typing or a drop, and a file picked earlier may
  // be gone by now. This early return leaves GnuPG switched on.
  if (!ward::file_exists(file)) {
    show_message(tr("file to sign does not exist!\nDo Nothing."), 3);
    return;
  }
  // The text of the key field goes to gpg as the --local-user value, so what stands there decides
  // which key signs.
  if (gpg_sign_detached(TextCtrl1->GetValue(), file, TextCtrl6->GetValue())) {
    show_message(tr("GnuPG detached signature created."), 3);
    return;
  }
  // Reached after any failed signing, a wrong passphrase included, which gpg_sign_detached has
  // already reported. From here on gpg_cmd gives empty commands until the programs are detected
  // again.
  gpg_disable();
  EndModal(0);
}
