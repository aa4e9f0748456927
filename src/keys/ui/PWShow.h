// Shows the secret number of the workbench's key in clear for editing.
// Closes itself 30 s after the last change of the text (result 0, the
// caller's text unchanged); "Exit and update" or Enter hands the text back
// with its lines joined (result 1); "Exit and Cancel" gives 0.
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/clock.h"

class PWShow : public wxDialog {
 public:
  PWShow(wxWindow* parent, wxString* text, wxWindowID id = wxID_ANY,
         const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
  ~PWShow() override;

  static const long ID_BUTTON1, ID_STATICTEXT1, ID_BUTTON2, ID_TEXTCTRL1;
  // The value the key text holds before the caller's text replaces it.
  static const char* const initial_text;

 private:
  void OnCancel(wxCommandEvent& event);
  void OnUpdate(wxCommandEvent& event);
  void OnTextChanged(wxCommandEvent& event);
  void OnTimeout();
  void Finish(int code);

  wxButton *Button1, *Button2;
  wxStaticText* StaticText1;
  wxTextCtrl* TextCtrl1;
  ward::timer Timer1;
  wxString* caller_text;
  bool done = false;
};
