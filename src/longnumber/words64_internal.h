// Private: the word kernels the families of words64 share: row products
// with mulx and ADX, the division steps (a reciprocal of the divisor's top
// two words, then three words by two at a time) and the entry points one
// family takes from another.
#pragma once

#include "longnumber/mont_columns.h"
#include "longnumber/words64.h"

#include <utility>

namespace ward::words64 {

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
// from floor((B^2-1)/d1) - B (words64_div.cpp).
u64 invert_pi1(u64 d1, u64 d0);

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

// Division steps i = steps-1 .. 0 on the window np[i .. i+dn] (dn + 1
// words) by the normalized dp (dn words, top bit set; dinv = invert_pi1 of
// its top two words): quotient word i into q[i] when q is not null, the
// window left as its remainder.  The top dn words np[steps .. steps+dn)
// must lie below dp.  DN fixes dn at compile time (0: dn at run time).
// With Neg, neg holds B^(dn-2) - (dp mod B^(dn-2)) (dp's low words not all
// zero): each step adds q neg to the window's low words, on two carry
// chains, where it would take q dp from them (a borrow of q less the carry).
template <size_t DN, bool Neg = false>
inline void div_steps(u64* q, u64* np, size_t steps, const u64* dp, size_t dn_any, u64 dinv,
                      const u64* neg = nullptr) {
  const size_t dn = DN ? DN : dn_any;
  const u64 d1 = dp[dn - 1], d0 = dp[dn - 2];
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
      u64 cy = 0;
      if constexpr (Neg)
        cy = qd - addmul_1_fast(np + i, neg, dn - 2, qd);
      else if (dn > 2)
        cy = submul_1_fast(np + i, dp, dn - 2, qd);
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
}

// Long division on normalized words: np (un + 1 words, np[un] below dp's
// top word) by dp (dn words, top bit set); quotient into q (un - dn + 2
// words, the top one 0) when q is not null, the remainder left in
// np[0..dn).  DN fixes dn at compile time (0: dn at run time).
template <size_t DN, bool Neg = false>
inline void divrem_normalized(u64* q, u64* np, size_t un, const u64* dp, size_t dn_any,
                              const u64* neg = nullptr) {
  const size_t dn = DN ? DN : dn_any;
  const u64 dinv = invert_pi1(dp[dn - 1], dp[dn - 2]);  // no copy of the divisor kept: it may be secret
  const size_t qn = un + 1 - dn;
  // the top quotient word is 0 when the shift left no overflow word and the
  // top dn words lie below d (as for a product of two reduced numbers)
  size_t steps = qn;
  if (np[un] == 0 && cmp(np + un - dn, dp, dn) < 0) {
    if (q) q[qn - 1] = 0;
    --steps;
  }
  div_steps<DN, Neg>(q, np, steps, dp, dn, dinv, neg);
  if (q) q[qn] = 0;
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
  // The N + 1 words (rem, in), below d B, become their remainder by d; the
  // quotient word out.
  template <size_t... J>
  static WORDS64_INLINE u64 step(u64 (&rem)[N], u64 in, const u64* d, u64 dinv,
                                 std::index_sequence<J...>) {
    u64 w[N + 1];  // the window, least significant first
    w[0] = in;
    ((w[J + 1] = rem[J]), ...);
    const u64 d1 = d[N - 1], d0 = d[N - 2];
    const u64 n2 = w[N], n1 = w[N - 1], n0 = w[N - 2];
    u64 q;
    if (__builtin_expect(n2 == d1 && n1 == d0, 0)) {
      // quotient word B - 1 or less: subtract (B-1) d, add d back while
      // the top word is not zero
      u64 t[N];
      ((t[J] = w[J]), ...);
      q = ~static_cast<u64>(0);
      const u64 cy = submul_1(t, d, N, q);
      u64 top = n2 - cy;
      while (top != 0) {
        top += add_n(t, t, d, N);
        --q;
      }
      ((w[J] = t[J]), ...);
      ward::wipe(t, sizeof t);
    } else {
      u64 r1, r0;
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
        --q;
      }
    }
    ((rem[J] = w[J]), ...);
    return q;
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

// m = 2^k - c with c < 2^64 and k >= 128: fills k and c (words64_div.cpp).
bool lean_form(const u64* m, size_t mn, unsigned& k, u64& c);

// Karatsuba product or square of n words each (words64_mul.cpp).
void kmul(u64* r, const u64* a, const u64* b, size_t n, bool sq);

// r := t/R mod m by rows (words64_mont.cpp).
void redc_rows(u64* r, u64* t, const u64* m, u64 minv, size_t n);

}  // namespace ward::words64
