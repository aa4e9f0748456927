// Modular inverse by batched division steps, in constant time.
// Bernstein-Yang divsteps in batches on signed 62-bit limbs: f := m, g := a;
// each batch yields a 2x2 matrix applied to (f, g) and to the cofactors,
// kept modulo m.  Ends with g = 0, f = +-gcd.  Constant time, for secret
// inputs; public ones take invmod_lehmer.
#include "longnumber/words64_internal.h"

namespace ward::words64 {
namespace {

using i64 = int64_t;
using i128 = __int128;
constexpr u64 kM62 = ~static_cast<u64>(0) >> 2;

struct trans {
  i64 u, v, q, r;
};

// (f, g) := t*(f, g)/2^62 over len limbs (LEN: len fixed at compile time).
template <size_t LEN = 0>
void update_fg(size_t len_any, i64* f, i64* g, const trans& t) {
  const size_t len = LEN ? LEN : len_any;
  i128 cf = static_cast<i128>(t.u) * f[0] + static_cast<i128>(t.v) * g[0];
  i128 cg = static_cast<i128>(t.q) * f[0] + static_cast<i128>(t.r) * g[0];
  cf >>= 62;
  cg >>= 62;
  for (size_t i = 1; i < len; ++i) {
    i64 fi = f[i], gi = g[i];
    cf += static_cast<i128>(t.u) * fi + static_cast<i128>(t.v) * gi;
    cg += static_cast<i128>(t.q) * fi + static_cast<i128>(t.r) * gi;
    f[i - 1] = static_cast<i64>(static_cast<u64>(cf) & kM62);
    cf >>= 62;
    g[i - 1] = static_cast<i64>(static_cast<u64>(cg) & kM62);
    cg >>= 62;
  }
  f[len - 1] = static_cast<i64>(cf);
  g[len - 1] = static_cast<i64>(cg);
}

// (d, e) := t*(d, e)/2^62 mod m, kept in (-2m, m).
// LEN fixes the limb count at compile time (0: len at run time).
template <size_t LEN>
void update_de(size_t len_any, i64* d, i64* e, const trans& t, const i64* ms, u64 minv62) {
  const size_t len = LEN ? LEN : len_any;
  const i64 u = t.u, v = t.v, q = t.q, r = t.r;
  i64 sd = d[len - 1] >> 63, se = e[len - 1] >> 63;
  i64 md = (u & sd) + (v & se);
  i64 me = (q & sd) + (r & se);
  i128 cd = static_cast<i128>(u) * d[0] + static_cast<i128>(v) * e[0];
  i128 ce = static_cast<i128>(q) * d[0] + static_cast<i128>(r) * e[0];
  md -= static_cast<i64>((minv62 * static_cast<u64>(cd) + static_cast<u64>(md)) & kM62);
  me -= static_cast<i64>((minv62 * static_cast<u64>(ce) + static_cast<u64>(me)) & kM62);
  cd += static_cast<i128>(ms[0]) * md;
  ce += static_cast<i128>(ms[0]) * me;
  cd >>= 62;
  ce >>= 62;
  for (size_t i = 1; i < len; ++i) {
    i64 di = d[i], ei = e[i];
    cd += static_cast<i128>(u) * di + static_cast<i128>(v) * ei + static_cast<i128>(ms[i]) * md;
    ce += static_cast<i128>(q) * di + static_cast<i128>(r) * ei + static_cast<i128>(ms[i]) * me;
    d[i - 1] = static_cast<i64>(static_cast<u64>(cd) & kM62);
    cd >>= 62;
    e[i - 1] = static_cast<i64>(static_cast<u64>(ce) & kM62);
    ce >>= 62;
  }
  d[len - 1] = static_cast<i64>(cd);
  e[len - 1] = static_cast<i64>(ce);
}

void to_s62(i64* out, size_t len, const u64* x, size_t n) {
  for (size_t i = 0; i < len; ++i) {
    size_t bit = 62 * i, w = bit / 64;
    unsigned sh = bit % 64;
    u64 lo = w < n ? x[w] >> sh : 0;
    if (sh > 2 && w + 1 < n) lo |= x[w + 1] << (64 - sh);
    out[i] = static_cast<i64>(lo & kM62);
  }
}

// Two's complement value of a signed-62 number into W (nw words).
void from_s62(u64* W, size_t nw, const i64* v, size_t len) {
  for (size_t i = 0; i < nw; ++i) W[i] = 0;
  for (size_t i = 0; i < len; ++i) {
    size_t bit = 62 * i, w = bit / 64;
    unsigned sh = bit % 64;
    i128 t = static_cast<i128>(v[i]) * (static_cast<i128>(1) << sh);
    u64 lo = static_cast<u64>(t), hi = static_cast<u64>(static_cast<unsigned __int128>(t) >> 64);
    u64 ext = static_cast<u64>(static_cast<i64>(hi) >> 63);  // sign, without a branch
    u64 c = 0;
    for (size_t k = w; k < nw; ++k) {
      u64 add = k == w ? lo : (k == w + 1 ? hi : ext);
      u128 s = static_cast<u128>(W[k]) + add + c;
      W[k] = static_cast<u64>(s);
      c = static_cast<u64>(s >> 64);
    }
  }
}

// f := m, g := a, d := 0, e := 1 and m itself in signed 62-bit limbs, for m
// of mn words (normalized, odd) and a below 2^bits(m).
struct divstep_state {
  size_t bits, L;
  // signed 62-bit limbs in word buffers (stack for small sizes, wiped on release)
  wbuf fw, gw, dw, ew, msw;
  i64 *f, *g, *d, *e, *ms;
  u64 minv62;
  divstep_state(const u64* a, const u64* m, size_t mn)
      : bits((mn - 1) * 64 + bitlen(m[mn - 1])),
        // L-1 limbs of 62 bits and a signed top limb hold every value in (-2m, m)
        L(bits / 62 + 1),
        fw(L), gw(L), dw(L), ew(L), msw(L) {
    f = reinterpret_cast<i64*>(fw.p());
    g = reinterpret_cast<i64*>(gw.p());
    d = reinterpret_cast<i64*>(dw.p());
    e = reinterpret_cast<i64*>(ew.p());
    ms = reinterpret_cast<i64*>(msw.p());
    to_s62(f, L, m, mn);
    to_s62(ms, L, m, mn);
    to_s62(g, L, a, mn);
    e[0] = 1;
    u64 inv = m[0];
    for (int i = 0; i < 6; ++i) inv *= 2 - m[0] * inv;
    minv62 = inv & kM62;
  }
};

}  // namespace

// ---- the batches ----------------------------------------------------------------
//
// Half-delta divsteps in 59-step batches that branch on nothing (masks
// only), a fixed number of batches for the bit length of m (enough for every
// input: once g is 0 a batch changes nothing), the cofactor brought into
// [0, m) by masked additions and negation.
namespace {

i64 divsteps_59_ct(i64 zeta, u64 f0, u64 g0, trans& t) {
  u64 u = 8, v = 0, q = 0, r = 8;  // scaled by 2^3: 59 steps make the 2^62 of a batch
  u64 f = f0, g = g0;
  for (int i = 3; i < 62; ++i) {
    u64 mask1 = value_barrier(static_cast<u64>(zeta >> 63));  // zeta < 0
    u64 mask2 = value_barrier(0 - (g & 1));                   // g odd
    u64 x = (f ^ mask1) - mask1;
    u64 y = (u ^ mask1) - mask1;
    u64 z = (v ^ mask1) - mask1;
    g += x & mask2;
    q += y & mask2;
    r += z & mask2;
    mask1 &= mask2;
    zeta = (zeta ^ static_cast<i64>(mask1)) - 1;
    f += g & mask1;
    u += q & mask1;
    v += r & mask1;
    g >>= 1;
    u <<= 1;
    v <<= 1;
  }
  t.u = static_cast<i64>(u);
  t.v = static_cast<i64>(v);
  t.q = static_cast<i64>(q);
  t.r = static_cast<i64>(r);
  return zeta;
}

template <size_t LEN>
void inverse_batches_ct(size_t L, size_t batches, i64* f, i64* g, i64* d, i64* e, const i64* ms,
                        u64 minv62) {
  i64 zeta = -1;
  for (size_t b = 0; b < batches; ++b) {
    trans t;
    zeta = divsteps_59_ct(zeta, static_cast<u64>(f[0]), static_cast<u64>(g[0]), t);
    update_de<LEN>(L, d, e, t, ms, minv62);
    update_fg(L, f, g, t);
  }
}

// x := x + (m & mask) over nw words.
void add_masked(u64* x, const u64* m, u64 mask, size_t nw) {
  u64 c = 0;
  for (size_t i = 0; i < nw; ++i) {
    u128 s = static_cast<u128>(x[i]) + (m[i] & mask) + c;
    x[i] = static_cast<u64>(s);
    c = static_cast<u64>(s >> 64);
  }
}

// x := -x where mask is all ones (two's complement over nw words).
void negate_masked(u64* x, u64 mask, size_t nw) {
  u64 c = mask & 1;
  for (size_t i = 0; i < nw; ++i) {
    u128 s = static_cast<u128>(x[i] ^ mask) + c;
    x[i] = static_cast<u64>(s);
    c = static_cast<u64>(s >> 64);
  }
}

inline u64 sign_mask(const u64* W, size_t nw) {
  return static_cast<u64>(static_cast<i64>(W[nw - 1]) >> 63);
}

}  // namespace

u64 invmod_odd_ct(u64* r, const u64* a, const u64* m, size_t mn) {
  mn = normalized(m, mn);
  divstep_state st(a, m, mn);
  const size_t L = st.L;
  i64 *f = st.f, *g = st.g, *d = st.d, *e = st.e, *ms = st.ms;
  const u64 minv62 = st.minv62;
  // divsteps that suffice for inputs below 2^bits (with room to spare)
  const size_t steps = (49 * st.bits + 80) / 17;
  const size_t batches = steps / 59 + 2;
  auto run = [&](auto k) { inverse_batches_ct<decltype(k)::value>(L, batches, f, g, d, e, ms, minv62); };
  if (!with_fixed_size(L, run)) run(std::integral_constant<size_t, 0>());
  const size_t nw = mn + 2;
  wbuf F(nw), D(nw), M(nw);
  std::memcpy(M.p(), m, mn * 8);
  from_s62(F.p(), nw, f, L);
  from_s62(D.p(), nw, d, L);
  // d in (-2m, m): add m below 0, take f's sign, add m below 0 again
  const u64 fneg = sign_mask(F.p(), nw);
  add_masked(D.p(), M.p(), sign_mask(D.p(), nw), nw);
  negate_masked(D.p(), fneg, nw);
  add_masked(D.p(), M.p(), sign_mask(D.p(), nw), nw);
  negate_masked(F.p(), fneg, nw);
  u64 other = F[0] ^ 1;
  for (size_t i = 1; i < nw; ++i) other |= F[i];
  std::memcpy(r, D.p(), mn * 8);
  return value_barrier(((other | (0 - other)) >> 63) - 1);
}

}  // namespace ward::words64
