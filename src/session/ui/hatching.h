// The first-run dialog: a new salt, the login passphrase typed twice, and
// "Hatch and imprint", which moves the secret files from the key word to
// the passphrase's key (salt files and check file in the same step), offers
// the first key pair and arms the session.  When the stores do not recode,
// the user may have missing store pairs replaced by blank ones; the program
// then ends and the next start hatches.  Results: 1 hatched, 0 otherwise.
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

class hatching : public wxDialog {
 public:
  hatching(wxWindow* parent, wxWindowID id = -1);
  ~hatching() override;

  void OnHatch(wxCommandEvent& event);

  static const long ID_STATICTEXT3;
  static const long ID_STATICTEXT4;
  static const long ID_STATICTEXT1;
  static const long ID_TEXTCTRL1;
  static const long ID_STATICTEXT2;
  static const long ID_TEXTCTRL2;
  static const long ID_STATICTEXT5;
  static const long ID_SALT_INI;
  static const long ID_BUTTON1;

 private:
  wxStaticText* StaticText3;
  wxStaticText* StaticText4;
  wxStaticText* StaticText1;
  wxTextCtrl* TextCtrl1;
  wxStaticText* StaticText2;
  wxTextCtrl* TextCtrl2;
  wxStaticText* StaticText5;
  wxTextCtrl* SaltIni;
  wxButton* Button1;
};
