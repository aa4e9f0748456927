// GnuPG's key listings read into two process-wide tables, one row per key,
// and the chosen keys.  The records are GnuPG's colon lines, read by its
// field numbers; each successful reading replaces a table whole, a failed
// one leaves it as it was.  The selections follow the chosen key by its
// fingerprint across readings (a key that has gone: row 0).
#pragma once

#include <cstddef>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

// Parallel lists; entry i of each belongs to row i.
struct gpg_key_table {
  wxArrayString lines;    // display line
  wxArrayString ids;      // key ID, 16 hex digits
  wxArrayString fprs;     // fingerprint, "empty" until seen
  wxArrayString uids;     // first user ID, "empty" until seen
  wxArrayString algos;    // algorithm name, or GnuPG's number
  wxArrayString lengths;  // key length in bits
  std::size_t size() const { return ids.size(); }
  void clear();
};

extern gpg_key_table gpg_seckeys;
extern gpg_key_table gpg_pubkeys;
// Row of gpg_seckeys chosen for signing, its key ID, and the row of
// gpg_pubkeys chosen as recipient or presumed signer.  Set them through
// ward::gnupg::select_seckey / select_pubkey.
extern int gpg_sec_selected;
extern wxString gpg_signing_key_id;
extern int gpg_pub_selected;

// The listing commands; lines receives the record lines (status lines left
// out).  A failure is told for 20 s with up to ten of gpg's error lines.
bool gpg_list_secret_raw(wxArrayString& lines);
bool gpg_list_public_raw(wxArrayString& lines);
// Reads a table; the number of rows, or -1 when the listing failed (told in
// the "News:" box; the table and the selection stay).
int read_gpg_seckeys();
int read_gpg_pubkeys();

namespace ward::gnupg {

// One colon record: fields by GnuPG's numbers from 1 (1 is the record
// type); empty fields are kept, a field beyond the record is empty.
class colon_record {
 public:
  explicit colon_record(const wxString& line);
  const wxString& field(std::size_t n) const;
  std::size_t count() const { return fields_.size(); }

 private:
  std::vector<wxString> fields_;
};

// GnuPG's number for the key's algorithm as the tables show it.
wxString algorithm_name(const wxString& number);
// A user ID as GnuPG escapes it in colon records ("\x3a" and the like),
// back in plain text.
wxString unescape_field(const wxString& field);

// Builds a table from listing lines; key_type is "sec" or "pub".  At most
// limit rows: a further key record stops the reading and sets truncated.
void parse_key_listing(const wxArrayString& lines, const wxString& key_type, std::size_t limit,
                       gpg_key_table& out, bool& truncated);

// The key dialogs choose a row (an index outside the table is kept as
// given and chooses nothing).
void select_seckey(int row);
void select_pubkey(int row);

// Row limits of the two tables.
constexpr std::size_t seckey_limit = 100;
constexpr std::size_t pubkey_limit = 501;

}  // namespace ward::gnupg
