// The public keys GnuPG holds, and the public key chooser of the encryption
// and verification dialogs: use, export, delete and certify the selected
// key, import a key file or pasted armored text.  Results: 1 after "Exit\nUse
// sel. key" or a double click, 0 when it closed itself because GnuPG holds
// no public key, the toolkit's cancel code from the close box.  The chosen
// key is gpg_pub_selected.
#pragma once

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gnupg/ui/gpg_dialog.h"

class gpg_add_pub : public gpg_dialog {
 public:
  // pos and size are accepted for the usual dialog signature.
  gpg_add_pub(wxWindow* parent, wxWindowID id = -1, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize);
  ~gpg_add_pub() override;

  static const long ID_BUTTON1;
  static const long ID_STATICTEXT1;
  static const long ID_BUTTON5;
  static const long ID_LISTBOX1;
  static const long ID_BUTTON4;
  static const long ID_BUTTON2;
  static const long ID_BUTTON3;
  static const long ID_TEXTCTRL2;
  static const long ID_BUTTON6;
  static const long ID_STATICTEXT3;

  // Most lines the text import takes.
  static constexpr int max_text_lines = 2000;

 private:
  void OnUseKey(wxCommandEvent& event);
  void OnExportKey(wxCommandEvent& event);
  void OnDeleteKey(wxCommandEvent& event);
  void OnLoadFromFile(wxCommandEvent& event);
  void OnLoadFromText(wxCommandEvent& event);
  void OnSignKey(wxCommandEvent& event);
  // The selected row made the chosen key; -1 (told) when none is selected.
  int take_selection();

  wxButton* Button1;
  wxStaticText* StaticText1;
  wxButton* Button5;
  wxListBox* ListBox1;
  wxButton* Button4;
  wxButton* Button2;
  wxButton* Button3;
  wxTextCtrl* TextCtrl2;
  wxButton* Button6;
  wxStaticText* StaticText3;

  wxDECLARE_EVENT_TABLE();
};
