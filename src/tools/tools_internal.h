// Pieces shared by the password cipher's writer and readers.
#pragma once

#include <cstdint>
#include <string>

#include <wx/string.h>

#include "common/cancel.h"
#include "common/messages.h"
#include "common/text_scan.h"
#include "filecipher/filecipher.h"
#include "longnumber/longnumber.h"
#include "tools/password_cipher.h"

namespace ward::tools::detail {

// Said when the user stops a run; what the run wrote is gone.
inline constexpr const char* ciph_encipher_aborted =
    "Enciphering aborted:\nno cipher file was written.";
inline constexpr const char* ciph_decipher_aborted = "Deciphering aborted:\nno file was written.";
inline ciph_outcome aborted_run(const char* text) {
  show_message(tr(text), 3);
  return ciph_outcome::aborted;
}

// The lines every header starts with: salt, algo and stretch with the
// domain name, read by the scans "salt: %400s ", "algo: %400s ",
// "stretch: %i ", "%400s " (a token longer than its width is split, as the
// scans split it).  Each failing scan shows its message; the salt is handed
// out as soon as it has been read.
struct first_lines {
  longnumber salt;
  wxString algo;
  int32_t stretch = 0;
};
bool read_first_lines(text_scan& scan, const ell_domain& domain, first_lines& out,
                      longnumber* header_salt);

// A run of hex digits (either case) as a number; false for anything else.
bool hex_number(const std::string& text, longnumber& out);

// The password as the key derivation takes it: its first 400 characters.
wxString cut_password(const wxString& password);
// K from the password, salt and stretch factor on the domain (512 bytes);
// "Fatal error in kyprep!!" when it fails.
bool derive_key(longnumber& K, const wxString& password, const longnumber& salt, int32_t stretch,
                bool legacy, const ell_domain* domain);
// Kp: a copy of K developed over its significant bytes.
void camouflage_key(const longnumber& K, longnumber& Kp);
// M: the first |K| bytes of the development of K's significant bytes
// followed by the nonce's, over a buffer of K's length.
void mac_key(const longnumber& K, const longnumber& N, longnumber& M);
// The MAC: the keyed hash of the file from start on, cut to its 48 least
// significant bytes.
bool body_mac(longnumber& mac, const wxString& path, const longnumber& M, const ciph_algo& algo,
              const wxString& mac_hash, int32_t start);
// Equal values, compared without an early exit over the bytes.
bool same_mac(const longnumber& a, const longnumber& b);

// Engine values of a row.
engine_params engine_values(const ciph_algo& algo);
// The deciphered output's name: the cipher's name without its last five
// characters; the stream engines cut "_ciph", ".ciph" or their own suffix
// and refuse other names as they always do.  False when no name is left.
bool output_name(const wxString& cipher, const ciph_algo& algo, wxString& out);
// The J camouflage count of a deciphered camouflage value.
uint32_t camouflage_count(const longnumber& P);

// The key material of one run, wiped when the run ends.
struct run_keys {
  longnumber K, Kp, M;
  wxString password;
  run_keys() = default;
  run_keys(const run_keys&) = delete;
  run_keys& operator=(const run_keys&) = delete;
  ~run_keys();
};

}  // namespace ward::tools::detail
