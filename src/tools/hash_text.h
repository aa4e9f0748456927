// The hash tool's engine: its 17 hash rows, the hash text of a digest and
// the hash text file written beside the hashed file (its name, ".", the
// row's identifier; the digest as hex, least significant byte first, two
// digits for every digest byte, nothing else).  docs/formats.md, "Hash text
// files".
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include <wx/string.h>

class longnumber;

namespace ward::tools {

enum class hash_routine { sha, jh, skein, nzjab_6_2, vorta_3, family };

struct hash_row {
  const char* label;       // the choice entry (translated when shown)
  const char* identifier;  // the extension of the hash text file, a format word
  hash_routine routine;
  int32_t length;          // bits for sha and jh, bytes for the rest (skein: none)
  uint32_t digest_bytes;
};

inline constexpr int hash_row_count = 17;
inline constexpr int hash_preselected_row = 3;  // skein
inline constexpr int hash_fallback_row = 8;     // Vorta_l, when no row is chosen
inline constexpr std::size_t hash_text_limit = 10000;
inline constexpr std::size_t hash_field_limit = 4000;

// Row pos, 0 .. hash_row_count - 1.
const hash_row& hash_row_at(int pos);

// The file hashed with the row's routine, messages on, nothing skipped; the
// routine's result (it reports its own failures).
bool hash_file(longnumber& digest, const wxString& file, const hash_row& row);

// Two lowercase hex digits for each of the digest's first digest_bytes
// bytes, least significant first (zero bytes at the top included).
wxString hash_text(longnumber& digest, uint32_t digest_bytes);

// The length checks of a hash text: above 10000 characters it is cut to
// 10000 after a warning; the field's text is its first 4000 characters,
// after a warning when that cuts it.
wxString fit_hash_text(wxString& text);

// One press of "Make Hash" for the file named in the field and the chosen
// row (-1: none chosen; Vorta_l after a warning).  field_changed: the hash
// value field is to show field ("-" after a failed hash), handed to
// show_field as soon as it is known; written: the hash text file is in
// place and the completion message was shown.
struct hash_run {
  bool field_changed = false;
  wxString field;
  bool written = false;
  wxString output;  // the hash text file's name
};
hash_run make_hash(const wxString& file, int row,
                   const std::function<void(const wxString&)>& show_field = {});

}  // namespace ward::tools
