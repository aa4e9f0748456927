// The public key store: appending one key, the key list read from and
// written to both files, and the lock sequence of a whole-store rewrite.
#include "common/files.h"
#include "common/messages.h"
#include "ellkeys/ell_keys.h"
#include "keys/key_store.h"
#include "keys/store_append.h"

using namespace ward::keys;

namespace {

// A filed record of a key: false when a value cannot be filed.
bool record_tokens(const ell_pubkey& k, std::string& id, std::string& holder,
                   std::string& domain, std::string& ax, std::string& ay) {
  id = store_token(k.id);
  holder = store_token(k.holder);
  domain = store_token(k.domain_name);
  ax = hex_of(k.q.x);
  ay = hex_of(k.q.y);
  return !id.empty() && !holder.empty() && !domain.empty() && ax.size() <= max_coord_digits &&
         ay.size() <= max_coord_digits;
}

// Builds both texts in one pass over the list, so record n of the name text and record n of the
// key text belong to the same key. Null entries are skipped, and an empty list gives two empty
// texts and true. On false the texts hold only the records before the refused key, so the caller
// must not write them.
bool list_texts(ell_pubkey* const* list, int count, std::string& names, std::string& keys) {
  names.clear();
  keys.clear();
  for (int i = 0; i < count; ++i) {
    if (!list[i]) continue;
    std::string id, holder, domain, ax, ay;
    if (!record_tokens(*list[i], id, holder, domain, ax, ay)) return false;
    names += pub_name_record(id, holder);
    keys += pub_key_record(id, holder, domain, ax, ay);
  }
  return true;
}

// The widths of the key list: 400 bytes of each text, 800 hex digits of a
// coordinate.
const record_widths kListWidths{record_form::pubkey,
                                {400, 400, 400, max_coord_digits, max_coord_digits},
                                ward::overlong::leave_standing};

// Records "id: ID  Name: H DomName: D\nAx: X \n Ay: Y \n \n", any white
// space between the parts.  Damaged text before "id:" is skipped byte by
// byte; a record cut short or with a missing part fails the whole read.
bool parse_keyfile(const std::string& text, ell_pubkey**& list, int& count) {
  count = 0;
  // The array exists even before a record is found: empty text gives a non-null list with count 0,
  // which the caller still has to free.
  list = new ell_pubkey*[1]();
  record_reader rr(text, kListWidths);
  auto fail = [&](const char* msg) {
    if (msg) info_box(tr(msg));
    free_pubkey_list(count, list);
    list = nullptr;
    count = 0;
    return false;
  };
  for (;;) {
    std::string id;
    const record_reader::id_result r = rr.next_id(id);
    if (r == record_reader::id_result::none) return true;
    // A bad ID that leaves the reader at the end of the text ends the list with the keys read so
    // far; one with text still behind it drops them all.
    if (r == record_reader::id_result::bad) return rr.at_end() ? true : fail("Name read Error!");
    // Grows by one slot per key: for the third key an array of three is made and two pointers are
    // copied. The keys themselves do not move.
    ell_pubkey** grown = new ell_pubkey*[count + 1]();
    for (int i = 0; i < count; ++i) grown[i] = list[i];
    delete[] list;
    list = grown;
    ell_pubkey* k = new ell_pubkey();
    // Entered and counted before its fields are read, so fail() frees a half-read key together
    // with the others.
    list[count++] = k;
    k->id = from_utf8(id);
    std::string t;
    if (!rr.value(1, t)) return fail("Name read Error!");
    k->holder = from_utf8(t);
    if (!rr.value(2, t)) return fail("Domain read Error!");
    k->domain_name = from_utf8(t);
    const char* problem = read_coordinate(rr, 3, k->q.x);
    if (!problem) problem = read_coordinate(rr, 4, k->q.y);
    if (problem) return fail(problem);
  }
}

}  // namespace

// Returns null on success, else the untranslated message, which fail() passes through tr(). Value
// 3 is Ax; any other index is reported as Ay.
const char* ward::keys::read_coordinate(record_reader& r, size_t i, longnumber& v) {
  std::string t;
  if (!r.value(i, t)) return i == 3 ? "Pubkey Ax read Error!" : "Pubkey Ay read Error!";
  if (!v.from_hex(std::wstring(t.begin(), t.end())))
    return i == 3 ? "error reading Ax" : "error reading Ay";
  v.recount(0);
  v.grow_by(4);
  return nullptr;
}

// Both records come from the same tokens, so the ID in the name file matches the one in the key
// file. On false the message has been shown and neither output was touched.
bool ward::keys::public_records(const ell_pubkey& key, std::string& name_record,
                                std::string& key_record) {
  std::string id, holder, domain, ax, ay;
  if (!record_tokens(key, id, holder, domain, ax, ay)) {
    report_bad_value();
    return false;
  }
  name_record = pub_name_record(id, holder);
  key_record = pub_key_record(id, holder, domain, ax, ay);
  return true;
}

bool append_pubkey_record(const ell_pubkey& key) {
  std::string name_record, key_record;
  return public_records(key, name_record, key_record) &&
         append_to_store(pub_name_store(), name_record, pub_key_store(), key_record);
}

// Needs a null list and busy set. Reads the file at pub_key_path() as it stands, without the
// unlocking read_pub_store goes through; a file that does not open gives false without a message.
bool setkylist(ell_pubkey**& list, int& count, bool busy) {
  if (list) {
    show_message(tr("error, setkylist called with non empty keylist"), 3);
    return false;
  }
  if (!busy) {
    show_message(tr("error, nostop must be true in setkylist!"), 3);
    return false;
  }
  count = 0;
  std::string text;
  std::FILE* f = ward::open_file(pub_key_path(), "rb");
  if (!f) return false;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  return parse_keyfile(text, list, count);
}

bool write_keylist(ell_pubkey* const* list, int count) {
  std::string names, keys;
  if (!list_texts(list, count, names, keys)) {
    report_bad_value();
    return false;
  }
  ward::atomic_file kf(pub_key_path());
  if (!kf.ok()) {
    show_message(tr("Error, Couldn't open public keyfile!\nNo storing!."), 8);
    return false;
  }
  ward::atomic_file nf(pub_name_path());
  if (!nf.ok()) {
    show_message(tr("Error, Couldn't open public keynamefile!\nNo storing!"), 8);
    return false;
  }
  // Both written in full before either replaces its file.
  if (!nf.write(names) || !kf.write(keys) || !nf.commit() || !kf.commit()) {
    show_message(tr("Error, Couldn't open public keyfile!\nNo storing!."), 8);
    return false;
  }
  return true;
}

// The pointer comes by value, so the caller's own copy still points at freed memory and must be
// set to null, as fail() does. Null entries are harmless to delete.
bool free_pubkey_list(int count, ell_pubkey** list) {
  if (!list) return false;
  for (int i = count - 1; i >= 0; --i) delete list[i];
  delete[] list;
  return true;
}

// Overwrites list without freeing it, so a list still owned must be released first. Only the key
// text is parsed; the name file is read along so that a refusal there fails the read too.
bool read_pub_store(ell_pubkey**& list, int& count) {
  list = nullptr;
  count = 0;
  store_pair_state st;
  if (!read_store_pair(pub_name_store(), pub_key_store(), st)) return false;
  return parse_keyfile(st.keys, list, count);
}

bool rewrite_pub_store(ell_pubkey* const* list, int count) {
  std::string names, keys;
  if (!list_texts(list, count, names, keys)) {
    report_bad_value();
    return false;
  }
  store_pair_state old;
  // Read only as a gate: a store that refuses to unlock stops here, before anything is replaced.
  // The new texts come wholly from the list.
  if (!read_store_pair(pub_name_store(), pub_key_store(), old)) return false;
  return write_store_pair(pub_name_store(), names, pub_key_store(), keys, old);
}
