// The login dialog "lgn": the passphrase entry, "Login", the salt read from
// salt.txt, and the legacy box for passphrases set up one byte per character.
// Ends with 1 after a right passphrase (the session is then armed), with 0
// after a salt that could not be loaded, a missing or unreadable
// paphr_hash.vort, or the third wrong passphrase.  The entry gets the filler
// as soon as its text is taken; after a miss it is emptied and takes the
// keyboard focus for the next try.
#pragma once

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/clock.h"

class mylogin : public wxDialog {
 public:
  mylogin(wxWindow* parent, wxWindowID id = -1, const wxPoint& pos = wxDefaultPosition,
          const wxSize& size = wxDefaultSize);
  ~mylogin() override;

  void OnLogin(wxCommandEvent& event);
  void OnTimer();

  static const long ID_STATICTEXT1;
  static const long ID_TEXTCTRL1;
  static const long ID_BUTTON1;
  static const long ID_STATICTEXT2;
  static const long ID_TEXTCTRL2;
  static const long ID_LEGACY_BOX;

 private:
  void finish(int result);

  ward::timer Timer1;
  wxStaticText* StaticText1;
  wxTextCtrl* TextCtrl1;
  wxButton* Button1;
  wxStaticText* StaticText2;
  wxTextCtrl* TextCtrl2;
  wxCheckBox* LegacyBox;
  int miss_count;
  bool salt_fatal;
  bool legacy_mode;

  wxDECLARE_EVENT_TABLE();
};

namespace ward::session {
// Makes the inactivity guard's renewed login run this dialog (no parent).
void install_login_dialog();
}  // namespace ward::session
