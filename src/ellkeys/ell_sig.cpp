// Signatures on a curve domain (D: p, q, G), key d, public point Q = d G:
//
//   sign:   k uniform in [1, q);  R = k G;  r = x(R)  (not reduced);
//           s = k^-1 (h + d (r mod q)) mod q, h the digest as a number;
//           k is drawn again when r mod q = 0 or s = 0.
//   verify: 0 < r < p, 0 < s < q, r mod q != 0, Q on the curve and not
//           neutral;  w = s^-1;  X = (h w) G + ((r mod q) w) Q;  valid when
//           X is not neutral and x(X) = r.
//
// Deterministic k (docs/formats.md, "Signature numbers"): candidates
// develop_mix_twice(5) of tag | d | h | word | counter, cut to the byte length
// of q and masked to its bit length, until one lies in [1, q).
//
// Cost: signing one fixed-base multiplication (table), an inverse and two
// products mod q; verification one joint multiplication (fixed-base table
// plus windows for Q, a single inversion).  Inverses mod q are powers on
// the fixed-width field (q prime); a second thread would cost more to start
// than the fixed-base half it could take over.
#include <cstring>

#include "bytmix/lonu_mix.h"
#include "common/cancel.h"
#include "common/files.h"
#include "common/messages.h"
#include "common/responder.h"
#include "common/secure.h"
#include "ellkeys/ell_keys.h"
#include "ellkeys/ell_sig.h"
#include "elliptic/elliptic_internal.h"
#include "ellkeys/maintainer.h"
#include "hashes/jh.h"
#include "hashes/lonu_hash.h"
#include "hashes/sha2_file.h"
#include "hashes/skein.h"

using namespace ward::ellkeys_detail;

namespace {

enum class hasher { nzjab, vorta3, vorta4, vorta5, family, sha, jh, skein };

struct sig_hash {
  const char* id;
  hasher kind;
  uint32_t size;  // digest bytes
};

// The identifiers a signature may name, with the hasher and digest size the
// engine signs with.
const sig_hash sig_hashes[] = {
    {"Nzjab_6_2", hasher::nzjab, 128}, {"sha2", hasher::sha, 32},
    {"Vorta_3", hasher::vorta3, 128},  {"Vorta_4", hasher::vorta4, 128},
    {"Vorta_5", hasher::vorta5, 256},  {"Vorta_x2", hasher::family, 256},
    {"Vorta_x5", hasher::family, 512}, {"Vorta_o2", hasher::family, 256},
    {"Vorta_o5", hasher::family, 512}, {"sha4", hasher::sha, 64},
    {"Vorta_l", hasher::family, 512},  {"Vorta_lx", hasher::family, 512},
    {"Vorta_lx3", hasher::family, 512}, {"Vorta_lc", hasher::family, 512},
    {"Vorta_ld", hasher::family, 512}, {"Vorta_lb", hasher::family, 512},
    {"Vorta_b", hasher::family, 512},  {"Vorta_c", hasher::family, 512},
    {"Vorta_d", hasher::family, 512},  {"JH", hasher::jh, 64},
    {"skein", hasher::skein, 128},
};

// Exact match; the identifier is converted once, not once per entry.
const sig_hash* find_hash(const wxString& id) {
  const wxScopedCharBuffer u = id.utf8_str();
  for (const sig_hash& h : sig_hashes)
    if (u.length() == std::strlen(h.id) && std::memcmp(u.data(), h.id, u.length()) == 0) return &h;
  return nullptr;
}

bool in_range(const longnumber& v, const longnumber& bound) {
  v.recount_always();
  return v.used != 0 && v.compare(bound) < 0;
}

// s = k^-1 (h + d r) mod q with h, d, r already reduced.
longnumber s_value(const longnumber& kinv, const longnumber& hq, const longnumber& d,
                   const longnumber& rq, const longnumber& q) {
  longnumber t = mulmod(d, rq, q);
  t.addnum(hq, 0);
  t.mod(q);
  longnumber s = mulmod(kinv, t, q);
  t.wipe();
  return s;
}

// k = the deterministic candidate sequence; see the file comment.
bool derive_k(longnumber& k, const longnumber& d, const longnumber& h, const std::string& word,
              const longnumber& q) {
  q.recount_always();
  const uint32_t qb = q.used;
  const int32_t qbits = q.top_bit() + 1;
  for (uint32_t counter = 0; counter < 1000; ++counter) {
    secret_bytes M;
    put_text(M, "ell_sig_k-1");
    put_u32(M, qb);
    put_bytes(M, fixed_bytes(d, qb));
    secret_bytes hb = sig_bytes(h);
    put_u32(M, (uint32_t)hb.size());
    put_bytes(M, hb);
    put_u32(M, (uint32_t)word.size());
    put_text(M, word);
    put_u32(M, counter);
    longnumber c;
    c.lock_memory();
    set_number(c, M);
    M.clear();
    if (!c.develop_mix_twice(5, nullptr, qb + 16, 0, 0)) return false;
    secret_bytes b = fixed_bytes(c, qb);
    c.wipe();
    if (qbits % 8) b[qb - 1] &= (unsigned char)((1u << (qbits % 8)) - 1);
    set_number(k, b);
    b.clear();
    if (in_range(k, q)) return true;
  }
  return false;
}

// The core: r, s from digest h, key d and (deterministic) word.
int sign_digest(const longnumber& h, const ell_domain& dom, const longnumber& d, longnumber& r,
                longnumber& s, int deterministic, const std::string& word) {
  const longnumber& q = dom.q;
  longnumber hq = reduced(h, q);
  std::string w = word;
  for (int attempt = 0; attempt < 16; ++attempt) {
    longnumber k, kinv;
    k.lock_memory();
    kinv.lock_memory();
    if (deterministic) {
      std::string wa = w;
      if (attempt) wa.append(1, (char)attempt);  // r mod q = 0 or s = 0: next candidate run
      bool ok = derive_k(k, d, h, wa, q);
      ward::wipe(wa);
      if (!ok) {
        show_message(tr(" error in randomizing fun"), 3);
        return -1;
      }
    } else {
      k.makerandom_below_nonzero(q);
    }
    if (!in_range(k, q)) {
      info_box(tr("alert, strange ephemeral key, aborting!"));
      return -1;
    }
    if (!inverse_mod(k, kinv, q)) {
      info_box(tr("Warning: could not determine inv of ephemeral key."));
      return -1;
    }
    ell_point R;
    R.assign(dom.g);
    R.mult(k, dom, 0);
    k.wipe();
    if (R.neutral) continue;
    longnumber rq = reduced(R.x, q);
    if (is_zero(rq)) continue;
    longnumber sv = s_value(kinv, hq, d, rq, q);
    kinv.wipe();
    if (is_zero(sv)) continue;
    r.copy_plain(R.x);
    r.count();
    s.copy_plain(sv);
    s.count();
    ward::wipe(w);
    return 0;
  }
  info_box(tr("alert, strange ephemeral key, aborting!"));
  return -1;
}

void warn_short_digest(const wxString& hash_id, const ell_domain& dom) {
  dom.q.recount_always();
  if (sig_hash_size(hash_id) < dom.q.used)
    show_message(tr("Hash size is smaller than domain size.\nQuestionable practice!\n\nPlease "
                    "consider discarding this signature\nand redo with larger hash"),
                 10);
}

// Resolves the identifier (unknown: "Nzjab_6_2" with the message).
void resolve_hash(wxString& hash_id) {
  if (!find_hash(hash_id)) {
    info_box(tr("unknown hash,\n using Nzjab_6_2 instead"));
    hash_id = wxT("Nzjab_6_2");
  }
}

bool key_fits(const longnumber& d, const ell_domain& dom) {
  if (in_range(d, dom.q)) return true;
  show_message(tr("private key does not fit the key domain\nwill not sign!"), 5);
  return false;
}

}  // namespace

uint32_t sig_hash_size(const wxString& hash_id) {
  const sig_hash* h = find_hash(hash_id);
  return h ? h->size : 0;
}

bool sig_file_digest(longnumber& h, const wxString& file, const wxString& hash_id, bool verbose) {
  const sig_hash* e = find_hash(hash_id);
  if (!e) return false;
  switch (e->kind) {
    case hasher::nzjab:
      return get_lonu_hash_nzjab_6_2(h, file, (int32_t)e->size, verbose, 0);
    case hasher::vorta3:
      return get_lonu_hash_vorta_3(h, file, (int32_t)e->size, verbose, 0);
    case hasher::vorta4:
      return get_lonu_hash_vorta_4(h, file, e->size, verbose, 0);
    case hasher::vorta5:
      return get_lonu_hash_vorta_5(h, file, e->size, verbose, 0);
    case hasher::family:
      return get_lonu_hash(h, file, e->size, hash_id, verbose, 0);
    case hasher::sha:
      return get_lonu_hash_sha(h, file, (int)e->size * 8, verbose, 0);
    case hasher::jh:
      return get_lonu_hash_jh(h, file, (int32_t)e->size * 8, verbose, 0);
    case hasher::skein:
      return get_lonu_hash_skein(h, file, verbose, 0);
  }
  return false;
}

int sign_file(const wxString& file, const ell_domain& dom, const longnumber& d, longnumber& r,
              longnumber& s, wxString& hash_id, int hash_progress, int deterministic,
              const wxString* word) {
  if (!ward::file_exists(file)) {
    show_message(tr("File does not exist error\ncannot verify"), 4);
    return -1;
  }
  resolve_hash(hash_id);
  if (!key_fits(d, dom)) return -1;
  std::string wbytes;
  if (deterministic && word && !word->empty()) {
    wxString w = *word;
    if (w.length() > 100) {
      info_box(tr("Alert! suggested determinate excessively long\n truncating!"));
      w.Truncate(100);
    }
    wbytes = multibyte(w);
  }
  longnumber h;
  if (!sig_file_digest(h, file, hash_id, hash_progress != 0)) {
    if (!ward::cancel_requested()) show_message(tr(" hash calculation failed"), 5);
    return -1;
  }
  warn_short_digest(hash_id, dom);
  int res = sign_digest(h, dom, d, r, s, deterministic, wbytes);
  ward::wipe(wbytes);
  return res;
}

int sign_file(const wxString& file, const ell_domain& dom, const ell_privkey& key, longnumber& r,
              longnumber& s, wxString& hash_id, int hash_progress, int deterministic,
              const wxString* word) {
  if (is_placeholder_privkey(key)) {
    show_message(tr("no valid private key loaded\nwill not sign!"), 5);
    return -1;
  }
  return sign_file(file, dom, key.d, r, s, hash_id, hash_progress, deterministic, word);
}

bool verify_file_threaded(const wxString& file, const ell_domain& dom, const ell_point& point,
                          const longnumber& r, const longnumber& s, const wxString& hash_id,
                          int dialogs) {
  if (!ward::file_exists(file)) {
    if (dialogs) show_message(tr("File does not exist error\ncannot verify"), 4);
    return false;
  }
  if (!find_hash(hash_id)) {
    if (dialogs) info_box(tr("Unknown Hash specifier\naborting verification!"));
    return false;
  }
  if (dialogs && hash_id == wxT("Vorta_l"))
    show_message(tr("Warning: Signature employs insecure Hash algorithm.\nWill prove anyways..."), 4);
  const longnumber& q = dom.q;
  if (!in_range(r, dom.p) || !in_range(s, q)) return false;
  if (point.neutral || !point.is_on_curve(dom)) return false;
  longnumber rq = reduced(r, q);
  if (is_zero(rq)) return false;

  longnumber h;
  if (!sig_file_digest(h, file, hash_id, dialogs != 0)) return false;
  longnumber w;
  if (!inverse_mod(s, w, q)) return false;
  longnumber u1 = mulmod(h, w, q), u2 = mulmod(rq, w, q);

  // u1 G + u2 Q in one pass: the base table for u1, windows for u2, one
  // inversion at the end.
  ell_point A;
  ell_mult_joint(u1, u2, point, dom, A);
  if (A.neutral) return false;
  A.x.recount_always();
  return A.x.compare(r) == 0;
}

// ---------------------------------------------------------------------------
// Precalculation

ell_sig_precalc::ell_sig_precalc() : domain_name(wxT("empty")) {
  flags[0] = 0;
  flags[1] = 0;
  flags[2] = 1;
  flags[3] = 0;
  k.lock_memory();
  kinv.lock_memory();
}

ell_sig_precalc::~ell_sig_precalc() {
  k.fill(0x0d);
  kinv.fill(0x0d);
  k.wipe();
  kinv.wipe();
}

bool ell_sig_precalc::make_ephemeral(const ell_domain& dom, int threaded) {
  domain_name = dom.name;
  flags[3] = 1;
  const longnumber& q = dom.q;
  for (int attempt = 0; attempt < 16; ++attempt) {
    k.makerandom_below_nonzero(q);
    if (!in_range(k, q)) {
      ward::console_write(tr("alert, strange ephemeral key, aborting!"));
      return false;
    }
    if (!inverse_mod(k, kinv, q)) {
      ward::console_write(tr("Warning: could not determine inv of ephemeral key."));
      flags[1] = 0;
      flags[2] = 1;
      flags[3] = 0;
      return false;
    }
    ell_point R;
    R.assign(dom.g);
    R.mult(k, dom, threaded);
    if (R.neutral || is_zero(reduced(R.x, q))) continue;
    r.copy_plain(R.x);
    r.count();
    k.lock_memory();
    kinv.lock_memory();
    flags[1] = 1;
    flags[2] = 0;
    flags[3] = 0;
    return true;
  }
  ward::console_write(tr("alert, strange ephemeral key, aborting!"));
  return false;
}

int ell_sig_precalc::sign_file(const wxString& file, const ell_domain& dom,
                               const ell_privkey& key, longnumber& r_out, longnumber& s_out,
                               wxString& hash_id) {
  if (!ward::file_exists(file)) {
    // A missing file is a failure: nothing may be written for it.
    show_message(tr("File does not exist error\ncannot verify"), 4);
    return -1;
  }
  const bool usable = flags[1] == 1 && flags[2] == 0 && domain_name == dom.name;
  if (!usable) return ::sign_file(file, dom, key, r_out, s_out, hash_id, 1, 0, nullptr);
  if (is_placeholder_privkey(key)) {
    show_message(tr("no valid private key loaded\nwill not sign!"), 5);
    return -1;
  }
  resolve_hash(hash_id);
  if (!key_fits(key.d, dom)) return -1;
  longnumber h;
  if (!sig_file_digest(h, file, hash_id, true)) {
    if (!ward::cancel_requested()) show_message(tr(" hash calculation failed"), 5);
    return -1;
  }
  warn_short_digest(hash_id, dom);
  const longnumber& q = dom.q;
  longnumber hq = reduced(h, q), rq = reduced(r, q);
  longnumber sv = s_value(kinv, hq, key.d, rq, q);
  // The value is consumed whatever follows.
  k.wipe();
  kinv.wipe();
  flags[1] = 0;
  flags[2] = 1;
  domain_name = wxT("empty");
  if (is_zero(sv)) return ::sign_file(file, dom, key, r_out, s_out, hash_id, 1, 0, nullptr);
  r_out.copy_plain(r);
  r_out.count();
  s_out.copy_plain(sv);
  s_out.count();
  return 0;
}

prec_Thread::prec_Thread(ell_sig_precalc* context, const ell_domain& dom)
    : wxThread(wxTHREAD_JOINABLE), context_(context), domain_(dom) {}

prec_Thread::~prec_Thread() {}

wxThread::ExitCode prec_Thread::Entry() {
  context_->make_ephemeral(domain_, 1);
  context_->flags[3] = 0;
  context_->flags[1] = 1;
  return nullptr;
}
