// The four store files of the secrets folder, read into and written from
// text held in memory: the private key store (ell_knamfile.knf,
// ell_Keyfile.kyf) and the public key store (e_ell_knamfile.knf,
// e_ell_Keyfile.kyf).  Their names are made here only.
//
// At rest the stores exist only locked under the session's secret-file key
// (ward::get_key_session().secret_file_key), each in the authenticated
// "_cph" container under "A_erm_8x".  A store still in the legacy form
// ("_c3" under "Nzjab_6_2") is read as it is and becomes a container at its
// next write.  Stores are deciphered into memory and enciphered from memory:
// no plain store file is ever written.  A store whose locked form exists but
// does not unlock is never written.  Writes of several files go through one
// change (common/file_commit.h), so they happen together or not at all.
#pragma once

#include <string>

#include <wx/string.h>

#include "common/file_commit.h"

class longnumber;

namespace ward::keys {

enum class store_id { priv_names, priv_keys, pub_names, pub_keys };
enum class read_result { ok, absent, refused };

// The bare file name and the path in the secrets folder.
const char* store_name(store_id s);
wxString store_path(store_id s);
// secrets_dir + "/ell_knamfile.knf", "/ell_Keyfile.kyf", "/e_ell_knamfile.knf",
// "/e_ell_Keyfile.kyf".
wxString priv_name_path();
wxString priv_key_path();
wxString pub_name_path();
wxString pub_key_path();
// The suffixes of the two locked forms: "_cph" and the legacy "_c3".
extern const char* const container_suffix;
extern const char* const legacy_suffix;

// A store holds at most 10 000 records of at most 2560 bytes each (the
// widest, a public key record with 800-digit coordinates, takes about 2.3 KB);
// a store file larger than that plus 64 KiB of cipher overhead is refused
// before it is unlocked or read (docs/formats.md, "Key stores").
inline constexpr std::size_t max_store_records = 10000;
inline constexpr std::size_t max_store_record_bytes = 2560;
inline constexpr long long max_store_file_bytes =
    static_cast<long long>(max_store_records * max_store_record_bytes) + (64 << 10);

// Set for the whole run: every store access unlocks just before and locks
// right after.  Cleared only by tests of the plain forms.
bool& stores_locked();

// One store file and its locked forms.
class store_file {
 public:
  explicit store_file(const wxString& path) : path_(path) {}
  const wxString& path() const { return path_; }
  wxString locked_path() const;  // path + "_cph"
  wxString legacy_path() const;  // path + "_c3"
  // The whole plain content, under the session's key.  Nothing is written
  // but what cleans up: a plain copy beside a locked form is removed, one
  // without a locked form is locked first.  absent: the store does not
  // exist; refused: a locked form exists but does not unlock (reported by
  // the unlock routine).
  read_result read(std::string& content) const;
  read_result read_under(const longnumber& key, std::string& content) const;
  // Replaces the content (one change: the container, and the legacy form
  // and any plain copy removed).  False, the store unchanged, on failure.
  bool write(const std::string& content) const;

 private:
  wxString path_;
};

store_file open_store(store_id s);
store_file priv_name_store();
store_file priv_key_store();
store_file pub_name_store();
store_file pub_key_store();

// One change of several files of the secrets folder: store files locked in
// memory under a key, and any other file.  After a successful commit the
// stores that left the legacy form are reported (once per process).
class store_change {
 public:
  store_change();
  // The store's new content under the session's key or under key.
  bool add(const store_file& f, const std::string& content);
  bool add(const store_file& f, const std::string& content, const longnumber& key);
  // Other files of the secrets folder.
  ward::file_commit& files() { return commit_; }
  // False, every file as it was, when an add failed or the change could not
  // be made (no message: the caller reports it).
  bool commit();

 private:
  ward::file_commit commit_;
  int converted_ = 0;
  bool failed_ = false;
};

// Start-up, before the login: plain store copies that stand beside their
// locked forms (left by older versions) are removed, and the older plain
// copy of the recoding ("ell_Keyfile.kyf_o").
void sweep_plain_stores();
// After the login: every store still only in the legacy form is written as
// a container, all in one change (with the once-per-process notice).  The
// number converted.
int convert_legacy_stores();

}  // namespace ward::keys
