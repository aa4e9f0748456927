// The encipher dialog: a plain file (chosen, dropped or typed), the
// recipient's public key (from the store or a .pell file; it opens with the
// session's public key), one of ten base ciphers and the NADA cap; "Do
// Encipher" writes the elliptic cipher file under the name shown, which is
// proposed at random beside the plain file whenever one is chosen.
//
// The key fields and the dialog's key record always agree: every load fills
// both, a refused load leaves both as they were, and "Do Encipher" takes the
// recipient (key ID, domain, point) from the fields as shown.
#pragma once

#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ellcipher/encipher_op.h"
#include "ellkeys/ell_keys.h"
#include "elliptic/elliptic.h"

class elliptic_encipher : public wxDialog {
 public:
  explicit elliptic_encipher(wxWindow* parent);
  ~elliptic_encipher() override;

  static const long ID_BUTTON4, ID_STATICTEXT1, ID_STATICTEXT2, ID_TEXTCTRL1, ID_BUTTON1,
      ID_STATICTEXT3, ID_BUTTON2, ID_STATICTEXT8, ID_TEXTCTRL2, ID_TEXTCTRL7, ID_STATICTEXT9,
      ID_TEXTCTRL3, ID_BUTTON3, ID_STATICTEXT4, ID_TEXTCTRL4, ID_NADABOX, ID_STATICTEXT5,
      ID_TEXTCTRL5, ID_BUTTON6, ID_STATICTEXT7, ID_TEXTCTRL6, ID_STATICTEXT6, ID_BUTTON5,
      ID_CHOICE1;

  const ell_pubkey& recipient() const { return key_record; }
  const wxString& plain_file() const { return plain_path; }

  void OnDropFile(const wxArrayString& files);

  // Bound to no control: the separate-file pipeline on the fields as shown
  // (no cap), and the split of the file named at "FIN::".
  void encipher_legacy();
  void splice_test();

 protected:
  void OnCancel(wxCommandEvent& event);
  void OnSelectFile(wxCommandEvent& event);
  void OnLoadKeyFromStore(wxCommandEvent& event);
  void OnLoadKeyFromFile(wxCommandEvent& event);
  void OnNadaHelp(wxCommandEvent& event);
  void OnEncipher(wxCommandEvent& event);

  // check_activity; false: a close request, and the handler stops.
  bool guard();
  // The plain file taken: its field, the cipher folder, a proposed name.
  void take_plain_file(const wxString& path);
  // What the fields show, for the two encipher routes.
  ward::ellcipher::encipher_fields shown_fields();
  // The key fields from the record.
  void show_key();

  wxString plain_path;
  ell_pubkey key_record;
  ell_domain recipient_domain;

  wxButton *Button1, *Button2, *Button3, *Button4, *Button5, *Button6;
  wxTextCtrl *TextCtrl1, *TextCtrl2, *TextCtrl3, *TextCtrl4, *TextCtrl5, *TextCtrl6, *TextCtrl7;
  wxCheckBox* NadaBox;
  wxChoice* Choice1;
};
