// The passphrase request of the passphrase channel: a prompt, a hidden
// field and "Submit".  It submits by itself on the third tick of its 30 s
// timer.  Submit and Enter hand back the field's text (result 1), the
// time-out what was typed so far (0); the close box leaves the caller's
// text alone (the toolkit's cancel code).  The field is overwritten with
// filler on every way out.
#pragma once

#include <cstdint>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/clock.h"

class pw_request : public wxDialog {
 public:
  // answer (not owned) receives the text; pos and size are not used.
  pw_request(wxWindow* parent, const wxString& prompt, wxString* answer, wxWindowID id = -1,
             const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
  ~pw_request() override;

  int32_t ticks() const { return ticks_; }

  static const long ID_STATICTEXT1;
  static const long ID_TEXTCTRL1;
  static const long ID_TEXTCTRL2;
  static const long ID_BUTTON1;
  static const long ID_TIMER1;

 private:
  void OnSubmit(wxCommandEvent& event);
  void OnTimer();
  void OnClose(wxCloseEvent& event);
  void end_with(const wxString& filler, int code);

  wxButton* Button1;
  wxTextCtrl* TextCtrl2;
  wxStaticText* StaticText1;
  ward::timer Timer1;
  wxTextCtrl* TextCtrl1;
  int32_t ticks_;
  wxString* answer_;

  wxDECLARE_EVENT_TABLE();
};

namespace ward::gnupg {
// The passphrase channel asks through pw_request from now on.
void install_pw_request();
}  // namespace ward::gnupg
