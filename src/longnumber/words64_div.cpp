// Long division and remainders: divrem by words, mod with the folding path
// for moduli 2^k - c.
#include "longnumber/words64_internal.h"

namespace words64 {

// Reciprocal for dividing three words by the normalized two-word d1:d0,
// from floor((B^2-1)/d1) - B: one hardware division of (B-1-d1):(B-1) by d1
// (cheaper here than a table and Newton steps).
u64 invert_pi1(u64 d1, u64 d0) {
  u64 rest;
  u64 v = div_2by1(~d1, ~static_cast<u64>(0), d1, rest);
  u64 p = d1 * v;
  p += d0;
  if (p < d0) {
    --v;
    u64 mask = -static_cast<u64>(p >= d1);
    p -= d1;
    v += mask;
    p -= mask & d1;
  }
  u128 t = static_cast<u128>(d0) * v;
  u64 t1 = static_cast<u64>(t >> 64), t0 = static_cast<u64>(t);
  p += t1;
  if (p < t1) {
    --v;
    if (p >= d1) {
      if (p > d1 || t0 >= d0) --v;
    }
  }
  return v;
}

void divrem(u64* q, u64* r, const u64* u, size_t un, const u64* d, size_t dn) {
  if (dn == 1) {
    u64 dv = d[0];
    u64 rem = 0;
    for (size_t i = un; i-- > 0;) {
      u64 qi = div_2by1(rem, u[i], dv, rem);
      if (q) q[i] = qi;
    }
    if (q) q[un] = 0;
    r[0] = rem;
    return;
  }
  unsigned s = static_cast<unsigned>(__builtin_clzll(d[dn - 1]));
  wbuf dd(dn, false), nn(un + 1, false);
  if (s) {
    lshift(dd.p(), d, dn, s);
    nn[un] = lshift(nn.p(), u, un, s);
  } else {
    std::memcpy(dd.p(), d, dn * 8);
    std::memcpy(nn.p(), u, un * 8);
    nn[un] = 0;
  }
  divrem_normalized<0>(q, nn.p(), un, dd.p(), dn);
  if (s)
    rshift(r, nn.p(), dn, s);
  else
    std::memcpy(r, nn.p(), dn * 8);
}

// m = 2^k - c with c < 2^64 and k >= 128: fills k and c.
bool lean_form(const u64* m, size_t mn, unsigned& k, u64& c) {
  if (mn < 2 || m[0] == 0) return false;
  unsigned topbits = bitlen(m[mn - 1]);
  k = static_cast<unsigned>((mn - 1) * 64) + topbits;
  if (k < 128) return false;
  u64 topmask = topbits == 64 ? ~static_cast<u64>(0) : ((static_cast<u64>(1) << topbits) - 1);
  if (m[mn - 1] != topmask) return false;
  for (size_t i = 1; i + 1 < mn; ++i)
    if (m[i] != ~static_cast<u64>(0)) return false;
  c = ~m[0] + 1;
  return true;
}

namespace {

// x (xn words, xn >= mn + 1) reduced modulo 2^k - c by folding x = H*2^k + L
// into L + H*c; each fold removes k-64 bits.  Result in r (mn words).
void mod_lean(u64* r, u64* x, size_t xn, const u64* m, size_t mn, unsigned k, u64 c) {
  size_t kw = k / 64;
  unsigned kb = k % 64;
  wbuf h(xn + 1);
  for (;;) {
    size_t n = normalized(x, xn);
    if (n == 0) break;
    unsigned bits = static_cast<unsigned>((n - 1) * 64) + bitlen(x[n - 1]);
    if (bits <= k) break;
    // H = x >> k
    size_t hn = n - kw;
    if (kb)
      rshift(h.p(), x + kw, hn, kb);
    else
      std::memcpy(h.p(), x + kw, hn * 8);
    // L = x mod 2^k
    if (kb) {
      x[kw] &= (static_cast<u64>(1) << kb) - 1;
      for (size_t i = kw + 1; i < n; ++i) x[i] = 0;
    } else {
      for (size_t i = kw; i < n; ++i) x[i] = 0;
    }
    u64 top = mul_1(h.p(), h.p(), hn, c);
    h[hn] = top;
    // x := L + H*c  (fits: H*c < 2^(bits-k+64) <= x's room)
    add(x, x, xn, h.p(), hn + 1 <= xn ? hn + 1 : xn);
  }
  // now x < 2^k <= 2m roughly: at most a couple of subtractions
  while (cmp_any(x, xn, m, mn) >= 0) sub(x, x, xn, m, mn);
  std::memcpy(r, x, mn * 8);
}

}  // namespace

void mod(u64* r, const u64* a, size_t an, const u64* m, size_t mn) {
  size_t n = normalized(a, an);
  if (cmp_any(a, n, m, mn) < 0) {
    for (size_t i = 0; i < mn; ++i) r[i] = i < n ? a[i] : 0;
    return;
  }
  unsigned k;
  u64 c;
  if (lean_form(m, mn, k, c)) {
    wbuf x(n + 2);
    std::memcpy(x.p(), a, n * 8);
    mod_lean(r, x.p(), n + 2, m, mn, k, c);
    return;
  }
  divrem(nullptr, r, a, n, m, mn);
}

}  // namespace words64
