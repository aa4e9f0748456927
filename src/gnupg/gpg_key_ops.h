// The key operations behind the private and public key dialogs: import,
// export and deletion of either kind, and certifying a public key with the
// signing key.  Each runs one gpg command, judges it by gpg's status lines,
// its exit status and, for a deletion or a certification, the next listing,
// and tells its own failures; a change rereads its key table.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

// Imports a private key file; true when gpg imported a secret key.  A key
// gpg already holds: "private key already in GnuPG".
bool gpg_import_secret(const wxString& path);
// Deletes the private key (fingerprint or key ID) without a question; the
// last one of the table is refused.  True when it is gone from the listing.
bool gpg_delete_secret(const wxString& identifier);
// Writes the private key, armored; gpg asks for its passphrase.  True when
// the file is written (see ward::gnupg::export_key).
bool gpg_export_secret(const wxString& output, const wxString& key_id);

// Imports a public key file; true when gpg imported a new key.
bool gpg_import_public(const wxString& file);
// Deletes the public key (fingerprint) unless its private key is present or
// it is the last one of the table.  True when it is gone from the listing.
bool gpg_delete_public(const wxString& key);
bool gpg_export_public(const wxString& output, const wxString& key_id);
// Certifies the key (fingerprint) with the key gpg_signing_key_id names;
// true when the key then carries that key's certification (also when it
// had it before).
bool gpg_sign_key(const wxString& key);

namespace ward::gnupg {

// Imports the pasted lines (without line ends) from gpg's standard input,
// each followed by "\n"; judged as gpg_import_public.
bool import_public_text(const wxArrayString& lines);

enum class export_outcome {
  not_started,   // gpg could not be started
  not_exported,  // gpg ran and wrote no key: nothing changed at output
  written,       // output holds the exported key
};
// gpg writes a temporary file beside output, renamed over it only when gpg
// reports EXPORTED and exits with 0; otherwise it is removed.
export_outcome export_key(bool secret, const wxString& output, const wxString& key);

// The proposed export name: the display line plus ".asc", every blank, "/"
// and control character turned into "_", the angle brackets of an e-mail
// address left out.
wxString export_file_name(const wxString& display_line);

// Whether gpg's signature listing of key shows a certification by signer
// (fingerprints).
bool certified_by(const wxString& key, const wxString& signer);

// The fingerprint of the key gpg_signing_key_id names (the private table is
// read when it does not hold it); empty when there is none.
wxString signing_key_fingerprint();

}  // namespace ward::gnupg
