// The key stores of the secrets folder: the private key store
// (ell_knamfile.knf, ell_Keyfile.kyf) and the public key store
// (e_ell_knamfile.knf, e_ell_Keyfile.kyf), their record forms, the secret
// number's stored form, appending and rewriting, the key ID checks and the
// public key list.
//
// Record forms byte by byte: docs/formats.md ("Key stores").  Every value is
// one UTF-8 token: blanks become "_" when filed; empty values, other white
// space and values over 200 bytes are refused, so that every reader can read
// every record.  IDs are compared whole and byte for byte.
//
// At rest the stores exist only locked under the session's secret-file key
// (ward::get_key_session().secret_file_key): the name files and the private
// key file in the legacy form under "Nzjab_6_2" ("_c3"), the public key file
// in the "_cph" container under "A_erm_8x".  Readers unlock keeping the
// locked form and remove the plain copy afterwards; writers build the new
// content in memory and lock it in place of the old.  A store whose locked
// form exists but does not unlock is never written.
#pragma once

#include <cstddef>
#include <string>

#include <wx/string.h>

class longnumber;
class ell_point;
class ell_pubkey;

namespace ward::keys {

// Widths: the narrowest reader of the stores reads 200 bytes of an ID, a
// holder or a domain name, 400 hex digits of a d field, 800 of a coordinate.
inline constexpr size_t max_value_bytes = 200;
inline constexpr size_t max_d_digits = 400;
inline constexpr size_t max_coord_digits = 800;

// secrets_dir + "/ell_knamfile.knf", "/ell_Keyfile.kyf", "/e_ell_knamfile.knf",
// "/e_ell_Keyfile.kyf".
wxString priv_name_path();
wxString priv_key_path();
wxString pub_name_path();
wxString pub_key_path();

// A filed token as text.
wxString from_utf8(const std::string& s);

// Blanks to "_" (filing) and back (the holder name of a loaded private key).
wxString blanks_to_underscores(const wxString& s);
wxString underscores_to_blanks(const wxString& s);
// The filed UTF-8 token of a value: blanks replaced; empty when the value is
// empty, holds other white space or is longer than max bytes.
std::string store_token(const wxString& value, size_t max = max_value_bytes);

// ---- record forms (values already filed tokens) ---------------------------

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

// ---- the d field ------------------------------------------------------------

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

// ---- store files --------------------------------------------------------------

enum class lock_form { legacy, container };
enum class read_result { ok, absent, refused };

// One store file and its locked form.
class store_file {
 public:
  store_file(const wxString& path, lock_form form) : path_(path), form_(form) {}
  const wxString& path() const { return path_; }
  // path + "_c3" or path + "_cph".
  wxString locked_path() const;
  // The whole plain content.  The locked form stays byte for byte as it was
  // and no plain copy is left.  A plain copy found without its locked form
  // is locked first.  absent: the store does not exist; refused: its locked
  // form exists but does not unlock (the unlock routine has reported it).
  // strict (container): a MAC mismatch refuses without asking.
  read_result read(std::string& content, bool strict = true) const;
  // Replaces the content: the plain file is written beside and renamed, then
  // locked in place of the old locked form.  False when locking failed (the
  // plain copy is removed).
  bool write(const std::string& content) const;
  // Removes the locked form (undoing the first write of a new store).
  void remove_locked() const;

 private:
  // Locks the plain file in place of the locked form; true when the plain
  // copy is gone.
  bool write_locked_plain(const longnumber& key) const;

  wxString path_;
  lock_form form_;
};

store_file priv_name_store();
store_file priv_key_store();
store_file pub_name_store();
store_file pub_key_store();

}  // namespace ward::keys

// ---- private key store --------------------------------------------------------

// Files one private key: a name record and a key record, appended together or
// not at all.  Blanks in ID and holder become "_".  Refused (false, with a
// message): empty or over-long values, a d field that does not read back, a
// store that does not unlock.  No message on success; the caller reports it.
bool append_privkey_record(const wxString& id, const wxString& holder, const wxString& domain,
                           const longnumber& d);

// ---- public key store ---------------------------------------------------------

// Files one public key in both files of the public store, together or not at
// all; blanks in the three texts become "_".  Refused as above.
bool append_pubkey_record(const ell_pubkey& key);

// Reads the plain public key file into a new list (list must be null on
// entry; busy: the caller's busy flag, which must be set).  False without a
// list after the step's message.  The caller unlocks before and locks after.
bool setkylist(ell_pubkey**& list, int& count, bool busy);
// Writes both plain files of the public store from the list, in order,
// replacing them; neither changes when one cannot be written.
bool write_keylist(ell_pubkey* const* list, int count);
// Destroys the records from count-1 down to 0 and the array; false for null.
bool free_pubkey_list(int count, ell_pubkey** list);

// The public store's lock sequence around a whole-store rewrite: the list
// of the locked store (both files unlocked keeping their locked forms),
// and the rewrite of both files from a list, locked again.  False, with the
// stores unchanged, when either file does not unlock.
bool read_pub_store(ell_pubkey**& list, int& count);
bool rewrite_pub_store(ell_pubkey* const* list, int count);

// ---- key ID checks ------------------------------------------------------------

// 0 free, 1 in the private name file, 2 in the public one, 3 in both, -1 a
// name file cannot be read.  Only the first 400 characters of the ID count
// (an alert when it is longer).  verbose: report a taken ID.
int key_id_in_use(const wxString& id, int verbose);
// True when the ID is free in that one name file; false when taken or when
// the file cannot be read.
bool pub_key_id_in_use(const wxString& id, int verbose);
bool priv_key_id_in_use(const wxString& id, int verbose);
