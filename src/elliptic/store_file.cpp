// Store files: reading through a keep-unlock, writing through a fresh lock.
#include "elliptic/store_file.h"

#include "common/files.h"
#include "common/messages.h"
#include "common/secure.h"
#include "elliptic/key_session.h"
#include "elliptic/store_records.h"
#include "filecipher/lockfile.h"

namespace ward::keys {

namespace {

const wxString kLegacyAlgo = wxT("Nzjab_6_2");
const wxString kContainerAlgo = wxT("A_erm_8x");

// Rows are picked by the numeric value of store_id, so their order must match the enum: pub_keys
// is 3 and gives e_ell_Keyfile.kyf in container form.
const struct {
  const char* name;
  lock_form form;
} kStores[] = {
    {"ell_knamfile.knf", lock_form::legacy},
    {"ell_Keyfile.kyf", lock_form::legacy},
    {"e_ell_knamfile.knf", lock_form::legacy},
    {"e_ell_Keyfile.kyf", lock_form::container},
};

// Borrowed pointer into the session, or null after the message; read and write then give up before
// they touch a file.
const longnumber* session_key() {
  const longnumber* k = ward::get_key_session().secret_file_key;
  if (!k) info_box(tr("No session key: the key stores stay locked.\naborting!"));
  return k;
}

}  // namespace

const char* store_name(store_id s) { return kStores[static_cast<int>(s)].name; }
lock_form store_lock_form(store_id s) { return kStores[static_cast<int>(s)].form; }
wxString store_path(store_id s) {
  return secrets_dir + wxT("/") + wxString::FromUTF8(store_name(s));
}

wxString priv_name_path() { return store_path(store_id::priv_names); }
wxString priv_key_path() { return store_path(store_id::priv_keys); }
wxString pub_name_path() { return store_path(store_id::pub_names); }
wxString pub_key_path() { return store_path(store_id::pub_keys); }

const char* locked_suffix(lock_form form) { return form == lock_form::legacy ? "_c3" : "_cph"; }

// Returns a reference to the one flag, so an assignment through it changes how later reads and
// writes behave.
bool& stores_locked() {
  static bool locked = true;
  return locked;
}

// strict reaches only the container routine; for a legacy store it has no effect.
bool unlock_store_copy(const wxString& path, lock_form form, const longnumber& key, bool strict) {
  return form == lock_form::legacy ? unlock_file_legacy_keep(path, key, kLegacyAlgo, 0)
                                   : unlock_file_keep(path, key, 0, strict ? 1 : 0);
}

bool lock_store_copy(const wxString& path, lock_form form, const longnumber& key) {
  return form == lock_form::legacy ? lock_file_legacy(path, key, kLegacyAlgo, 0)
                                   : lock_file(path, key, kContainerAlgo, 0);
}

wxString store_file::locked_path() const { return path_ + locked_suffix(form_); }

void store_file::remove_locked() const { ward::remove_file(locked_path()); }

read_result store_file::read(std::string& content, bool strict) const {
  // Cleared before any exit, so absent and the early refusals leave the caller with empty text,
  // not old content.
  content.clear();
  if (!stores_locked()) {
    if (!ward::file_exists(path_)) return read_result::absent;
    return ward::read_file(path_, content) ? read_result::ok : read_result::refused;
  }
  const longnumber* key = session_key();
  if (!key) return read_result::refused;
  // The container reader also converts a legacy-locked file once.
  auto locked_exists = [&] {
    // For a container store a "_c3" file counts too; otherwise a store not yet converted would be
    // reported absent.
    return ward::file_exists(locked_path()) ||
           (form_ == lock_form::container && ward::file_exists(path_ + wxT("_c3")));
  };
  if (!locked_exists()) {
    if (!ward::file_exists(path_)) return read_result::absent;
    // A plain copy without its locked form (an access cut short): lock it
    // first, so that it is neither lost nor left in clear.
    if (!write_locked_plain(*key)) return read_result::refused;
  }
  // From here until the relock the plain text lies on disk at path_, so no return may be put in
  // between.
  const bool unlocked = unlock_store_copy(path_, form_, *key, strict);
  // An unlock that reports success but leaves no readable plain file counts as refused.
  const bool got = unlocked && ward::file_exists(path_) && ward::read_file(path_, content);
  // Depends on unlocked, not on got: a failed read must still relock what was opened.
  if (unlocked) {
    if (form_ == lock_form::legacy)
      relock_file_legacy(path_, *key, kLegacyAlgo, 0);
    else
      relock_file(path_, *key, kContainerAlgo, 0);
  }
  // Whatever the routines left in clear goes; the locked form is untouched.
  if (ward::file_exists(path_) && locked_exists()) ward::remove_file(path_);
  // A failed read may leave part of the plain text in content, so it is wiped before refusing.
  if (!got) {
    ward::wipe(content);
    return read_result::refused;
  }
  return read_result::ok;
}

// Both tests are needed: a lock that succeeds but leaves the plain copy behind counts as failure.
bool store_file::write_locked_plain(const longnumber& key) const {
  return lock_store_copy(path_, form_, key) && !ward::file_exists(path_);
}

bool store_file::write(const std::string& content) const {
  // Fetched before anything is written, so a missing key leaves the disk untouched. Past the block
  // below, null means plain mode and ends the work there.
  const longnumber* key = nullptr;
  if (stores_locked()) {
    key = session_key();
    if (!key) return false;
  }
  {
    // The inner braces destroy f before locking starts on the same path.
    ward::atomic_file f(path_);
    if (!f.ok() || !f.write(content) || !f.commit()) {
      info_box(tr("Could not write key store file!\nnothing stored."));
      return false;
    }
  }
  if (!key) return true;
  const bool ok = write_locked_plain(*key);
  // ok was settled before this removal, so a leftover plain copy is deleted and the result is
  // still false.
  if (ward::file_exists(path_)) ward::remove_file(path_);
  return ok;
}

// Builds only a path and a form without touching the disk; a missing store shows up at read.
store_file open_store(store_id s) { return store_file(store_path(s), store_lock_form(s)); }
store_file priv_name_store() { return open_store(store_id::priv_names); }
store_file priv_key_store() { return open_store(store_id::priv_keys); }
store_file pub_name_store() { return open_store(store_id::pub_names); }
store_file pub_key_store() { return open_store(store_id::pub_keys); }

}  // namespace ward::keys
