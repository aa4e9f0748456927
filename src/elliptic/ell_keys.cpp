// Key records, the .pell reader and the store look-ups by id.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include <wx/intl.h>

#include "common/builtin.h"
#include "common/files.h"
#include "common/messages.h"
#include "common/responder.h"
#include "common/secure.h"
#include "elliptic/ellkeys.h"
#include "elliptic/elliptic_internal.h"
#include "elliptic/ellkeys_internal.h"
#include "filecipher/lockfile.h"

using namespace ellkeys_detail;

// ---------------------------------------------------------------------------
// Session objects

namespace ward {
namespace {
// The session is copied by value, but secret_file_key in it is a pointer, so the key it points to
// must stay alive for as long as the look-ups may use it.
key_session g_session;
}  // namespace

void set_key_session(const key_session& s) { g_session = s; }
const key_session& get_key_session() { return g_session; }
}  // namespace ward

// ---------------------------------------------------------------------------
// Helpers

namespace ellkeys_detail {

wxString tr(const char* text) { return wxGetTranslation(wxString::FromUTF8(text)); }

// Exactly n bytes, lowest first, filled up with zeros: 258 with n = 4 gives 2, 1, 0, 0. High bytes
// beyond n are dropped, so n must cover the value. count() comes first because used bounds the
// copy.
std::vector<unsigned char> fixed_bytes(const longnumber& v, uint32_t n) {
  v.count();
  std::vector<unsigned char> b(n, 0);
  std::memcpy(b.data(), v.data, std::min<uint32_t>(n, v.used));
  return b;
}

// Only the significant bytes, lowest first and without padding, so the length varies with the
// value.
std::vector<unsigned char> sig_bytes(const longnumber& v) {
  v.count();
  return std::vector<unsigned char>(v.data, v.data + v.used);
}

// Low byte first whatever the machine's byte order.
void put_u32(std::vector<unsigned char>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back((unsigned char)(v >> (8 * i)));
}
void put_bytes(std::vector<unsigned char>& out, const std::vector<unsigned char>& b) {
  out.insert(out.end(), b.begin(), b.end());
}
void put_text(std::vector<unsigned char>& out, const std::string& s) {
  out.insert(out.end(), s.begin(), s.end());
}

void set_number(longnumber& v, const std::vector<unsigned char>& b) {
  v.set_bytes(b.data(), (uint32_t)b.size());
}

// Turns a passphrase into bytes in one of two ways that agree only for ASCII text. The same text
// must therefore be converted with the same setting each time, or the bytes differ.
std::string passphrase_bytes(const wxString& text, int legacy) {
  if (!legacy) {
    wxScopedCharBuffer u = text.utf8_str();
    return std::string(u.data(), u.length());
  }
  std::string out;
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
    wxUniChar c = *it;
    if (c.GetValue() < 128) {
      out.push_back((char)c.GetValue());
      continue;
    }
    // One byte per character in the current locale, with '?' for a character that has none. An e
    // with acute accent is one byte under Latin-1, but two in the UTF-8 form above.
    char b = '?';
    if (!c.GetAsChar(&b)) b = '?';
    out.push_back(b);
  }
  return out;
}

std::string multibyte(const wxString& text) {
  wxScopedCharBuffer m = text.mb_str(wxConvLibc);
  // An empty result from non-empty text means that the locale cannot express it; UTF-8 is used
  // then, so the text is not silently lost.
  if (m.length() == 0 && !text.empty()) {
    wxScopedCharBuffer u = text.utf8_str();
    return std::string(u.data(), u.length());
  }
  return std::string(m.data(), m.length());
}

// Works on a copy, so the argument keeps its unreduced value.
longnumber reduced(const longnumber& a, const longnumber& m) {
  longnumber r;
  r.copy_plain(a);
  r.mod(m);
  r.count();
  return r;
}

// Both factors are reduced copies. The product is reduced once more before it is returned, and the
// spare copy y is wiped because callers may pass secret factors.
longnumber mulmod(const longnumber& a, const longnumber& b, const longnumber& m) {
  longnumber x = reduced(a, m), y = reduced(b, m);
  x.multmod_fast(y, m);
  x.mod(m);
  x.count();
  y.wipe();
  return x;
}

int32_t inverse_mod(const longnumber& a, longnumber& out, const longnumber& m) {
  using ell_detail::u64;
  // Constant time in a (a key's ephemeral value): division steps on the
  // fixed-width words; Euclid only for moduli beyond the engine's widths.
  size_t n = ell_detail::word_count(m);
  // 32 words of 64 bits make 2048 bits. out is written only if the engine reports success; in all
  // other cases get_mod_inv decides the result. Both the input words and the inverse are wiped,
  // whatever the outcome.
  if (n > 0 && n <= 32) {
    std::vector<u64> aw = ell_detail::to_words(a), mw = ell_detail::to_words(m, n), r(n);
    bool ok = ell_fast::inv_mod_prime(aw.data(), aw.size(), mw.data(), n, r.data());
    ell_detail::wipe_words(aw);
    if (ok) ell_detail::from_words(out, r);
    ell_detail::wipe_words(r);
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

// The current domain is preferred when its name matches, and the session's list is asked only
// after that. Without a list the name counts as unknown.
bool find_session_domain(const wxString& name, ell_domain& out) {
  const ward::key_session& s = ward::get_key_session();
  if (s.current_domain && s.current_domain->name == name) {
    out.assign(*s.current_domain);
    return true;
  }
  return s.domain_list && s.domain_list->get_by_name(out, name) >= 0;
}

bool scan_text::from_file(const wxString& path, scan_text& out) {
  std::FILE* f = ward::open_file(path, "rb");
  if (!f) return false;
  std::string s;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  // The swap leaves the former contents of out in s, and the next line wipes them, so text from an
  // earlier read does not linger on the heap.
  out.s_.swap(s);
  ward::wipe(s);
  out.pos_ = 0;
  return true;
}

void scan_text::ws() {
  while (pos_ < s_.size() && std::isspace((unsigned char)s_[pos_])) ++pos_;
}

// A blank in the label matches any run of white space, including none, so " Name:" accepts both
// "Name:" and a line break before it. A failed match leaves pos_ at the character that differed,
// not where the label began.
bool scan_text::lit(const char* text) {
  size_t n = std::strlen(text);
  for (size_t i = 0; i < n; ++i) {
    if (text[i] == ' ') {
      ws();
      continue;
    }
    if (pos_ >= s_.size() || s_[pos_] != text[i]) return false;
    ++pos_;
  }
  return true;
}

// Reads up to the next white space, but no more than max characters. The rest of a longer word
// stays in the text, so the next label will not match there. When nothing is left, out keeps its
// old value.
bool scan_text::word(size_t max, std::string& out) {
  ws();
  size_t start = pos_;
  while (pos_ < s_.size() && pos_ - start < max && !std::isspace((unsigned char)s_[pos_])) ++pos_;
  if (pos_ == start) return false;
  out.assign(s_, start, pos_ - start);
  return true;
}

void scan_text::wipe() { ward::wipe(s_); }

}  // namespace ellkeys_detail

namespace {

const ell_domain& builtin_default_domain() {
  // Built on first use and kept for the rest of the run, so the reference returned stays valid.
  static const ell_domain d;  // "p256r1"
  return d;
}

const ell_domain& session_current_domain() {
  const ward::key_session& s = ward::get_key_session();
  return s.current_domain ? *s.current_domain : builtin_default_domain();
}

wxString from_utf8(const std::string& s) { return wxString::FromUTF8(s.data(), s.size()); }

bool hex_into(longnumber& v, const std::string& s) {
  return v.from_hex(std::wstring(s.begin(), s.end()));
}

// Plain copy of a store file that only the look-ups read: unlocked keeping
// its locked form, removed again afterwards.
class store_read {
 public:
  store_read(const wxString& path, bool legacy) : path_(path), legacy_(legacy) {}
  ~store_read() { close(); }

  bool open() {
    const longnumber* key = ward::get_key_session().secret_file_key;
    if (!key) return false;
    // Set before the unlock is tried, so that close() also tidies up after an attempt that failed
    // halfway.
    opened_ = true;
    bool ok = legacy_ ? unlock_file_legacy_keep(path_, *key, wxT("Nzjab_6_2"), 0)
                      : unlock_file_keep(path_, *key, 0, 1);
    return ok && ward::file_exists(path_);
  }

  // Relocks; a plain copy that is still there beside its locked form is
  // removed, so no store is left in clear.
  void close() {
    // close() runs once by hand and again in the destructor; the flag makes the second call do
    // nothing. After an early return the destructor does the work.
    if (!opened_) return;
    opened_ = false;
    const longnumber* key = ward::get_key_session().secret_file_key;
    if (key && ward::file_exists(path_)) {
      if (legacy_)
        relock_file_legacy(path_, *key, wxT("Nzjab_6_2"), 0);
      else
        relock_file(path_, *key, wxT("A_erm_8x"), 0);
    }
    const wxString locked = path_ + (legacy_ ? wxT("_c3") : wxT("_cph"));
    // The plain copy is removed only if the locked form exists as well, since otherwise it would
    // be the only copy of the store.
    if (ward::file_exists(path_) && ward::file_exists(locked)) ward::remove_file(path_);
  }

 private:
  wxString path_;
  bool legacy_;
  bool opened_ = false;
};

// Reads the store at path (unlock keeping the locked form, read, relock)
// and finds the record whose "id:" value is key_id: the values after the
// given labels, each at most its width.  Records that do not match are
// skipped; a damaged record ends the search.  0 found, 1 store not opened,
// 2 not found.
struct field_spec {
  // label follows the blank rule of scan_text::lit, and width is the most characters taken for the
  // value.
  const char* label;
  size_t width;
};
int find_store_record(const wxString& path, bool legacy, const wxString& key_id,
                      const std::vector<field_spec>& fields, std::vector<std::string>& values) {
  store_read store(path, legacy);
  if (!store.open()) return 1;
  scan_text sc("");
  bool read = scan_text::from_file(path, sc);
  // The store is locked again before parsing starts, so the plain file exists only while it is
  // being read. From here on the work is done on the copy in memory.
  store.close();
  if (!read) return 2;
  const std::string want(key_id.utf8_str().data());
  std::string rid;
  values.assign(fields.size(), std::string());
  int result = 2;
  while (!sc.at_end()) {
    sc.ws();
    if (!sc.lit("id:")) {
      // Moves on through the text until an "id:" label is found, so anything between records is
      // passed over.
      sc.step();
      continue;
    }
    if (!sc.word(3000, rid)) break;
    bool complete = true;
    // The labels must come in the given order. The values of each record overwrite those of the
    // one before, so after a match they belong to the wanted id.
    for (size_t i = 0; complete && i < fields.size(); ++i)
      complete = sc.lit(fields[i].label) && sc.word(fields[i].width, values[i]);
    if (!complete) break;
    if (rid == want) {
      result = 0;
      break;
    }
  }
  // The text may hold key material of every record, so it is wiped in any case. On failure the
  // values are wiped too, because they may stem from another record; on success wiping them is up
  // to the caller.
  sc.wipe();
  if (result != 0)
    for (std::string& v : values) ward::wipe(v);
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// ell_pubkey

ell_pubkey::ell_pubkey()
    : domain_name(wxString::FromUTF8(ward::builtin::trivial_pubkey_domain)),
      id(wxString::FromUTF8(ward::builtin::trivial_pubkey_id)),
      holder(wxString::FromUTF8(ward::builtin::trivial_pubkey_holder)) {
  // Until a real key is set, the point is the base point of the session's domain, or of the
  // built-in one if the session has none.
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

// Takes the values without testing them and always returns 1; check() is the place where domain
// and point are judged.
int ell_pubkey::set(const ell_point& point, const ell_domain& dom, const wxString& key_id,
                    const wxString& key_holder) {
  q.assign(point);
  domain_name = dom.name;
  id = key_id;
  holder = key_holder;
  return 1;
}

// verbose decides only whether a refusal is shown. The domain has to be found first, as the curve
// test needs its parameters, and the neutral point is refused before that test.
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

bool ell_pubkey::load_by_id(const wxString& key_id) {
  const wxString path = secrets_dir + wxT("/e_ell_Keyfile.kyf");
  // Records: "id: %s  Name: %s DomName: %s\n" "Ax: %s \n Ay: %s \n \n".
  std::vector<std::string> v;
  int found = find_store_record(path, false, key_id,
                                {{" Name:", 3000}, {" DomName:", 3000}, {" Ax:", 3000}, {" Ay:", 3000}}, v);
  if (found == 1) {
    show_message(tr("could not unlock public key file!\naborting."), 3);
    return false;
  }
  if (found != 0) {
    show_message(tr("Key not found/File read Error!"), 3);
    return false;
  }
  const std::string &rname = v[0], &rdom = v[1], &ax = v[2], &ay = v[3];
  const wxString rid = key_id;
  // The key is put together in k, and *this changes only in the final assign, so every refusal
  // below leaves the previous key in force.
  ell_pubkey k;
  k.id = rid;
  k.holder = from_utf8(rname);
  k.domain_name = from_utf8(rdom);
  k.q = ell_point();
  // The record holds two coordinates and no flag, so the point is marked as not neutral by hand.
  k.q.neutral = 0;
  if (!hex_into(k.q.x, ax) || !hex_into(k.q.y, ay)) {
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

// The secret is overwritten when the object goes away, which also covers temporary keys and early
// returns.
ell_privkey::~ell_privkey() { d.wipe(); }

ell_privkey::ell_privkey(const ell_privkey& other) { assign(other); }

ell_privkey& ell_privkey::operator=(const ell_privkey& other) {
  if (this != &other) assign(other);
  return *this;
}

void ell_privkey::assign(const ell_privkey& other) {
  if (this == &other) return;
  d.copy_plain(other.d);
  d.lock_memory();
  domain_name = other.domain_name;
  id = other.id;
  holder = other.holder;
  q.assign(other.q);
}

// Sets the secret and the names but not the public point q. A caller must recompute q from d
// afterwards, as the two factories and load_privkey_by_id do, or the two halves will not match.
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

ell_privkey ell_privkey::ell_privkey_from_int(uint32_t small_d, const ell_domain& dom,
                                              const wxString& key_id,
                                              const wxString& key_holder) {
  ell_privkey k;
  longnumber v;
  v.set_uint(small_d);
  k.set(v, dom.name, key_id, key_holder);
  // The public point is the base point times d, so small_d = 1 gives g itself and 2 gives its
  // double.
  k.q.assign(dom.g);
  k.q.mult(k.d, dom, 0);
  return k;
}

ell_privkey ell_privkey::generate(const ell_domain& dom, const wxString& key_id,
                                  const wxString& key_holder) {
  ell_privkey k;
  longnumber v;
  v.lock_memory();
  // The secret lies between 1 and q - 1. Zero is excluded because it would make the public point
  // neutral.
  v.makerandom_below_nonzero(dom.q);
  k.set(v, dom.name, key_id, key_holder);
  // set() has taken its own copy, so the working value is wiped at once and the secret remains
  // only in k.
  v.wipe();
  k.q.assign(dom.g);
  k.q.mult(k.d, dom, 0);
  return k;
}

bool load_privkey_by_id(ell_privkey& key, const wxString& key_id) {
  const wxString path = secrets_dir + wxT("/ell_Keyfile.kyf");
  const longnumber* sfk = ward::get_key_session().secret_file_key;
  // Append, rewrite and recode forms alike: id: ID Name: H DomainName: D d: X.
  std::vector<std::string> v;
  // A missing file key is treated like a store that cannot be opened. This also guards the later
  // use of *sfk, which is reached only when the key is there.
  int found = sfk ? find_store_record(path, true, key_id,
                                      {{" Name:", 3000}, {" DomainName:", 1000}, {" d:", 3000}}, v)
                  : 1;
  if (found == 1) {
    show_message(tr("could not unlock private key file!\naborting."), 3);
    return false;
  }
  if (found != 0) {
    show_message(tr("Private Key not found/File read Error!"), 3);
    return false;
  }
  // These are references into v, so wiping rd clears the string that was read and not a copy of
  // it.
  std::string &rname = v[0], &rdom = v[1], &rd = v[2];
  const wxString dom_name = from_utf8(rdom);
  ell_domain dom;
  if (!find_session_domain(dom_name, dom)) {
    show_message(tr("reject to load key based on unknown domain!\nmust import domain: \"") +
                     dom_name + tr("\" t first!"),
                 5);
    ward::wipe(rd);
    return false;
  }
  longnumber secret;
  secret.lock_memory();
  // The record holds the secret enciphered under the file key, as hex digits. Deciphering is tried
  // only if the digits parse, and the text is wiped whatever the outcome.
  bool ok = hex_into(secret, rd) && secret.lonu_decipher(*sfk, wxT("Nzjab_6_2")) == 1;
  ward::wipe(rd);
  secret.recount_always();
  // A private key must lie in 1 .. q - 1. This also catches a deciphered value that is out of
  // range for the domain.
  if (!ok || secret.used == 0 || secret.compare(dom.q) >= 0) {
    secret.wipe();
    show_message(tr("Private Key not found/File read Error!"), 3);
    return false;
  }
  // key is touched only after all tests have passed. The store record has no public point, so q is
  // computed anew from d and the domain's base point.
  key.set(secret, dom_name, key_id, from_utf8(rname));
  secret.wipe();
  key.q.assign(dom.g);
  key.q.mult(key.d, dom, 0);
  show_message(tr("new private key accepted."), 2);
  return true;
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
  scan_text sc("");
  if (!scan_text::from_file(path, sc)) return false;
  std::string v;
  // Matches a label, reads one word and skips the white space after it, so the next label can
  // start right there. A value containing a blank leaves its second part in front of the next
  // label, and the file is then reported as malformed.
  auto field = [&](const char* label, size_t width) {
    return sc.lit(label) && sc.word(width, v) && (sc.ws(), true);
  };
  auto malformed = [&]() {
    show_message(tr("malformed key\ncannot load"), 2);
    return false;
  };
  // The fields have a fixed order and go straight into key, so after a malformed file it may hold
  // a mix of old and new values and should not be used. Whether the domain is known and the point
  // lies on its curve is left to check().
  if (!field("ID_of_key:", 300)) return malformed();
  key.id = from_utf8(v);
  if (!field("Name_of_Keyholder:", 300)) return malformed();
  key.holder = from_utf8(v);
  if (!field("EllipCurve_Domain_Name:", 300)) return malformed();
  key.domain_name = from_utf8(v);
  if (!field("Ax:", 600)) return malformed();
  hex_into(key.q.x, v);
  if (!field("Ay:", 600)) return malformed();
  hex_into(key.q.y, v);
  return true;
}
