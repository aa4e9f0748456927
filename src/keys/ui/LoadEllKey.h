// Public key selection: lists the public key store and loads the chosen key
// into the opener's record, which must outlive the dialog.  A key that fails
// its domain or curve test is taken back: the record is again what it held
// when "Load" was pressed.  Every way out is a close request (the toolkit's
// cancel code); it closes itself 31 s after opening.
#pragma once

#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/stattext.h>

#include "common/clock.h"

class ell_pubkey;

class LoadEllKey : public wxDialog {
 public:
  LoadEllKey(wxWindow* parent, ell_pubkey* key, wxWindowID id = wxID_ANY,
             const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
  ~LoadEllKey() override;

  // wxID_CANCEL at once when the inactivity guard refused the opening.
  int ShowModal() override;

  static const long ID_BUTTON1;
  static const long ID_STATICTEXT1;
  static const long ID_STATICTEXT2;
  static const long ID_BUTTON2;
  static const long ID_LISTBOX1;

 private:
  void OnCancel(wxCommandEvent& event);
  void OnLoad(wxCommandEvent& event);
  void OnTimer();
  void Load();
  void Finish();

  wxButton* Button1;
  wxStaticText* StaticText1;
  wxStaticText* StaticText2;
  wxButton* Button2;
  wxListBox* ListBox1;
  wxArrayString key_ids;
  ward::timer Timer1;
  ell_pubkey* target_key;
  bool refused_ = false;
  bool busy_ = false;
  bool timed_out_ = false;
};
