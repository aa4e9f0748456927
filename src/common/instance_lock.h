// One process at a time on a secrets folder: an flock on the lock file
// "wardlight.lock" in it, held until the process ends.
#pragma once

#include <wx/string.h>

#include "common/seam_scope.h"

namespace ward {

enum class folder_lock { taken, busy, failed };

// Locks dir for the rest of the process (a lock on another folder is let
// go first).  busy: another process holds it; failed: the lock file cannot
// be made.  Nothing else in dir is touched.
folder_lock lock_folder(const wxString& dir);
void unlock_folder();

// Test switch: while off, lock_folder takes nothing and reports taken.
// Returns the setting before.
bool set_folder_locking(bool on);
using folder_locking_scope = seam_scope<bool, set_folder_locking>;

}  // namespace ward
