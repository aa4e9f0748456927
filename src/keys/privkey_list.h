// The private key list's store work: deleting one key from both files of
// the private key store, and filing an imported key.
#pragma once

#include <wx/string.h>

class longnumber;

namespace ward::keys {

enum class delete_result { deleted, not_found, refused };

// Rewrites both files of the private key store without the first key record
// filed under id: the name file rebuilt from the key file, every kept record
// in the rewrite form with its d field carried over as stored.  A store that
// does not unlock or a damaged record (the step's message) leaves both
// files as they were.  not_found: no record has that ID (nothing written).
delete_result delete_privkey(const wxString& id);

// The one question before a private key goes, naming its ID: files
// enciphered to it can never be opened after.  True only on "Ok".
bool confirm_privkey_delete(const wxString& id);

// Whether the private key store holds a key filed under id whose secret
// number is d (the first record of that ID decides).
enum class stored_match { same, other, missing, unreadable };
stored_match stored_privkey_match(const wxString& id, const longnumber& d);

}  // namespace ward::keys
