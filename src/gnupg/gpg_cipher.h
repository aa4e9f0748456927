// Enciphering a file to a public key and deciphering a cipher through gpg,
// each judged by gpg's status lines and its exit status.  gpg writes a
// temporary file beside the output, which takes the output's name only
// after a good run.
#pragma once

#include <wx/string.h>

// Enciphers plain to recipient (a fingerprint, key ID or user ID) into an
// armored cipher; true when gpg reports END_ENCRYPTION and exits with 0.
// A file at cipher is never replaced.  error_text receives gpg's error
// lines, each followed by "\n".
bool gpg_encrypt(const wxString& recipient, const wxString& plain, const wxString& cipher,
                 wxString& error_text);

// Deciphers cipher into plain; true when gpg reports DECRYPTION_OKAY without
// BADMDC or DECRYPTION_FAILED and exits with 0.  Only then does plain
// appear (replacing a file there); a failed or tampered run leaves no part
// of the plaintext.  A wrong passphrase is told ("Bad Passphrase").
bool gpg_decrypt(const wxString& cipher, const wxString& plain);

namespace ward::gnupg {

// The plaintext name of a cipher: the name without its last 4 characters,
// in the cipher's folder.  Empty when that leaves no file name there (a
// name of 4 characters or fewer, or one that names a folder).
wxString plaintext_name(const wxString& cipher);

}  // namespace ward::gnupg
