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

#include "elliptic/ell_keys.h"

namespace ward::session {

longnumber& secret_file_key();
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

// Points the curve engine's key session (ward::set_key_session) at the
// secret-file key, the default domain and the domain list above.
void publish_key_session();

// A test's inactivity guard; null restores the session guard.
void set_activity_check(std::function<bool()> check);

}  // namespace ward::session

// The inactivity guard every action calls first; false: the action stops and
// its dialog closes.
bool check_activity();
