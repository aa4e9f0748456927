// Key stretching of passphrases on a curve (layout in docs/formats.md,
// "Key stretching").
//
//   M  = tag | u32 |P| | u32 |S| | u32 keylen | u32 factor | domain name | 0 | P | S
//   T  = develop_mix_twice(5) of M, W bytes (W = max(64, 2 * bytes(q) + 16))
//   Q0 = G;  round i = 1 .. factor:
//        e  = T mod q (1 when 0);  Q_i = e * Q_{i-1}
//        T  = develop_mix_twice(2) of T | x(Q_i) | y(Q_i) | u32 i, W bytes
//        (long form: then develop_ln2 of T)
//   K  = develop_mix_twice(3) of T | u32 keylen, keylen bytes
//        (long form: then develop_mix(2) of K with T)
//
// Each round costs one variable-base scalar multiplication; everything else
// is linear in W.
#include <algorithm>

#include "bytmix/lonu_mix.h"
#include "common/messages.h"
#include "common/responder.h"
#include "common/secure.h"
#include "elliptic/elliptic_internal.h"
#include "ellkeys/kyprep.h"

using namespace ward::ellkeys_detail;

namespace {

bool stretch(longnumber& out, const wxString& passphrase, const longnumber* salt,
             const ell_domain* dom, int32_t factor, int32_t keylen, int legacy, bool long_form) {
  if (keylen < kyprep_min_keylen || keylen > kyprep_max_keylen) {
    info_box(tr("Fatal error!\nkeylength > 2000 bytes or <5 byte is crazy\n aborting!"));
    return false;
  }
  if (factor < 0 || factor > kyprep_max_factor) {
    info_box(tr("Fatal error!\nstretch factor outside 0 to 800\n aborting!"));
    return false;
  }
  const bool rounds = dom && factor > 0;
  if (rounds && (dom->q.recount_always(), dom->q.used == 0)) {
    info_box(tr("Fatal error!\nstretch domain has no order\n aborting!"));
    return false;
  }

  secret_bytes P = passphrase_bytes(passphrase, legacy);
  secret_bytes S;
  if (salt && salt->alloc) S.assign(salt->data, salt->alloc);

  // The out number takes in passphrase and salt first; its buffer length
  // then decides the final length (see kyprep in kyprep.h).
  {
    secret_bytes in(P.data(), P.size());
    put_bytes(in, S);
    out.lock_memory();
    if (!in.empty()) set_number(out, in);
  }

  secret_bytes M;
  put_text(M, long_form ? "kyprep_long-1" : "kyprep-1");
  put_u32(M, (uint32_t)P.size());
  put_u32(M, (uint32_t)S.size());
  put_u32(M, (uint32_t)keylen);
  put_u32(M, (uint32_t)(rounds ? factor : 0));
  if (rounds) put_text(M, std::string(dom->name.utf8_str().data()));
  M.push_back(0);
  put_bytes(M, P);
  put_bytes(M, S);
  P.clear();
  S.clear();

  const uint32_t qb = rounds ? dom->q.used : 0;
  const uint32_t W = std::max<uint32_t>(64, 2 * qb + 16);
  longnumber T;
  T.lock_memory();
  set_number(T, M);
  M.clear();
  bool ok = T.develop_mix_twice(5, nullptr, W, 0, 0) != 0;

  if (ok && rounds) {
    const uint32_t pb = (uint32_t)std::max<int32_t>(1, (dom->p.top_bit() + 8) / 8);
    auto bar = ward::current_responder().progress(
        tr("stretching"), tr("elliptic curve stretching in progress\nplease wait!"), factor, 0);
    ell_point Q;
    Q.assign(dom->g);
    longnumber e;
    e.lock_memory();
    for (int32_t i = 1; ok && i <= factor; ++i) {
      e.copy_plain(T);
      e.mod(dom->q);
      if (is_zero(e)) e.set_uint(1);
      Q.mult(e, *dom, 0);
      secret_bytes U = fixed_bytes(T, W);
      put_bytes(U, fixed_bytes(Q.x, pb));
      put_bytes(U, fixed_bytes(Q.y, pb));
      put_u32(U, (uint32_t)i);
      set_number(T, U);
      ok = T.develop_mix_twice(2, nullptr, W, 0, 0) != 0;
      if (ok && long_form) ok = T.develop_ln2(0, 0) != 0;
      if (bar) bar->update(i);
    }
    e.wipe();
    Q.x.wipe();
    Q.y.wipe();
  }

  longnumber K;
  K.lock_memory();
  if (ok) {
    secret_bytes U = fixed_bytes(T, W);
    put_u32(U, (uint32_t)keylen);
    set_number(K, U);
    ok = K.develop_mix_twice(3, nullptr, (uint32_t)keylen, 0, 0) != 0;
    if (ok && long_form) ok = K.develop_mix(2, &T, (uint32_t)keylen, 0, 0) != 0;
  }
  T.wipe();
  if (!ok) {
    K.wipe();
    out.wipe();
    return false;
  }
  // keylen key bytes, two zero bytes above them.
  secret_bytes key = fixed_bytes(K, (uint32_t)keylen + 2);
  K.wipe();
  set_number(K, key);
  out.copy(K, 0);
  out.lock_memory();
  K.wipe();
  return true;
}

}  // namespace

bool kyprep(longnumber& out, const wxString& passphrase, const longnumber* salt,
            const ell_domain* dom, int32_t factor, int32_t keylen, int legacy) {
  return stretch(out, passphrase, salt, dom, factor, keylen, legacy, false);
}

bool kyprep_long(longnumber& out, const wxString& passphrase, const longnumber* salt,
                 const ell_domain* dom, int32_t factor, int32_t keylen, int legacy) {
  return stretch(out, passphrase, salt, dom, factor, keylen, legacy, true);
}
