/*
 * Reorders, deletes, finds, exports and imports public keys in the stored list. The operations on
 * stored keys load the whole list into a stored_list, which frees it when they return; moving and
 * deleting then write the complete list back. Import runs in two stages: read_pell_key judges the
 * file, and file_checked_pubkey guards against ID clashes before the record is appended.
 */
#include "keys/pubkey_list.h"

#include <algorithm>
#include <vector>

#include "common/files.h"
#include "common/messages.h"
#include "ellkeys/ell_keys.h"
#include "ellkeys/key_session.h"
#include "keys/key_store.h"
#include "keys/pell_file.h"
#include "session/process_state.h"
#include "session/session_state.h"

namespace ward::keys {

namespace {

// The store's key list for the life of one operation.
struct stored_list {
  ell_pubkey** list = nullptr;
  int count = 0;
  ~stored_list() {
    // Frees the array with its records on every way out of an operation, so pointers taken from
    // the list must not outlive the stored_list.
    if (list) free_pubkey_list(count, list);
  }
  bool read() {
    if (read_pub_store(list, count)) return true;
    show_message(tr("error, could not read keylist"), 4);
    return false;
  }
  // Position of the first record filed under id; -1 after the message.
  int find(const wxString& id) const {
    for (int i = 0; i < count; ++i)
      if (list[i] && list[i]->id == id) return i;
    info_box(tr("Error, Name not found???"));
    return -1;
  }
};

}  // namespace

// Works on positions in the loaded list and rewrites the store in the new order. A list of one or
// no key returns false without a message; a key already at its end of the list gets one.
bool move_pubkey(const wxString& id, key_move move) {
  stored_list s;
  if (!s.read()) return false;
  if (s.count <= 1) return false;
  const int i = s.find(id);
  if (i < 0) return false;
  const bool upward = move == key_move::up || move == key_move::top;
  if (upward && i == 0) {
    info_box(tr("Already on top\ndo nothing"));
    return false;
  }
  if (!upward && i == s.count - 1) {
    info_box(tr("Already on bottom\ndo nothing"));
    return false;
  }
  ell_pubkey** l = s.list;
  switch (move) {
    case key_move::up:
      std::swap(l[i - 1], l[i]);
      break;
    case key_move::down:
      std::swap(l[i], l[i + 1]);
      break;
    case key_move::top:
      // Rotating keeps the order of the others: with a b c d and i = 2 the list becomes c a b d.
      std::rotate(l, l + i, l + i + 1);
      break;
    case key_move::bottom:
      // The mirror case: with a b c d and i = 1 the list becomes a c d b.
      std::rotate(l + i, l + i + 1, l + s.count);
      break;
  }
  return rewrite_pub_store(s.list, s.count);
}

bool delete_pubkey(const wxString& id) {
  stored_list s;
  if (!s.read()) return false;
  const int i = s.find(id);
  if (i < 0) return false;
  // Holds pointers alone; the records, the deleted one included, still belong to s and are freed
  // by it.
  std::vector<ell_pubkey*> left(s.list, s.list + s.count);
  left.erase(left.begin() + i);
  // The store is written first, so a failed rewrite leaves the session's current key and the
  // default name as they were.
  if (!rewrite_pub_store(left.data(), static_cast<int>(left.size()))) return false;
  ell_pubkey& current = ward::session::current_pubkey();
  // If the deleted key was the current one, the first key left takes its place, or a blank key
  // when none is left.
  if (current.id == id) {
    if (!left.empty()) {
      current.assign(*left.front());
    } else {
      show_message(tr("warning messed up default key :-/"), 5);
      current.assign(ell_pubkey());
    }
  }
  if (default_pubkey_name == id) default_pubkey_name = wxT("empty");
  return true;
}

bool find_pubkey(const wxString& id, ell_pubkey& out) {
  stored_list s;
  if (!s.read()) return false;
  const int i = s.find(id);
  if (i < 0) return false;
  out.assign(*s.list[i]);
  return true;
}

bool export_stored_pubkey(const wxString& id) {
  ell_pubkey key;
  if (!find_pubkey(id, key)) return false;
  return export_pubkey_file(key, tr("Filename for export, please leave \".pell\" extension."),
                            key.id + pell_extension) == pell_export::written;
}

// The order matters: the domain must be known before its curve can be fetched, and the point is
// tested against that curve before the neutral element is ruled out.
pell_check read_pell_key(ell_pubkey& key, const wxString& path) {
  if (!read_pubkey_file(key, path)) return pell_check::unreadable;
  const ellipse_list* domains = ward::get_key_session().domain_list;
  if (!domains || !domains->contains(key.domain_name)) return pell_check::unknown_domain;
  ell_domain dom;
  domains->get_by_name(dom, key.domain_name);
  if (!key.q.is_on_curve(dom)) return pell_check::off_curve;
  if (key.q.neutral) return pell_check::neutral;
  return pell_check::ok;
}

// Files the key after its own check and two ID checks. Note the sense of the two calls: a zero
// result is the one treated as an ID already taken, so the negation must stay.
bool file_checked_pubkey(const ell_pubkey& key) {
  if (!key.check(1)) {
    show_message(tr("invalid public key"), 2);
    return false;
  }
  if (!pub_key_id_in_use(key.id, 0)) {
    info_box(key.id + tr("\nThis key ID is already in use for a Public Key\n Please use other ID!"));
    return false;
  }
  if (!priv_key_id_in_use(key.id, 0)) {
    show_message(key.id + tr("\nThis key ID is already used for a Private Key\nIf this is the "
                             "corresponding Public Part-> derive in \"make new key\" dialog\nElse "
                             "use other ID!\n Nothing done here!"),
                 20);
    return false;
  }
  return append_pubkey_record(key);
}

bool import_pubkey_file_to_store(const wxString& path) {
  if (path.empty() || !ward::file_exists(path)) {
    plain_box(tr("importfile doesn't exist!\nDo nothing!"));
    return false;
  }
  ell_pubkey key;
  // Each result but ok returns with its own message, so filing is reached by a key that passed the
  // checks.
  switch (read_pell_key(key, path)) {
    case pell_check::unreadable:
      plain_box(tr("invalid importfile\nDo nothing!"));
      return false;
    case pell_check::unknown_domain:
      plain_box(tr("claimed key domain is not known\n will not load!"));
      return false;
    case pell_check::off_curve:
      plain_box(tr("key is incompatible with claimed domain\n will not load!"));
      return false;
    case pell_check::neutral:
      plain_box(tr("key is neutral element\n will not load!"));
      return false;
    case pell_check::ok:
      break;
  }
  return file_checked_pubkey(key);
}

}  // namespace ward::keys
