// The sign-and-encipher dialog: a document, the output name (proposed at
// random beside the document whenever one is taken), the recipient's public
// key, the signer's private key (the session's), the signing hash, the base
// cipher and the options; "Do Sign && Enciph" signs, joins and enciphers
// (sign_then_encipher).  A 6 s timer closes it on the 41st tick, 246 s after
// opening, disarming the session, unless a handler is busy then.
#pragma once

#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include "common/clock.h"
#include "ellkeys/ell_keys.h"

class enciph_n_authent : public wxDialog {
 public:
  enciph_n_authent(wxWindow* parent, wxWindowID id = wxID_ANY,
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
  ~enciph_n_authent() override;

  // The toolkit's cancel code at once when the inactivity guard refused the
  // opening.
  int ShowModal() override;

  static const long ID_BUTTON1, ID_STATICTEXT1, ID_STATICTEXT2, ID_TEXTCTRL1, ID_BUTTON2,
      ID_STATICTEXT5, ID_TEXTCTRL4, ID_BUTTON7, ID_STATICTEXT3, ID_TEXTCTRL2, ID_BUTTON3,
      ID_STATICTEXT4, ID_TEXTCTRL3, ID_BUTTON4, ID_CHECKBOX2, ID_BUTTON5, ID_NADACHECKBOX,
      ID_STATICTEXT10, ID_STATICTEXT11, ID_BUTTON6, ID_CHOICE2, ID_CHOICE1;

  int ticks() const { return tick_count; }
  bool is_busy() const { return busy != 0; }
  const ell_pubkey& recipient() const { return recipient_key; }

  // Files dropped on the file field.
  void OnDropFile(const wxArrayString& files);

 protected:
  void OnExit(wxCommandEvent& event);
  void OnSelectFile(wxCommandEvent& event);
  void OnOutputFolder(wxCommandEvent& event);
  void OnSelectRecipientKey(wxCommandEvent& event);
  void OnSelectSigningKey(wxCommandEvent& event);
  void OnSignEncipher(wxCommandEvent& event);
  void OnNadaHelp(wxCommandEvent& event);
  void OnChoice(wxCommandEvent& event);
  void OnTimer();

  // check_activity; false: a close request, and the handler stops.
  bool guard();
  // A document taken: its field, the cipher folder, the proposed output name.
  void take_document(const wxString& path);
  void show_signer(const wxString& separator);
  void show_recipient(const wxString& separator);

  ward::timer timer;
  wxString chosen_file;
  ell_pubkey recipient_key;
  int tick_count = 0;
  unsigned char busy = 1;
  unsigned char deterministic = 0;
  bool refused_at_opening_ = false;

  wxButton *Button1, *Button2, *Button3, *Button4, *Button5, *Button6, *Button7;
  wxTextCtrl *TextCtrl1, *TextCtrl2, *TextCtrl3, *TextCtrl4;
  wxCheckBox *CheckBox2, *NadaCheckBox;
  wxChoice *Choice1, *Choice2;
};
