#include "longnumber/words64.h"

#include "longnumber/mont_columns.h"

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

// Row products with mulx (BMI2): the product's two words leave the flags
// free for the carry or borrow chain.  r[0..n) += or -= a[0..n) * b; the
// carry or borrow word out.  Four words a step: their products summed in
// one add chain, then added to or taken from r in a second.
#define WORDS64_ROW4(OP, OPC)                                                           \
  "mulx (%[ap]), %[l0], %[h0]\n\t"                                                        \
  "mulx 8(%[ap]), %[l1], %[h1]\n\t"                                                       \
  "add %[c], %[l0]\n\t"                                                                   \
  "adc %[h0], %[l1]\n\t"                                                                  \
  "mulx 16(%[ap]), %[l2], %[h0]\n\t"                                                      \
  "adc %[h1], %[l2]\n\t"                                                                  \
  "mulx 24(%[ap]), %[l3], %[h1]\n\t"                                                      \
  "adc %[h0], %[l3]\n\t"                                                                  \
  "adc $0, %[h1]\n\t" OP " %[l0], (%[rp])\n\t" OPC " %[l1], 8(%[rp])\n\t" OPC              \
  " %[l2], 16(%[rp])\n\t" OPC " %[l3], 24(%[rp])\n\t"                                     \
  "adc $0, %[h1]"                                                                         \
  : [l0] "=&r"(l0), [l1] "=&r"(l1), [l2] "=&r"(l2), [l3] "=&r"(l3), [h0] "=&r"(h0),       \
    [h1] "=&r"(h1)                                                                        \
  : [ap] "r"(a + i), [rp] "r"(r + i), [c] "r"(c), "d"(b)                                  \
  : "cc", "memory"
// r[0..n) += a[0..n) * b with ADX, four words a step: the carry word and
// the high product words on the overflow chain, r on the carry chain.
inline u64 addmul_1_adx(u64* r, const u64* a, size_t n, u64 b, size_t& done) {
  u64 c = 0;
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    u64 l0, l1, h0, h1;
    __asm__ volatile(
        "xor %k[l0], %k[l0]\n\t"
        "mulx (%[ap]), %[l0], %[h0]\n\t"
        "adox %[c], %[l0]\n\t"
        "adcx (%[rp]), %[l0]\n\t"
        "mov %[l0], (%[rp])\n\t"
        "mulx 8(%[ap]), %[l1], %[h1]\n\t"
        "adox %[h0], %[l1]\n\t"
        "adcx 8(%[rp]), %[l1]\n\t"
        "mov %[l1], 8(%[rp])\n\t"
        "mulx 16(%[ap]), %[l0], %[h0]\n\t"
        "adox %[h1], %[l0]\n\t"
        "adcx 16(%[rp]), %[l0]\n\t"
        "mov %[l0], 16(%[rp])\n\t"
        "mulx 24(%[ap]), %[l1], %[h1]\n\t"
        "adox %[h0], %[l1]\n\t"
        "adcx 24(%[rp]), %[l1]\n\t"
        "mov %[l1], 24(%[rp])\n\t"
        "mov $0, %[l0]\n\t"
        "adox %[l0], %[h1]\n\t"
        "adcx %[l0], %[h1]"
        : [l0] "=&r"(l0), [l1] "=&r"(l1), [h0] "=&r"(h0), [h1] "=&r"(h1)
        : [ap] "r"(a + i), [rp] "r"(r + i), [c] "r"(c), "d"(b)
        : "cc", "memory");
    c = h1;
  }
  done = i;
  return c;
}

template <bool Sub>
inline u64 rowmul_1_mulx(u64* r, const u64* a, size_t n, u64 b) {
  u64 c = 0;
  size_t i = 0;
  if constexpr (!Sub) {
    if (kernels_use_adx) c = addmul_1_adx(r, a, n, b, i);
  }
  for (; i + 4 <= n; i += 4) {
    u64 l0, l1, l2, l3, h0, h1;
    if constexpr (Sub)
      __asm__ volatile(WORDS64_ROW4("sub", "sbb"));
    else
      __asm__ volatile(WORDS64_ROW4("add", "adc"));
    c = h1;
  }
  for (; i < n; ++i) {
    u64 lo, hi;
    __asm__(
        "mulx %[a], %[lo], %[hi]\n\t"
        "add %[c], %[lo]\n\t"
        "adc $0, %[hi]"
        : [lo] "=&r"(lo), [hi] "=&r"(hi)
        : [a] "m"(a[i]), [c] "r"(c), "d"(b)
        : "cc");
    if constexpr (Sub)
      __asm__("sub %[lo], %[ri]\n\tadc $0, %[hi]" : [hi] "+r"(hi), [ri] "+m"(r[i]) : [lo] "r"(lo) : "cc");
    else
      __asm__("add %[lo], %[ri]\n\tadc $0, %[hi]" : [hi] "+r"(hi), [ri] "+m"(r[i]) : [lo] "r"(lo) : "cc");
    c = hi;
  }
  return c;
}
#undef WORDS64_ROW4

inline u64 addmul_1_fast(u64* r, const u64* a, size_t n, u64 b) {
#if defined(__x86_64__)
  if (kernels_use_mulx) return rowmul_1_mulx<false>(r, a, n, b);
#endif
  return addmul_1(r, a, n, b);
}

inline u64 submul_1_fast(u64* r, const u64* a, size_t n, u64 b) {
#if defined(__x86_64__)
  if (kernels_use_mulx) return rowmul_1_mulx<true>(r, a, n, b);
#endif
  return submul_1(r, a, n, b);
}

// r := t/R mod m for t of 2n words below m R, by rows: row i adds q*m at
// word i (clearing it) and leaves its carry word there, to be added to the
// high half at the end.  t is overwritten; r may be t + n.
void redc_rows(u64* r, u64* t, const u64* m, u64 minv, size_t n) {
  for (size_t i = 0; i < n; ++i) t[i] = addmul_1_fast(t + i, m, n, t[i] * minv);
  const u64 top = add_n(t + n, t + n, t, n);
  final_sub_masked(r, t + n, top, m, n);
}

// Schoolbook product by rows.
void mul_rows(u64* r, const u64* a, size_t an, const u64* b, size_t bn) {
  if (an == 0 || bn == 0) {
    for (size_t i = 0; i < an + bn; ++i) r[i] = 0;
    return;
  }
  r[an] = mul_1(r, a, an, b[0]);
  for (size_t j = 1; j < bn; ++j) r[an + j] = addmul_1_fast(r + j, a, an, b[j]);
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

// |x - y| into d (n words; y of yn <= n words), and whether x < y.
bool abs_diff(u64* d, const u64* x, const u64* y, size_t yn, size_t n) {
  const int c = cmp_any(x, n, y, yn);
  if (c >= 0) {
    sub(d, x, n, y, yn);
    return false;
  }
  // y > x: y has n words here (it is larger), pad x
  for (size_t i = 0; i < n; ++i) d[i] = i < yn ? y[i] : 0;
  sub_n(d, d, x, n);
  return true;
}

}  // namespace

// Karatsuba for n words above the fixed widths: x = x1 B^h + x0 with h =
// n/2, z0 = a0 b0, z2 = a1 b1, and a0 b1 + a1 b0 = z0 + z2 - (a1 - a0)(b1 - b0)
// from one more product of differences (no carries).  sq: b = a.
void kmul(u64* r, const u64* a, const u64* b, size_t n, bool sq) {
  if (n <= kFixedWidths) {
    if (sq)
      sqr(r, a, n);
    else
      mul(r, a, n, b, n);
    return;
  }
  const size_t h = n / 2, H = n - h;
  wbuf da(H, false), db(H, false), m(2 * H, false), t(2 * H + 1);
  // differences before r is written (r may not overlap a or b)
  bool neg = abs_diff(da.p(), a + h, a, h, H);
  if (!sq) neg ^= abs_diff(db.p(), b + h, b, h, H);
  kmul(r, a, b, h, sq);
  kmul(r + 2 * h, a + h, b + h, H, sq);
  kmul(m.p(), da.p(), sq ? da.p() : db.p(), H, sq);
  // t := z0 + z2 -+ m (2H + 1 words)
  std::memcpy(t.p(), r + 2 * h, 2 * H * 8);
  t[2 * H] = add(t.p(), t.p(), 2 * H, r, 2 * h);
  if (sq || !neg)
    sub(t.p(), t.p(), 2 * H + 1, m.p(), 2 * H);
  else
    add(t.p(), t.p(), 2 * H + 1, m.p(), 2 * H);
  add(r + h, r + h, 2 * n - h, t.p(), 2 * H + 1 <= 2 * n - h ? 2 * H + 1 : 2 * n - h);
}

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

// q, (r1:r0) := (n2:n1:n0) / (d1:d0), requires n2:n1 < d1:d0.  In single
// words with explicit carries: the compiler builds 128-bit sums through the
// stack.
WORDS64_INLINE void udiv_qr_3by2(u64& q, u64& r1, u64& r0, u64 n2, u64 n1, u64 n0, u64 d1, u64 d0,
                         u64 dinv) {
  const u128 qq = static_cast<u128>(n2) * dinv;
  u64 q0 = static_cast<u64>(qq);
  q = static_cast<u64>(qq >> 64);
  // (q:q0) += (n2:n1)
  u64 t = q0 + n1;
  q += n2 + (t < q0);
  q0 = t;
  // (r1:r0) := (n1 - d1 q : n0) - (d1:d0) - d0 q
  r1 = n1 - d1 * q;
  r0 = n0 - d0;
  r1 = r1 - d1 - (n0 < d0);
  const u128 p = static_cast<u128>(d0) * q;
  const u64 pl = static_cast<u64>(p), ph = static_cast<u64>(p >> 64);
  r1 = r1 - ph - (r0 < pl);
  r0 -= pl;
  ++q;
  // the estimate was one too large when r1 >= q0: add (d1:d0) back
  const u64 mask = 0 - static_cast<u64>(r1 >= q0);
  q += mask;
  t = r0 + (mask & d0);
  r1 += (mask & d1) + (t < r0);
  r0 = t;
  if (r1 >= d1) {
    if (r1 > d1 || r0 >= d0) {
      ++q;
      r1 = r1 - d1 - (r0 < d0);
      r0 -= d0;
    }
  }
}

}  // namespace

namespace {

// Long division on normalized copies: np (un + 1 words) holds u shifted so
// that dp (dn words) has its top bit set; the remainder is left in np[0..dn).
// DN fixes dn at compile time (0: dn at run time).
template <size_t DN>
inline void divrem_normalized(u64* q, u64* np, size_t un, const u64* dp, size_t dn_any) {
  const size_t dn = DN ? DN : dn_any;
  u64 d1 = dp[dn - 1], d0 = dp[dn - 2];
  u64 dinv = invert_pi1(d1, d0);  // no copy of the divisor kept: it may be secret
  size_t qn = un + 1 - dn;
  // the top quotient word is 0 when the shift left no overflow word and the
  // top dn words lie below d (as for a product of two reduced numbers)
  size_t steps = qn;
  if (np[un] == 0 && cmp(np + un - dn, dp, dn) < 0) {
    if (q) q[qn - 1] = 0;
    --steps;
  }
  // the window's top two words ride in registers from step to step (each
  // step leaves them as r1:r0); read back from memory only after the rare
  // corrections
  u64 n2 = 0, n1 = 0;
  if (steps) {
    n2 = np[steps - 1 + dn];
    n1 = np[steps - 2 + dn];
  }
  for (size_t i = steps; i-- > 0;) {
    const u64 n0 = np[i + dn - 2];
    u64 qd;
    if (n2 == d1 && n1 == d0) {
      qd = ~static_cast<u64>(0);
      u64 cy = submul_1_fast(np + i, dp, dn, qd);
      // the top word is 0 or a small negative value; add back until 0
      u64 top = n2 - cy;
      while (top != 0) {
        top += add_n(np + i, np + i, dp, dn);
        --qd;
      }
      np[i + dn] = 0;
      n2 = np[i + dn - 1];
      n1 = np[i + dn - 2];
    } else {
      u64 r1, r0;
      udiv_qr_3by2(qd, r1, r0, n2, n1, n0, d1, d0, dinv);
      u64 cy = dn > 2 ? submul_1_fast(np + i, dp, dn - 2, qd) : 0;
      u64 cy1 = r0 < cy;
      r0 -= cy;
      cy = r1 < cy1;
      r1 -= cy1;
      np[i + dn - 2] = r0;
      np[i + dn - 1] = r1;
      np[i + dn] = 0;
      n2 = r1;
      n1 = r0;
      if (cy) {
        u64 c = add_n(np + i, np + i, dp, dn - 1);
        np[i + dn - 1] = r1 + d1 + c;
        --qd;
        n2 = np[i + dn - 1];
        n1 = np[i + dn - 2];
      }
    }
    if (q) q[i] = qd;
  }
  if (q) q[qn] = 0;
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
  divrem_normalized<0>(q, nn.p(), un, dd.p(), dn);
  if (s)
    rshift(r, nn.p(), dn, s);
  else
    std::memcpy(r, nn.p(), dn * 8);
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


// Above the fixed widths: the Karatsuba product, then the reduction by
// rows (t: 2n + 2 words).
void mont::mul(u64* r, const u64* a, const u64* b, u64* t) const {
  if (n > kFixedWidths) {
    kmul(t, a, b, n, false);
    redc_rows(r, t, m, minv, n);
    return;
  }
  mont_mul_any(r, a, b, m, minv, n, t, t + n);
}

void mont::sqr(u64* r, const u64* a, u64* t) const {
  if (n > kFixedWidths) {
    kmul(t, a, a, n, true);
    redc_rows(r, t, m, minv, n);
    return;
  }
  mont_sqr_any(r, a, m, minv, n, t, t + n);
}

namespace {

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
  void mul(u64* r, const u64* a, const u64* b) const { mont_mul_n<N>(r, a, b, M.m, M.minv); }
  void sqr(u64* r, const u64* a) const { mont_sqr_n<N>(r, a, M.m, M.minv); }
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

// acc := x^e by sliding windows from the top of e: each window ends in a one
// bit and spans at most w bits, so the table holds only the odd powers x,
// x^3, ..., x^(2^w - 1) (entries 0 .. 2^(w-1) - 1; table[0] = x on entry),
// and the slot after them x^2.  ebits >= 1 (e's top bit is set).
template <class Ops>
void window_power(const Ops& ops, u64* acc, u64* table, size_t mn, const u64* e, unsigned ebits,
                  unsigned w) {
  const size_t odd = static_cast<size_t>(1) << (w - 1);
  auto entry = [&](size_t i) { return table + i * mn; };
  if (odd > 1) {
    u64* x2 = entry(odd);
    ops.sqr(x2, entry(0));
    for (size_t i = 1; i < odd; ++i) ops.mul(entry(i), entry(i - 1), x2);
  }
  auto bit = [&](int i) { return static_cast<unsigned>((e[i / 64] >> (i % 64)) & 1); };
  // the window from bit pos down to its lowest one bit; pos := below it
  auto window = [&](int& pos, int& len) {
    int low = pos - static_cast<int>(w) + 1;
    if (low < 0) low = 0;
    while (!bit(low)) ++low;
    unsigned v = 0;
    for (int i = pos; i >= low; --i) v = (v << 1) | bit(i);
    len = pos - low + 1;
    pos = low - 1;
    return v;
  };
  int pos = static_cast<int>(ebits) - 1, len = 0;
  std::memcpy(acc, entry(window(pos, len) >> 1), mn * 8);
  while (pos >= 0) {
    if (!bit(pos)) {
      ops.sqr(acc, acc);
      --pos;
      continue;
    }
    const unsigned v = window(pos, len);
    for (int i = 0; i < len; ++i) ops.sqr(acc, acc);
    ops.mul(acc, acc, entry(v >> 1));
  }
}

}  // namespace

bool mont_mul_fixed_size(u64* r, const u64* a, const u64* b, const mont& M) {
  return with_fixed_size(M.n, [&](auto k) { mont_mul_n<decltype(k)::value>(r, a, b, M.m, M.minv); });
}

bool mont_sqr_fixed_size(u64* r, const u64* a, const mont& M) {
  return with_fixed_size(M.n, [&](auto k) { mont_sqr_n<decltype(k)::value>(r, a, M.m, M.minv); });
}

// Equal lengths of 2-16 words go by columns, fully unrolled.
// Equal lengths above go by the column loops.
void mul(u64* r, const u64* a, size_t an, const u64* b, size_t bn) {
  if (an == bn && with_fixed_size(an, [&](auto k) { mul_n<decltype(k)::value>(r, a, b); }))
    return;
  if (an == bn && an > kFixedWidths) {
    kmul(r, a, b, an, false);
    return;
  }
  mul_rows(r, a, an, b, bn);
}

void sqr(u64* r, const u64* a, size_t n) {
  if (with_fixed_size(n, [&](auto k) { sqr_n<decltype(k)::value>(r, a); })) return;
  if (n > kFixedWidths) {
    kmul(r, a, a, n, true);
    return;
  }
  sqr_rows(r, a, n);
}

namespace {

// r := a << s and a >> s over a fixed N words (0 < s < 64).
template <size_t N>
WORDS64_INLINE void lshift_n(u64* r, const u64* a, unsigned s) {
  for (size_t i = N - 1; i > 0; --i) r[i] = (a[i] << s) | (a[i - 1] >> (64 - s));
  r[0] = a[0] << s;
}
template <size_t N>
WORDS64_INLINE void rshift_n(u64* r, const u64* a, unsigned s) {
  for (size_t i = 0; i + 1 < N; ++i) r[i] = (a[i] >> s) | (a[i + 1] << (64 - s));
  r[N - 1] = a[N - 1] >> s;
}

// Widths up to this one divide in registers; wider ones would spill.
constexpr size_t kRegisterDivision = 5;

// Division steps at a fixed width, every index known when compiled so that
// the words stay in registers (the loop over words wrote each one back and
// read it again in the next step, waiting for every store).  d: N words
// with its top bit set, dinv = invert_pi1 of its top two words.
template <size_t N>
struct fixed_division {
  // c: borrow in and out; x -= q*dj.
  static WORDS64_INLINE void sub_term(u64& x, u64 q, u64 dj, u64& c) {
    const u128 p = static_cast<u128>(q) * dj + c;
    const u64 lo = static_cast<u64>(p);
    c = static_cast<u64>(p >> 64) + (x < lo);
    x -= lo;
  }
  static WORDS64_INLINE void add_term(u64& x, u64 dj, u64& c) {
    const u128 t = static_cast<u128>(x) + dj + c;
    x = static_cast<u64>(t);
    c = static_cast<u64>(t >> 64);
  }
  // The N + 1 words (rem, in), below d B, become their remainder by d.
  template <size_t... J>
  static WORDS64_INLINE void step(u64 (&rem)[N], u64 in, const u64* d, u64 dinv,
                                  std::index_sequence<J...>) {
    u64 w[N + 1];  // the window, least significant first
    w[0] = in;
    ((w[J + 1] = rem[J]), ...);
    const u64 d1 = d[N - 1], d0 = d[N - 2];
    const u64 n2 = w[N], n1 = w[N - 1], n0 = w[N - 2];
    if (__builtin_expect(n2 == d1 && n1 == d0, 0)) {
      // quotient word B - 1 or less: subtract (B-1) d, add d back while
      // the top word is not zero
      u64 t[N];
      ((t[J] = w[J]), ...);
      const u64 cy = submul_1(t, d, N, ~static_cast<u64>(0));
      u64 top = n2 - cy;
      while (top != 0) top += add_n(t, t, d, N);
      ((w[J] = t[J]), ...);
      wipe_bytes(t, sizeof t);
    } else {
      u64 q, r1, r0;
      udiv_qr_3by2(q, r1, r0, n2, n1, n0, d1, d0, dinv);
      // the low N - 2 words less q*d[0 .. N-2), the borrow taken from r1:r0
      u64 cy = 0;
      ((J + 2 < N ? sub_term(w[J], q, d[J], cy) : void()), ...);
      const u64 b1 = r0 < cy;
      r0 -= cy;
      const u64 b2 = r1 < b1;
      r1 -= b1;
      w[N - 2] = r0;
      w[N - 1] = r1;
      if (b2) {  // one too many: add d back, the carry out dropped
        u64 c = 0;
        (add_term(w[J], d[J], c), ...);
      }
    }
    ((rem[J] = w[J]), ...);
  }
  // r := rem >> s (0 <= s < 64).
  template <size_t... J>
  static WORDS64_INLINE void unshift(u64* r, const u64 (&rem)[N], unsigned s,
                                     std::index_sequence<J...>) {
    if (s == 0) {
      ((r[J] = rem[J]), ...);
      return;
    }
    ((r[J] = (rem[J] >> s) | (J + 1 < N ? rem[J + 1 < N ? J + 1 : J] << (64 - s) : 0)), ...);
  }
  // rem := (rem, u[K-1], ..., u[0]) mod d.
  template <size_t K, size_t... I>
  static WORDS64_INLINE void steps(u64 (&rem)[N], const u64* u, const u64* d, u64 dinv,
                                   std::index_sequence<I...>) {
    (step(rem, u[K - 1 - I], d, dinv, std::make_index_sequence<N>()), ...);
  }
};

// r := a*b mod m at a fixed width; w: 3N + 1 words of scratch.  The division
// wants m's top bit set: m and the product go up by m's leading zeros (a
// before the product when it has room for them, a shorter shift).
template <size_t N>
void mulmod_n(u64* r, const u64* a, const u64* b, const u64* m, u64* w) {
  u64* d = w;
  u64* u = w + N;
  const unsigned s = static_cast<unsigned>(__builtin_clzll(m[N - 1]));
  if (s && a != b && (a[N - 1] >> (64 - s)) == 0) {
    lshift_n<N>(d, m, s);
    lshift_n<N>(r, a, s);  // r is free until the end
    mul_n<N>(u, r, b);
    u[2 * N] = 0;
  } else {
    if (a == b)
      sqr_n<N>(u, a);
    else
      mul_n<N>(u, a, b);
    if (s) {
      lshift_n<N>(d, m, s);
      u[2 * N] = lshift(u, u, 2 * N, s);
    } else {
      for (size_t i = 0; i < N; ++i) d[i] = m[i];
      u[2 * N] = 0;
    }
  }
  if constexpr (N > kRegisterDivision) {
    divrem_normalized<N>(nullptr, u, 2 * N, d, N);
    if (s)
      rshift_n<N>(r, u, s);
    else  // word by word: a wide load of words just stored singly would stall
      for (size_t i = 0; i < N; ++i) r[i] = value_barrier(u[i]);
    return;
  }
  const u64 dinv = invert_pi1(d[N - 1], d[N - 2]);  // no copy kept: m may be secret
  // the remainder of u (2N + 1 words) by d, one word of u at a time from the
  // top; the first step is left out when the top N words already lie below d
  // (as for a product of two reduced numbers)
  u64 rem[N];
  if (u[2 * N] == 0 && cmp(u + N, d, N) < 0) {
    for (size_t j = 0; j < N; ++j) rem[j] = u[N + j];
  } else {
    for (size_t j = 0; j < N; ++j) rem[j] = u[N + 1 + j];
    fixed_division<N>::step(rem, u[N], d, dinv, std::make_index_sequence<N>());
  }
  fixed_division<N>::template steps<N>(rem, u, d, dinv, std::make_index_sequence<N>());
  fixed_division<N>::unshift(r, rem, s, std::make_index_sequence<N>());
}

}  // namespace

template <size_t N>
bool mulmod_fixed_width(u64* r, const u64* a, const u64* b, const u64* m, u64* scratch) {
  unsigned k;
  u64 c;
  if (m[N - 1] == 0 || lean_form(m, N, k, c)) return false;
  mulmod_n<N>(r, a, b, m, scratch);
  return true;
}
#define WORDS64_MULMOD_WIDTH(N)                                                              \
  template bool mulmod_fixed_width<N>(u64*, const u64*, const u64*, const u64*, u64*);
WORDS64_MULMOD_WIDTH(2) WORDS64_MULMOD_WIDTH(3) WORDS64_MULMOD_WIDTH(4) WORDS64_MULMOD_WIDTH(5)
WORDS64_MULMOD_WIDTH(6) WORDS64_MULMOD_WIDTH(7) WORDS64_MULMOD_WIDTH(8) WORDS64_MULMOD_WIDTH(9)
WORDS64_MULMOD_WIDTH(10) WORDS64_MULMOD_WIDTH(11) WORDS64_MULMOD_WIDTH(12) WORDS64_MULMOD_WIDTH(13)
WORDS64_MULMOD_WIDTH(14) WORDS64_MULMOD_WIDTH(15) WORDS64_MULMOD_WIDTH(16)
#undef WORDS64_MULMOD_WIDTH

bool mulmod_fixed_size(u64* r, const u64* a, const u64* b, const u64* m, size_t n, u64* scratch) {
  bool done = false;
  with_fixed_size(n, [&](auto w) { done = mulmod_fixed_width<decltype(w)::value>(r, a, b, m, scratch); });
  return done;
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
  unsigned w = ebits > 1536 ? 6 : ebits > 768 ? 5 : (ebits > 96 ? 4 : (ebits > 24 ? 3 : 1));
  size_t tsize = static_cast<size_t>(1) << w;
  // the odd powers and x^2 (each written before it is read), no zeroing
  wbuf table((tsize / 2 + 1) * mn, false), acc(mn, false), t(2 * mn + 2, false),
      tmp(2 * mn + 2);
  u64* entry0 = table.p();
  const bool odd = (m[0] & 1) != 0;
  if (!odd) {
    std::memcpy(entry0, x, mn * 8);
    window_power(plain_mod{m, mn, t.p()}, acc.p(), table.p(), mn, e, ebits, w);
    std::memcpy(r, acc.p(), mn * 8);
    return;
  }
  mont M;
  M.init(m, mn);
  // x*R mod m
  {
    wbuf xr(2 * mn);
    std::memcpy(xr.p() + mn, x, mn * 8);
    mod(entry0, xr.p(), 2 * mn, m, mn);
  }
  auto fixed = [&](auto k) {
    window_power(mont_n<decltype(k)::value>{M}, acc.p(), table.p(), mn, e, ebits, w);
  };
  if (!with_fixed_size(mn, fixed)) window_power(mont_any{M, t.p()}, acc.p(), table.p(), mn, e, ebits, w);
  // out of Montgomery form: acc/R
  tmp.reset(2 * mn + 2);
  std::memcpy(tmp.p(), acc.p(), mn * 8);
  redc_rows(r, tmp.p(), M.m, M.minv, mn);
}

}  // namespace words64

// ---- modular inverse by batched division steps ---------------------------------
//
// Bernstein-Yang divsteps in batches on signed 62-bit limbs: f := m, g := a;
// each batch yields a 2x2 matrix applied to (f, g) and to the cofactors,
// kept modulo m.  Ends with g = 0, f = +-gcd.  Constant time, for secret
// inputs; public ones take invmod_lehmer.
namespace words64 {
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

}  // namespace words64
