// The GnuPG signing dialog: a key from the private key dialog, a file by
// selector or drop, and its detached signature (the file's name + ".sig").
// Results: 1 after "Exit/Cancel" in normal use; 0 when it closed itself
// because GnuPG holds no private key, or after a failed signing (GnuPG is
// then switched off); the close box gives the toolkit's cancel code.
#pragma once

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gnupg/ui/gpg_dialog.h"

class gnupg_sign : public gpg_dialog {
 public:
  // pos and size are accepted for the usual dialog signature.
  gnupg_sign(wxWindow* parent, wxWindowID id = -1, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize);
  ~gnupg_sign() override;

  static const long ID_BUTTON3;
  static const long ID_STATICTEXT1;
  static const long ID_STATICTEXT2;
  static const long ID_STATICTEXT3;
  static const long ID_TEXTCTRL1;
  static const long ID_TEXTCTRL2;
  static const long ID_BUTTON1;
  static const long ID_STATICTEXT4;
  static const long ID_TEXTCTRL3;
  static const long ID_BUTTON2;
  static const long ID_STATICTEXT5;
  static const long ID_TEXTCTRL6;
  static const long ID_BUTTON4;

 private:
  void OnSelectKey(wxCommandEvent& event);
  void OnSelectFile(wxCommandEvent& event);
  void OnDoSign(wxCommandEvent& event);

  wxButton* Button3;
  wxStaticText* StaticText1;
  wxStaticText* StaticText2;
  wxStaticText* StaticText3;
  wxTextCtrl* TextCtrl1;
  wxTextCtrl* TextCtrl2;
  wxButton* Button1;
  wxStaticText* StaticText4;
  wxTextCtrl* TextCtrl3;
  wxButton* Button2;
  wxStaticText* StaticText5;
  wxTextCtrl* TextCtrl6;
  wxButton* Button4;

  wxDECLARE_EVENT_TABLE();
};
