// The session around the secret-file key: armed while the key is the one
// derived from the passphrase, the time of the last accepted action, and the
// flag that closes the main window after the dialog in progress.
//
// check_activity (session/session_state.h) is the guard every action calls
// first: more than inactivity_limit seconds after the last accepted action
// (an unsigned difference, so a clock set back counts as a time-out), or
// while disarmed, it disarms and asks for the passphrase again.
//
// Store access goes through the curve engine's key session, which carries
// the secret-file key only while the session is armed: disarmed, every store
// unlock and lock refuses, so nothing secret is read or written under the
// placeholder or the start-up key word.
#pragma once

#include <functional>

#include "common/seam_scope.h"

// Wipes the secret-file key and puts the placeholder in, resets the loaded
// private key to the dummy record, clears armed.  Always true.
bool disarm();
// Runs the login again; true when it ended with 1 (then armed, and
// last_activity is now).  False at once, without a window, when
// paphr_hash.vort is missing.
bool rearm();

namespace ward::session {

// The guard itself (check_activity runs it unless a test guard is set).
bool guard_activity();
// armed := true, last_activity := now, the key session gets the key.
void arm_session();
// The login dialog as rearm runs it: its modal result.  The GUI installs the
// login dialog; with none installed a renewed login fails.  Returns the
// runner installed before.
std::function<int()> set_login_runner(std::function<int()> run);

// Installs a login runner for the life of the scope, then the one before
// again.
using login_runner_scope = seam_scope<std::function<int()>, set_login_runner>;

}  // namespace ward::session
