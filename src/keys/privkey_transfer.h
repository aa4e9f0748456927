// Moving an own private key between installations: the key ID rules of the
// workbench, the salted private key export file (writer) and the one reader
// of both export forms that the workbench's and the private key list's
// imports share.  Layout: docs/formats.md ("Private key export files").
#pragma once

#include <cstddef>
#include <string>

#include <wx/string.h>

#include "elliptic/elliptic.h"
#include "longnumber/longnumber.h"

class ell_privkey;

namespace ward::keys {

// Format words; never translated.
extern const char* const export_marker;     // "end_header_info::"
extern const char* const export_algo;       // "Vorta_o5"
extern const char* const export_extension;  // ".ciph"
inline constexpr int export_stretch_factor = 50;

// ---- key ID rules -------------------------------------------------------------

// The placeholders of a key not yet named.
extern const char* const placeholder_id;    // "ID?"
extern const char* const placeholder_name;  // "NAME?"
bool id_is_placeholder(const wxString& id);        // begins with "ID?"
bool name_is_placeholder(const wxString& holder);  // is exactly "NAME?"

// "-" + the first two hex digits of A's x and of A's y (lowercase, most
// significant byte first).
wxString id_suffix(const ell_point& a);
// The ID made to end in suffix: when its last five characters begin with
// "-", each of their occurrences is replaced by suffix, else suffix is
// appended.
wxString enforce_id_suffix(const wxString& id, const wxString& suffix);

// True, after a message, when d may not be filed or exported: zero modulo
// the domain's order (q itself included; no test without a domain), or a
// built-in placeholder value.
bool secret_refused(const longnumber& d, const ell_domain* dom);

// ---- export -------------------------------------------------------------------

// The export key of a fresh salt: salt := 64 pool bytes, recounted and grown
// by two zero bytes; key := kyprep(password, salt, stretch, factor, 64).
struct export_key {
  longnumber salt, key;
  ~export_key();
  bool derive(const wxString& password, const ell_domain& stretch, int factor);
};

// The record before locking: "id: I \nfullnam: H \ndomnam: D \nd: X " with d
// enciphered at number level under key with "Vorta_o5".  False when the
// encipherment fails (after its message).
bool export_record(const ell_privkey& key, const longnumber& export_key, std::string& record);
// "salt: S \nalgo: Vorta_o5 \nstretch: F N \n".
std::string export_header(const longnumber& salt, int factor, const wxString& stretch_name);

// Writes target + ".ciph": the header, the marker and the record locked in
// the legacy form under the export key.  The target is created exclusively
// (an existing file is refused with the collision message and stays); its
// working files live in a private folder and are gone afterwards; a failed
// splice removes the target again.  Every outcome is told to the user.
bool write_privkey_export(const wxString& target, const ell_privkey& key, const export_key& k,
                          int factor, const wxString& stretch_name);

// ---- import -------------------------------------------------------------------

// What sets the two imports apart.
struct import_rules {
  const char* const* algos;  // accepted algorithm identifiers
  size_t algo_count;
  size_t d_width;            // hex digits of the d field
  bool warn_unless_o5;       // nude: warn for every ending but "_o5"
  const char* password_prompt;
  bool empty_password_box;   // "Empty passphrase" as News box (else 3 s)
  // Checks the record's domain name while the record is read (messages).
  void (*on_domain)(const wxString& name);
};
extern const import_rules workbench_import;  // the workbench's import
extern const import_rules list_import;       // the private key list's import

// An export file read: the record's texts, d still enciphered at number
// level, the import key and the algorithm.  d and the key are wiped when it
// goes.
struct import_record {
  wxString id, holder, domain;
  longnumber d, key;
  wxString algo;
  ~import_record();
  // d deciphered at number level; false after "lonu unlocking error".
  bool decipher();
};

// Recognises the form (".ciph": salted, else nude), reads the header of a
// salted file (from a copy split in a private folder), asks for the
// password, makes the import key and unlocks the record into memory, then
// reads its four fields.  The import file is only read.  False after the
// step's message; also false without one for an incomplete record
// (complete then false).
bool read_privkey_export(const wxString& path, const import_rules& rules, import_record& out,
                         bool* complete = nullptr);

// The record's identifier among the accepted ones, and its suffix.
const char* import_suffix(const import_rules& rules, const wxString& algo);

}  // namespace ward::keys
