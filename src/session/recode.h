// Moving every secret file from one secret-file key to another, all or
// nothing.
//
// Each store is copied into a private staging folder inside the secrets
// folder, unlocked there under the old key, converted (the private key file
// has the secret number of every record re-enciphered), locked under the new
// key and checked to unlock again under it; the domain list's MAC is renewed
// beside it.  Files the caller replaces at the same moment (salt.txt,
// paphr_hash.vort, old_salts.txt) are staged there too.  Only when every
// piece is staged are the files put in place, one rename each, every old
// file kept as a hard link until the last rename has succeeded; a failed
// rename puts every file back.  On false every file of the secrets folder is
// byte for byte what it was, still under the old key.
//
// The four stores must all be there; the public key file may still be in
// the legacy "_c3" form, which is converted to the container (and the legacy
// file removed on commit).
#pragma once

#include <string>
#include <vector>

#include <wx/string.h>

class longnumber;

namespace ward::session {

// A file replaced together with the recoded stores.  append: bytes are
// added to the file's present content (an absent file counts as empty).
struct pending_file {
  wxString path;
  std::string bytes;
  bool append = false;
};

// Outcome details for callers and tests.
struct recode_report {
  int converted = -1;       // private key records converted; -1 when not reached
  bool mac_renewed = false;  // the domain list's MAC now holds under the new key
  bool minilist = false;     // the session's domain list became the minilist
};

}  // namespace ward::session

// The recoding, with the caller's session files committed in the same step.
// True only when everything is in place under the new key.  Messages at the
// place of every failure.  The secret-file key itself is not changed here.
bool recode_secret_files(const longnumber& new_key, const longnumber& old_key,
                         const std::vector<ward::session::pending_file>& with = {},
                         ward::session::recode_report* report = nullptr);
