// The variable-time modular inverse: Lehmer's extended Euclid on double words.
//
// (A, B) starts as (m, a mod m).  Each round reads the top 128 bits of A and
// the same bits of B, runs Euclid's steps on them while each remainder stays
// at or above the entries of the step matrix, and applies the product M
// (entries below 2^63, det +-1) to the whole numbers in one pass:
// (A, B) := M^-1 (A, B).  With A = 2^k x + A_lo and B = 2^k y + B_lo, the new
// A is 2^k alpha + e with |e| < 2^k max(m01, m11) (and B likewise with the
// first column), so the bound keeps both non-negative whatever the low bits
// are.  A round takes about 62 bits off A and B; a round that can take no
// step (B far shorter than A) divides A by B instead.  Below 2^63, A and B
// go by plain Euclid on words.
//
// Only the first row (u, w) of the product P of all the matrices is kept:
// (m, a) = P (A, B) gives B = s u a and A = -s w a (mod m), s = det P; u and
// w stay non-negative and at most m.  When B reaches 0, A = gcd(a, m).
//
// Cost: about bits/62 rounds, each some 36 Euclid steps on words (in two or
// three phases) and four word products per word of A, B and of the
// cofactors.
#include "longnumber/invmod_lehmer.h"

#include <cstring>
#include <utility>

namespace ward::words64 {
namespace {

using i128 = __int128;

struct step_matrix {
  u64 m00 = 1, m01 = 0, m10 = 0, m11 = 1;
  bool odd = false;  // an odd number of steps: det M = -1
};

// Euclid's steps on words (x, y), x >= y > 0, into M while keep(r, big)
// holds for each remainder r and the larger entry big of the column its step
// brings in; keep holds entries below 2^63.  No entry overflows: the first
// entry times the remainder before it is at most x.  A quotient of 1 (the
// most frequent) by subtraction, the rest by the hardware division.  The
// number of steps taken.
template <class Keep>
inline int euclid_steps(u64 x, u64 y, step_matrix& M, Keep keep) {
  u64 m00 = 1, m01 = 0, m10 = 0, m11 = 1;
  int steps = 0;
  while (y != 0) {
    u64 q, r = x - y;
    if (r < y) {
      q = 1;
    } else {
      q = x / y;
      r = x - q * y;
    }
    const u64 n00 = q * m00 + m01, n10 = q * m10 + m11;
    const u64 big = n00 > n10 ? n00 : n10;
    if (!keep(r, big)) break;
    m01 = m00;
    m11 = m10;
    m00 = n00;
    m10 = n10;
    x = y;
    y = r;
    ++steps;
  }
  M.m00 = m00;
  M.m01 = m01;
  M.m10 = m10;
  M.m11 = m11;
  M.odd = (steps & 1) != 0;
  return steps;
}

// Euclid's steps on single words (x, y), x >= y > 0, the top 64 bits of the
// current pair: a step stands while its remainder is at least c times its
// new column's larger entry and that entry at most lim (below 2^63).
inline int word_steps(u64 x, u64 y, u64 c, u64 lim, step_matrix& M) {
  return euclid_steps(x, y, M, [c, lim](u64 r, u64 big) {
    return big <= lim && static_cast<u128>(big) * c <= r;
  });
}

// The matrix of a round from the 128-bit tops (x, y), x >= y > 0, in
// phases of word steps.  A phase reads the top 64 bits (from bit s) of the
// current exact pair and yields Mj; P, the product so far, has entries below
// 2^63 and row sums at most S.  The pair reduced by P Mj keeps its
// remainders at or above the entries of P Mj when the word remainders keep
// c = 1 + ceil(S / 2^s) times the entries of Mj (the error of the cut is
// below 2^s times Mj's entries, and P Mj's entries are at most S times
// those), so the exact bound of the round holds.  A swap of the pair (and
// of P's columns) keeps it.  Stops at a phase with no step; the number of
// steps taken.
int round_matrix(u128 x, u128 y, step_matrix& P) {
  P = step_matrix{};
  u64 S = 1;
  int steps = 0;
  for (;;) {
    const u64 xh = static_cast<u64>(x >> 64);
    const unsigned s = xh ? 64 - static_cast<unsigned>(__builtin_clzll(xh)) : 0;
    const u64 xs = static_cast<u64>(x >> s), ys = static_cast<u64>(y >> s);
    if (ys == 0) break;
    const u64 c = 1 + static_cast<u64>((static_cast<u128>(S) + ((static_cast<u128>(1) << s) - 1)) >> s);
    const u64 lim = ((static_cast<u64>(1) << 63) - 1) / S;
    step_matrix Mj;
    const int n = word_steps(xs, ys, c, lim, Mj);
    if (n == 0) break;
    steps += n;
    // (x, y) := Mj^-1 (x, y): exact, so wrapping arithmetic gives it
    const u128 nx = static_cast<u128>(Mj.m11) * x - static_cast<u128>(Mj.m01) * y;
    const u128 ny = static_cast<u128>(Mj.m00) * y - static_cast<u128>(Mj.m10) * x;
    x = Mj.odd ? 0 - nx : nx;
    y = Mj.odd ? 0 - ny : ny;
    const step_matrix Q = P;
    P.m00 = Q.m00 * Mj.m00 + Q.m01 * Mj.m10;
    P.m01 = Q.m00 * Mj.m01 + Q.m01 * Mj.m11;
    P.m10 = Q.m10 * Mj.m00 + Q.m11 * Mj.m10;
    P.m11 = Q.m10 * Mj.m01 + Q.m11 * Mj.m11;
    P.odd = Q.odd != Mj.odd;
    const u64 r0 = P.m00 + P.m01, r1 = P.m10 + P.m11;
    S = r0 > r1 ? r0 : r1;
    if (y > x) {  // the cut bits can leave the pair out of order: swap it
      std::swap(x, y);
      std::swap(P.m00, P.m01);
      std::swap(P.m10, P.m11);
      P.odd = !P.odd;
    }
  }
  return steps;
}

// 128 bits of x (xn words) from bit k up.
inline u128 bits_at(const u64* x, size_t xn, size_t k) {
  const size_t w = k / 64;
  const unsigned s = static_cast<unsigned>(k % 64);
  u64 lo = w < xn ? x[w] : 0, mid = w + 1 < xn ? x[w + 1] : 0;
  if (s) {
    const u64 hi = w + 2 < xn ? x[w + 2] : 0;
    lo = (lo >> s) | (mid << (64 - s));
    mid = (mid >> s) | (hi << (64 - s));
  }
  return (static_cast<u128>(mid) << 64) | lo;
}

// (A, B) := M^-1 (A, B) over n words in one pass: A := m11 A - m01 B and
// B := m00 B - m10 A, both negated when det M = -1.  Both results are
// non-negative and below 2^(64n); with entries below 2^63 each word's
// difference of products and signed carry fits 128 bits.
template <bool Neg>
void apply_rows(u64* A, u64* B, size_t n, const step_matrix& M) {
  const u64 pa = Neg ? M.m01 : M.m11, na = Neg ? M.m11 : M.m01;  // A := pa x - na y
  const u64 pb = Neg ? M.m10 : M.m00, nb = Neg ? M.m00 : M.m10;  // B := pb y - nb x
  i128 ca = 0, cb = 0;
  for (size_t i = 0; i < n; ++i) {
    const u64 x = Neg ? B[i] : A[i], y = Neg ? A[i] : B[i];
    ca += static_cast<i128>(static_cast<u128>(pa) * x) - static_cast<i128>(static_cast<u128>(na) * y);
    cb += static_cast<i128>(static_cast<u128>(pb) * y) - static_cast<i128>(static_cast<u128>(nb) * x);
    A[i] = static_cast<u64>(ca);
    B[i] = static_cast<u64>(cb);
    ca >>= 64;
    cb >>= 64;
  }
}

// (u, w) := (m00 u + m10 w, m01 u + m11 w) over cn words (room for cn + 1);
// cn grows to the longer result.  Entries below 2^63: a word's two products
// and carry fit 128 bits.
void apply_cofactors(u64* u, u64* w, size_t& cn_io, const step_matrix& M) {
  const u64 m00 = M.m00, m01 = M.m01, m10 = M.m10, m11 = M.m11;
  size_t cn = cn_io;
  u128 cu = 0, cw = 0;
  for (size_t i = 0; i < cn; ++i) {
    const u64 x = u[i], y = w[i];
    cu += static_cast<u128>(m00) * x + static_cast<u128>(m10) * y;
    cw += static_cast<u128>(m01) * x + static_cast<u128>(m11) * y;
    u[i] = static_cast<u64>(cu);
    w[i] = static_cast<u64>(cw);
    cu >>= 64;
    cw >>= 64;
  }
  u[cn] = static_cast<u64>(cu);
  w[cn] = static_cast<u64>(cw);
  ++cn;
  while (cn > 0 && u[cn - 1] == 0 && w[cn - 1] == 0) --cn;
  cn_io = cn;
}

}  // namespace

int invmod_lehmer(u64* r, const u64* a, size_t an, const u64* m, size_t mn) {
  mn = normalized(m, mn);
  if (mn == 0) return 0;
  an = normalized(a, an);
  // A, B (mn words each), the cofactors u, w (mn + 2 each), the division's
  // quotient (mn + 1) and the product u q + w (2 mn + 2)
  const size_t cap = mn + 2;
  wbuf work(2 * mn + 2 * cap + 3 * mn + 3);
  u64* A = work.p();
  u64* B = A + mn;
  u64* u = B + mn;
  u64* w = u + cap;
  u64* tmp = w + cap;
  std::memcpy(A, m, mn * 8);
  if (cmp_any(a, an, m, mn) >= 0) {
    mod(B, a, an, m, mn);
  } else {
    std::memset(B, 0, mn * 8);
    std::memcpy(B, a, an * 8);
  }
  std::memset(u, 0, 2 * cap * 8);
  u[0] = 1;
  size_t n = mn, cn = 1;
  bool negative = false;  // s = det P = -1
  for (;;) {
    const size_t bn = normalized(B, n);
    if (bn == 0) break;
    const size_t abits = (n - 1) * 64 + bitlen(A[n - 1]);
    step_matrix M;
    int steps = 0;
    if (abits < 64 - 1) {
      // one word below 2^63: Euclid to the end, no bound to keep
      steps = euclid_steps(A[0], B[0], M, [](u64, u64) { return true; });
    } else {
      // the top 128 bits, or all of A and B (the bound then holds too)
      const size_t k = abits > 128 ? abits - 128 : 0;
      const u128 x = bits_at(A, n, k), y = bits_at(B, n, k);
      if (k == 0 || (y >> 64) != 0) steps = round_matrix(x, y, M);
    }
    if (steps == 0) {
      // (A, B) := (B, A mod B), (u, w) := (u q + w, u) for q = A div B
      u64* q = tmp;  // (one word more for a one-word divisor)
      u64* prod = tmp + mn + 1;
      divrem(q, A, A, n, B, bn);
      const size_t qn = normalized(q, n - bn + 1), pn = cn + qn + 1;
      std::memset(prod, 0, pn * 8);
      if (cn && qn) mul(prod, u, cn, q, qn);
      add(prod, prod, pn, w, cn);
      const size_t un = normalized(prod, pn);  // u q + w <= m
      std::memcpy(w, u, cn * 8);
      std::memcpy(u, prod, un * 8);
      cn = un;
      for (size_t i = bn; i < n; ++i) A[i] = 0;
      std::swap(A, B);
      n = bn;
      negative = !negative;
      continue;
    }
    if (M.odd)
      apply_rows<true>(A, B, n, M);
    else
      apply_rows<false>(A, B, n, M);
    apply_cofactors(u, w, cn, M);
    negative ^= M.odd;
    const size_t na = normalized(A, n), nb = normalized(B, n);
    n = na > nb ? na : nb;
    if (cmp(A, B, n) < 0) {
      std::swap(A, B);
      std::swap(u, w);
      negative = !negative;
    }
  }
  const bool unit = n == 1 && A[0] == 1;
  std::memset(r, 0, mn * 8);
  if (!unit) return 0;
  // a^-1 = -s w mod m
  cn = normalized(w, cn);
  if (cmp_any(w, cn, m, mn) >= 0) {
    mod(r, w, cn, m, mn);
  } else {
    std::memcpy(r, w, cn * 8);
  }
  if (!negative && normalized(r, mn) != 0) sub_n(r, m, r, mn);
  return 1;
}

}  // namespace ward::words64
