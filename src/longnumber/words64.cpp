#include "longnumber/words64.h"

#include <cstdlib>
#include <new>
#include <type_traits>

namespace words64 {

void load(u64* w, size_t nw, const unsigned char* b, size_t nbytes) {
  size_t full = nbytes / 8;
  if (full > nw) full = nw;
  if (full) std::memcpy(w, b, full * 8);
  size_t i = full;
  if (i < nw) {
    u64 last = 0;
    size_t rest = nbytes - full * 8;
    if (rest > 8) rest = 8;
    for (size_t k = 0; k < rest; ++k) last |= static_cast<u64>(b[full * 8 + k]) << (8 * k);
    w[i++] = last;
  }
  for (; i < nw; ++i) w[i] = 0;
}

void store(unsigned char* b, size_t nbytes, const u64* w, size_t nw) {
  size_t full = nbytes / 8;
  size_t take = full < nw ? full : nw;
  if (take) std::memcpy(b, w, take * 8);
  size_t pos = take * 8;
  if (take < nw && pos < nbytes) {
    u64 last = w[take];
    for (; pos < nbytes && pos < take * 8 + 8; ++pos) {
      b[pos] = static_cast<unsigned char>(last);
      last >>= 8;
    }
  }
  if (pos < nbytes) std::memset(b + pos, 0, nbytes - pos);
}

int cmp(const u64* a, const u64* b, size_t n) {
  while (n > 0) {
    --n;
    if (a[n] != b[n]) return a[n] > b[n] ? 1 : -1;
  }
  return 0;
}

int cmp_any(const u64* a, size_t an, const u64* b, size_t bn) {
  an = normalized(a, an);
  bn = normalized(b, bn);
  if (an != bn) return an > bn ? 1 : -1;
  return cmp(a, b, an);
}

u64 add_n(u64* r, const u64* a, const u64* b, size_t n) {
  u64 c = 0;
  for (size_t i = 0; i < n; ++i) {
    u128 s = static_cast<u128>(a[i]) + b[i] + c;
    r[i] = static_cast<u64>(s);
    c = static_cast<u64>(s >> 64);
  }
  return c;
}

u64 sub_n(u64* r, const u64* a, const u64* b, size_t n) {
  u64 bw = 0;
  for (size_t i = 0; i < n; ++i) {
    u64 ai = a[i], bi = b[i];
    u64 d = ai - bi - bw;
    bw = (ai < bi) | ((ai == bi) & bw);
    r[i] = d;
  }
  return bw;
}

u64 add_1(u64* r, const u64* a, size_t n, u64 b) {
  for (size_t i = 0; i < n; ++i) {
    u64 s = a[i] + b;
    b = s < b;
    r[i] = s;
  }
  return b;
}

u64 sub_1(u64* r, const u64* a, size_t n, u64 b) {
  for (size_t i = 0; i < n; ++i) {
    u64 ai = a[i];
    r[i] = ai - b;
    b = ai < b;
  }
  return b;
}

u64 add(u64* r, const u64* a, size_t an, const u64* b, size_t bn) {
  u64 c = add_n(r, a, b, bn);
  return add_1(r + bn, a + bn, an - bn, c);
}

u64 sub(u64* r, const u64* a, size_t an, const u64* b, size_t bn) {
  u64 c = sub_n(r, a, b, bn);
  return sub_1(r + bn, a + bn, an - bn, c);
}

u64 mul_1(u64* r, const u64* a, size_t n, u64 b) {
  u64 c = 0;
  for (size_t i = 0; i < n; ++i) {
    u128 p = static_cast<u128>(a[i]) * b + c;
    r[i] = static_cast<u64>(p);
    c = static_cast<u64>(p >> 64);
  }
  return c;
}

u64 addmul_1(u64* r, const u64* a, size_t n, u64 b) {
  u64 c = 0;
  for (size_t i = 0; i < n; ++i) {
    u128 p = static_cast<u128>(a[i]) * b + r[i] + c;
    r[i] = static_cast<u64>(p);
    c = static_cast<u64>(p >> 64);
  }
  return c;
}

u64 submul_1(u64* r, const u64* a, size_t n, u64 b) {
  u64 c = 0;
  for (size_t i = 0; i < n; ++i) {
    u128 p = static_cast<u128>(a[i]) * b + c;
    u64 lo = static_cast<u64>(p);
    c = static_cast<u64>(p >> 64);
    u64 ri = r[i];
    r[i] = ri - lo;
    c += ri < lo;
  }
  return c;
}

u64 lshift(u64* r, const u64* a, size_t n, unsigned s) {
  u64 out = a[n - 1] >> (64 - s);
  for (size_t i = n - 1; i > 0; --i) r[i] = (a[i] << s) | (a[i - 1] >> (64 - s));
  r[0] = a[0] << s;
  return out;
}

u64 rshift(u64* r, const u64* a, size_t n, unsigned s) {
  u64 out = a[0] << (64 - s);
  for (size_t i = 0; i + 1 < n; ++i) r[i] = (a[i] >> s) | (a[i + 1] << (64 - s));
  r[n - 1] = a[n - 1] >> s;
  return out;
}

namespace {

// Schoolbook product by rows.
void mul_rows(u64* r, const u64* a, size_t an, const u64* b, size_t bn) {
  if (an == 0 || bn == 0) {
    for (size_t i = 0; i < an + bn; ++i) r[i] = 0;
    return;
  }
  r[an] = mul_1(r, a, an, b[0]);
  for (size_t j = 1; j < bn; ++j) r[an + j] = addmul_1(r + j, a, an, b[j]);
}

// Square by rows: cross products once, doubled, plus the diagonal.
void sqr_rows(u64* r, const u64* a, size_t n) {
  if (n == 0) return;
  if (n == 1) {
    u128 p = static_cast<u128>(a[0]) * a[0];
    r[0] = static_cast<u64>(p);
    r[1] = static_cast<u64>(p >> 64);
    return;
  }
  r[0] = 0;
  r[n] = mul_1(r + 1, a + 1, n - 1, a[0]);
  for (size_t i = 1; i + 1 < n; ++i) r[n + i] = addmul_1(r + 2 * i + 1, a + i + 1, n - i - 1, a[i]);
  r[2 * n - 1] = 0;
  r[2 * n - 1] = lshift(r + 1, r + 1, 2 * n - 2, 1);
  u64 c = 0;
  for (size_t i = 0; i < n; ++i) {
    u128 p = static_cast<u128>(a[i]) * a[i];
    u128 s = static_cast<u128>(r[2 * i]) + static_cast<u64>(p) + c;
    r[2 * i] = static_cast<u64>(s);
    s = static_cast<u128>(r[2 * i + 1]) + static_cast<u64>(p >> 64) + static_cast<u64>(s >> 64);
    r[2 * i + 1] = static_cast<u64>(s);
    c = static_cast<u64>(s >> 64);
  }
}

}  // namespace

namespace {

// q, r := (hi:lo) / d for hi < d: one hardware division on x86-64 (the
// library call for a 128-bit quotient costs several times more).
inline u64 div_2by1(u64 hi, u64 lo, u64 d, u64& r) {
#if defined(__x86_64__)
  u64 q;
  __asm__("divq %4" : "=a"(q), "=d"(r) : "a"(lo), "d"(hi), "rm"(d) : "cc");
  return q;
#else
  u128 num = (static_cast<u128>(hi) << 64) | lo;
  u64 q = static_cast<u64>(num / d);
  r = static_cast<u64>(num - static_cast<u128>(q) * d);
  return q;
#endif
}

// floor((B^2-1)/d) - B for normalized d.
inline u64 invert_limb(u64 d) {
  u64 r;
  return div_2by1(~d, ~static_cast<u64>(0), d, r);
}

// Reciprocal for dividing three words by the normalized two-word d1:d0.
u64 invert_pi1(u64 d1, u64 d0) {
  u64 v = invert_limb(d1);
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

// q, (r1:r0) := (n2:n1:n0) / (d1:d0), requires n2:n1 < d1:d0.
inline void udiv_qr_3by2(u64& q, u64& r1, u64& r0, u64 n2, u64 n1, u64 n0, u64 d1, u64 d0,
                         u64 dinv) {
  u128 qq = static_cast<u128>(n2) * dinv + ((static_cast<u128>(n2) << 64) | n1);
  q = static_cast<u64>(qq >> 64);
  u64 q0 = static_cast<u64>(qq);
  r1 = n1 - d1 * q;
  u128 r = ((static_cast<u128>(r1) << 64) | n0) - ((static_cast<u128>(d1) << 64) | d0);
  r -= static_cast<u128>(d0) * q;
  ++q;
  r1 = static_cast<u64>(r >> 64);
  u64 mask = -static_cast<u64>(r1 >= q0);
  q += mask;
  r += (static_cast<u128>(mask & d1) << 64) | (mask & d0);
  r1 = static_cast<u64>(r >> 64);
  r0 = static_cast<u64>(r);
  if (r1 >= d1) {
    if (r1 > d1 || r0 >= d0) {
      ++q;
      r -= (static_cast<u128>(d1) << 64) | d0;
      r1 = static_cast<u64>(r >> 64);
      r0 = static_cast<u64>(r);
    }
  }
}

}  // namespace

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
  const u64* dp = dd.p();
  u64* np = nn.p();
  u64 d1 = dp[dn - 1], d0 = dp[dn - 2];
  u64 dinv = invert_pi1(d1, d0);
  size_t qn = un + 1 - dn;
  // the top quotient word is 0 when the shift left no overflow word and the
  // top dn words lie below d (as for a product of two reduced numbers)
  size_t steps = qn;
  if (np[un] == 0 && cmp(np + un - dn, dp, dn) < 0) {
    if (q) q[qn - 1] = 0;
    --steps;
  }
  for (size_t i = steps; i-- > 0;) {
    u64 n2 = np[i + dn], n1 = np[i + dn - 1], n0 = np[i + dn - 2];
    u64 qd;
    if (n2 == d1 && n1 == d0) {
      qd = ~static_cast<u64>(0);
      u64 cy = submul_1(np + i, dp, dn, qd);
      // the top word is 0 or a small negative value; add back until 0
      u64 top = n2 - cy;
      while (top != 0) {
        top += add_n(np + i, np + i, dp, dn);
        --qd;
      }
      np[i + dn] = 0;
    } else {
      u64 r1, r0;
      udiv_qr_3by2(qd, r1, r0, n2, n1, n0, d1, d0, dinv);
      u64 cy = dn > 2 ? submul_1(np + i, dp, dn - 2, qd) : 0;
      u64 cy1 = r0 < cy;
      r0 -= cy;
      cy = r1 < cy1;
      r1 -= cy1;
      np[i + dn - 2] = r0;
      np[i + dn - 1] = r1;
      np[i + dn] = 0;
      if (cy) {
        u64 c = add_n(np + i, np + i, dp, dn - 1);
        np[i + dn - 1] = r1 + d1 + c;
        --qd;
      }
    }
    if (q) q[i] = qd;
  }
  if (q) q[qn] = 0;
  if (s)
    rshift(r, np, dn, s);
  else
    std::memcpy(r, np, dn * 8);
}

namespace {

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

void mont::init(const u64* mod, size_t nwords) {
  m = mod;
  n = nwords;
  // Newton iteration for m^-1 mod 2^64.
  u64 inv = m[0];
  for (int i = 0; i < 6; ++i) inv *= 2 - m[0] * inv;
  minv = ~inv + 1;
}

namespace {
// r := t/R mod m for t of 2n words (t below m*R); t is destroyed.
inline void redc(const mont& M, u64* r, u64* t) {
  const size_t n = M.n;
  for (size_t i = 0; i < n; ++i) {
    u64 q = t[i] * M.minv;
    t[i] = addmul_1(t + i, M.m, n, q);
  }
  u64 c = add_n(r, t + n, t, n);
  if (c || cmp(r, M.m, n) >= 0) sub_n(r, r, M.m, n);
}
}  // namespace

void mont::mul(u64* r, const u64* a, const u64* b, u64* t) const {
  words64::mul(t, a, n, b, n);
  redc(*this, r, t);
}

void mont::sqr(u64* r, const u64* a, u64* t) const {
  words64::sqr(t, a, n);
  redc(*this, r, t);
}

namespace {

// Fixed-size Montgomery kernels: N words known at compile time, so every
// column loop unrolls and the temporaries stay in registers or L1.

// r := t - m when t (N words plus the word top) is at least m, else t.
template <size_t N>
inline void final_sub(u64* r, const u64* t, u64 top, const u64* m) {
  u64 d[N];
  u64 bw = 0;
#pragma GCC unroll 16
  for (size_t j = 0; j < N; ++j) {
    u64 tj = t[j], mj = m[j];
    d[j] = tj - mj - bw;
    bw = (tj < mj) | ((tj == mj) & bw);
  }
  const bool take = top != 0 || bw == 0;
#pragma GCC unroll 16
  for (size_t j = 0; j < N; ++j) r[j] = take ? d[j] : t[j];
  wipe_bytes(d, sizeof d);
}

// acc (three words: the u128 and hi) += x*y.
inline void mac(u128& acc, u64& hi, u64 x, u64 y) {
  u128 p = static_cast<u128>(x) * y;
  acc += p;
  hi += acc < p;
}

// Montgomery reduction by columns (product scanning): column(acc, hi, k)
// adds the products of column k; the q[i]*m[k-i] follow in the same
// three-word accumulator, so the partial result never leaves registers, and
// q[k] clears column k < N.  r := (product)/R mod m for a product below m*R.
template <size_t N, class Column>
inline void mont_columns(u64* r, const u64* m, u64 minv, Column column) {
  u64 q[N], t[N];
  u128 acc = 0;
  u64 hi = 0;
  auto next = [&]() {
    acc = (acc >> 64) | (static_cast<u128>(hi) << 64);
    hi = 0;
  };
#pragma GCC unroll 16
  for (size_t k = 0; k < N; ++k) {
    column(acc, hi, k);
#pragma GCC unroll 16
    for (size_t i = 0; i < k; ++i) mac(acc, hi, q[i], m[k - i]);
    q[k] = static_cast<u64>(acc) * minv;
    mac(acc, hi, q[k], m[0]);
    next();
  }
#pragma GCC unroll 16
  for (size_t k = N; k < 2 * N - 1; ++k) {
    column(acc, hi, k);
#pragma GCC unroll 16
    for (size_t i = k - N + 1; i < N; ++i) mac(acc, hi, q[i], m[k - i]);
    t[k - N] = static_cast<u64>(acc);
    next();
  }
  t[N - 1] = static_cast<u64>(acc);
  final_sub<N>(r, t, static_cast<u64>(acc >> 64), m);  // below 2m
  wipe_bytes(q, sizeof q);
  wipe_bytes(t, sizeof t);
}

// Column k of a*b: the a[i]*b[k-i].
template <size_t N>
struct mul_column {
  const u64* a;
  const u64* b;
  void operator()(u128& acc, u64& hi, size_t k) const {
    const size_t last = k < N ? k : N - 1;
#pragma GCC unroll 16
    for (size_t i = k >= N ? k - N + 1 : 0; i <= last; ++i) mac(acc, hi, a[i], b[k - i]);
  }
};

// Column k of a^2: the cross products a[i]*a[k-i] (i < k-i) once, doubled,
// plus a[k/2]^2 for even k.
template <size_t N>
struct sqr_column {
  const u64* a;
  void operator()(u128& acc, u64& hi, size_t k) const {
    u128 c = 0;
    u64 chi = 0;
#pragma GCC unroll 16
    for (size_t i = k >= N ? k - N + 1 : 0; i < k - i; ++i) mac(c, chi, a[i], a[k - i]);
    chi = (chi << 1) | static_cast<u64>(c >> 127);
    c <<= 1;
    if (k % 2 == 0) mac(c, chi, a[k / 2], a[k / 2]);
    acc += c;
    hi += chi + (acc < c);
  }
};

// r[0..2N) := the product whose columns column(acc, hi, k) gives.
template <size_t N, class Column>
inline void product_columns(u64* r, Column column) {
  u128 acc = 0;
  u64 hi = 0;
#pragma GCC unroll 32
  for (size_t k = 0; k < 2 * N - 1; ++k) {
    column(acc, hi, k);
    r[k] = static_cast<u64>(acc);
    acc = (acc >> 64) | (static_cast<u128>(hi) << 64);
    hi = 0;
  }
  r[2 * N - 1] = static_cast<u64>(acc);
}

template <size_t N>
inline void mont_mul_fixed(u64* r, const u64* a, const u64* b, const u64* m, u64 minv) {
  mont_columns<N>(r, m, minv, mul_column<N>{a, b});
}

template <size_t N>
inline void mont_sqr_fixed(u64* r, const u64* a, const u64* m, u64 minv) {
  mont_columns<N>(r, m, minv, sqr_column<N>{a});
}

// Products modulo m for the power: Montgomery (fixed or any size) for odd m,
// plain product and reduction for even m.
struct mont_any {
  const mont& M;
  u64* t;
  void mul(u64* r, const u64* a, const u64* b) const { M.mul(r, a, b, t); }
  void sqr(u64* r, const u64* a) const { M.sqr(r, a, t); }
};
template <size_t N>
struct mont_n {
  const mont& M;
  void mul(u64* r, const u64* a, const u64* b) const { mont_mul_fixed<N>(r, a, b, M.m, M.minv); }
  void sqr(u64* r, const u64* a) const { mont_sqr_fixed<N>(r, a, M.m, M.minv); }
};
struct plain_mod {
  const u64* m;
  size_t mn;
  u64* t;
  void mul(u64* r, const u64* a, const u64* b) const {
    words64::mul(t, a, mn, b, mn);
    words64::mod(r, t, 2 * mn, m, mn);
  }
  void sqr(u64* r, const u64* a) const {
    words64::sqr(t, a, mn);
    words64::mod(r, t, 2 * mn, m, mn);
  }
};

// acc := table[...] combined over fixed windows of e from the top.
template <class Ops>
void window_power(const Ops& ops, u64* acc, u64* table, size_t mn, const u64* e, unsigned ebits,
                  unsigned w) {
  size_t tsize = static_cast<size_t>(1) << w;
  auto entry = [&](size_t i) { return table + i * mn; };
  for (size_t i = 2; i < tsize; ++i) ops.mul(entry(i), entry(i - 1), entry(1));
  auto bit = [&](unsigned i) { return (e[i / 64] >> (i % 64)) & 1; };
  int pos = static_cast<int>(ebits) - 1;
  unsigned first = (ebits - 1) % w + 1;
  unsigned win = 0;
  for (unsigned j = 0; j < first; ++j) win = (win << 1) | static_cast<unsigned>(bit(pos--));
  std::memcpy(acc, entry(win), mn * 8);
  while (pos >= 0) {
    win = 0;
    for (unsigned j = 0; j < w; ++j) {
      ops.sqr(acc, acc);
      win = (win << 1) | static_cast<unsigned>(bit(pos--));
    }
    if (win) ops.mul(acc, acc, entry(win));
  }
}

// f(std::integral_constant<size_t, n>) for n in [K, 9]; false for other n.
template <size_t K = 2, class F>
bool with_fixed_size(size_t n, F&& f) {
  if (n == K) {
    f(std::integral_constant<size_t, K>());
    return true;
  }
  if constexpr (K < 9) return with_fixed_size<K + 1>(n, f);
  return false;
}

}  // namespace

bool mont_mul_fixed_size(u64* r, const u64* a, const u64* b, const mont& M) {
  return with_fixed_size(M.n, [&](auto k) { mont_mul_fixed<decltype(k)::value>(r, a, b, M.m, M.minv); });
}

bool mont_sqr_fixed_size(u64* r, const u64* a, const mont& M) {
  return with_fixed_size(M.n, [&](auto k) { mont_sqr_fixed<decltype(k)::value>(r, a, M.m, M.minv); });
}

// Equal lengths of 2-9 words go by columns, fully unrolled.
void mul(u64* r, const u64* a, size_t an, const u64* b, size_t bn) {
  if (an == bn &&
      with_fixed_size(an, [&](auto k) { product_columns<decltype(k)::value>(r, mul_column<decltype(k)::value>{a, b}); }))
    return;
  mul_rows(r, a, an, b, bn);
}

void sqr(u64* r, const u64* a, size_t n) {
  if (with_fixed_size(n, [&](auto k) { product_columns<decltype(k)::value>(r, sqr_column<decltype(k)::value>{a}); }))
    return;
  sqr_rows(r, a, n);
}

void powmod(u64* r, const u64* x, const u64* e, size_t en, const u64* m, size_t mn) {
  en = normalized(e, en);
  if (mn == 1 && m[0] == 1) {
    r[0] = 0;
    return;
  }
  if (en == 0) {
    r[0] = 1;
    for (size_t i = 1; i < mn; ++i) r[i] = 0;
    return;
  }
  unsigned ebits = static_cast<unsigned>((en - 1) * 64) + bitlen(e[en - 1]);
  unsigned w = ebits > 768 ? 5 : (ebits > 96 ? 4 : (ebits > 24 ? 3 : 1));
  size_t tsize = static_cast<size_t>(1) << w;
  wbuf table(tsize * mn), acc(mn), t(2 * mn + 2), tmp(2 * mn + 2);
  u64* entry0 = table.p();
  u64* entry1 = table.p() + mn;
  const bool odd = (m[0] & 1) != 0;
  if (!odd) {
    std::memcpy(entry1, x, mn * 8);
    entry0[0] = 1;
    window_power(plain_mod{m, mn, t.p()}, acc.p(), table.p(), mn, e, ebits, w);
    std::memcpy(r, acc.p(), mn * 8);
    return;
  }
  mont M;
  M.init(m, mn);
  // x*R mod m and R mod m
  {
    wbuf xr(2 * mn);
    std::memcpy(xr.p() + mn, x, mn * 8);
    mod(entry1, xr.p(), 2 * mn, m, mn);
    wbuf one(mn + 1);
    one[mn] = 1;
    mod(entry0, one.p(), mn + 1, m, mn);
  }
  auto fixed = [&](auto k) {
    window_power(mont_n<decltype(k)::value>{M}, acc.p(), table.p(), mn, e, ebits, w);
  };
  if (!with_fixed_size(mn, fixed)) window_power(mont_any{M, t.p()}, acc.p(), table.p(), mn, e, ebits, w);
  // out of Montgomery form: acc/R
  tmp.reset(2 * mn + 2);
  std::memcpy(tmp.p(), acc.p(), mn * 8);
  redc(M, r, tmp.p());
}

}  // namespace words64

// ---- modular inverse by batched division steps ---------------------------------
//
// Bernstein-Yang divsteps in 62-step batches on signed 62-bit limbs
// (variable time): f := m, g := a; each batch yields a 2x2 matrix applied to
// (f, g) and, modulo m, to the cofactors (d, e).  Ends with g = 0, f = +-gcd.
// Cost: about 0.6 * bits / 62 batches of O(words) work.
namespace words64 {
namespace {

using i64 = int64_t;
using i128 = __int128;
constexpr u64 kM62 = ~static_cast<u64>(0) >> 2;

struct trans {
  i64 u, v, q, r;
};

i64 divsteps_62_var(i64 eta, u64 f0, u64 g0, trans& t) {
  u64 u = 1, v = 0, q = 0, r = 1;
  u64 f = f0, g = g0, m;
  u64 w;
  int i = 62, limit, zeros;
  for (;;) {
    zeros = __builtin_ctzll(g | (~static_cast<u64>(0) << i));
    g >>= zeros;
    u <<= zeros;
    v <<= zeros;
    eta -= zeros;
    i -= zeros;
    if (i == 0) break;
    if (eta < 0) {
      u64 tmp;
      eta = -eta;
      tmp = f;
      f = g;
      g = ~tmp + 1;
      tmp = u;
      u = q;
      q = ~tmp + 1;
      tmp = v;
      v = r;
      r = ~tmp + 1;
      limit = (static_cast<int>(eta) + 1) > i ? i : (static_cast<int>(eta) + 1);
      m = (~static_cast<u64>(0) >> (64 - limit)) & 63u;
      w = (f * g * (f * f - 2)) & m;
    } else {
      limit = (static_cast<int>(eta) + 1) > i ? i : (static_cast<int>(eta) + 1);
      m = (~static_cast<u64>(0) >> (64 - limit)) & 15u;
      w = f + (((f + 1) & 4) << 1);
      w = ((~w + 1) * g) & m;
    }
    g += f * w;
    q += u * w;
    r += v * w;
  }
  t.u = static_cast<i64>(u);
  t.v = static_cast<i64>(v);
  t.q = static_cast<i64>(q);
  t.r = static_cast<i64>(r);
  return eta;
}

void update_fg(size_t len, i64* f, i64* g, const trans& t) {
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
    u64 ext = t < 0 ? ~static_cast<u64>(0) : 0;
    u64 c = 0;
    for (size_t k = w; k < nw; ++k) {
      u64 add = k == w ? lo : (k == w + 1 ? hi : ext);
      u128 s = static_cast<u128>(W[k]) + add + c;
      W[k] = static_cast<u64>(s);
      c = static_cast<u64>(s >> 64);
    }
  }
}

inline bool is_negative(const u64* W, size_t nw) { return (W[nw - 1] >> 63) != 0; }

// Batches of divsteps until g = 0; f ends as +-gcd, d as the cofactor.
template <size_t LEN>
void inverse_batches(size_t L, size_t& len, i64* f, i64* g, i64* d, i64* e, const i64* ms,
                     u64 minv62) {
  i64 eta = -1;
  for (;;) {
    trans t;
    eta = divsteps_62_var(eta, static_cast<u64>(f[0]), static_cast<u64>(g[0]), t);
    update_de<LEN>(L, d, e, t, ms, minv62);
    update_fg(len, f, g, t);
    if (g[0] == 0) {
      i64 cond = 0;
      for (size_t j = 1; j < len; ++j) cond |= g[j];
      if (cond == 0) break;
    }
    i64 fn = f[len - 1], gn = g[len - 1];
    i64 cond = (static_cast<i64>(len) - 2) >> 63;
    cond |= fn ^ (fn >> 63);
    cond |= gn ^ (gn >> 63);
    if (cond == 0) {
      f[len - 2] = static_cast<i64>(static_cast<u64>(f[len - 2]) | (static_cast<u64>(fn) << 62));
      g[len - 2] = static_cast<i64>(static_cast<u64>(g[len - 2]) | (static_cast<u64>(gn) << 62));
      --len;
    }
  }
}

}  // namespace

int invmod_odd(u64* r, const u64* a, const u64* m, size_t mn) {
  mn = normalized(m, mn);
  if (mn == 0 || (m[0] & 1) == 0) return 0;
  size_t bits = (mn - 1) * 64 + bitlen(m[mn - 1]);
  // L-1 limbs of 62 bits and a signed top limb hold every value in (-2m, m)
  size_t L = bits / 62 + 1;
  // signed 62-bit limbs in word buffers (stack for small sizes, wiped on release)
  wbuf fw(L), gw(L), dw(L), ew(L), msw(L);
  i64* f = reinterpret_cast<i64*>(fw.p());
  i64* g = reinterpret_cast<i64*>(gw.p());
  i64* d = reinterpret_cast<i64*>(dw.p());
  i64* e = reinterpret_cast<i64*>(ew.p());
  i64* ms = reinterpret_cast<i64*>(msw.p());
  to_s62(f, L, m, mn);
  to_s62(ms, L, m, mn);
  to_s62(g, L, a, mn);
  e[0] = 1;
  u64 inv = m[0];
  for (int i = 0; i < 6; ++i) inv *= 2 - m[0] * inv;
  u64 minv62 = inv & kM62;
  size_t len = L;
  auto run = [&](auto k) { inverse_batches<decltype(k)::value>(L, len, f, g, d, e, ms, minv62); };
  if (!with_fixed_size(L, run)) run(std::integral_constant<size_t, 0>());
  size_t nw = mn + 2;
  wbuf F(nw), D(nw), M(nw);
  from_s62(F.p(), nw, f, len);
  bool fneg = is_negative(F.p(), nw);
  if (fneg) sub_n(F.p(), M.p(), F.p(), nw);  // F := -F (M is zero here)
  if (F[0] != 1 || normalized(F.p(), nw) != 1) {
    for (size_t i = 0; i < mn; ++i) r[i] = 0;
    return 0;
  }
  std::memcpy(M.p(), m, mn * 8);
  from_s62(D.p(), nw, d, L);
  if (fneg) {
    wbuf z(nw);
    sub_n(D.p(), z.p(), D.p(), nw);
  }
  while (is_negative(D.p(), nw)) add_n(D.p(), D.p(), M.p(), nw);
  while (cmp(D.p(), M.p(), nw) >= 0) sub_n(D.p(), D.p(), M.p(), nw);
  std::memcpy(r, D.p(), mn * 8);
  return 1;
}

}  // namespace words64
