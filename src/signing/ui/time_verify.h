// The time-stamp checker: the stamped document, its ".ects" stamp, the
// stamper the stamp claims and the public key it is tested against;
// "Verify Stamping" proves the stamp and shows the verdict and the timing
// data.  A repeating 30 s timer closes it at its 11th tick (330 s after
// opening) once no handler is busy, disarming the session.
#pragma once

#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/colour.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/clock.h"
#include "ellkeys/ell_keys.h"

class time_verify : public wxDialog {
 public:
  time_verify(wxWindow* parent, wxWindowID id = -1, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize);
  ~time_verify() override;

  static const long ID_BUTTON1, ID_STATICTEXT1, ID_STATICTEXT2, ID_STAMPEE_CTRL, ID_BUTTON3,
      ID_STATICTEXT5, ID_TIM_SIG_FIL_CTRL, ID_STATICTEXT4, ID_STATICTEXT3, ID_TIM_INF_CTRL,
      ID_TEXTCTRL3, ID_BUTTON5, ID_STATICTEXT6, ID_STATICTEXT7, ID_KYID_CTRL, ID_KYFULLNAM_CTRL,
      ID_TEXTCTRL1, ID_BUTTON2, ID_STATICTEXT8, ID_STATICTEXT9, ID_EVALCTRL, ID_TEXTCTRL2;

  const wxColour colour_rejected{255, 120, 120};
  const wxColour colour_verified{120, 255, 120};
  const wxColour colour_neutral{255, 200, 170};

  // The toolkit's cancel code at once when the inactivity guard refused the
  // opening.
  int ShowModal() override;

  const ell_pubkey& signer() const { return signer_key; }

 private:
  void OnCancel(wxCommandEvent& event);
  void OnSelectFile(wxCommandEvent& event);
  void OnDropFile(const wxArrayString& files);
  void OnSelectKey(wxCommandEvent& event);
  void OnVerify(wxCommandEvent& event);
  void OnTimer();

  // From step 5 of the file selection on: a signature or stamp chosen as the
  // document, the stamp's name, the claimed signer, the display reset.
  void take_document();
  void reset_display();
  void show_key();
  // A close request: ends the modal run, or keeps a dialog not yet shown
  // from showing.
  void ask_close();

  wxButton *Button1, *Button2, *Button3, *Button5;
  wxStaticText *StaticText1, *StaticText2, *StaticText3, *StaticText4, *StaticText5,
      *StaticText6, *StaticText7, *StaticText8, *StaticText9;
  wxTextCtrl *StampeeCtrl, *TimSigFilCtrl, *TimInfCtrl, *ClaimedCtrl, *KyIdCtrl, *KyFullNamCtrl,
      *KeyDomainCtrl, *EvalCtrl, *SystemDomainCtrl;
  ward::timer Timer1;

  ell_pubkey signer_key;
  wxString file_name;
  unsigned tick_count = 0;
  bool busy = false;
  bool refused_ = false;
};
