// The work behind the first-run dialog and the passphrase change dialog:
// every new secret-file key goes in through recode_secret_files, with
// salt.txt, old_salts.txt and paphr_hash.vort committed in the same step,
// so that a failure anywhere leaves the old key, the old salt and the old
// check file in force together.
#pragma once

#include <string>
#include <vector>

#include <wx/string.h>

#include "keys/recode.h"

class longnumber;
class ell_privkey;

namespace ward::session {

// The bytes of paphr_hash.vort for key (its passphrase-check digest as a raw
// number file) and of salt.txt.
std::string check_file_bytes(const longnumber& key);
std::string salt_file_bytes(const longnumber& salt, int factor);
// paphr_hash.vort for key; with salt, also salt.txt and the old_salts.txt
// entry.
std::vector<pending_file> session_files_for(const longnumber& key, const longnumber* salt,
                                            int factor);

// ---- first run ---------------------------------------------------------------

enum class hatch_outcome {
  hatched,        // key in force, check file and salt files written, session armed
  key_failed,     // key preparation failed (message shown); nothing changed
  probe_failed,   // the stores did not recode (messages shown); nothing changed
};
// Derives the key from the passphrase, login_salt, stretch_domain,
// stretch_factor and kyprep_keylen and moves the secret files from the key
// in force (the key word) to it.
hatch_outcome hatch_with(const wxString& passphrase);

// Blank locked stores under the key in force for every pair (private, then
// public) whose two files are not both there in a locked form: two blanks in
// each file, as containers, every missing pair in one change.  False, with
// nothing written, when a store cannot be locked or the change fails.
bool blank_missing_stores();

enum class keypair_outcome { stored, private_id_taken, public_id_taken, not_stored };
// The first key pair on "holmer_768_1" for the holder (empty: "John Doe"),
// ID tag-xxxx-yyyy from the holder's initials and the point, filed in both
// stores as one change, with the first-run messages.  made (may be null)
// gets the key.
keypair_outcome make_first_keypair(const wxString& holder, ell_privkey* made = nullptr);

// ---- passphrase change --------------------------------------------------------

enum class change_outcome {
  changed,         // new key in force, files rewritten
  key_failed,      // "Fatal error in kyprep!!"
  wrong_old,       // "current Password was incorrect!\n changing rejected"
  bad_salt,        // "Fatal Error!\nNew Salt could not be read properly"
  recode_refused,  // "error in recoding! \n +reject to change pw and coding"
};
// Steps 4 to 10 of "Do Change": the old passphrase checked against
// paphr_hash.vort, the new key derived from the new passphrase, the salt text
// and the factor, every file recoded from the session's key; salt.txt and
// old_salts.txt only when salt or factor change.
change_outcome change_passphrase(const wxString& old_passphrase, const wxString& new_passphrase,
                                 const wxString& salt_text, int factor);

}  // namespace ward::session
