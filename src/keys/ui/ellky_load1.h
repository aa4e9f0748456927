// Private key selection: lists the private key store and installs the chosen
// key as the session's current private key.  Ends with 1 when a key was
// installed, 0 after Exit/Cancel or the timeout 30 s after opening.
#pragma once

#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/stattext.h>

#include "common/clock.h"

class ellky_load1 : public wxDialog {
 public:
  ellky_load1(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize);
  ~ellky_load1() override;

  // end_code at once when the inactivity guard refused the opening.
  int ShowModal() override;

  static const long ID_BUTTON1;
  static const long ID_STATICTEXT1;
  static const long ID_STATICTEXT2;
  static const long ID_BUTTON2;
  static const long ID_LISTBOX1;

 private:
  void OnCancel(wxCommandEvent& event);
  void OnLoadSelected(wxCommandEvent& event);
  void OnTimer();
  void LoadSelected();
  // Ends the modal run with end_code (after the timeout message when due).
  void Finish(int code);

  wxButton* Button1;
  wxStaticText* StaticText1;
  wxStaticText* StaticText2;
  wxButton* Button2;
  wxListBox* ListBox1;
  wxArrayString key_ids;
  ward::timer Timer1;
  int end_code;
  bool refused_ = false;  // the inactivity guard refused the opening
  bool busy_ = false;     // a load is running
  bool timed_out_ = false;
};
