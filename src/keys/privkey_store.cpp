// Filing a private key, and a key pair in both stores at once.
#include "common/files.h"
#include "common/messages.h"
#include "common/secure.h"
#include "ellkeys/ell_keys.h"
#include "ellkeys/key_session.h"
#include "keys/key_store.h"
#include "keys/store_append.h"
#include "session/session_state.h"

using namespace ward::keys;

// Builds the two record texts and writes no file, so a caller can still give up with the stores
// untouched. The outputs are set at the end, after the checks have passed.
bool ward::keys::private_records(const wxString& id, const wxString& holder,
                                 const wxString& domain, const longnumber& d,
                                 std::string& name_record, std::string& key_record) {
  const std::string tid = store_token(id), tholder = store_token(holder),
                    tdomain = store_token(domain);
  // One text that comes out of store_token empty is enough to refuse the record, before the
  // session key is looked up.
  if (tid.empty() || tholder.empty() || tdomain.empty()) {
    report_bad_value();
    return false;
  }
  const longnumber* key = ward::session::armed_key();
  if (!key) {
    info_box(tr("No session key: the key stores stay locked.\naborting!"));
    return false;
  }
  std::string dfield;
  if (!make_d_field(d, *key, dfield)) {
    info_box(tr("Error: the enciphered key would not read back.\nNot stored!"));
    return false;
  }
  name_record = priv_name_append(tid, tholder);
  key_record = priv_key_append(tid, tholder, tdomain, dfield);
  ward::wipe(dfield);
  return true;
}

bool append_privkey_record(const wxString& id, const wxString& holder, const wxString& domain,
                           const longnumber& d) {
  std::string name_record, key_record;
  // The && keeps the store from being touched when the records could not be built; key_record is
  // wiped either way.
  const bool ok = private_records(id, holder, domain, d, name_record, key_record) &&
                  append_to_store(priv_name_store(), name_record, priv_key_store(), key_record);
  ward::wipe(key_record);
  return ok;
}

bool append_keypair_records(const wxString& id, const wxString& holder, const wxString& domain,
                            const longnumber& d, const ell_pubkey& pub) {
  std::string priv_name, priv_key, pub_name, pub_key;
  if (!private_records(id, holder, domain, d, priv_name, priv_key)) return false;
  // The lambda gives its early returns one common exit, where priv_key is wiped.
  const bool ok = [&] {
    if (!public_records(pub, pub_name, pub_key)) return false;
    store_pair_state priv, pubs;
    // Both pairs are read before the change is assembled, so an unreadable store stops the filing
    // with none of the four files written.
    if (!read_store_pair(priv_name_store(), priv_key_store(), priv) ||
        !read_store_pair(pub_name_store(), pub_key_store(), pubs))
      return false;
    ward::reach_fault_point(ward::fault_point::pause);
    // A named string rather than a temporary, so that the joined private key text can be wiped
    // after the commit.
    std::string new_priv = priv.keys + priv_key;
    store_change change;
    // The chain stops at the first failed add, so commit runs with all four files in the change or
    // not at all.
    const bool done = change.add(priv_name_store(), priv.names + priv_name) &&
                      change.add(priv_key_store(), new_priv) &&
                      change.add(pub_name_store(), pubs.names + pub_name) &&
                      change.add(pub_key_store(), pubs.keys + pub_key) && change.commit();
    ward::wipe(new_priv);
    if (!done) show_message(tr("Key file could not be stored!\nNothing stored."), 5);
    return done;
  }();
  ward::wipe(priv_key);
  return ok;
}
