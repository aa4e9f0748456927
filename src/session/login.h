// The work of the login dialog: loading the salt and stretch factor, trying a
// passphrase, and moving a legacy (one byte per character) passphrase's
// secret files to the UTF-8 key.
//
// A candidate key is derived and checked against paphr_hash.vort before it
// goes anywhere: only a right passphrase puts its key into secret_file_key,
// so a miss leaves the key as it was (the placeholder after disarming, the
// key word at start-up) and nothing can be stored under a mistyped key.
#pragma once

#include <functional>

#include <wx/string.h>

#include "common/seam_scope.h"

class longnumber;

namespace ward::session {

// Reads salt.txt into login_salt and stretch_factor with the login's
// messages; salt_shown receives "Salt: " and the salt text.  False when the
// salt could not be loaded (the dialog then ends with 0); a missing file reads
// nothing and leaves login_salt and stretch_factor as they were.
bool load_login_salt(wxString& salt_shown);

enum class login_outcome {
  right,   // key installed, session armed
  wrong,   // digests differ; nothing changed
  failed,  // key preparation failed (message shown); nothing changed
};
// Derives the key from passphrase, login_salt, stretch_domain, stretch_factor
// and kyprep_keylen and compares its digest with stored.  Right: the key goes
// into secret_file_key (locked in memory) and the session is armed.
login_outcome try_passphrase(const wxString& passphrase, bool legacy, const longnumber& stored);

// After a right legacy passphrase: derives the UTF-8 key, recodes every
// secret file to it and, when that succeeds, installs it and rewrites
// paphr_hash.vort.  A failed recoding keeps the legacy key and the file.
// False only when the key preparation failed (the dialog stays open).
bool recode_from_legacy(const wxString& passphrase);

// The recoding of every secret file (new key, old key); the shell installs
// it.  With none installed the legacy key stays in force.  Returns the
// recoding installed before.
using legacy_recoding = std::function<bool(const longnumber&, const longnumber&)>;
legacy_recoding set_legacy_recoder(legacy_recoding recode);
using legacy_recoder_scope = seam_scope<legacy_recoding, set_legacy_recoder>;

}  // namespace ward::session
