// Reseeding dialog: a long pass-sentence typed by the user is mixed into the
// random pool together with the time and fresh system bytes.
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

class Seedial : public wxDialog {
 public:
  Seedial(wxWindow* parent, wxWindowID id = -1, const wxPoint& pos = wxDefaultPosition,
          const wxSize& size = wxDefaultSize);
  ~Seedial() override;

  // "Develop": mixes the sentence in, wipes the field, ends with 1.
  void OnDevelop(wxCommandEvent& event);
  // "Cancel": wipes the field, ends with 0.
  void OnCancel(wxCommandEvent& event);

  wxTextCtrl* sentence = nullptr;
  wxButton* develop_button = nullptr;
  wxButton* cancel_button = nullptr;

 private:
  void wipe_field();
};
