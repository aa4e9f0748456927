// Process-wide state of the session as the key and store code uses it: the
// secret-file key, the default domain, the domain list, the current keys,
// the key tray folder, the stores-locked flag and the inactivity guard.
//
// These are the process-wide objects of session/process_state.h, reached by
// reference.  The curve engine's look-ups see the default domain and the list
// from the start and the secret-file key while the session is armed
// (session/session_guard.h); publish_key_session() hands them the key at
// once (tests of the stores).  Tests install their own inactivity guard.
#pragma once

#include <functional>

#include <wx/string.h>

#include "common/seam_scope.h"
#include "ellkeys/ell_keys.h"
#include "ellkeys/key_session.h"

namespace ward::session {

longnumber& secret_file_key();
// The secret-file key while the session is armed, as the key session carries
// it (the key the stores open under); null when disarmed.
const longnumber* armed_key();
// Copies key into the secret-file key and locks it in memory.
void install_secret_file_key(const longnumber& key);
// "p256r1" until the domain editor changes it.
ell_domain& current_domain();
ellipse_list& domain_list();
// The session's private key; the dummy record until a key is loaded.
ell_privkey& current_privkey();
// The partner public key; the default record until one is loaded.
ell_pubkey& current_pubkey();
// The key tray folder, ending in "/".
wxString& key_tray_dir();
// Set for the whole run: every store access unlocks just before and locks
// right after.  Cleared only by tests of the plain forms.
bool& stores_locked();

// The curve engine's key session over the default domain, the domain list
// and, with_key, the secret-file key above.
ward::key_session process_key_session(bool with_key = true);
// Installs it (ward::set_key_session).
void publish_key_session(bool with_key = true);

// A test's inactivity guard; null restores the session guard.  Returns the
// guard installed before.
std::function<bool()> set_activity_check(std::function<bool()> check);

// Installs an inactivity guard for the life of the scope, then the one before
// again.
using activity_check_scope = seam_scope<std::function<bool()>, set_activity_check>;

}  // namespace ward::session

// The inactivity guard every action calls first; false: the action stops and
// its dialog closes.
bool check_activity();
