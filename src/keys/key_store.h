// Filing keys in the stores of the secrets folder, the public key list and
// the key ID checks.  The record forms and the secret number's stored form
// are in ellkeys/store_records.h, the store files in ellkeys/store_file.h
// (the curve engine's look-ups read the same stores).
#pragma once

#include "ellkeys/store_file.h"
#include "ellkeys/store_records.h"

class ell_pubkey;

// ---- private key store --------------------------------------------------------

// Files one private key: a name record and a key record, appended together or
// not at all.  Blanks in ID and holder become "_".  Refused (false, with a
// message): empty or over-long values, a d field that does not read back, a
// store that does not unlock.  No message on success; the caller reports it.
bool append_privkey_record(const wxString& id, const wxString& holder, const wxString& domain,
                           const longnumber& d);

// A key pair: the private key in the private store and its public key in
// the public store, all four files in one change (both pairs or neither).
bool append_keypair_records(const wxString& id, const wxString& holder, const wxString& domain,
                            const longnumber& d, const ell_pubkey& pub);

// ---- public key store ---------------------------------------------------------

// Files one public key in both files of the public store, together or not at
// all; blanks in the three texts become "_".  Refused as above.
bool append_pubkey_record(const ell_pubkey& key);

namespace ward::keys {
// Coordinate i (3: Ax, 4: Ay) of a public key record as a number (recounted,
// grown by 4 bytes); null, or the message of what failed.
const char* read_coordinate(record_reader& r, size_t i, longnumber& v);
}  // namespace ward::keys

// Reads the plain public key file into a new list (list must be null on
// entry; busy: the caller's busy flag, which must be set).  False without a
// list after the step's message.  The caller unlocks before and locks after.
bool setkylist(ell_pubkey**& list, int& count, bool busy);
// Writes both plain files of the public store from the list, in order,
// replacing them; neither changes when one cannot be written.
bool write_keylist(ell_pubkey* const* list, int count);
// Destroys the records from count-1 down to 0 and the array; false for null.
bool free_pubkey_list(int count, ell_pubkey** list);

// The public store's lock sequence around a whole-store rewrite: the list
// of the locked store (both files unlocked keeping their locked forms),
// and the rewrite of both files from a list, locked again.  False, with the
// stores unchanged, when either file does not unlock.
bool read_pub_store(ell_pubkey**& list, int& count);
bool rewrite_pub_store(ell_pubkey* const* list, int count);

// ---- key ID checks ------------------------------------------------------------

// 0 free, 1 in the private name file, 2 in the public one, 3 in both, -1 a
// name file cannot be read.  Only the first 400 characters of the ID count
// (an alert when it is longer).  verbose: report a taken ID.
int key_id_in_use(const wxString& id, int verbose);
// True when the ID is free in that one name file; false when taken or when
// the file cannot be read.
bool pub_key_id_in_use(const wxString& id, int verbose);
bool priv_key_id_in_use(const wxString& id, int verbose);
