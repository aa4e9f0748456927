// The partner public key dialog: shows current_pubkey in five fields and
// files the fields' key in the public key store ("Save Locally"), takes a
// .pell file's key ("Import from File") or a stored key ("Retrieve
// Locally") as the partner key.  No timer; a refused inactivity guard
// closes it, at the opening before anything is shown.
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ellkeys/ell_keys.h"

class LoadSave_ell_pub : public wxDialog {
 public:
  LoadSave_ell_pub(wxWindow* parent, wxWindowID id = -1, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize);
  ~LoadSave_ell_pub() override;

  // The toolkit's cancel code at once when the guard refused the opening.
  int ShowModal() override;

  static const long ID_BUTTON4, ID_STATICTEXT1, ID_STATICTEXT2, ID_STATICTEXT3, ID_STATICTEXT4,
      ID_TEXTCTRL1, ID_TEXTCTRL2, ID_TEXTCTRL3, ID_STATICTEXT5, ID_TEXTCTRL4, ID_STATICTEXT6,
      ID_TEXTCTRL5, ID_BUTTON1, ID_BUTTON2, ID_BUTTON3;

 private:
  void OnSaveLocally(wxCommandEvent& event);
  void OnImportFromFile(wxCommandEvent& event);
  void OnRetrieveLocally(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void fill_fields();
  // check_activity; a refusal closes the dialog.
  bool guard();

  wxTextCtrl* IdField = nullptr;
  wxTextCtrl* NameField = nullptr;
  wxTextCtrl* DomainField = nullptr;
  wxTextCtrl* AxField = nullptr;
  wxTextCtrl* AyField = nullptr;
  ell_pubkey working_;
  bool refused_ = false;
};
