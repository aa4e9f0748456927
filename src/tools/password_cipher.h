// The password cipher: a file enciphered under a typed password, a random
// salt and a stretch factor into the file's name with "_ciph" appended.
//
// The file is a short text header (salt, cipher, stretch factor and domain,
// MAC, nonce, optional camouflage value), the marker "end_header_info::",
// optional random camouflage bytes and the body of a file cipher engine; the
// MAC over the body is checked before anything is deciphered.  Every byte is
// described in docs/formats.md ("Password cipher files").
//
// The functions report every outcome to the user themselves (show_message,
// info_box, the yes/no question) and write nothing but their final output,
// which is put in place only when complete.
#pragma once

#include <cstddef>
#include <cstdint>

#include <wx/string.h>

class ell_domain;
class longnumber;

namespace ward::tools {

// ---------------------------------------------------------------------------
// The cipher table: one row per entry of the dialog's cipher choice.

struct ciph_algo {
  const char* identifier;  // the header's "algo:" word
  const char* label;       // the dialog's choice entry
  int32_t rounds;          // engine values
  int32_t round_param;
  int32_t block_arg;       // also the block length of the MAC
  const char* mac_hash;    // the MAC's hash identifier
  bool older_form;         // known to headers without a MAC line
};

inline constexpr int ciph_algo_count = 18;
// Row pos (0 .. ciph_algo_count - 1).
const ciph_algo& ciph_algo_at(int pos);
// Position of an identifier (compared exactly), -1 when unknown.
int find_ciph_algo(const wxString& identifier);
// The choice entry preselected for the Settings' default cipher index, -1
// for none (also for the unset -1).
int ciph_choice_for_default(int32_t def_cip_index);

// ---------------------------------------------------------------------------
// Format words and bounds.  The words are part of the file and never pass
// through translation.

inline constexpr char ciph_marker[] = "end_header_info::";
inline constexpr char ciph_suffix[] = "_ciph";
inline constexpr int32_t ciph_keylen = 512;          // bytes of the derived key K
inline constexpr std::size_t ciph_password_chars = 400;
inline constexpr std::size_t ciph_name_chars = 1000;
inline constexpr int32_t ciph_marker_limit = 2000;   // the marker begins before this
inline constexpr uint32_t ciph_mac_bytes = 48;
inline constexpr int ciph_salt_bytes = 32;
inline constexpr int ciph_nonce_bytes = 48;

// ---------------------------------------------------------------------------
// One run, with the values the dialog's fields hold.

struct ciph_inputs {
  wxString file;                       // the file to operate on
  wxString password;                   // only its first 400 characters count
  bool legacy = false;                 // one byte per password character
  const ell_domain* domain = nullptr;  // the stretch domain
  // Enciphering only (deciphering takes them from the header):
  wxString salt_hex;
  int32_t stretch = 40;
  int pos = -1;                        // row of the cipher table, -1: none chosen
  bool camouflage = true;              // payload size camouflage
};

enum class ciph_outcome {
  stopped,     // refused or failed before the output step; nothing written
  written,     // the output is in place
  failed,      // the output step failed; nothing put in place
  older_form,  // the header has no MAC line (decipher_ciph_older reads it)
  aborted,     // the user stopped the run; nothing written (after the message)
};

// Enciphers in.file into in.file + "_ciph".
ciph_outcome encipher_ciph(const ciph_inputs& in);
// Deciphers in.file into its name without the last five characters, after
// the MAC has passed.  header_salt (may be null) receives the header's salt.
ciph_outcome decipher_ciph(const ciph_inputs& in, longnumber* header_salt);
// Deciphers a header of the older form (salt, algo, stretch, marker; no MAC)
// once the user has agreed to go on without an integrity check.
ciph_outcome decipher_ciph_older(const ciph_inputs& in, longnumber* header_salt);

// The key K of a password, salt text and stretch factor (the key preview).
bool derive_ciph_key(longnumber& key, const wxString& password, const wxString& salt_hex,
                     int32_t stretch, bool legacy, const ell_domain* domain);
// A fresh 32-byte salt from the random pool and its hex text.
void make_ciph_salt(longnumber& salt, wxString& salt_hex);
// The salt number of a salt text: its value over a buffer of its significant
// bytes and four zero bytes (the key derivation reads the whole buffer).
bool ciph_salt_from_hex(const wxString& salt_hex, longnumber& salt);

}  // namespace ward::tools
