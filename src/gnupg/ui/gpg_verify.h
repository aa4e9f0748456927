// The GnuPG verification dialog: a document, its detached signature (found
// beside it as ".sig" or ".asc") and the presumed signer from the public
// key chooser; the verdict shows on green when the signature is the
// signer's, on red otherwise.  Results: 1 after "Exit" in normal use, 0
// when it closed itself because GnuPG holds no public key; the close box
// (and a close after a refused guard) gives the toolkit's cancel code.
#pragma once

#include <wx/button.h>
#include <wx/colour.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gnupg/ui/gpg_dialog.h"

class gpg_verify : public gpg_dialog {
 public:
  // pos and size are accepted for the usual dialog signature.
  gpg_verify(wxWindow* parent, wxWindowID id = -1, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize);
  ~gpg_verify() override;

  static const long ID_BUTTON1;
  static const long ID_STATICTEXT1;
  static const long ID_STATICTEXT3;
  static const long ID_TEXTCTRL2;
  static const long ID_BUTTON5;
  static const long ID_STATICTEXT2;
  static const long ID_TEXTCTRL1;
  static const long ID_BUTTON2;
  static const long ID_STATICTEXT4;
  static const long ID_TEXTCTRL4;
  static const long ID_TEXTCTRL5;
  static const long ID_BUTTON6;
  static const long ID_BUTTON3;
  static const long ID_TEXTCTRL3;

  const wxColour red{255, 120, 120};
  const wxColour green{120, 255, 120};
  const wxColour grey{200, 200, 200};

  // The verdict field's new-job state.
  void reset_job();

 private:
  void OnSelectDocument(wxCommandEvent& event);
  void OnSelectSignature(wxCommandEvent& event);
  void OnSelectSigner(wxCommandEvent& event);
  void OnDoVerify(wxCommandEvent& event);
  // The signature file beside document (".sig", then ".asc"), after a
  // question for a document that is itself a signature or time stamp;
  // chosen: put document into the document field.
  void find_signature(const wxString& document, bool chosen);

  wxButton* Button1;
  wxStaticText* StaticText1;
  wxStaticText* StaticText3;
  wxTextCtrl* TextCtrl2;
  wxButton* Button5;
  wxStaticText* StaticText2;
  wxTextCtrl* TextCtrl1;
  wxButton* Button2;
  wxStaticText* StaticText4;
  wxTextCtrl* TextCtrl4;
  wxTextCtrl* TextCtrl5;
  wxButton* Button6;
  wxButton* Button3;
  wxTextCtrl* TextCtrl3;

  wxDECLARE_EVENT_TABLE();
};
