// The Settings dialog: the folders for signing and for en/deciphering, the
// default cipher and the default hash.  "Exit/accept" takes the fields into
// the process-wide settings and writes settings.txt; a folder picked with
// "Select Directory" takes effect at once (and is written when the session
// ends).
#pragma once

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

class Settings : public wxDialog {
 public:
  Settings(wxWindow* parent, wxWindowID id = -1, const wxPoint& pos = wxDefaultPosition,
           const wxSize& size = wxDefaultSize);
  ~Settings() override;

  void OnCancel(wxCommandEvent& event);
  void OnAccept(wxCommandEvent& event);
  void OnSelectDocDir(wxCommandEvent& event);
  void OnSelectCryptDir(wxCommandEvent& event);

  static const long ID_BUTTON3;
  static const long ID_STATICTEXT2;
  static const long ID_BUTTON1;
  static const long ID_STATICTEXT1;
  static const long ID_TEXTCTRL1;
  static const long ID_BUTTON2;
  static const long ID_STATICTEXT3;
  static const long ID_TEXTCTRL2;
  static const long ID_BUTTON4;
  static const long ID_STATICTEXT4;
  static const long ID_CHOICE1;
  static const long ID_STATICTEXT5;
  static const long ID_CHOICE2;

 private:
  void select_dir(wxString& target, wxTextCtrl* field, const char* message);

  wxTextCtrl* TextCtrl1;
  wxTextCtrl* TextCtrl2;
  wxChoice* Choice1;
  wxChoice* Choice2;
};
