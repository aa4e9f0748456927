// The GnuPG encipher dialog: a document by selector or drop, the cipher
// name (the document's name + ".gpg"; an existing file is never handed to
// gpg) and the recipient from the public key chooser.  Results: 1 after
// "Exit", 0 when it closed itself because GnuPG holds no public key; the
// close box (and a close after a refused guard) gives the toolkit's cancel
// code.
#pragma once

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gnupg/ui/gpg_dialog.h"

class gpg_enc_dialog : public gpg_dialog {
 public:
  // pos and size are accepted for the usual dialog signature.
  gpg_enc_dialog(wxWindow* parent, wxWindowID id = -1, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);
  ~gpg_enc_dialog() override;

  static const long ID_BUTTON1;
  static const long ID_STATICTEXT1;
  static const long ID_STATICTEXT3;
  static const long ID_TEXTCTRL2;
  static const long ID_BUTTON5;
  static const long ID_STATICTEXT2;
  static const long ID_TEXTCTRL1;
  static const long ID_STATICTEXT4;
  static const long ID_TEXTCTRL4;
  static const long ID_TEXTCTRL5;
  static const long ID_BUTTON6;
  static const long ID_BUTTON3;

 private:
  // "Exit" here always ends with 1.
  void OnExit(wxCommandEvent& event);
  void OnSelectPlainfile(wxCommandEvent& event);
  void OnSelectRecipient(wxCommandEvent& event);
  void OnMakeCipher(wxCommandEvent& event);
  // The cipher name for the document, told when that file exists.
  void propose_cipher(const wxString& document);

  wxButton* Button1;
  wxStaticText* StaticText1;
  wxStaticText* StaticText3;
  wxTextCtrl* TextCtrl2;
  wxButton* Button5;
  wxStaticText* StaticText2;
  wxTextCtrl* TextCtrl1;
  wxStaticText* StaticText4;
  wxTextCtrl* TextCtrl4;
  wxTextCtrl* TextCtrl5;
  wxButton* Button6;
  wxButton* Button3;

  wxDECLARE_EVENT_TABLE();
};
