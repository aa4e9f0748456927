// Cells of the tool dialogs by their names, and files dropped on the file
// field (ID_TEXTCTRL1).
#pragma once

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/dnd.h>
#include <wx/textctrl.h>

#include "support/gui_driver.h"

namespace tools_test {

inline wxTextCtrl* text(wxWindow* d, const char* name) {
  return dynamic_cast<wxTextCtrl*>(ward::test::child(d, wxString::FromUTF8(name)));
}
inline wxString value(wxWindow* d, const char* name) { return text(d, name)->GetValue(); }
inline wxChoice* choice(wxWindow* d) {
  return dynamic_cast<wxChoice*>(ward::test::child(d, wxT("ID_CHOICE1")));
}
inline void drop(wxWindow* d, const wxArrayString& files) {
  auto* target = dynamic_cast<wxFileDropTarget*>(text(d, "ID_TEXTCTRL1")->GetDropTarget());
  ASSERT_NE(target, nullptr);
  target->OnDropFiles(0, 0, files);
}

}  // namespace tools_test
