// Key records, the .pell reader and the store look-ups by id.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "bytmix/lonu_mix.h"
#include "common/builtin.h"
#include "common/files.h"
#include "common/messages.h"
#include "common/responder.h"
#include "common/secure.h"
#include "common/text_scan.h"
#include "ellkeys/ell_keys.h"
#include "elliptic/elliptic_internal.h"
#include "ellkeys/key_session.h"
#include "ellkeys/store_file.h"
#include "ellkeys/store_records.h"

using namespace ward::ellkeys_detail;
using ward::keys::from_utf8;

// ---------------------------------------------------------------------------
// Helpers

namespace ward::ellkeys_detail {

// Takes the n lowest bytes of v, which keeps the least significant byte first, so a longer number
// loses its high end: n = 32 with 40 bytes in use copies 32. The result's length is n whatever the
// value, which lets derive_k hash d and mask the top byte at a known index.
secret_bytes fixed_bytes(const longnumber& v, uint32_t n) {
  v.count();
  secret_bytes b(n);
  if (n) std::memcpy(b.data(), v.data, std::min<uint32_t>(n, v.used));
  return b;
}

// The length follows the value here, so a caller joining these bytes with other fields has to
// write the length first, as derive_k does, or two different inputs could run together into the
// same bytes.
secret_bytes sig_bytes(const longnumber& v) {
  v.count();
  return secret_bytes(v.data, v.used);
}

// Least significant byte first whatever the host's byte order: 0x01020304 is appended as 04 03 02
// 01. Hashed messages are built from this, so the order must not change.
void put_u32(secret_bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back((unsigned char)(v >> (8 * i)));
}
void put_bytes(secret_bytes& out, const secret_bytes& b) { out.append(b.data(), b.size()); }
void put_text(secret_bytes& out, const std::string& s) {
  out.append(reinterpret_cast<const unsigned char*>(s.data()), s.size());
}

void set_number(longnumber& v, const secret_bytes& b) {
  v.set_bytes(b.data(), (uint32_t)b.size());
}

// The two modes agree on ASCII and differ beyond it. For U+00E9 the UTF-8 form appends C3 A9,
// while the legacy form appends one byte per character, the locale's own code or '?' when it has
// none. A passphrase must therefore be converted in the same mode each time.
secret_bytes passphrase_bytes(const wxString& text, int legacy) {
  secret_bytes out;
  if (!legacy) {
    ward::append_utf8(text, out);
    return out;
  }
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
    wxUniChar c = *it;
    char b = '?';
    if (c.GetValue() < 128)
      b = (char)c.GetValue();
    else if (!c.GetAsChar(&b))
      b = '?';
    out.push_back((unsigned char)b);
  }
  return out;
}

std::string multibyte(const wxString& text) {
  wxScopedCharBuffer m = text.mb_str(wxConvLibc);
  // An empty result from non-empty text means the locale could not convert it, so UTF-8 is used
  // instead. Empty text skips this branch and gives an empty string.
  if (m.length() == 0 && !text.empty()) {
    wxScopedCharBuffer u = text.utf8_str();
    return std::string(u.data(), u.length());
  }
  return std::string(m.data(), m.length());
}

// Works on a copy, so the argument keeps its value: a = 17, m = 5 returns 2. The final count
// brings the used length up to date for callers that read it directly.
longnumber reduced(const longnumber& a, const longnumber& m) {
  longnumber r;
  r.copy_plain(a);
  r.mod(m);
  r.count();
  return r;
}

// Both factors are brought below m before the product: a = 9, b = 8, m = 5 becomes 4 * 3 = 12 and
// returns 2. Callers may thus pass unreduced values, as verification does with the digest.
longnumber mulmod(const longnumber& a, const longnumber& b, const longnumber& m) {
  longnumber x = reduced(a, m), y = reduced(b, m);
  x.multmod_fast(y, m);
  x.mod(m);
  x.count();
  // The second factor can depend on a private key, as the sum passed by s_value does, so its copy
  // is cleared; x has become the result.
  y.wipe();
  return x;
}

// Finds out with a * out = 1 mod m, for instance 5 for a = 3 and m = 7. Returns 1 from the
// fixed-width path, otherwise whatever get_mod_inv returns; callers treat 0 as failure.
int32_t inverse_mod(const longnumber& a, longnumber& out, const longnumber& m) {
  using ward::ell_detail::u64;
  // Constant time in a (a key's ephemeral value): division steps on the
  // fixed-width words; Euclid only for moduli beyond the engine's widths.
  size_t n = ward::ell_detail::word_count(m);
  // A word count of 0 or above 32 goes straight to get_mod_inv, and so does a case where the
  // fixed-width engine reports failure.
  if (n > 0 && n <= 32) {
    std::vector<u64> aw = ward::ell_detail::to_words(a), mw = ward::ell_detail::to_words(m, n), r(n);
    bool ok = ward::ell_fast::inv_mod_prime(aw.data(), aw.size(), mw.data(), n, r.data());
    ward::ell_detail::wipe_words(aw);
    // out is written only on success, and the word copies of the input and the result are wiped on
    // both outcomes, before the fallback can run.
    if (ok) ward::ell_detail::from_words(out, r);
    ward::ell_detail::wipe_words(r);
    if (ok) {
      out.count();
      return 1;
    }
  }
  return get_mod_inv(a, out, m);
}

bool is_zero(const longnumber& v) {
  v.recount_always();
  return v.used == 0;
}

// The current domain is tried first, so it is found even when the list lacks it, and it wins over
// a list entry of the same name. The caller gets its own copy in out.
bool find_session_domain(const wxString& name, ell_domain& out) {
  const ward::key_session& s = ward::get_key_session();
  if (s.current_domain && s.current_domain->name == name) {
    out.assign(*s.current_domain);
    return true;
  }
  return s.domain_list && s.domain_list->get_by_name(out, name) >= 0;
}

}  // namespace ward::ellkeys_detail

namespace {

const ell_domain& builtin_default_domain() {
  static const ell_domain d;  // "p256r1"
  return d;
}

// Returns a reference to the session's own object, not a copy, so use it at once and do not keep
// it across a change of current domain.
const ell_domain& session_current_domain() {
  const ward::key_session& s = ward::get_key_session();
  return s.current_domain ? *s.current_domain : builtin_default_domain();
}

bool hex_into(longnumber& v, const std::string& s) {
  return v.from_hex(std::wstring(s.begin(), s.end()));
}

// The look-ups' widths: 3000 bytes of each value, 1000 of a private key's
// domain name; a longer value is cut there.
const ward::keys::record_widths kPrivWidths{
    ward::keys::record_form::privkey, {3000, 3000, 1000, 3000}, ward::overlong::split};
const ward::keys::record_widths kPubWidths{
    ward::keys::record_form::pubkey, {3000, 3000, 3000, 3000, 3000}, ward::overlong::split};

// Reads the store (unlock keeping the locked form, read, relock) and finds
// the first complete record filed under key_id.  0 found, 1 store not
// opened, 2 not found.
int find_store_record(ward::keys::store_id store, const wxString& key_id,
                      const ward::keys::record_widths& widths, ward::keys::store_record& rec) {
  // Without the secret file key the store is not even opened; callers see the same result as for a
  // failed read.
  if (!ward::get_key_session().secret_file_key) return 1;
  std::string text;
  if (ward::keys::open_store(store).read(text) != ward::keys::read_result::ok) return 1;
  ward::keys::record_reader rr(text, widths);
  // A record with fewer values than its form requires is treated like a missing one, so rec may be
  // partly filled when the result is 2.
  const bool found = rr.find(std::string(key_id.utf8_str().data())) &&
                     rr.values(rec, 1) == ward::keys::value_count(widths.form);
  // The text holds the whole unlocked store, so it is wiped on both outcomes, once the reader has
  // finished with it.
  ward::wipe(text);
  return found ? 0 : 2;
}

}  // namespace

// ---------------------------------------------------------------------------
// ell_pubkey

ell_pubkey::ell_pubkey()
    : domain_name(wxString::FromUTF8(ward::builtin::trivial_pubkey_domain)),
      id(wxString::FromUTF8(ward::builtin::trivial_pubkey_id)),
      holder(wxString::FromUTF8(ward::builtin::trivial_pubkey_holder)) {
  q.assign(session_current_domain().g);
}

bool ell_pubkey::assign(const ell_pubkey* source) {
  if (!source) return false;
  if (source == this) return true;
  q.assign(source->q);
  domain_name = source->domain_name;
  id = source->id;
  holder = source->holder;
  return true;
}

// Only the domain's name is kept, and the point is not tested against dom. Later checks look the
// domain up again by that name.
int ell_pubkey::set(const ell_point& point, const ell_domain& dom, const wxString& key_id,
                    const wxString& key_holder) {
  q.assign(point);
  domain_name = dom.name;
  id = key_id;
  holder = key_holder;
  return 1;
}

// The order matters: the curve test needs the domain found first, and the neutral point is refused
// by its flag before its coordinates are used.
bool ell_pubkey::check(int verbose) const {
  auto refuse = [&](const char* text) {
    if (verbose) ward::current_responder().message_box(tr(text), wxT("Message"), wxOK | wxCENTRE);
    return false;
  };
  ell_domain dom;
  if (!find_session_domain(domain_name, dom))
    return refuse("key domain unknown\n will not accept public key!");
  if (q.neutral) return refuse("Public key is neutral elementn\n will not accept key!");
  if (!q.is_on_curve(dom)) return refuse("key is incompatible with own domain\n will not accept key!");
  return true;
}

// Everything is gathered in the local record k and copied into this object by the last statement,
// so each earlier return leaves the old key intact.
bool ell_pubkey::load_by_id(const wxString& key_id) {
  ward::keys::store_record v;
  const int found = find_store_record(ward::keys::store_id::pub_keys, key_id, kPubWidths, v);
  if (found == 1) {
    show_message(tr("could not unlock public key file!\naborting."), 3);
    return false;
  }
  if (found != 0) {
    show_message(tr("Key not found/File read Error!"), 3);
    return false;
  }
  ell_pubkey k;
  k.id = key_id;
  k.holder = from_utf8(v.holder());
  k.domain_name = from_utf8(v.domain());
  // The constructor gave k the current domain's base point. A fresh point marked as not neutral
  // replaces it before the coordinates are parsed.
  k.q = ell_point();
  k.q.neutral = 0;
  if (!hex_into(k.q.x, v.ax()) || !hex_into(k.q.y, v.ay())) {
    show_message(tr("Key not found/File read Error!"), 3);
    return false;
  }
  ell_domain dom;
  if (!find_session_domain(k.domain_name, dom)) {
    show_message(tr("key domain unknown\n will not accept public key!"), 3);
    return false;
  }
  if (!k.q.is_on_curve(dom)) {
    show_message(tr("key is incompatible with own domain!?!\n will not load!\nresetting to last "
                    "valid key"),
                 3);
    return false;
  }
  return assign(k);
}

// ---------------------------------------------------------------------------
// ell_privkey

ell_privkey::ell_privkey()
    : domain_name(session_current_domain().name),
      id(wxString::FromUTF8(ward::builtin::dummy_privkey_id)),
      holder(wxString::FromUTF8(ward::builtin::dummy_privkey_holder)) {
  const char* h = ward::builtin::disarm_placeholder_hex;
  d.from_hex(std::wstring(h, h + std::strlen(h)));
  d.lock_memory();
}

// The body runs before the members are destroyed, so the secret is cleared while d still owns its
// storage.
ell_privkey::~ell_privkey() { d.wipe(); }

ell_privkey::ell_privkey(const ell_privkey& other) { assign(other); }

ell_privkey& ell_privkey::operator=(const ell_privkey& other) {
  if (this != &other) assign(other);
  return *this;
}

void ell_privkey::assign(const ell_privkey& other) {
  if (this == &other) return;
  d.copy_plain(other.d);
  // Locking follows the copy so that it covers the storage now holding the secret.
  d.lock_memory();
  domain_name = other.domain_name;
  id = other.id;
  holder = other.holder;
  q.assign(other.q);
}

// Since q is left alone, a caller has to recompute it from the new d afterwards, as the two
// factory functions and find_privkey_by_id do; otherwise the record pairs a secret with another
// key's public point.
int ell_privkey::set(const longnumber& secret, const wxString& dom_name, const wxString& key_id,
                     const wxString& key_holder) {
  d.copy_plain(secret);
  d.recount(1);
  d.lock_memory();
  domain_name = dom_name;
  id = key_id;
  holder = key_holder;
  return 1;
}

// Multiplies the base point by the small number, so small_d = 1 makes q equal to G itself.
ell_privkey ell_privkey::ell_privkey_from_int(uint32_t small_d, const ell_domain& dom,
                                              const wxString& key_id,
                                              const wxString& key_holder) {
  ell_privkey k;
  longnumber v;
  v.set_uint(small_d);
  k.set(v, dom.name, key_id, key_holder);
  k.q.assign(dom.g);
  k.q.mult(k.d, dom, 0);
  return k;
}

ell_privkey ell_privkey::generate(const ell_domain& dom, const wxString& key_id,
                                  const wxString& key_holder) {
  ell_privkey k;
  longnumber v;
  // Locked before the random fill, so the fresh secret is never written to unlocked storage; the
  // temporary is wiped once k has its copy.
  v.lock_memory();
  v.makerandom_below_nonzero(dom.q);
  k.set(v, dom.name, key_id, key_holder);
  v.wipe();
  k.q.assign(dom.g);
  k.q.mult(k.d, dom, 0);
  return k;
}

// The key argument is touched only after the stored d has been parsed, deciphered and
// range-checked, so each refusal leaves it as it was.
privkey_lookup find_privkey_by_id(ell_privkey& key, const wxString& key_id) {
  const longnumber* sfk = ward::get_key_session().secret_file_key;
  if (!sfk) return privkey_lookup::store_unreadable;
  // Append, rewrite and recode forms alike: id: ID Name: H DomainName: D d: X.
  std::string text;
  if (ward::keys::open_store(ward::keys::store_id::priv_keys).read(text) !=
      ward::keys::read_result::ok)
    return privkey_lookup::store_unreadable;
  ward::keys::store_record v;
  size_t read = 0;
  bool found = false;
  {
    // The inner block ends the reader's life before the text it reads from is wiped.
    ward::keys::record_reader rr(text, kPrivWidths);
    found = rr.find(std::string(key_id.utf8_str().data()));
    if (found) read = rr.values(v, 1);
  }
  ward::wipe(text);
  if (!found) return privkey_lookup::not_found;
  // The count includes the ID as the first field, so it names the first gap: read = 2 means ID and
  // holder were present and the domain name was missing.
  if (read < 2) return privkey_lookup::no_holder;
  if (read < 3) return privkey_lookup::no_domain;
  if (read < 4) return privkey_lookup::no_d;
  const wxString dom_name = from_utf8(v.domain());
  ell_domain dom;
  if (!find_session_domain(dom_name, dom)) {
    show_message(tr("reject to load key based on unknown domain!\nmust import domain: \"") +
                     dom_name + tr("\" t first!"),
                 5);
    return privkey_lookup::unknown_domain;
  }
  longnumber secret;
  secret.lock_memory();
  // The stored hex is the enciphered d. It is deciphered in place under the session's file key,
  // and only if the hex parsed.
  bool ok = hex_into(secret, v.dfield()) && secret.lonu_decipher(*sfk, wxT("Nzjab_6_2")) == 1;
  secret.recount_always();
  // A usable d lies in 1 to q - 1: with q = 7, both 0 and 7 are refused and 6 is accepted.
  if (!ok || secret.used == 0 || secret.compare(dom.q) >= 0) {
    secret.wipe();
    return privkey_lookup::bad_d;
  }
  key.set(secret, dom_name, key_id, from_utf8(v.holder()));
  secret.wipe();
  // The private record stores no public point, so it is derived again from d, after set has
  // installed d.
  key.q.assign(dom.g);
  key.q.mult(key.d, dom, 0);
  return privkey_lookup::loaded;
}

bool load_privkey_by_id(ell_privkey& key, const wxString& key_id) {
  switch (find_privkey_by_id(key, key_id)) {
    case privkey_lookup::loaded:
      show_message(tr("new private key accepted."), 2);
      return true;
    case privkey_lookup::store_unreadable:
      show_message(tr("could not unlock private key file!\naborting."), 3);
      return false;
    // Silent here because find_privkey_by_id has already shown its message. The default case gives
    // one message for a missing record, a missing field and a bad d.
    case privkey_lookup::unknown_domain:
      return false;
    default:
      show_message(tr("Private Key not found/File read Error!"), 3);
      return false;
  }
}

// ---------------------------------------------------------------------------
// .pell files

bool read_pubkey_file(ell_pubkey& key, const wxString& path) {
  if (!ward::file_exists(path)) {
    info_box(tr("File not present!"));
    return false;
  }
  if (path.length() > 600) {
    show_message(tr("Filename has excessive length\n will not load key!"), 3);
    return false;
  }
  std::string text;
  // The size is tested before reading, and the same limit is handed to read_file as well.
  if (ward::file_size(path) > static_cast<long long>(max_pell_bytes)) {
    show_message(tr("key file too large\n(over 16 KiB): will not load key!"), 3);
    return false;
  }
  if (!ward::read_file(path, text, max_pell_bytes)) return false;
  ward::text_scan sc(text);
  std::string v;
  // Reads one label and its value into v, then skips blanks, which are optional, hence the comma
  // expression ending in true. Each call overwrites v, so a value must be stored before the next
  // call.
  auto field = [&](const char* label, size_t width) {
    return sc.lit(label) && sc.token(width, ward::overlong::split, v) && (sc.ws(), true);
  };
  auto malformed = [&]() {
    show_message(tr("malformed key\ncannot load"), 2);
    return false;
  };
  // Fields must come in this fixed order and are stored as they are read. A failure midway leaves
  // the earlier ones changed, so pass a scratch record if the old key must survive.
  if (!field("ID_of_key:", pell_text_bytes)) return malformed();
  key.id = from_utf8(v);
  if (!field("Name_of_Keyholder:", pell_text_bytes)) return malformed();
  key.holder = from_utf8(v);
  if (!field("EllipCurve_Domain_Name:", pell_text_bytes) || !readable_domain_name(v))
    return malformed();
  key.domain_name = from_utf8(v);
  // Up to 600 hex digits, which is 300 bytes or 2400 bits per coordinate.
  if (!field("Ax:", 600)) return malformed();
  hex_into(key.q.x, v);
  if (!field("Ay:", 600)) return malformed();
  // Only x and y are replaced; the point's neutral flag stays as the caller's record had it. Call
  // check before using the key.
  hex_into(key.q.y, v);
  return true;
}
