// Long division and remainders: divrem by words, mod with the folding path
// for moduli 2^k - c.
#include "longnumber/words64_internal.h"

namespace ward::words64 {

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

namespace {

// The remainder (and quotient) of the N + 1 words rem:u[K-1..0] (rem below
// d) kept in registers: the quotient words of the steps into q[0 .. steps)
// when q is not null, rem left as the remainder.
template <size_t N>
void register_steps(u64* q, u64 (&rem)[N], const u64* u, size_t steps, const u64* d, u64 dinv) {
  for (size_t i = steps; i-- > 0;) {
    const u64 qd = fixed_division<N>::step(rem, u[i], d, dinv, std::make_index_sequence<N>());
    if (q) q[i] = qd;
  }
}

// divrem_in_place on normalized words at a width N fixed when compiled:
// in registers up to kRegisterDivision words, by the division steps with
// every bound known above.
template <size_t N>
void divrem_fixed(u64* q, u64* u, size_t un, const u64* d) {
  if constexpr (N > kRegisterDivision) {
    divrem_normalized<N>(q, u, un, d, N);
  } else {
    const u64 dinv = invert_pi1(d[N - 1], d[N - 2]);  // no copy kept: d may be secret
    // the first window: the top N words when they lie below d (the top
    // quotient word 0), else the top N + 1
    size_t steps = un + 1 - N;
    u64 rem[N];
    if (u[un] == 0 && cmp(u + un - N, d, N) < 0) {
      for (size_t j = 0; j < N; ++j) rem[j] = u[un - N + j];
      if (q) q[un - N] = 0;
      --steps;
    } else {
      for (size_t j = 0; j < N; ++j) rem[j] = u[un - N + 1 + j];
    }
    register_steps<N>(q, rem, u, steps, d, dinv);
    for (size_t j = 0; j < N; ++j) u[j] = value_barrier(rem[j]);
    ward::wipe(rem, sizeof rem);
    if (q) q[un + 1 - N] = 0;
  }
}

// divrem_in_place on normalized words of any width: the steps take
// q (B^(dn-2) - d mod B^(dn-2)) onto the window's low words with the rows
// of two carry chains instead of taking q d from them (the same words: the
// carry out c makes the borrow q - c), unless d's low words are all zero.
void divrem_wide(u64* q, u64* u, size_t un, const u64* d, size_t dn) {
  wbuf neg(dn - 2, false);
  u64 any = 0;
  for (size_t i = 0; i < dn - 2; ++i) {
    neg[i] = ~d[i];
    any |= d[i];
  }
  if (any == 0) {
    divrem_normalized<0>(q, u, un, d, dn);
    return;
  }
  add_1(neg.p(), neg.p(), dn - 2, 1);
  divrem_normalized<0, true>(q, u, un, d, dn, neg.p());
}

}  // namespace

void divrem_in_place(u64* q, u64* u, size_t un, u64* d, size_t dn) {
  if (dn == 1) {
    const u64 dv = d[0];
    u64 rem = 0;
    for (size_t i = un; i-- > 0;) {
      const u64 qi = div_2by1(rem, u[i], dv, rem);
      if (q) q[i] = qi;
    }
    if (q) q[un] = 0;
    u[0] = rem;
    return;
  }
  const unsigned s = static_cast<unsigned>(__builtin_clzll(d[dn - 1]));
  if (s) {
    lshift(d, d, dn, s);
    u[un] = lshift(u, u, un, s);
  } else {
    u[un] = 0;
  }
  if (!with_fixed_size(dn, [&](auto k) { divrem_fixed<decltype(k)::value>(q, u, un, d); }))
    divrem_wide(q, u, un, d, dn);
  if (s) rshift(u, u, dn, s);
}

void divrem(u64* q, u64* r, const u64* u, size_t un, const u64* d, size_t dn) {
  // the dividend with its overflow word and the divisor, shifted in place
  wbuf w(un + 1 + dn, false);
  std::memcpy(w.p(), u, un * 8);
  std::memcpy(w.p() + un + 1, d, dn * 8);
  divrem_in_place(q, w.p(), un, w.p() + un + 1, dn);
  std::memcpy(r, w.p(), dn * 8);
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

void mod_in_place(u64* u, size_t un, u64* d, size_t dn) {
  unsigned k;
  u64 c;
  if (lean_form(d, dn, k, c)) {
    mod(u, u, un, d, dn);
    return;
  }
  divrem_in_place(nullptr, u, un, d, dn);
}

}  // namespace ward::words64
