// The NADA cap key question: the word "intrinsic" (cap keyed from the
// recipient's key) or a password agreed beforehand, and whether the cap key
// is derived from that password by the legacy KDF.  Only "Do Capped crypt"
// and Enter confirm (result 1, word and flag handed back); "Abort" and the
// close box give 0 with the word emptied and the flag untouched.  The field
// is masked and overwritten with filler once the dialog ends; the caller
// wipes its copy of the word.  No time limit: the timer is never started.
//
// Enciphering asks for the word twice (cap_entry::twice): a second masked
// field below the first, opening with the same word; "Do Capped crypt"
// with two different words is refused with a message and the dialog stays
// open.  A mistyped word would lock the recipient out for good.
#pragma once

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/clock.h"

enum class cap_entry { once, twice };

class Cap_Questn : public wxDialog {
 public:
  // prompt: shown as the title.  answer fills the field and receives the
  // word; use_legacy_kdf receives the checkbox (both the caller's, not
  // owned).  pos and size are accepted for the usual signature.
  Cap_Questn(wxWindow* parent, const wxString& prompt, wxString* answer, bool* use_legacy_kdf,
             cap_entry entry = cap_entry::once, wxWindowID id = -1,
             const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
  ~Cap_Questn() override;

  bool timer_running() const { return timer.running(); }

  static const long ID_BUTTON1;
  static const long ID_STATICTEXT1;
  static const long ID_BUTTON2;
  static const long ID_TEXTCTRL1;
  static const long ID_CHECKBOX1;
  static const long ID_TIMER1;
  static const long ID_STATICTEXT2;
  static const long ID_TEXTCTRL2;

 private:
  void OnAbort(wxCommandEvent& event);
  void OnDoCappedCrypt(wxCommandEvent& event);
  void OnEnterWord(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnTimer();
  void give_up();
  void blank_field();

  wxButton* abort_button;
  wxTextCtrl* key_field;
  wxTextCtrl* repeat_field;  // null when the word is asked once
  wxStaticText* heading;
  ward::timer timer;
  wxCheckBox* legacy_kdf_box;
  wxButton* crypt_button;
  int tick_count;
  wxString* answer;
  bool* use_legacy_kdf;

  wxDECLARE_EVENT_TABLE();
};
