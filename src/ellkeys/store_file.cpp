// Store files: deciphered into memory, enciphered from memory, written
// through one change of the secrets folder.
#include "ellkeys/store_file.h"

#include "common/files.h"
#include "common/messages.h"
#include "common/secure.h"
#include "ellkeys/key_session.h"
#include "filecipher/lockfile.h"

namespace ward::keys {

namespace {

// Needed only to unlock the legacy form; new containers are locked under kContainerAlgo.
const wxString kLegacyAlgo = wxT("Nzjab_6_2");
const wxString kContainerAlgo = wxT("A_erm_8x");

// Indexed by the value of store_id, so the order here must follow the enum; the loops from 0 to 3
// below rely on it too.
const char* const kStores[] = {"ell_knamfile.knf", "ell_Keyfile.kyf", "e_ell_knamfile.knf",
                               "e_ell_Keyfile.kyf"};

// Reports a missing key itself; callers only have to refuse on null.
const longnumber* session_key() {
  const longnumber* k = ward::get_key_session().secret_file_key;
  if (!k) info_box(tr("No session key: the key stores stay locked.\naborting!"));
  return k;
}

// The change is opened on secrets_dir and takes names inside it, so the folder part is cut off; a
// path without a slash comes back whole.
wxString bare(const wxString& path) { return path.AfterLast(wxT('/')); }

}  // namespace

const char* const container_suffix = "_cph";
const char* const legacy_suffix = "_c3";

const char* store_name(store_id s) { return kStores[static_cast<int>(s)]; }
wxString store_path(store_id s) {
  return secrets_dir + wxT("/") + wxString::FromUTF8(store_name(s));
}

wxString priv_name_path() { return store_path(store_id::priv_names); }
wxString priv_key_path() { return store_path(store_id::priv_keys); }
wxString pub_name_path() { return store_path(store_id::pub_names); }
wxString pub_key_path() { return store_path(store_id::pub_keys); }

bool& stores_locked() {
  static bool locked = true;
  return locked;
}

wxString store_file::locked_path() const { return path_ + container_suffix; }
wxString store_file::legacy_path() const { return path_ + legacy_suffix; }

// With the locks off only the plain file counts and the locked forms are not looked at. Otherwise
// the session's key is fetched and read_under does the work.
read_result store_file::read(std::string& content) const {
  content.clear();
  if (!stores_locked()) {
    if (!ward::file_exists(path_)) return read_result::absent;
    return ward::read_file(path_, content, static_cast<std::size_t>(max_store_file_bytes))
               ? read_result::ok
               : read_result::refused;
  }
  const longnumber* key = session_key();
  if (!key) return read_result::refused;
  return read_under(*key, content);
}

// The forms are tried in a fixed order: container, legacy, then plain. A container that does not
// unlock gives refused; there is no falling back to an older form, which could bring back outdated
// records.
read_result store_file::read_under(const longnumber& key, std::string& content) const {
  content.clear();
  for (const wxString& p : {locked_path(), legacy_path(), path_}) {
    // The limit is 10000 * 2560 + 65536 = 25665536 bytes and is applied to each of the three
    // forms, so an oversized leftover also blocks the read.
    if (ward::file_size(p) > max_store_file_bytes) {
      show_message(tr("key store too large\n(over 10 000 records): not read"), 5);
      return read_result::refused;
    }
  }
  bool got;
  if (ward::file_exists(locked_path())) {
    got = unlock_container_to_memory(locked_path(), key, content);
  } else if (ward::file_exists(legacy_path())) {
    got = unlock_legacy_to_memory(legacy_path(), key, kLegacyAlgo, content);
  } else if (ward::file_exists(path_)) {
    // A plain copy without a locked form (an access of an older version cut
    // short): locked first, so that it is neither lost nor left in clear.
    store_change c;
    // The content is locked under the key passed in, not the session's, and the same change
    // removes the plain copy. If the lock or the commit fails, the content is wiped and the read
    // refused, although the text was at hand.
    got = ward::read_file(path_, content) && c.add(*this, content, key) && c.commit();
    if (!got) {
      ward::wipe(content);
      info_box(tr("Could not write key store file!\nnothing stored."));
      return read_result::refused;
    }
    return read_result::ok;
  } else {
    return read_result::absent;
  }
  // A plain copy beside a locked form is stale.
  if (ward::file_exists(path_)) ward::remove_file(path_);
  // Whatever a failed unlock left in content is wiped, so callers see no partial text.
  if (!got) {
    ward::wipe(content);
    return read_result::refused;
  }
  return read_result::ok;
}

bool store_file::write(const std::string& content) const {
  store_change c;
  if (c.add(*this, content) && c.commit()) return true;
  info_box(tr("Could not write key store file!\nnothing stored."));
  return false;
}

store_file open_store(store_id s) { return store_file(store_path(s)); }
store_file priv_name_store() { return open_store(store_id::priv_names); }
store_file priv_key_store() { return open_store(store_id::priv_keys); }
store_file pub_name_store() { return open_store(store_id::pub_names); }
store_file pub_key_store() { return open_store(store_id::pub_keys); }

// ---- store_change ---------------------------------------------------------------

store_change::store_change() : commit_(secrets_dir) {}

// failed_ is sticky: once one file could not be added, later calls return false even if their own
// put succeeds, and commit refuses the whole change.
bool store_change::add(const store_file& f, const std::string& content) {
  if (!stores_locked()) {
    if (!commit_.put(bare(f.path()), content)) failed_ = true;
    return !failed_;
  }
  const longnumber* key = session_key();
  if (!key) {
    failed_ = true;
    return false;
  }
  return add(f, content, *key);
}

bool store_change::add(const store_file& f, const std::string& content, const longnumber& key) {
  // The new locked form must give the content back before it goes anywhere.
  std::string locked, back;
  // The order of the tests matters: the container is put into the change last, after it was
  // unlocked again and compared with the original text.
  const bool ok = !failed_ && lock_container_bytes(content, key, kContainerAlgo, locked) &&
                  unlock_container_bytes(locked, key, back) && back == content &&
                  commit_.put(bare(f.locked_path()), locked);
  ward::wipe(back);
  if (!ok) {
    failed_ = true;
    return false;
  }
  // The old form goes in the same change as the new container, so a failed commit does not leave
  // the store without either. The count is only reported once the commit has succeeded.
  if (ward::file_exists(f.legacy_path())) {
    commit_.remove(bare(f.legacy_path()));
    ++converted_;
  }
  if (ward::file_exists(f.path())) commit_.remove(bare(f.path()));
  return true;
}

bool store_change::commit() {
  // After a failed add the underlying commit is not even tried, so a half-filled change is not
  // written.
  if (failed_ || !commit_.commit()) return false;
  report_store_conversions(converted_);
  return true;
}

// A plain copy is removed only if a locked form stands beside it. One that stands alone may be the
// sole copy and is left for read_under to lock.
void sweep_plain_stores() {
  for (int i = 0; i < 4; ++i) {
    const store_file f = open_store(static_cast<store_id>(i));
    if (ward::file_exists(f.path()) &&
        (ward::file_exists(f.locked_path()) || ward::file_exists(f.legacy_path())))
      ward::remove_file(f.path());
  }
  ward::remove_file(priv_key_path() + wxT("_o"));
}

// Collects the stores in one change and commits once. If three stores unlock and one is refused,
// the three are converted and 3 is returned; if an add or the commit fails, none is and the result
// is 0.
int convert_legacy_stores() {
  store_change change;
  int n = 0;
  for (int i = 0; i < 4; ++i) {
    const store_file f = open_store(static_cast<store_id>(i));
    // Skips stores that already have a container and those without a legacy form, so a repeated
    // call finds nothing to do.
    if (ward::file_exists(f.locked_path()) || !ward::file_exists(f.legacy_path())) continue;
    std::string content;
    // A store that does not unlock stays as it is (the unlock has said why).
    if (f.read(content) == read_result::ok && change.add(f, content)) ++n;
    // The deciphered text is wiped on each pass, whether or not the store was added.
    ward::wipe(content);
  }
  if (n == 0) return 0;
  if (!change.commit()) {
    info_box(tr("Could not write key store file!\nnothing stored."));
    return 0;
  }
  return n;
}

}  // namespace ward::keys
