// The signing dialog: signs a file with the current private key into
// file + ".ecsg", one at a time with the precalculated ephemeral value (or
// deterministically), or a list of files.  An idle timer of 6 s ticks closes
// it, disarming the session, at the first tick past 30 while no handler
// works.  Result: 1 after "Cancel/Exit", 0 after the timer or a refused
// inactivity check.
#pragma once

#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/clock.h"
#include "signing/sign_session.h"

class sign_ellip : public wxDialog {
 public:
  sign_ellip(wxWindow* parent, wxWindowID id = -1, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize);
  ~sign_ellip() override;

  // 0 at once when the inactivity guard refused the opening.
  int ShowModal() override;

  int ticks() const { return tick_count; }
  ward::signing::sign_session& session() { return work; }

  static const long ID_BUTTON4, ID_STATICTEXT1, ID_CHECKBOX1, ID_STATICTEXT2, ID_TEXTCTRL1,
      ID_BUTTON1, ID_STATICTEXT3, ID_TEXTCTRL2, ID_BUTTON2, ID_STATICTEXT5, ID_TEXTCTRL5,
      ID_STATICTEXT6, ID_STATICTEXT4, ID_STATICBITMAP1, ID_CHOICE1, ID_TEXTCTRL3, ID_BUTTON3,
      ID_BUTTON5, ID_TEXTCTRL4;

  // Files dropped on the file field.
  void OnDropFile(const wxArrayString& files);

 private:
  void OnCancel(wxCommandEvent& event);
  void OnSelectFile(wxCommandEvent& event);
  void OnSelectKey(wxCommandEvent& event);
  void OnCreateSignature(wxCommandEvent& event);
  void OnMultipleSignatures(wxCommandEvent& event);
  void OnTimer();
  void show_key();

  wxButton *Button1, *Button2, *Button3, *Button4, *Button5;
  wxCheckBox* CheckBox1;
  wxChoice* Choice1;
  wxStaticText *StaticText1, *StaticText2, *StaticText3, *StaticText4, *StaticText5, *StaticText6;
  wxStaticBitmap* StaticBitmap1;
  wxTextCtrl *TextCtrl1, *TextCtrl2, *TextCtrl3, *TextCtrl4, *TextCtrl5;
  ward::timer Timer1;
  int tick_count = 0;
  unsigned char busy = 1;
  bool refused_ = false;
  ward::signing::sign_session work;
};
