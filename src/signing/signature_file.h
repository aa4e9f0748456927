// Signature files (".ecsg" beside the document): four labelled text fields,
// the domain name, r, s and the hash identifier.  Layout byte by byte in
// docs/formats.md ("Signature files").  The maintainer's ".ecsm" signature of
// a domain list has the same layout.
#pragma once

#include <string>

#include <wx/string.h>

#include "longnumber/longnumber.h"

namespace ward::signing {

// The text of a signature file:
// "Domnam: D\n r: R\n s: S \nHash: H " (UTF-8, no final line feed).
std::string ecsg_text(const wxString& domain_name, const longnumber& r, const longnumber& s,
                      const wxString& hash_id);
// Writes document + ".ecsg" (replacing it once complete).  A failure is
// reported and gives false; the old file, if any, is then left as it was.
bool write_ecsg_file(const wxString& document, const wxString& domain_name,
                     const longnumber& r, const longnumber& s, const wxString& hash_id);

// Field widths of one reader: the %Ns of its four patterns.
struct ecsg_widths {
  int domain, r, s, hash;
};
inline constexpr ecsg_widths verify_widths{50, 800, 800, 50};
inline constexpr ecsg_widths stamp_widths{100, 500, 500, 50};

struct ecsg_fields {
  wxString domain_name;
  longnumber r, s;
  wxString hash_id;
};

enum class ecsg_status { ok, cannot_open, no_domain, no_r, no_s, no_hash };
// A signature file larger than this is refused unread (its four fields take
// under 2 KB; docs/formats.md).
inline constexpr std::size_t max_ecsg_bytes = 16 << 10;

// Scans "Domnam: %Ns ", "r: %Ns ", "s: %Ns ", "Hash: %Ns " in that order and
// stops at the first missing one of the first three (no_hash: the other
// three are filled).  No messages of its own except the hex parser's; a file
// over max_ecsg_bytes counts as one that cannot be opened.
ecsg_status read_ecsg_file(const wxString& path, const ecsg_widths& w, bool binary,
                           ecsg_fields& out);

// The signing dialog's hash choice: label shown and identifier written.
struct sign_hash_entry {
  const char* label;
  const char* id;
};
inline constexpr int sign_hash_count = 8;
extern const sign_hash_entry sign_hash_choice[sign_hash_count];
// Entry preselected for the Settings dialog's default-hash position.
int sign_hash_preselect(int def_hash_index);

// The 21 identifiers a signature may name (exact, case-sensitive).
bool is_signature_hash(const wxString& id);
// The nine a maintainer signature of the domain list may name.
bool is_list_signature_hash(const wxString& id);

// Names longer than this are refused by the dialogs.
inline constexpr size_t max_name_chars = 800;

}  // namespace ward::signing
