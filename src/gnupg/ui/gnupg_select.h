// The choice of the GnuPG program: "disable GnuPG", gpg or gpg2 with their
// version lines.  Its first opening detects the programs (and sets the
// prefix even if the user then cancels).  Results: 1 gpg, 2 gpg2, 10 off,
// 0 Cancel or nothing selected; the close box gives the toolkit's cancel
// code.
#pragma once

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/stattext.h>

class gnupg_select : public wxDialog {
 public:
  // pos and size are accepted for the usual dialog signature.
  gnupg_select(wxWindow* parent, wxWindowID id = -1, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize);
  ~gnupg_select() override;

  static const long ID_STATICTEXT1;
  static const long ID_CHOICE1;
  static const long ID_BUTTON1;
  static const long ID_BUTTON2;

 private:
  void OnChoice(wxCommandEvent& event);
  void OnOk(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);

  wxStaticText* StaticText1;
  wxChoice* Choice1;
  wxButton* Button1;
  wxButton* Button2;

  wxDECLARE_EVENT_TABLE();
};
