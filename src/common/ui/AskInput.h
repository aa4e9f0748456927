// One line of input under a prompt, titled "Answer in 90 seconds".  "OK" or
// Enter copies the field into the caller's answer (result 1); "Cancel", the
// close box and the 90 s countdown empty the answer (result 0).
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/clock.h"

class AskInput : public wxDialog {
 public:
  // answer pre-fills the field and receives the result (not owned).  pos and
  // size are accepted for the usual dialog signature and not used.  masked
  // hides the typed characters; the field is then overwritten with filler as
  // soon as the dialog ends.
  AskInput(wxWindow* parent, const wxString& prompt, wxString* answer, wxWindowID id = -1,
           const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
           bool masked = false);
  ~AskInput() override;

  int restart_count() const { return restarts_; }
  bool timer_running() const { return Timer1.running(); }

  static const long ID_BUTTON1;
  static const long ID_TEXTCTRL1;
  static const long ID_STATICTEXT2;
  static const long ID_TEXTCTRL2;
  static const long ID_BUTTON2;
  static const long ID_TIMER1;

 private:
  void OnOk(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnTimer();
  void cancel();
  void blank_masked_field();

  wxTextCtrl* TextCtrl2;
  wxButton* Button1;
  wxButton* Button2;
  ward::timer Timer1;
  wxTextCtrl* TextCtrl1;
  wxStaticText* StaticText2;
  int32_t restarts_;
  wxString* answer_;
  bool masked_;

  wxDECLARE_EVENT_TABLE();
};
