// "Hardened Password Encrypt": one file, a password, a random salt, a
// stretch factor and a cipher; the key preview, and enciphering into the
// password cipher file or deciphering one.  "Do symmetric" (and Enter in the
// password field) deciphers a name ending in "ciph" and enciphers any other.
#pragma once

#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

class advancd_symm : public wxDialog {
 public:
  advancd_symm(wxWindow* parent, wxWindowID id = -1, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize);
  ~advancd_symm() override;

  static const long ID_BUTTON1, ID_STATICTEXT1, ID_STATICTEXT2, ID_TEXTCTRL1, ID_BUTTON3,
      ID_STATICTEXT7, ID_TEXTCTRL4, ID_LEGACY_BOX, ID_STATICTEXT8, ID_TEXTCTRL5, ID_BUTTON7,
      ID_STATICTEXT3, ID_TEXTCTRL2, ID_BUTTON4, ID_STATICTEXT4, ID_SPINCTRL1, ID_STATICTEXT5,
      ID_CHOICE1, ID_STATICTEXT6, ID_PLSC, ID_BUTTON2, ID_TEXTCTRL3, ID_BUTTON5, ID_STATICTEXT9,
      ID_BUTTON6;

  // The salt as hex text, as last taken from the salt field or made here;
  // the run and the preview parse it.
  wxString salt_text;
  // Bytes of the key the preview and the actions derive.
  int32_t kdf_keylen;

 private:
  void OnAbort(wxCommandEvent& event);
  void OnSelectFile(wxCommandEvent& event);
  void OnDoSymmetric(wxCommandEvent& event);
  void OnPreviewKdf(wxCommandEvent& event);
  void OnNewSalt(wxCommandEvent& event);
  void OnEncipher(wxCommandEvent& event);
  void OnDecipher(wxCommandEvent& event);
  void OnDropFile(const wxArrayString& files);
  void decipher_legacy();
  void take_file(const wxString& path);

  wxButton *Button1, *Button3, *Button7, *Button4, *Button2, *Button5, *Button6;
  wxStaticText *StaticText1, *StaticText2, *StaticText7, *StaticText8, *StaticText3,
      *StaticText4, *StaticText5, *StaticText6, *StaticText9;
  wxTextCtrl *TextCtrl1, *TextCtrl4, *TextCtrl5, *TextCtrl2, *TextCtrl3;
  wxCheckBox *LegacyBox, *PlscBox;
  wxSpinCtrl* SpinCtrl1;
  wxChoice* Choice1;
};
