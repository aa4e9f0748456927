// Process-wide state of the session as the key and store code uses it: the
// secret-file key, the default domain, the domain list, the current keys,
// the key tray folder, the stores-locked flag and the inactivity guard.
//
// The objects live here so that engines and dialogs link without the
// application shell; the shell fills them at start-up and calls
// publish_key_session() so that the curve engine's look-ups see the same
// objects.  Tests install their own inactivity guard.
#pragma once

#include <functional>

#include <wx/string.h>

#include "elliptic/ellkeys.h"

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

// The inactivity guard in force; null restores the default, which accepts
// every action (the session start-up installs the real guard).
void set_activity_check(std::function<bool()> check);

}  // namespace ward::session

// The inactivity guard every action calls first; false: the action stops and
// its dialog closes.
bool check_activity();
