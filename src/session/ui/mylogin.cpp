/*
 * Checks a typed passphrase against the stored check file and reports the result as the modal
 * return code. The constructor loads the salt before anything can be entered; OnLogin reads the
 * check value, takes the passphrase out of the field and lets try_passphrase() judge it, counting
 * the misses. Handlers and timer both leave through finish(), and the timer serves to end a run
 * that has no usable salt.
 */
#include "session/ui/mylogin.h"

#include <wx/sizer.h>

#include "common/files.h"
#include "common/messages.h"
#include "common/secure.h"
#include "common/ui/thrower.h"
#include "longnumber/longnumber.h"
#include "session/login.h"
#include "session/session_files.h"
#include "session/session_guard.h"

const long mylogin::ID_STATICTEXT1 = wxNewId();
const long mylogin::ID_TEXTCTRL1 = wxNewId();
const long mylogin::ID_BUTTON1 = wxNewId();
const long mylogin::ID_STATICTEXT2 = wxNewId();
const long mylogin::ID_TEXTCTRL2 = wxNewId();
const long mylogin::ID_LEGACY_BOX = wxNewId();

// The table is empty because the constructor connects the events with Bind. The macros must stay
// as long as the class declares a table, or its members would lack a definition.
wxBEGIN_EVENT_TABLE(mylogin, wxDialog)
wxEND_EVENT_TABLE()

mylogin::mylogin(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : Timer1([this] { OnTimer(); }),
      StaticText1(nullptr),
      TextCtrl1(nullptr),
      Button1(nullptr),
      StaticText2(nullptr),
      TextCtrl2(nullptr),
      LegacyBox(nullptr),
      miss_count(0),
      salt_fatal(false),
      legacy_mode(false) {
  Create(parent, id, tr("lgn"), pos, size,
         wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxSTAY_ON_TOP, wxT("id"));
  wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
  StaticText1 = new wxStaticText(this, ID_STATICTEXT1, tr("Type your Passphrase:"),
                                 wxDefaultPosition, wxDefaultSize, 0, wxT("ID_STATICTEXT1"));
  column->Add(StaticText1, 0, wxALL | wxALIGN_LEFT, 5);
  TextCtrl1 = new wxTextCtrl(this, ID_TEXTCTRL1, wxEmptyString, wxDefaultPosition,
                             wxSize(380, -1), wxTE_PASSWORD | wxTE_PROCESS_ENTER,
                             wxDefaultValidator, wxT("ID_TEXTCTRL1"));
  column->Add(TextCtrl1, 0, wxALL | wxEXPAND, 5);
  Button1 = new wxButton(this, ID_BUTTON1, tr("Login"), wxDefaultPosition, wxDefaultSize, 0,
                         wxDefaultValidator, wxT("ID_BUTTON1"));
  column->Add(Button1, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
  StaticText2 = new wxStaticText(
      this, ID_STATICTEXT2, tr("Attention: NEVER leave Wardlight unattended in logged-in state!"),
      wxDefaultPosition, wxDefaultSize, 0, wxT("ID_STATICTEXT2"));
  column->Add(StaticText2, 0, wxALL | wxALIGN_LEFT, 5);
  TextCtrl2 = new wxTextCtrl(this, ID_TEXTCTRL2, tr("Salt: "), wxDefaultPosition,
                             wxSize(380, -1), 0, wxDefaultValidator, wxT("ID_TEXTCTRL2"));
  TextCtrl2->Disable();
  column->Add(TextCtrl2, 0, wxALL | wxEXPAND, 5);
  LegacyBox = new wxCheckBox(this, ID_LEGACY_BOX, tr("legacy passphr\ninterpretation"),
                             wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                             wxT("ID_LEGACY_BOX"));
  column->Add(LegacyBox, 0, wxALL | wxALIGN_LEFT, 5);
  SetSizer(column);
  column->Fit(this);
  column->SetSizeHints(this);
  TextCtrl1->SetFocus();

  // Started before the salt is loaded, which does no harm: OnTimer acts only in a modal run, and
  // by then salt_fatal has its final value.
  Timer1.start(200, false);
  Bind(wxEVT_BUTTON, &mylogin::OnLogin, this, ID_BUTTON1);
  Bind(wxEVT_TEXT_ENTER, &mylogin::OnLogin, this, ID_TEXTCTRL1);

  miss_count = 0;
  salt_fatal = false;
  legacy_mode = false;
  wxString shown;
  // A failure is only noted here, as there is no modal run to end yet. The text in shown goes into
  // the field either way.
  salt_fatal = !ward::session::load_login_salt(shown);
  TextCtrl2->SetValue(shown);
}

mylogin::~mylogin() {
  // Stopped first, so that no tick reaches OnTimer while the dialog is being taken apart.
  Timer1.stop();
  // Covers a dialog that is closed with text still in the entry. ChangeValue, unlike SetValue,
  // sends no text event.
  if (TextCtrl1) TextCtrl1->ChangeValue(ward::passphrase_filler);
}

void mylogin::finish(int result) {
  Timer1.stop();
  // EndModal may be called only during a modal run; otherwise the result is stored where
  // GetReturnCode finds it.
  if (IsModal())
    EndModal(result);
  else
    SetReturnCode(result);
}

// The salt could not be loaded: the first tick of the modal run ends it.
void mylogin::OnTimer() {
  if (salt_fatal && IsModal()) finish(0);
}

void mylogin::OnLogin(wxCommandEvent&) {
  // The check file is read anew for each attempt and before the passphrase is taken, so neither of
  // the two failures leaves a copy of the passphrase behind in this method.
  const wxString check_path = ward::session::check_file_path();
  if (!ward::file_exists(check_path)) {
    info_box(tr("Error in Login 8-O"));
    finish(0);
    return;
  }
  longnumber stored(8);
  if (!stored.lonufil_read(check_path)) {
    info_box(tr("Error 2 in Login 8-O"));
    finish(0);
    return;
  }
  // Read at each attempt, so ticking the box between two tries affects the next one.
  legacy_mode = LegacyBox->GetValue();
  wxString passphrase = TextCtrl1->GetValue();
  // The field is overwritten before the check runs. Every return below this line has to wipe the
  // local copy.
  TextCtrl1->ChangeValue(ward::passphrase_filler);

  using ward::session::login_outcome;
  const login_outcome r = ward::session::try_passphrase(passphrase, legacy_mode, stored);
  // Kept apart from a wrong passphrase: the attempt does not count as a miss.
  if (r == login_outcome::failed) {
    ward::wipe(passphrase);
    return;
  }
  if (r == login_outcome::wrong) {
    ward::wipe(passphrase);
    show_message(tr("Wrong Passphrase!"), 3);
    ++miss_count;
    // Misses one and two lead back to the entry; the third shows the advice and ends with 0. The
    // count belongs to the dialog object, so a new dialog starts again at zero.
    if (miss_count >= 3) {
      show_message(tr("In case you forgot your passphrase but have leftover data\n"
                     "from a previous installation causing unwanted passphrase requests\n") +
                       tr("you may manually remove or empty the (sub-)directory:\n\n") +
                       secrets_dir +
                       tr("\n\n and do a fresh install to be able to reenter\n"
                         "into the regular hatching process."),
                   90);
      finish(0);
      return;
    }
    // Shown on the second miss only, while there is still one try left for the legacy box.
    if (miss_count == 2)
      show_message(tr("If you just updated from prior ver 45\nand had special Characters in "
                     "passphr,\n you may try to select legacy passphr treatment"),
                   5);
    // The filler has done its work: the field is ready for the next try.
    TextCtrl1->ChangeValue(wxEmptyString);
    TextCtrl1->SetFocus();
    return;
  }
  // Recoding needs the passphrase in clear text, so it comes after the check and before the wipe.
  // If it fails, finish(1) is not reached and the dialog stays open.
  if (legacy_mode && !ward::session::recode_from_legacy(passphrase)) {
    ward::wipe(passphrase);
    return;
  }
  ward::wipe(passphrase);
  finish(1);
}

namespace ward::session {
void install_login_dialog() {
  set_login_runner([] {
    mylogin dlg(nullptr, -1);
    return dlg.ShowModal();
  });
}
}  // namespace ward::session
