// "Make Prime": hex and decimal text of a number, a random start value of a
// chosen byte count, and the search upward for the next probable prime from
// either field (odd numbers, or only those that are 3 mod 4).
#pragma once

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "tools/prime_search.h"

class get_prime : public wxDialog {
 public:
  get_prime(wxWindow* parent, wxWindowID id = -1, const wxPoint& pos = wxDefaultPosition,
            const wxSize& size = wxDefaultSize);
  ~get_prime() override;

  static const long ID_BUTTON2, ID_STATICTEXT1, ID_STATICTEXT2, ID_TEXTCTRL1, ID_STATICTEXT3,
      ID_TEXTCTRL2, ID_BUTTON5, ID_BUTTON6, ID_BUTTON1, ID_TEXTCTRL3, ID_BUTTON3, ID_BUTTON4,
      ID_CHECKBOX1;

 private:
  void OnExit(wxCommandEvent& event);
  void OnHexToDec(wxCommandEvent& event);
  void OnDecToHex(wxCommandEvent& event);
  void OnRandomStarter(wxCommandEvent& event);
  void OnNextFromHex(wxCommandEvent& event);
  void OnNextFromDecimal(wxCommandEvent& event);
  ward::tools::prime_fields fields() const;
  void show(const ward::tools::prime_fields& f);
  void search(ward::tools::prime_from from);

  wxButton *Button2, *Button5, *Button6, *Button1, *Button3, *Button4;
  wxStaticText *StaticText1, *StaticText2, *StaticText3;
  wxTextCtrl *TextCtrl1, *TextCtrl2, *TextCtrl3;
  wxCheckBox* CheckBox1;
};
