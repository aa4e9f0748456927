// First run and passphrase change: new keys go in only together with their
// session files, through one recoding.
#include "keys/key_change.h"

#include "common/files.h"
#include "common/messages.h"
#include "common/text_helpers.h"
#include "ellkeys/ell_keys.h"
#include "ellkeys/kyprep.h"
#include "keys/key_store.h"
#include "longnumber/longnumber.h"
#include "session/process_state.h"
#include "session/session_files.h"
#include "session/session_guard.h"
#include "session/session_state.h"

namespace ward::session {

namespace {

// Stretches the passphrase with the given salt and factor into key. Both are parameters so that a
// passphrase change can derive the old key with the session's values and the new one with others.
// A failure is reported here, so callers just return their outcome.
bool derive(longnumber& key, const wxString& passphrase, const longnumber& salt, int factor) {
  if (kyprep(key, passphrase, &salt, &::stretch_domain, factor,
             static_cast<int32_t>(kyprep_keylen), 0))
    return true;
  info_box(tr("Fatal error in kyprep!!"));
  return false;
}

// The four hex digits at the front of a coordinate's text.
wxString hex4(const longnumber& v) { return wxString(hex_of(v).substr(0, 4)); }

}  // namespace

// The raw number file of the digest: its significant bytes, least
// significant first, then 4 zero bytes.
std::string check_file_bytes(const longnumber& key) {
  // make_check_digest() works in place, so it gets a copy and the caller's key stays intact. The
  // copy holds the key itself at first and is therefore locked too. An empty result means that no
  // digest could be made.
  longnumber digest(key);
  digest.lock_memory();
  if (!make_check_digest(digest)) return std::string();
  // A digest of 0x0102 has two significant bytes and gives the file 02 01 00 00 00 00.
  const uint32_t n = digest.recount(1);
  std::string bytes(reinterpret_cast<const char*>(digest.data), n);
  bytes.append(4, '\0');
  return bytes;
}

// For the salt text ab12 and factor 5 this gives " salt:ab12 \n stretchfactor: 5 \n".
std::string salt_file_bytes(const longnumber& salt, int factor) {
  return " salt:" + salt_text(salt) + " \n stretchfactor: " + std::to_string(factor) + " \n";
}

// A null salt means that salt and factor stay as they are, and only the check file is written. The
// check file must remain the last entry, because callers look at files.back() to see whether the
// digest failed.
std::vector<pending_file> session_files_for(const longnumber& key, const longnumber* salt,
                                            int factor) {
  std::vector<pending_file> files;
  if (salt) {
    files.push_back({salt_file_path(), salt_file_bytes(*salt, factor)});
    files.push_back({old_salts_path(), "\n salt:" + salt_text(*salt) + " \n", true});
  }
  files.push_back({check_file_path(), check_file_bytes(key)});
  return files;
}

// Sets up the session key on the first run. The key is derived and the files are recoded before
// the key is installed and the session armed, so a failure on the way leaves the former key in
// force.
hatch_outcome hatch_with(const wxString& passphrase) {
  // The key depends on the salt's whole buffer: derive it from the salt as
  // the login will read it back from salt.txt.
  const std::string text = salt_text(::login_salt);
  longnumber salt(8);
  if (text.empty() || !salt.from_hex(std::wstring(text.begin(), text.end())))
    return hatch_outcome::key_failed;
  ::login_salt = salt;
  longnumber key(8);
  key.lock_memory();
  if (!derive(key, passphrase, ::login_salt, stretch_factor)) return hatch_outcome::key_failed;
  const auto files = session_files_for(key, &::login_salt, stretch_factor);
  // The empty check file is tested first, so recoding does not start without a valid digest. The
  // recoding still needs the former key from secret_file_key(), which is why the new one is
  // installed only afterwards.
  if (files.back().bytes.empty() || !recode_secret_files(key, secret_file_key(), files))
    return hatch_outcome::probe_failed;
  install_secret_file_key(key);
  arm_session();
  return hatch_outcome::hatched;
}

// A pair of name and key store is kept only when both are present. If one is missing, both are
// blanked, since names and keys have to match each other. A failed add returns before the commit.
bool blank_missing_stores() {
  using namespace ward::keys;
  const struct {
    store_id name, key;
    const char *name_error, *key_error, *done;
  } pairs[] = {
      {store_id::priv_names, store_id::priv_keys, "error locking ell_knamfile",
       "error locking ell_Keyfile", "resetted and blanked private keys"},
      {store_id::pub_names, store_id::pub_keys, "error locking e_ell_knamfile",
       "error locking e_ell_Keyfile", "resetted and blanked public keys"},
  };
  // A store counts as present in either locked form.
  auto present = [](store_id s) {
    const store_file f = open_store(s);
    return ward::file_exists(f.locked_path()) || ward::file_exists(f.legacy_path());
  };
  // Every missing pair in one change, locked under the key in force.
  store_change change;
  std::vector<const char*> done;
  const char* first_error = nullptr;  // of the first pair blanked
  for (const auto& p : pairs) {
    if (present(p.name) && present(p.key)) continue;
    if (!change.add(open_store(p.name), "  ", secret_file_key())) {
      info_box(tr(p.name_error));
      return false;
    }
    if (!change.add(open_store(p.key), "  ", secret_file_key())) {
      info_box(tr(p.key_error));
      return false;
    }
    done.push_back(p.done);
    if (!first_error) first_error = p.name_error;
  }
  if (!change.commit()) {
    info_box(tr(first_error));
    return false;
  }
  // The success messages wait until after the commit, so none reports a blanking that did not take
  // place.
  for (const char* d : done) info_box(tr(d));
  return true;
}

keypair_outcome make_first_keypair(const wxString& holder, ell_privkey* made) {
  wxString name = holder.empty() ? wxString(wxT("John Doe")) : holder;
  wxString tag;
  // The initials are taken before blanks turn into underscores.
  name_initials(name, tag);
  name.Replace(wxT(" "), wxT("_"));
  tag.Replace(wxT(" "), wxT("_"));
  ell_domain dom;
  dom.set_holmer_768_1();
  ell_privkey key = ell_privkey::generate(dom, tag, name);
  // The id needs the public point, so it is set after generation: tag AB with coordinates starting
  // 1f3c and 90de gives AB-1f3c-90de.
  key.id = tag + wxT("-") + hex4(key.q.x) + wxT("-") + hex4(key.q.y);
  // The caller's copy is filled before the id checks and the storing, so a key in made does not
  // mean a stored key; the outcome tells.
  if (made) made->assign(key);

  // Bit 1 stands for the private store and bit 2 for the public one. A result of 3, taken in both,
  // is reported as private only.
  const int use = key_id_in_use(key.id, 0);
  if (use & 1) {
    show_message(tr("ID in use already for private key\nYou should try another Key ID!"), 20);
    return keypair_outcome::private_id_taken;
  }
  if (use & 2) {
    show_message(tr("ID in use already for public key\nYou should try another Key ID!"), 20);
    return keypair_outcome::public_id_taken;
  }
  // Both stores in one change: the pair is filed whole or not at all.
  ell_pubkey pub;
  pub.set(key.q, dom, key.id, name);
  if (!append_keypair_records(key.id, name, dom.name, key.d, pub))
    return keypair_outcome::not_stored;
  show_message(tr("Private key securely stored\n in internal storage"), 3);
  show_message(tr("public key also file saved to \nprotected internal storage!"), 2);
  return keypair_outcome::stored;
}

// Proves the old passphrase, derives the new key and recodes the files. The session's key, salt
// and factor change only after the recoding has succeeded, so each earlier return leaves the old
// passphrase valid.
change_outcome change_passphrase(const wxString& old_passphrase, const wxString& new_passphrase,
                                 const wxString& salt_hex, int factor) {
  longnumber old_key(8);
  old_key.lock_memory();
  if (!derive(old_key, old_passphrase, ::login_salt, stretch_factor))
    return change_outcome::key_failed;
  // A check file that cannot be read leaves a number that matches nothing.
  longnumber stored(8);
  const bool read = stored.lonufil_read(check_file_path());
  stored.recount(1);
  stored.grow_by(4);
  // The old passphrase is judged by the check file on disk, not by the key in the session.
  if (!read || !digest_matches(old_key, stored)) {
    info_box(tr("current Password was incorrect!\n changing rejected"));
    return change_outcome::wrong_old;
  }
  longnumber salt(8);
  if (!salt.from_hex(salt_hex.ToStdWstring())) {
    info_box(tr("Fatal Error!\nNew Salt could not be read properly"));
    return change_outcome::bad_salt;
  }
  longnumber new_key(8);
  new_key.lock_memory();
  if (!derive(new_key, new_passphrase, salt, factor)) return change_outcome::key_failed;

  // Salt and factor share one file, so a change of either rewrites it: the same salt with factor 6
  // instead of 5 counts as changed.
  const bool salt_changed = salt.compare(::login_salt) != 0 || factor != stretch_factor;
  const auto files = session_files_for(new_key, salt_changed ? &salt : nullptr, factor);
  if (files.back().bytes.empty() || !recode_secret_files(new_key, secret_file_key(), files)) {
    info_box(tr("error in recoding! \n +reject to change pw and coding"));
    return change_outcome::recode_refused;
  }
  // These must follow the files, because the next change derives the old key from them and would
  // otherwise reject the right passphrase.
  if (salt_changed) {
    ::login_salt.copy(salt, 0);
    stretch_factor = factor;
  }
  install_secret_file_key(new_key);
  return change_outcome::changed;
}

}  // namespace ward::session
