// The private key list: shows the keys of the private key store, deletes
// the selected one or imports a key from an export file.  Ends with 1 after
// a delete or an import (the opener shows a fresh list), 0 after "Exit" or
// the idle timer (21 ticks of 6 s, disarming the session), the cancel code
// when the inactivity guard refused.
#pragma once

#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/stattext.h>

#include "common/clock.h"

class Del_imp_priv : public wxDialog {
 public:
  Del_imp_priv(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize);
  ~Del_imp_priv() override;

  int ShowModal() override;

  static const long ID_BUTTON2, ID_STATICTEXT2, ID_STATICTEXT1, ID_BUTTON1, ID_LISTBOX1,
      ID_BUTTON3;

  int ticks() const { return idle_ticks; }

 private:
  void OnExit(wxCommandEvent& event);
  void OnDeleteKey(wxCommandEvent& event);
  void OnImportKey(wxCommandEvent& event);
  void OnTimer();
  void Finish(int code);
  // Tick counter 0 and nostop set, then the inactivity guard (closing on a
  // refusal); false: the action stops.
  bool begin_action();
  void import_key();

  wxButton *Button1, *Button2, *Button3;
  wxStaticText *StaticText1, *StaticText2;
  wxListBox* ListBox1;
  wxArrayString key_ids;
  ward::timer Timer1;
  int idle_ticks = 0;
  bool nostop = false;
  bool refused_ = false;
  bool done_ = false;
};
