// Helpers of the GnuPG dialog tests: controls by name, list rows, a double
// click on a row, files dropped on a field.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include <wx/dnd.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include "support/gui_driver.h"

namespace ward::test {

inline wxTextCtrl* text(wxWindow* d, const char* name) {
  return dynamic_cast<wxTextCtrl*>(child(d, wxString::FromUTF8(name)));
}
inline wxListBox* list(wxWindow* d) { return dynamic_cast<wxListBox*>(child(d, wxT("ID_LISTBOX1"))); }
inline void double_click(wxWindow* d, int row) {
  wxListBox* l = list(d);
  l->SetSelection(row);
  wxCommandEvent ev(wxEVT_LISTBOX_DCLICK, l->GetId());
  ev.SetEventObject(l);
  ev.SetInt(row);
  l->GetEventHandler()->ProcessEvent(ev);
}
inline std::vector<wxString> rows(wxWindow* d) {
  std::vector<wxString> r;
  for (const wxString& s : list(d)->GetStrings()) r.push_back(s);
  return r;
}
inline void drop(wxWindow* field, const wxArrayString& files) {
  auto* target = dynamic_cast<wxFileDropTarget*>(field->GetDropTarget());
  ASSERT_NE(target, nullptr);
  target->OnDropFiles(0, 0, files);
}

}  // namespace ward::test
