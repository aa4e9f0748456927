/*
 * Moves a partner's public key between the dialog's working record, the public store and the
 * session. Saving fills the working record from the fields and files it; importing reads a key
 * file into it and hands it to the session once it passes the checks.
 */
#include "keys/partner_key.h"

#include "common/messages.h"
#include "ellkeys/ell_keys.h"
#include "keys/key_store.h"
#include "keys/pubkey_list.h"
#include "session/session_state.h"

namespace ward::keys {

bool save_partner_key(ell_pubkey& working, const wxString& id, const wxString& holder,
                      const wxString& domain, const wxString& ax, const wxString& ay) {
  working.id = blanks_to_underscores(id);
  working.holder = blanks_to_underscores(holder);
  working.domain_name = blanks_to_underscores(domain);
  // A coordinate that does not parse would leave the old one under the
  // shown ID.
  if (!working.q.x.from_hex(ax.ToStdWstring()) || !working.q.y.from_hex(ay.ToStdWstring()))
    return false;
  // Typed coordinates describe an ordinary point; a flag left from an earlier key would contradict
  // them.
  working.q.neutral = 0;
  if (!file_checked_pubkey(working)) return false;
  info_box(tr("public key saved to \nprotected internal storage!"));
  return true;
}

bool import_partner_key(ell_pubkey& working, const wxString& path) {
  ell_pubkey last;
  // The reader fills working directly, so this copy is what each refusal below puts back.
  last.assign(working);
  auto refuse = [&](const char* text) {
    plain_box(tr(text));
    working.assign(last);
    return false;
  };
  switch (read_pell_key(working, path)) {
    case pell_check::unreadable:
      info_box(tr("malformed key\n aborting key_load!"));
      working.assign(last);
      return false;
    case pell_check::unknown_domain:
      return refuse("claimed key domain is not known\n will not load!\nresetting to last key");
    case pell_check::off_curve:
    case pell_check::neutral:
      return refuse("key is incompatible with claimed domain\n will not load!\nresetting to last key");
    case pell_check::ok:
      break;
  }
  // Reached only for a key on a known curve, so a refused import leaves the session's partner key
  // as it was.
  ward::session::current_pubkey().assign(working);
  return true;
}

bool retrieved_key_usable(const ell_pubkey& working) {
  if (working.check(1)) return true;
  show_message(tr("invalid public key\nwill not use!"), 2);
  return false;
}

}  // namespace ward::keys
