// settings.txt: the six values that outlive the session (folder for signing,
// folder for en/deciphering, default public and private key IDs, default
// cipher and hash as positions in the Settings dialog's lists).
//
// Layout (docs/formats.md, "Settings file"): six entries " keyword: value \n"
// in a fixed order, separated by an empty line.  A value is one token: empty
// is written "empty"; white space, "%" and bytes outside printable ASCII are
// written as "%XX" (UTF-8 bytes, two hex digits), so that a folder with a
// blank reads back whole; a value that would still read wrong (longer than
// the reader's 400 bytes, not encodable) is not written, the user is told,
// and "empty" stands in its place.
#pragma once

#include <cstdint>
#include <string>

#include <wx/string.h>

#include "session/process_state.h"

namespace ward::settings {

// Texts of the two lists; the position is the stored index.  An unset index
// shows in the dialog as the unset position (session/process_state.h), and
// the writer writes that cipher too.
inline constexpr int cipher_count = cipher_list_size;
inline constexpr int hash_count = hash_list_size;
extern const char* const cipher_texts[cipher_count];
extern const char* const hash_texts[hash_count];
// The positions the writer and the reader fall back to.
inline constexpr int32_t cipher_fallback = cipher_unset_position;  // "V_cnt_lc"
inline constexpr int32_t hash_write_fallback = 3;   // "Vorta_b"
inline constexpr int32_t hash_read_fallback = 1;    // "JH"

struct values {
  wxString docpath, cryptpath, pubkey, privkey;
  int32_t def_cip = -1, def_hash = -1;
};

// Reads the file into v with the reader's messages; a missing or unreadable
// file changes nothing and says nothing.
void read_settings(const wxString& path, values& v);
// A settings.txt larger than this is not read (six entries of at most 1200
// characters each; docs/formats.md).
inline constexpr std::size_t max_settings_bytes = 16 << 10;
// The file's bytes for v.  dropped receives, one per line, the entries whose
// value could not be kept.
std::string settings_bytes(const values& v, wxString* dropped = nullptr);
// Writes the file (beside it, then renamed); tells the user about dropped
// values and about a failed write.  False when the file was not written.
bool write_settings(const wxString& path, const values& v);

// One value as written and as read back.
std::string encode_value(const wxString& value, bool& kept);
wxString decode_value(const std::string& token);

}  // namespace ward::settings

namespace ward::settings {
// The process-wide settings (docpath, cryptpath, default_pubkey_name,
// default_privkey_name, def_cip_index, def_hash_index) from and to
// secrets_dir + "/settings.txt"; read_settings_file and write_settings_file
// of the shell run these.
void load_process_settings();
bool save_process_settings();
}  // namespace ward::settings
