// The private key workbench: makes a new key, loads a stored one, shows and
// edits the secret, computes the public point, files the key and its public
// part, and exports and imports keys.  It works on the session's current
// private key.  An idle timer of 6 s ticks disarms the session and closes
// it on the 31st tick after the last action while no action runs.
#pragma once

#include <functional>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/clock.h"
#include "elliptic/elliptic.h"

class ellip_ky_sav : public wxDialog {
 public:
  ellip_ky_sav(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize);
  ~ellip_ky_sav() override;

  // 0 at once when the inactivity guard refused the opening.
  int ShowModal() override;

  int ticks() const { return tick_count; }
  bool is_busy() const { return busy != 0; }
  const ell_domain& key_domain() const { return KeyDomain; }

  static const long ID_BUTTON1, ID_STATICTEXT1, ID_STATICTEXT11, ID_STATICTEXT10, ID_STATICTEXT2,
      ID_TEXTCTRL1, ID_STATICTEXT3, ID_TEXTCTRL2, ID_STATICTEXT4, ID_TEXTCTRL3, ID_STATICTEXT9,
      ID_TEXTCTRL7, ID_STATICTEXT5, ID_TEXTCTRL4, ID_BUTTON9, ID_BUTTON6, ID_BUTTON4,
      ID_STATICTEXT6, ID_STATICTEXT7, ID_TEXTCTRL5, ID_STATICTEXT8, ID_TEXTCTRL6, ID_BUTTON5,
      ID_CHECKBOX1, ID_BUTTON2, ID_CHECKBOX2, ID_BUTTON3, ID_BUTTON8, ID_BUTTON10, ID_BUTTON7;

 private:
  void OnCancel(wxCommandEvent& event);
  void OnTimer();
  void refresh_public(wxCommandEvent& event);
  void OnStoreInternally(wxCommandEvent& event);
  void OnMakePublicEntry(wxCommandEvent& event);
  void OnMakeNewKey(wxCommandEvent& event);
  void OnLoadStored(wxCommandEvent& event);
  void OnShowPrivKey(wxCommandEvent& event);
  void OnExportPublic(wxCommandEvent& event);
  void OnExportSecret(wxCommandEvent& event);
  void OnImportSecret(wxCommandEvent& event);

  // Runs one action inside the frame: tick counter 0, busy, the inactivity
  // guard (closing on a refusal), busy cleared at every end.
  void action(const std::function<void()>& work);
  void close_dialog(int code);
  // The steps behind the buttons, without the frame.
  void recompute();
  void store_internally();
  // The secret field into d; false after the message.
  bool read_secret(const wxString& failure);
  // The key ID, holder and domain fields into the current key, blanks as
  // "_"; false (after the message) for a placeholder.
  bool take_names(const wxString& placeholder_message);
  bool file_public_part();
  // The key domain for a key's domain name: the default domain when the
  // names are equal, else the list's entry; unknown: the default after the
  // message.
  void resolve_key_domain(const wxString& name);
  void fill_fields();
  void show_point();

  wxButton *Button1, *Button2, *Button3, *Button4, *Button5, *Button6, *Button7, *Button8,
      *Button9, *Button10;
  wxCheckBox *CheckBox1, *CheckBox2;
  wxStaticText *StaticText1, *StaticText2, *StaticText3, *StaticText4, *StaticText5,
      *StaticText6, *StaticText7, *StaticText8, *StaticText9, *StaticText10, *StaticText11;
  wxTextCtrl *TextCtrl1, *TextCtrl2, *TextCtrl3, *TextCtrl4, *TextCtrl5, *TextCtrl6, *TextCtrl7;
  ward::timer Timer1;
  int tick_count = 0;
  unsigned char busy = 1;
  bool refused_ = false;
  bool closed_ = false;
  ell_domain KeyDomain;
  wxString IdSuffix;
  int export_stretch = 50;
};
