// The record forms of the key stores, read from and written to text held in
// memory: the name files (ell_knamfile.knf, e_ell_knamfile.knf), the private
// key file (ell_Keyfile.kyf) and the public key file (e_ell_Keyfile.kyf),
// with the stored form of the secret number.  Every reader of a store (the
// curve engine's look-ups, the key dialogs and lists, the ID checks, the
// recoding) scans through record_reader; every writer builds its records
// here.  The files themselves: ellkeys/store_file.h.
//
// Record forms byte by byte: docs/formats.md ("Key stores").  Every value is
// one UTF-8 token: blanks become "_" when filed; empty values, other white
// space and values over 200 bytes are refused, so that every reader can read
// every record.  IDs are compared whole and byte for byte.
#pragma once

#include <cstddef>
#include <string>

#include <wx/string.h>

#include "common/text_scan.h"

class longnumber;

namespace ward::keys {

// Widths: the narrowest reader of the stores reads 200 bytes of an ID, a
// holder or a domain name, 400 hex digits of a d field, 800 of a coordinate.
inline constexpr size_t max_value_bytes = 200;
inline constexpr size_t max_d_digits = 400;
inline constexpr size_t max_coord_digits = 800;

// A filed token as text.
wxString from_utf8(const std::string& s);

// Blanks to "_" (filing) and back (the holder name of a loaded private key).
wxString blanks_to_underscores(const wxString& s);
wxString underscores_to_blanks(const wxString& s);
// The filed UTF-8 token of a value: blanks replaced; empty when the value is
// empty, holds other white space or is longer than max bytes.
std::string store_token(const wxString& value, size_t max = max_value_bytes);

// ---- writing the record forms (values already filed tokens) --------------

// Private name file: append "\n id: ID  Name: H  ", rewrite "id: ID  Name: H  \n".
std::string priv_name_append(const std::string& id, const std::string& holder);
std::string priv_name_rewrite(const std::string& id, const std::string& holder);
// Private key file: append "\n id: ID  Name: H DomainName: D\n d: X  \n",
// rewrite "id: ID  Name: H DomainName: D\nd: X  \n \n",
// recode " id: ID Name: H DomainName: D d: X \n".
std::string priv_key_append(const std::string& id, const std::string& holder,
                            const std::string& domain, const std::string& dfield);
std::string priv_key_rewrite(const std::string& id, const std::string& holder,
                             const std::string& domain, const std::string& dfield);
std::string priv_key_recode(const std::string& id, const std::string& holder,
                            const std::string& domain, const std::string& dfield);
// Public name file "id: ID  Name: H  \n"; public key file
// "id: ID  Name: H DomName: D\nAx: X \n Ay: Y \n \n".
std::string pub_name_record(const std::string& id, const std::string& holder);
std::string pub_key_record(const std::string& id, const std::string& holder,
                           const std::string& domain, const std::string& ax,
                           const std::string& ay);

// ---- reading the record forms ---------------------------------------------

// The three forms, each a run of " keyword value" pairs, "id:" first:
//   name     id: Name:
//   privkey  id: Name: DomainName: d:
//   pubkey   id: Name: DomName: Ax: Ay:
enum class record_form { name, privkey, pubkey };
size_t value_count(record_form form);
const char* value_keyword(record_form form, size_t i);

// How one reader scans a form: the width of each value in the form's order
// and what a longer value does.
struct record_widths {
  record_form form;
  size_t width[5];
  ward::overlong rule;
};

// One record's values in the form's order; wiped when it goes.
struct store_record {
  std::string value[5];
  ~store_record();
  const std::string& id() const { return value[0]; }
  const std::string& holder() const { return value[1]; }
  const std::string& domain() const { return value[2]; }
  const std::string& dfield() const { return value[3]; }  // privkey
  const std::string& ax() const { return value[3]; }      // pubkey
  const std::string& ay() const { return value[4]; }      // pubkey
};

// Reads the records of one store's text in order.
class record_reader {
 public:
  record_reader(const std::string& text, const record_widths& w) : sc_(text), w_(w) {}
  record_reader(std::string&&, const record_widths&) = delete;

  // " keyword %Ns" of value i where the reader stands; false when missing.
  bool value(size_t i, std::string& out);
  // Values from, from + 1, ... of the record into rec; the index of the
  // first missing one, or the form's count when all were read.
  size_t values(store_record& rec, size_t from = 0);

  // The next "id:" and its value; damaged text before it is passed over
  // byte by byte.  bad: "id:" without a value the width takes (the reader
  // stands where the rule left it).
  enum class id_result { found, none, bad };
  id_result next_id(std::string& id);
  // Past the ID of the first record filed under id; the values of the other
  // records are read over (a damaged one is passed over as damaged text).
  bool find(const std::string& id);
  // Only white space left.
  bool at_end();

 private:
  ward::text_scan sc_;
  record_widths w_;
};

// ---- the d field ----------------------------------------------------------

// d enciphered at number level under key with "Nzjab_6_2", as lowercase hex,
// most significant byte first, every ciphertext byte written (leading zero
// bytes kept).  Checked before it is handed out: read back both by its digit
// count and by its significant length (as older readers do), it gives d.
// False when the check fails or the field would exceed 400 digits.
bool make_d_field(const longnumber& d, const longnumber& key, std::string& field);
// d from a d field.  The cipher length is the field's digit count when that
// is a valid cipher length (even, at least 14 bytes) and else the
// significant length, so old fields read as before.  False for a field
// without hex digits (after the hex parser's message).
bool read_d_field(const std::string& field, const longnumber& key, longnumber& d);

}  // namespace ward::keys
