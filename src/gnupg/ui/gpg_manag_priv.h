// The private keys GnuPG holds: choose the signing key, import, export,
// delete and make keys.  Results: 1 after "Exit", a double click or "Select
// for\nsigning" with a line chosen; 0 when it closed itself because the
// listing failed; the close box gives the toolkit's cancel code.  With an
// empty keyring it stays open, says so and has "Make new" ready.  The
// signing dialog uses it as its key chooser (gpg_sec_selected,
// gpg_signing_key_id).
#pragma once

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/stattext.h>

#include "gnupg/ui/gpg_dialog.h"

class gpg_manag_priv : public gpg_dialog {
 public:
  // pos and size are accepted for the usual dialog signature.
  gpg_manag_priv(wxWindow* parent, wxWindowID id = -1, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);
  ~gpg_manag_priv() override;

  static const long ID_BUTTON1;
  static const long ID_STATICTEXT1;
  static const long ID_BUTTON5;
  static const long ID_LISTBOX1;
  static const long ID_BUTTON4;
  static const long ID_BUTTON3;
  static const long ID_BUTTON6;
  static const long ID_BUTTON2;

 private:
  // "Exit" here always ends with 1.
  void OnExit(wxCommandEvent& event);
  void OnSelectForSigning(wxCommandEvent& event);
  void OnDeleteKey(wxCommandEvent& event);
  void OnExportKey(wxCommandEvent& event);
  void OnImportKey(wxCommandEvent& event);
  void OnMakeNew(wxCommandEvent& event);
  // The heading: the usual one, or that the keyring holds no private key.
  void show_heading();

  wxButton* Button1;
  wxStaticText* StaticText1;
  wxButton* Button5;
  wxListBox* ListBox1;
  wxButton* Button4;
  wxButton* Button3;
  wxButton* Button6;
  wxButton* Button2;

  wxDECLARE_EVENT_TABLE();
};
