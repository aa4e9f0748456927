/*
 * Builds a dialog's controls and collects them in a flexible grid sizer. text(), button(), field()
 * and gap() each fill the next cell, so call order is the layout; finish() comes last and hands
 * the grid to the dialog.
 */
#include "common/ui/control_grid.h"

#include "common/ui/thrower.h"

namespace ward {

// Zero rows lets the row count follow from the cells added: seven cells in three columns make
// three rows.
control_grid::control_grid(wxDialog* dialog, int columns)
    : dialog_(dialog), grid_(new wxFlexGridSizer(0, columns, 0, 0)) {}

wxStaticText* control_grid::text(long id, const char* name, const wxString& label,
                                 const wxSize& size) {
  wxStaticText* t =
      new wxStaticText(dialog_, id, label, wxDefaultPosition, size, 0, wxString::FromUTF8(name));
  t->SetFont(sans_font(9));
  grid_->Add(t, 1, wxALL | wxALIGN_CENTER_VERTICAL, 4);
  return t;
}

wxButton* control_grid::button(long id, const char* name, const wxString& label,
                               const wxSize& size) {
  wxButton* b = new wxButton(dialog_, id, label, wxDefaultPosition, size, 0, wxDefaultValidator,
                             wxString::FromUTF8(name));
  b->SetFont(sans_font(9));
  grid_->Add(b, 1, wxALL | wxALIGN_CENTER_VERTICAL, 4);
  return b;
}

wxTextCtrl* control_grid::field(long id, const char* name, const wxString& preset, long style,
                                const wxSize& size) {
  wxTextCtrl* t = new wxTextCtrl(dialog_, id, preset, wxDefaultPosition, size, style,
                                 wxDefaultValidator, wxString::FromUTF8(name));
  t->SetFont(sans_font(9));
  grid_->Add(t, 1, wxALL | wxEXPAND, 4);
  return t;
}

void control_grid::gap() { grid_->Add(0, 0, 1, wxALL | wxEXPAND, 4); }

// SetSizer makes the dialog the owner of the grid. Fit measures only what has been added so far.
void control_grid::finish() {
  dialog_->SetSizer(grid_);
  grid_->Fit(dialog_);
  grid_->SetSizeHints(dialog_);
}

}  // namespace ward
