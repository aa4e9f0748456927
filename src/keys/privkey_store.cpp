// Filing a private key.
#include "common/messages.h"
#include "common/secure.h"
#include "elliptic/key_session.h"
#include "keys/key_store.h"
#include "keys/store_append.h"
#include "session/session_state.h"

using namespace ward::keys;

bool append_privkey_record(const wxString& id, const wxString& holder, const wxString& domain,
                           const longnumber& d) {
  const std::string tid = store_token(id), tholder = store_token(holder),
                    tdomain = store_token(domain);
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
  std::string key_record = priv_key_append(tid, tholder, tdomain, dfield);
  const bool ok = append_to_store(priv_name_store(), priv_name_append(tid, tholder),
                                  priv_key_store(), key_record);
  ward::wipe(dfield);
  ward::wipe(key_record);
  return ok;
}
