// The passphrase change dialog: old passphrase, new passphrase twice, salt
// (a new one drawn with "Change Salt") and stretch factor.  "Do Change"
// checks the old passphrase and moves every secret file to the new key
// together with the session files; ends with 1 after a change, 0 after
// "Cancel/exit" or a refused recoding (nothing changed).
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

class changPasphr : public wxDialog {
 public:
  changPasphr(wxWindow* parent, wxWindowID id = -1, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize);
  ~changPasphr() override;

  void OnCancel(wxCommandEvent& event);
  void OnDoChange(wxCommandEvent& event);
  void OnChangeSalt(wxCommandEvent& event);

  static const long ID_BUTTON1;
  static const long ID_STATICTEXT1;
  static const long ID_TEXTCTRL1;
  static const long ID_STATICTEXT2;
  static const long ID_TEXTCTRL2;
  static const long ID_STATICTEXT3;
  static const long ID_TEXTCTRL3;
  static const long ID_BUTTON2;
  static const long ID_BUTTON3;
  static const long ID_STATICTEXT5;
  static const long ID_TEXTCTRL5;
  static const long ID_STATICTEXT4;
  static const long ID_SPINCTRL1;

 private:
  wxButton* Button1;
  wxTextCtrl* TextCtrl1;
  wxTextCtrl* TextCtrl2;
  wxTextCtrl* TextCtrl3;
  wxButton* Button2;
  wxButton* Button3;
  wxTextCtrl* TextCtrl5;
  wxSpinCtrl* SpinCtrl1;
};
