// "Make New Key" and the store rules of the private key workbench.
#include "keys/own_key.h"

#include "common/messages.h"
#include "ellkeys/ell_keys.h"
#include "keys/key_store.h"
#include "keys/privkey_transfer.h"

namespace ward::keys {

void make_new_secret(const ell_domain& dom, longnumber& secret) {
  const longnumber& q = dom.q;
  // The byte count is used just below to size the random draw, so it is brought up to date first.
  q.recount_always();
  secret.lock_memory();
  do {
    // Three bytes more than q keep the reduction nearly even: for a 32-byte q, 35 bytes are drawn,
    // and the bias left by the modulo is around 2^-24.
    secret.makerandom(static_cast<int>(q.used) + 3);
    secret.develop_rounds(2, 0);
    secret.mod(q);
  } while (secret.recount_always() == 0);
}

own_key_store store_own_key(ell_privkey& key, own_key_fields& fields, const wxString& id_suffix,
                            const ell_domain& key_domain) {
  key.id = fields.id;
  key.holder = fields.holder;
  if (id_is_placeholder(key.id)) {
    show_message(tr("Surely you don't want to save a key with ID \"ID?...\" \nPlease select "
                    "reasonable ID and Name!"),
                 20);
    return own_key_store::refused;
  }
  if (name_is_placeholder(key.holder)) {
    show_message(tr("Surely you don't want to save a key with Name \"NAME?...\" \nPlease fill in "
                    "your true Name!"),
                 20);
    return own_key_store::refused;
  }
  // Compares exactly five characters, so id_suffix must be five long; a suffix of any other length
  // would never match.
  if (key.id.Right(5) != id_suffix) {
    if (ask_yes_no(tr("improper ID extension!\n Do you want to enforce it?")) == 1) {
      info_box(tr("Well then, so be it.....\ndon't complain about ID collisions later!"));
    } else {
      show_message(tr("Fixing, then proceeding"), 2);
      key.id = enforce_id_suffix(key.id, id_suffix);
      // Copied back before blanks are replaced, so the field shows the fixed ID as text while
      // key.id goes on to its filed form.
      fields.id = key.id;
    }
  }
  key.id = blanks_to_underscores(key.id);
  key.holder = blanks_to_underscores(fields.holder);
  key.domain_name = fields.domain;
  if (secret_refused(key.d, &key_domain)) return own_key_store::refused;
  // Looked up after the blanks became underscores, since that is the form the stores hold. The
  // result is a bit mask: 3, taken in both, stops at the private test. An unreadable name file
  // gives -1, which has bit 0 set, so it is refused there too.
  const int used = key_id_in_use(key.id, 0);
  if (used & 1) {
    show_message(tr("ID in use already for private key\nYou should try another Key ID!"), 20);
    return own_key_store::refused;
  }
  if (used & 2) {
    show_message(tr("ID in use already for publice key\nYou should try another Key ID!"), 20);
    return own_key_store::refused;
  }
  // The store reports its own refusals, so no message is added here.
  if (!append_privkey_record(key.id, key.holder, key.domain_name, key.d))
    return own_key_store::refused;
  show_message(tr("Private key securely stored\n in internal storage"), 3);
  return own_key_store::stored;
}

// Copies the public fields into a record of its own, so d never reaches the public store's code.
bool file_own_public_part(const ell_privkey& key) {
  ell_pubkey pub;
  pub.id = key.id;
  pub.holder = key.holder;
  pub.domain_name = key.domain_name;
  pub.q = key.q;
  if (!append_pubkey_record(pub)) return false;
  show_message(tr("public key also file saved to \nprotected internal storage!"), 2);
  return true;
}

}  // namespace ward::keys
