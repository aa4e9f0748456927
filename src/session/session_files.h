// The session files of the secrets folder:
//   salt.txt        " salt:<hex> \n stretchfactor: <n> \n"
//   old_salts.txt   every salt ever written to salt.txt, "\n salt:<hex> \n" each
//   paphr_hash.vort the passphrase-check digest of the secret-file key, as a
//                   raw number file (bytes least significant first, 4 zero
//                   bytes after them; 36 bytes for the usual 32-byte digest)
// The secret-file key itself is never written.  Files are written beside
// their target with mode 0600 and renamed into place.
#pragma once

#include <string>

#include <wx/string.h>

class longnumber;

namespace ward::session {

wxString salt_file_path();       // secrets_dir + "/salt.txt"
wxString old_salts_path();       // secrets_dir + "/old_salts.txt"
wxString check_file_path();      // secrets_dir + "/paphr_hash.vort"

// Turns a key number, with the whole buffer kyprep leaves it in, into its
// passphrase-check digest: develop_mix_twice with 5 rounds and no second
// number, the 32 bytes from the middle of the developed buffer, recounted and
// grown by 4 zero bytes.
bool make_check_digest(longnumber& key);
// Writes the digest of key (the key itself is not changed) to
// paphr_hash.vort, replacing it.
bool write_check_file(const longnumber& key);
// True when the digest of candidate equals the stored one as a number.
bool digest_matches(const longnumber& candidate, const longnumber& stored);

// salt.txt and old_salts.txt as the first run and the passphrase change
// write them; the salt text is the lower-case hex of the salt, most
// significant byte first.
std::string salt_text(const longnumber& salt);
bool write_salt_file(const longnumber& salt, int factor);
bool append_old_salt(const longnumber& salt);

// salt.txt as the login reads it: " salt:%100s", then " stretchfactor: %i "
// (decimal, "0x" hex or leading-zero octal).
struct salt_scan {
  bool opened = false;
  bool has_salt = false;     // the salt token was read
  std::string salt;          // at most 100 bytes
  bool has_factor = false;   // a number followed the stretch factor key
  long factor = 0;
};
salt_scan scan_salt_file(const wxString& path);
// A salt.txt larger than this reads as one that cannot be opened (the salt
// takes at most 100 characters; docs/formats.md).
inline constexpr std::size_t max_salt_file_bytes = 4096;

}  // namespace ward::session
