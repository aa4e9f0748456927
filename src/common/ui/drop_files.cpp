/*
 * Passes dropped files to a callback and checks that a drop holds exactly one existing file.
 */
#include "common/ui/drop_files.h"

#include <memory>

#include <wx/utils.h>

#include "common/files.h"
#include "common/messages.h"
#include "common/responder.h"

namespace ward {

bool drop_files::OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) {
  if (on_drop_) on_drop_(files);
  return true;
}

bool accept_dropped_file(const wxArrayString& files, wxString& path) {
  if (files.IsEmpty()) return false;
  // The cursor, the disabled windows and the notice last until the function returns, on rejection
  // too.
  wxBusyCursor cursor;
  wxWindowDisabler disabled;
  std::unique_ptr<ward::busy_notice> notice =
      ward::current_responder().busy(tr("Adding file, wait please..."));
  if (files.GetCount() > 1) {
    show_message(tr("Can only enter single filename here.\nDrop rejected!"), 3);
    return false;
  }
  if (!ward::file_exists(files[0])) {
    show_message(tr("File does not exist\nDrop rejected!"), 5);
    return false;
  }
  // Set only here, so a rejected drop leaves the caller's path as it was.
  path = files[0];
  return true;
}

}  // namespace ward
