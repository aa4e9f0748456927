/*
 * Deletes one record from the paired name and key files of the private key store, and tells
 * whether a stored secret equals a given number. Deletion reads both files into one state, parses
 * the key file alone, builds both new texts in memory and passes them to write_store_pair with the
 * old state. The comparison reads the key file by itself and needs an armed session key to open
 * the d field.
 */
#include "keys/privkey_list.h"

#include <cctype>

#include "common/messages.h"
#include "common/secure.h"
#include "keys/key_store.h"
#include "keys/store_append.h"
#include "longnumber/longnumber.h"
#include "session/session_state.h"

namespace ward::keys {

namespace {

// Every value within the store's widths; a longer value is
// a damaged record, never shortened.
const record_widths kDeleteWidths{
    record_form::privkey, {max_value_bytes, max_value_bytes, max_value_bytes, max_d_digits},
    ward::overlong::refuse};

// An empty string is refused too, so a record without digits for d counts as damaged.
bool all_hex(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string utf8(const wxString& s) {
  const wxScopedCharBuffer u = s.utf8_str();
  return std::string(u.data(), u.length());
}

}  // namespace

bool confirm_privkey_delete(const wxString& id) {
  return ask_yes_no(tr("Delete the private key\n") + id +
                    tr("\nfor good?\nFiles enciphered to it can never be opened again.")) == 1;
}

delete_result delete_privkey(const wxString& id) {
  store_pair_state old;
  if (!read_store_pair(priv_name_store(), priv_key_store(), old)) return delete_result::refused;
  const std::string wanted = utf8(id);
  record_reader rr(old.keys, kDeleteWidths);
  std::string names, keys;
  bool removed = false;
  const char* fault = nullptr;
  for (;;) {
    store_record rec;
    const auto r = rr.next_id(rec.value[0]);
    if (r == record_reader::id_result::none) break;
    if (r == record_reader::id_result::bad) {
      fault = "File read Error!";
      break;
    }
    // The ID already sits in value[0], so reading starts at index 1 and the result counts the ID:
    // 1 means the holder failed, 2 the domain, 4 a whole record.
    const size_t got = rr.values(rec, 1);
    if (got < 4) {
      fault = got == 1 ? "Name read Error!" : got == 2 ? "Domain read Error!"
                                                       : "Private Key d: read Error!";
      break;
    }
    if (!all_hex(rec.dfield())) {
      fault = "error reading Key d";
      break;
    }
    // The flag lets just the first match go: with IDs A, B, A and A wanted, B and the second A are
    // kept. The loop runs on after the match, so damage further down still stops the deletion.
    if (!removed && rec.id() == wanted) {
      removed = true;
      continue;
    }
    names += priv_name_rewrite(rec.id(), rec.holder());
    keys += priv_key_rewrite(rec.id(), rec.holder(), rec.domain(), rec.dfield());
  }
  // The outcome is worked out in a lambda so that keys is wiped below whichever return is taken.
  const auto result = [&] {
    if (fault) {
      info_box(tr(fault));
      return delete_result::refused;
    }
    if (!removed) return delete_result::not_found;
    return write_store_pair(priv_name_store(), names, priv_key_store(), keys, old)
               ? delete_result::deleted
               : delete_result::refused;
  }();
  ward::wipe(keys);
  return result;
}

stored_match stored_privkey_match(const wxString& id, const longnumber& d) {
  const longnumber* sfk = ward::session::armed_key();
  std::string text;
  if (!sfk || priv_key_store().read(text) != read_result::ok) return stored_match::unreadable;
  record_reader rr(text, kDeleteWidths);
  store_record rec;
  if (!rr.find(utf8(id))) {
    ward::wipe(text);
    return stored_match::missing;
  }
  const bool whole = rr.values(rec, 1) == 4;
  ward::wipe(text);
  longnumber stored;
  stored.lock_memory();
  if (!whole || !read_d_field(rec.dfield(), *sfk, stored)) return stored_match::unreadable;
  const bool same = equal_value(stored, d);
  stored.wipe();
  return same ? stored_match::same : stored_match::other;
}

}  // namespace ward::keys
