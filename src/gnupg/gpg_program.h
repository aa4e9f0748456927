// Which GnuPG program the commands start: detection of gpg and gpg2 on the
// search path, their version lines, the choice kept in gpg_prefix ("none ",
// "gpg ", "gpg2 ", or "none" after a failure), and the switch-off after a
// failed task.  The dialog that shows the choice is gnupg/ui/gnupg_select.
#pragma once

#include <wx/string.h>

#include "gnupg/gpg_process.h"

// Process-wide, false at start; cleared by gpg_disable.
extern bool gpg_which_done;  // both programs have been looked for
extern bool gpg1_found;      // which found gpg
extern bool gpg2_found;      // which found gpg2

// Whether the program is on the search path: `which name`, judged by the
// name among its lines and its exit status 0.
bool which_check(const wxString& name);
// The first line of `gpg --version` / `gpg2 --version`, or "not present"
// (also when the program was not found: it is then not started).
bool gpg1_version_line(wxString& line);
bool gpg2_version_line(wxString& line);
// Tells the user that GnuPG failed, switches it off ("none") and forgets
// the detection, so that the next choice detects again.
void gpg_disable();

namespace ward::gnupg {

// A command of the chosen program: its name from gpg_prefix and the options
// every GnuPG run carries (status lines on standard output, no terminal).
// Empty, so never started, while GnuPG is off or when the program was not
// found.
gpg_command gpg_cmd();
// Forgets the detection and the version lines (gpg_disable, tests).
void forget_programs();
// True when the version line names GnuPG major.minor or later.
bool version_at_least(const wxString& version_line, int major, int minor);

// The choice dialog's logic.  Detection runs once until gpg_disable: gpg
// wins when both are present; neither found is told for 20 s.
void detect_programs();
// Texts of the program entries 1 (gpg) and 2 (gpg2); the version programs
// run each time.
wxString program_entry(int entry);
// The entry that matches gpg_prefix (0: off, 1: gpg, 2: gpg2).
int preselection();
// The user picked sel: an entry of a missing program is refused for 1 s and
// the selection moves to the other program or to "off".  Returns the entry
// to show.
int after_pick(int sel);
// OK with sel selected: sets gpg_prefix and returns the dialog's result
// (1 gpg, 2 gpg2, 10 off, 0 nothing selected).
int confirm_choice(int sel);

}  // namespace ward::gnupg
