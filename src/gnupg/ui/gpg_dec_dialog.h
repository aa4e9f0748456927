// The GnuPG decipher dialog: a cipher by selector or drop, the plaintext
// name derived from it (the cipher's name without its last 4 characters,
// in its folder), and the deciphering; an existing plaintext is replaced
// only when the user says so.  "Exit/Cancel" ends it with 0; the dialog
// has no set-up check and no close timer.
#pragma once

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gnupg/ui/gpg_dialog.h"

class gpg_dec_dialog : public gpg_dialog {
 public:
  // id, pos and size are accepted for the usual dialog signature.
  gpg_dec_dialog(wxWindow* parent, wxWindowID id = -1, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);
  ~gpg_dec_dialog() override;

  static const long ID_BUTTON3;
  static const long ID_STATICTEXT1;
  static const long ID_STATICTEXT4;
  static const long ID_TEXTCTRL3;
  static const long ID_BUTTON2;
  static const long ID_STATICTEXT5;
  static const long ID_TEXTCTRL6;
  static const long ID_BUTTON4;

 private:
  void OnExit(wxCommandEvent& event);
  void OnSelectCipher(wxCommandEvent& event);
  void OnDoDecipher(wxCommandEvent& event);
  // Takes the cipher file and the plaintext name derived from it.
  void adopt_cipher(const wxString& path);

  wxButton* Button4;
  wxButton* Button2;
  wxButton* Button3;
  wxStaticText* StaticText1;
  wxStaticText* StaticText4;
  wxStaticText* StaticText5;
  wxTextCtrl* TextCtrl3;
  wxTextCtrl* TextCtrl6;

  wxDECLARE_EVENT_TABLE();
};
