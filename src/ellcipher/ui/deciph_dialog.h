// The decipher dialog: an elliptic cipher file (chosen, dropped or typed),
// its clear header read at once and the private key it names loaded from
// the store when the store holds it (else chosen by the user), and "Do
// Decipher", which removes a NADA cap, deciphers and restores the plain file
// in the cipher file's folder.  The work is decipher_session's; the key
// fields show the session's private key.
#pragma once

#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ellcipher/decipher_session.h"

class deciph_dialog : public wxDialog, public ward::ellcipher::decipher_session {
 public:
  deciph_dialog(wxWindow* parent, wxWindowID id = -1, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);
  ~deciph_dialog() override;

  // The toolkit's cancel code at once when the inactivity guard refused the
  // opening.
  int ShowModal() override;

  static const long ID_BUTTON3, ID_STATICTEXT1, ID_STATICTEXT2, ID_TEXTCTRL1, ID_BUTTON1,
      ID_STATICTEXT3, ID_BUTTON2, ID_STATICTEXT5, ID_STATICTEXT6, ID_STATICTEXT4, ID_TEXTCTRL2,
      ID_TEXTCTRL3, ID_TEXTCTRL4, ID_CHECKBOX1, ID_BUTTON4;

  void OnDropFile(const wxArrayString& files);

 protected:
  wxString file_field() const override;
  bool enforce_only() const override;
  int ask_cap_word(const wxString& prompt, wxString& word, bool& legacy) override;
  void request_close() override;
  void show_session_key() override;

 private:
  void OnClose(wxCommandEvent& event);
  void OnSelectFile(wxCommandEvent& event);
  void OnSelectKey(wxCommandEvent& event);
  void OnDoDecipher(wxCommandEvent& event);
  void select_key();

  bool refused_at_opening_ = false;
  wxButton *Button1, *Button2, *Button3, *Button4;
  wxTextCtrl *TextCtrl1, *TextCtrl2, *TextCtrl3, *TextCtrl4;
  wxCheckBox* CheckBox1;
};
