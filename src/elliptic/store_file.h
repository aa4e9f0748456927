// The four store files of the secrets folder, read into and written from
// text held in memory: the private key store (ell_knamfile.knf,
// ell_Keyfile.kyf) and the public key store (e_ell_knamfile.knf,
// e_ell_Keyfile.kyf).  Their names are made here only.
//
// At rest the stores exist only locked under the session's secret-file key
// (ward::get_key_session().secret_file_key): the name files and the private
// key file in the legacy form under "Nzjab_6_2" ("_c3"), the public key file
// in the "_cph" container under "A_erm_8x".  Readers unlock keeping the
// locked form and remove the plain copy afterwards; writers build the new
// content in memory and lock it in place of the old.  A store whose locked
// form exists but does not unlock is never written.
#pragma once

#include <string>

#include <wx/string.h>

class longnumber;

namespace ward::keys {

enum class store_id { priv_names, priv_keys, pub_names, pub_keys };
enum class lock_form { legacy, container };
enum class read_result { ok, absent, refused };

// The bare file name, its lock form and the path in the secrets folder.
const char* store_name(store_id s);
lock_form store_lock_form(store_id s);
wxString store_path(store_id s);
// secrets_dir + "/ell_knamfile.knf", "/ell_Keyfile.kyf", "/e_ell_knamfile.knf",
// "/e_ell_Keyfile.kyf".
wxString priv_name_path();
wxString priv_key_path();
wxString pub_name_path();
wxString pub_key_path();
// "_c3" or "_cph".
const char* locked_suffix(lock_form form);

// Set for the whole run: every store access unlocks just before and locks
// right after.  Cleared only by tests of the plain forms.
bool& stores_locked();

// The plain copy at path of a store in that form, unlocked from (keeping)
// or locked into its locked form under an explicit key.  strict
// (container): a MAC mismatch refuses without asking.
bool unlock_store_copy(const wxString& path, lock_form form, const longnumber& key, bool strict);
bool lock_store_copy(const wxString& path, lock_form form, const longnumber& key);

// One store file and its locked form.
class store_file {
 public:
  store_file(const wxString& path, lock_form form) : path_(path), form_(form) {}
  const wxString& path() const { return path_; }
  // path + locked_suffix(form).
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

store_file open_store(store_id s);
store_file priv_name_store();
store_file priv_key_store();
store_file pub_name_store();
store_file pub_key_store();

}  // namespace ward::keys
