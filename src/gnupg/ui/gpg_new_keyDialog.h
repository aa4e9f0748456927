// The new GnuPG key: name, comment, e-mail, algorithm, key length, validity
// in years and the passphrase twice.  "Go'n make\nkey" runs the generation
// and ends the dialog with 1 when gpg made the key, 0 when not; a passphrase
// mismatch or a refused value keeps it open with both passphrase fields
// emptied.  "Cancel/Exit" ends it with 0.
#pragma once

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

class gpg_new_keyDialog : public wxDialog {
 public:
  // pos and size are accepted for the usual dialog signature.
  gpg_new_keyDialog(wxWindow* parent, wxWindowID id = -1, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize);
  ~gpg_new_keyDialog() override;

  static const long ID_BUTTON2;
  static const long ID_STATICTEXT1;
  static const long ID_STATICTEXT2;
  static const long ID_TEXTCTRL1;
  static const long ID_STATICTEXT3;
  static const long ID_TEXTCTRL2;
  static const long ID_STATICTEXT4;
  static const long ID_TEXTCTRL3;
  static const long ID_STATICTEXT5;
  static const long ID_CHOICE1;
  static const long ID_STATICTEXT6;
  static const long ID_CHOICE2;
  static const long ID_STATICTEXT9;
  static const long ID_SLIDER1;
  static const long ID_STATICTEXT7;
  static const long ID_TEXTCTRL4;
  static const long ID_STATICTEXT8;
  static const long ID_TEXTCTRL5;
  static const long ID_BUTTON1;

 private:
  void OnCancel(wxCommandEvent& event);
  void OnMakeKey(wxCommandEvent& event);
  // Both passphrase fields set to text.
  void set_passphrase_fields(const wxString& text);

  wxButton* Button1;
  wxButton* Button2;
  wxTextCtrl* TextCtrl1;
  wxTextCtrl* TextCtrl2;
  wxTextCtrl* TextCtrl3;
  wxTextCtrl* TextCtrl4;
  wxTextCtrl* TextCtrl5;
  wxChoice* Choice1;
  wxChoice* Choice2;
  wxSlider* Slider1;

  wxDECLARE_EVENT_TABLE();
};
