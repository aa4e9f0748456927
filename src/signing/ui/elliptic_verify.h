// The verification dialog: names a document and its signature file
// (document + ".ecsg"), shows the presumed signer's public key (from the
// store, a .pell file or typed in) and proves the signature, showing the
// verdict in a coloured result field.  It also files the shown key in the
// public key store and replaces the system domain from an .elps file.
#pragma once

#include <wx/button.h>
#include <wx/colour.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ellkeys/ell_keys.h"

class elliptic_verify : public wxDialog {
 public:
  elliptic_verify(wxWindow* parent, wxWindowID id = -1, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize);
  ~elliptic_verify() override;

  // The toolkit's cancel code at once when the inactivity guard refused the
  // opening.
  int ShowModal() override;

  static const long ID_BUTTON5, ID_STATICTEXT1, ID_STATICTEXT2, ID_TEXTCTRL1, ID_BUTTON1,
      ID_STATICTEXT11, ID_TEXTCTRL9, ID_STATICTEXT3, ID_STATICTEXT10, ID_BUTTON2, ID_STATICTEXT4,
      ID_STATICTEXT5, ID_STATICTEXT6, ID_TEXTCTRL2, ID_TEXTCTRL3, ID_TEXTCTRL4, ID_STATICTEXT7,
      ID_TEXTCTRL5, ID_STATICTEXT9, ID_STATICTEXT8, ID_TEXTCTRL6, ID_TEXTCTRL7, ID_BUTTON4,
      ID_BUTTON6, ID_BUTTON7, ID_BUTTON3, ID_TEXTCTRL8;

  const wxColour colour_rejected{255, 120, 120};
  const wxColour colour_verified{120, 255, 120};
  const wxColour colour_neutral{255, 200, 170};

  const wxString& document() const { return file_name; }
  const ell_pubkey& signer() const { return signer_key; }

  void OnDropFile(const wxArrayString& files);

 private:
  void OnCancel(wxCommandEvent& event);
  void OnFileEnter(wxCommandEvent& event);
  void OnSelectFile(wxCommandEvent& event);
  void OnProve(wxCommandEvent& event);
  void OnGetStoredPubkey(wxCommandEvent& event);
  void OnImportPubkey(wxCommandEvent& event);
  void OnAddKeyToStore(wxCommandEvent& event);
  void OnNewSystemDomain(wxCommandEvent& event);
  // Steps shared by selecting and dropping a document.
  void take_document();
  void show_key(const ell_pubkey& key);
  void reset_verdict();
  void set_verdict(bool verified);
  // check_activity; false: a close request.
  bool guard();

  wxString file_name, sig_file_name;
  ell_pubkey signer_key;
  bool refused_ = false;
  wxButton *Button1, *Button2, *Button3, *Button4, *Button5, *Button6, *Button7;
  wxTextCtrl *TextCtrl1, *TextCtrl2, *TextCtrl3, *TextCtrl4, *TextCtrl5, *TextCtrl6, *TextCtrl7,
      *TextCtrl8, *TextCtrl9;
};
