// The timed message window behind show_message: a read-only text and "Ok";
// it closes itself after the given seconds (0: never, above 31: 31).  The
// window is 348 x 265 or wider and taller where the text box (379 x 207) and
// the button need it.
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/font.h>
#include <wx/textctrl.h>

#include "common/clock.h"

namespace ward {
// The face of the message and prompt dialogs: Swiss family "Sans", normal.
wxFont sans_font(int points);
// Escape in d presses its button id (the dialog's Cancel or Exit) while that
// is enabled; the close box keeps its own handling.
void escape_presses(wxDialog* d, wxWindowID id);
}  // namespace ward

class thrower : public wxDialog {
 public:
  // pos and size are accepted for the usual dialog signature and not used.
  thrower(wxWindow* parent, const wxString& text, int seconds, wxWindowID id = -1,
          const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
  ~thrower() override;

  // Auto-close interval in ms computed from the seconds (also when no timer runs).
  int interval_ms() const { return interval_; }
  bool timer_running() const { return Timer1.running(); }

  static const long ID_TEXTCTRL1;
  static const long ID_BUTTON1;
  static const long ID_TIMER1;

 private:
  void OnOk(wxCommandEvent& event);
  void OnTimer();

  wxButton* Button1;
  wxTextCtrl* TextCtrl1;
  ward::timer Timer1;
  int interval_;

  wxDECLARE_EVENT_TABLE();
};
