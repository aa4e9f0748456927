// The domain-list alert: the stored domain list failed its MAC and its
// maintainer signature.  Three buttons end the modal run with 2 (accept the
// changed file), 1 (check all domains) or 0 (start on a minilist); the close
// box gives wxID_CANCEL.  The dialog changes nothing itself.
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/stattext.h>

#include "keys/domain_alert.h"

class dom_mac : public wxDialog {
 public:
  dom_mac(wxWindow* parent, wxWindowID id = -1, const wxPoint& pos = wxDefaultPosition,
          const wxSize& size = wxDefaultSize);
  ~dom_mac() override;

  static const long ID_STATICTEXT2;
  static const long ID_STATICTEXT1;
  static const long ID_STATICTEXT3;
  static const long ID_BUTTON1;
  static const long ID_BUTTON2;
  static const long ID_BUTTON3;

 private:
  void OnAcceptChanges(wxCommandEvent& event);
  void OnCheckAll(wxCommandEvent& event);
  void OnMinilist(wxCommandEvent& event);

  wxStaticText* StaticText1;
  wxStaticText* StaticText2;
  wxStaticText* StaticText3;
  wxButton* Button1;
  wxButton* Button2;
  wxButton* Button3;
};

namespace ward {
// Makes raise_domain_alert show dom_mac modally.
void install_dom_mac();
}  // namespace ward
