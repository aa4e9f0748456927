// Files dropped on a dialog's file field: the drop target and the common
// rules (one existing file; busy notice while the drop is handled).
#pragma once

#include <functional>

#include <wx/arrstr.h>
#include <wx/dnd.h>

namespace ward {

class drop_files : public wxFileDropTarget {
 public:
  explicit drop_files(std::function<void(const wxArrayString&)> on_drop)
      : on_drop_(std::move(on_drop)) {}
  bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files) override;

 private:
  std::function<void(const wxArrayString&)> on_drop_;
};

// True with path set for exactly one existing file; otherwise the
// rejection message (nothing for an empty drop) and false.
bool accept_dropped_file(const wxArrayString& files, wxString& path);

}  // namespace ward
