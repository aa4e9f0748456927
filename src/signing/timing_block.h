// The timing block of a time stamp: the four-line timing text built from the
// maker's fields and the clock, the block that frames it between two star
// lines, the hash choices with their digest widths, the combined digest that
// the stamper signs, and the reading of a timing block back into its values.
//
// Layout byte by byte: docs/formats.md, "Time stamps (.ects)".
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include <wx/string.h>

class longnumber;

namespace ward::stamp {

// "\n* " + 48 asterisks + " ": 52 characters, 49 asterisks.
extern const char* const star_line;

// The maker's fields, each taken as the first line of its text field.
struct timing_fields {
  wxString path;     // the stamped file
  wxString client;
  wxString zone;     // free text, not derived from the clock
  wxString stamper;  // key holder
  wxString key_id;   // kept as it stands
  wxString comment;
};

// The first line of a field's text (everything before the first line feed).
wxString first_line(const wxString& text);
// Every blank replaced by "_".
wxString no_blanks(const wxString& text);
// The name part of the path with blanks replaced by "_", then "." and the
// extension unchanged when the path has one; the folder is dropped.
wxString stamp_file_part(const wxString& path);

// "Timestamping " file " for " client "\nat: " date " " time " " zone
// " \nby " stamper " using_key: " key-ID "\nComment: " comment; date and time
// of `when` in local time ("%Y-%m-%d", "%H:%M:%S"); no final line feed.
wxString timing_text(const timing_fields& f, std::time_t when);
// Local date and time of `when` as "%Y-%m-%d %H:%M:%S".
wxString date_time_text(std::time_t when);

// The timing block as UTF-8: star line, "\n\n", the lines of the timing
// field joined by "\n", star line, "\n".
std::string timing_block(const wxString& timing_field_text);

// ---------------------------------------------------------------------------
// Hash choices of the maker: index 0..8 with label and identifier.

struct hash_choice {
  const char* label;
  const char* id;
};
inline constexpr int hash_choice_count = 9;
const hash_choice& hash_choice_at(int index);
// The identifier of a choice; "Vorta_c" for no choice (-1 or outside).
wxString hash_id_of_choice(int index);
// The item preselected for the setting's hash position (-1: none).
int choice_from_hash_setting(int def_hash_index);

// Both digests of a stamp for the identifier: the document and the timing
// file, with the widths both sides use ("sha2" 256/256 bits, "sha4" and "JH"
// 512/512 bits, "skein" 1024-bit numbers, "Vorta_3" 128/128, "Vorta_o2"
// 256/128, "Vorta_ld", "Vorta_lb", "Vorta_d", "Vorta_b" 512/512, any other
// 512/128 bytes).  Both recounted.  False when either hashing failed.
bool stamp_digests(const wxString& hash_id, const wxString& document, const wxString& timing_file,
                   longnumber& doc_digest, longnumber& timing_digest);

// The signed value: the significant bytes of the document digest (least
// significant first), then those of the timing digest, developed in place by
// develop_o (2 rounds, 3 paths, mode 2).  False when the development failed.
bool combined_digest(const longnumber& doc_digest, const longnumber& timing_digest,
                     std::vector<unsigned char>& out);

// ---------------------------------------------------------------------------
// Reading a timing block back (the checker, after a valid verdict).

struct timing_data {
  wxString file, client, date, time, zone, stamper, key_id, comment;
};

// Reads the values word by word; a failed read is shown (2 s, the incomplete
// file 3 s) and ends the reading with what was read so far.  An empty
// comment reads as empty.  True when every value was read.
bool read_timing_block(const std::string& block, timing_data& out);
// "Timestamped  " file "    for client " client "\nat: " date " " time "  "
// zone "\nby stamper: " stamper "   using_key_id: " key-ID "\nComment: " comment.
wxString timing_display(const timing_data& d);

}  // namespace ward::stamp
