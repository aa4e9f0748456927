// Private key selection: lists the private key store and installs the chosen
// key as the session's current private key.  Ends with 1 when a key was
// installed, 0 after Exit/Cancel or the timeout 30 s after opening.
#pragma once

#include "keys/ui/key_select_layout.h"

class ellky_load1 : public ward::keys::selection_dialog {
 public:
  ellky_load1(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize);

  // end_code at once when the inactivity guard refused the opening.
  int ShowModal() override;

 private:
  void OnCancel(wxCommandEvent& event);
  void OnLoadSelected(wxCommandEvent& event);
  void OnTimer();
  void LoadSelected();
  // Ends the modal run with end_code (after the timeout message when due).
  void Finish(int code);

  int end_code;
};
