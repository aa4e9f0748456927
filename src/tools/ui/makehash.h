// "Create Hash from File": one file (typed, chosen or dropped), one of the
// 17 hashes; "Make Hash" shows the digest and writes it as hex text beside
// the file, named after it with the hash's identifier as extension.
#pragma once

#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

class makehash : public wxDialog {
 public:
  makehash(wxWindow* parent, wxWindowID id = -1, const wxPoint& pos = wxDefaultPosition,
           const wxSize& size = wxDefaultSize);
  ~makehash() override;

  static const long ID_BUTTON2, ID_STATICTEXT1, ID_BUTTON3, ID_STATICTEXT2, ID_TEXTCTRL1,
      ID_BUTTON1, ID_STATICTEXT3, ID_STATICTEXT4, ID_STATICTEXT5, ID_TEXTCTRL2, ID_CHOICE1;

  // The file name last taken from the field, the chooser or a drop.
  wxString file_name;

 private:
  void OnCancel(wxCommandEvent& event);
  void OnMakeHash(wxCommandEvent& event);
  void OnSelectFile(wxCommandEvent& event);
  void OnDropFile(const wxArrayString& files);

  wxButton *Button2, *Button3, *Button1;
  wxStaticText *StaticText1, *StaticText2, *StaticText3, *StaticText4, *StaticText5;
  wxTextCtrl *TextCtrl1, *TextCtrl2;
  wxChoice* Choice1;
};
