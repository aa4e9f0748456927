// Yes/no question: a read-only question text with "Ok" (result 1) and "No"
// (result 0; closing the window also gives 0).
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

class AskDialog : public wxDialog {
 public:
  AskDialog(wxWindow* parent, const wxString& question);
  ~AskDialog() override;

  static const long ID_TEXTCTRL1;
  static const long ID_OK;
  static const long ID_CANCEL;

 private:
  void OnOk(wxCommandEvent& event);
  void OnNo(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

  wxButton* Button_No;
  wxButton* Button_Ok;
  wxTextCtrl* TextCtrl1;

  wxDECLARE_EVENT_TABLE();
};
