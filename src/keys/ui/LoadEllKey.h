// Public key selection: lists the public key store and loads the chosen key
// into the opener's record, which must outlive the dialog.  A key that fails
// its domain or curve test is taken back: the record is again what it held
// when "Load" was pressed.  Every way out is a close request (the toolkit's
// cancel code); it closes itself 31 s after opening.
#pragma once

#include "keys/ui/key_select_layout.h"

class ell_pubkey;

class LoadEllKey : public ward::keys::selection_dialog {
 public:
  LoadEllKey(wxWindow* parent, ell_pubkey* key, wxWindowID id = wxID_ANY,
             const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

  // wxID_CANCEL at once when the inactivity guard refused the opening.
  int ShowModal() override;

 private:
  void OnCancel(wxCommandEvent& event);
  void OnLoad(wxCommandEvent& event);
  void OnTimer();
  void Load();
  void Finish();

  ell_pubkey* target_key;
};
