// A dialog's controls laid out in a grid, row by row in the order they are
// added, each named by its identifier.
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace ward {

class control_grid {
 public:
  explicit control_grid(wxDialog* dialog, int columns = 3);
  wxFlexGridSizer* sizer() { return grid_; }
  wxStaticText* text(long id, const char* name, const wxString& label,
                     const wxSize& size = wxDefaultSize);
  wxButton* button(long id, const char* name, const wxString& label,
                   const wxSize& size = wxDefaultSize);
  wxTextCtrl* field(long id, const char* name, const wxString& preset, long style,
                    const wxSize& size);
  // An empty cell that takes the row's spare width.
  void gap();
  // Sets the grid as the dialog's sizer and fits the dialog to it.
  void finish();

 private:
  wxDialog* dialog_;
  wxFlexGridSizer* grid_;
};

}  // namespace ward
