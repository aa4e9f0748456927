// The lane mixes as first built (plain branches, a remainder by L at every
// step), kept as the reference that the branch-free forms in src/bytmix must
// equal byte for byte, and as the yardstick of bench_bytmix.  Do not speed
// this file up.

#include "bytmix/reference_mixes.h"

#include <cstring>
#include <vector>

namespace bytmix_reference {

namespace {

typedef unsigned char u8;

// n & (n - 1) clears the lowest set bit: 8 & 7 is 0, but 12 & 11 is 8. The choice between red_pow2
// and red_gen rests on this test.
inline bool is_pow2(int32_t n) { return n >= 2 && (n & (n - 1)) == 0; }

// Callers pass sums of positions as s, of which only the low three bits count. For s = 0 the left
// shift is also 0, not 8, so v comes back unchanged. ror8(1, 1) is 0x80.
inline unsigned char ror8(uint32_t v, uint32_t s) {
  s &= 7;
  v &= 0xff;
  return static_cast<unsigned char>((v >> s) | (v << ((8 - s) & 7)));
}

inline uint32_t ror32(uint32_t v, uint32_t s) {
  s &= 31;
  return s ? (v >> s) | (v << (32 - s)) : v;
}

// Remainders by a fixed length without a division. m is 2^64 / len rounded up, so the low 64 bits
// of m * a hold the fraction of a / len, and the high half of that fraction times len is the
// remainder: for len 10 and a = 23 the fraction is about 0.3, which gives 3. The other methods are
// shortcuts for arguments with a known bound and must agree with this one.
struct red_gen {
  uint32_t d;
  uint64_t m;
  // From 2^30 on, a sum of three values below d can pass 2^32, and the remainder wanted is that of
  // the wrapped 32-bit sum. Subtracting d would then give another answer, so lt2 and lt3 fall back
  // to the full reduction.
  bool big;
  explicit red_gen(uint32_t len) : d(len), m(~uint64_t(0) / len + 1), big(len >= (1u << 30)) {}
  uint32_t operator()(uint32_t a) const {
    return static_cast<uint32_t>((static_cast<unsigned __int128>(m * a) * d) >> 64);
  }
  // b is a byte value, so for lengths of 256 and more it is returned as it is.
  uint32_t byte(uint32_t b) const { return b < d ? b : (*this)(b); }
  // x = wrapped sum of two values below d.
  uint32_t lt2(uint32_t x) const {
    if (big) return (*this)(x);
    return x >= d ? x - d : x;
  }
  uint32_t lt3(uint32_t x) const {
    if (big) return (*this)(x);
    // Three values below d sum to less than 3d, so two subtractions are enough: with d = 10, 27
    // becomes 17 and then 7.
    x = x >= d ? x - d : x;
    return x >= d ? x - d : x;
  }
  // x below d + 8 (neighbour offsets).
  uint32_t near(uint32_t x) const {
    if (x < d) return x;
    // One subtraction is not enough for very short blocks: with d = 3 and x = 9, 6 is left, which
    // still needs the full reduction.
    x -= d;
    return x < d ? x : (*this)(x);
  }
  uint32_t next(uint32_t i) const { return i + 1 == d ? 0 : i + 1; }
};

// The same interface as red_gen for lengths that are powers of two, where a mask gives the
// remainder: with d = 8, 13 & 7 is 5. Both must give equal results, since the round templates are
// written once for either.
struct red_pow2 {
  uint32_t d;
  uint32_t mask;
  // Such a length divides 2^32, so a wrapped sum still masks to the right remainder and no
  // separate path for large blocks is needed.
  static constexpr bool big = false;
  explicit red_pow2(uint32_t len) : d(len), mask(len - 1) {}
  uint32_t operator()(uint32_t a) const { return a & mask; }
  uint32_t byte(uint32_t b) const { return b & mask; }
  uint32_t lt2(uint32_t x) const { return x & mask; }
  uint32_t lt3(uint32_t x) const { return x & mask; }
  uint32_t near(uint32_t x) const { return x & mask; }
  uint32_t next(uint32_t i) const { return (i + 1) & mask; }
};


typedef unsigned char u8;

// Zero or negative rounds leave the block unmixed, but the public calls still copy it to dst and
// return 1.
inline uint32_t round_count(int32_t rounds) { return rounds > 0 ? static_cast<uint32_t>(rounds) : 0; }

// memmove allows src and dst to overlap. From here on the mixes work on dst alone.
inline void prepare(int32_t L, const u8* src, u8* dst) {
  if (src != dst) std::memmove(dst, src, static_cast<size_t>(L));
}

// ---- bytmix_a: forward pass and walk pass; the walk's last f and final p
// are the starting values of oneway_k's rotation walk.
template <class R>
void mix_a_round(u8* B, uint32_t L, const R& r, uint32_t& f_last, uint32_t& p_end) {
  for (uint32_t c = 0; c < L; ++c) {
    uint32_t d = B[c];
    // The product of two bytes picks a position, and the byte found there, reduced, is e. With the
    // block 1 2 3 4 and c = 0: B[1] * 1 = 2, B[2] = 3, so e = 3. Then d = 1 + ror8(4, 3) = 129,
    // B[0] becomes 63 + 0 + 129 = 192, and B[3] becomes 251.
    uint32_t e = r.byte(B[r(static_cast<uint32_t>(B[r.next(c)]) * d)]);
    if (e != c) d += ror8(B[e], c + e);
    B[c] = static_cast<u8>(63 + c + d);
    // This has to follow the write of B[c]: when e equals c, it is the new byte that is inverted.
    if (!(c & 1)) B[e] = static_cast<u8>(~B[e]);
  }
  uint32_t p = 0, f = 0;
  for (uint32_t j = 0; j < L; ++j) {
    uint32_t v = B[p];
    f = r.byte(v);
    if (f != p) v += ror8(B[f], p + f);
    B[p] = static_cast<u8>(j + v + 63);
    if (j & 1) B[f] = static_cast<u8>(~B[f]);
    // p, f and j are each below L, which is the bound lt3 relies on.
    p = r.lt3(p + f + j);
  }
  f_last = f;
  p_end = p;
}

template <class R>
void bytmix_a_run(u8* B, uint32_t L, uint32_t rounds) {
  R r(L);
  // f and p only receive the end values of the round; bytmix_a has no use for them.
  uint32_t f, p;
  for (uint32_t i = 0; i < rounds; ++i) mix_a_round(B, L, r, f, p);
}

// ---- bytadd: running sum s kept over the rounds.
template <class R>
void bytadd_run(u8* B, uint32_t L, uint32_t rounds) {
  R r(L);
  uint32_t s = 0;
  for (uint32_t i = 0; i < rounds; ++i) {
    for (uint32_t n = 0; n < L; ++n) {
      uint32_t b = B[n];
      uint32_t q = r(static_cast<uint32_t>(B[r.next(n)]) * B[r.byte(b)]);
      if (q != n) b += ror8(B[q], n + q);
      B[n] = static_cast<u8>(63 + n + b);
      if (!(n & 2)) B[q] = static_cast<u8>(~B[q]);
    }
    uint32_t p = L / 2;
    for (uint32_t j = 0; j < L; ++j) {
      // c is read before the writes below, because p or q may be equal to j and the sum must take
      // the old byte.
      uint32_t c = B[j];
      uint32_t d = B[p];
      // s is kept unreduced and wraps at 2^32; only the index taken from it is reduced.
      uint32_t q = r(s + r.byte(d));
      if (q != p) d += ror8(B[q], p + q);
      B[p] = static_cast<u8>(j + d + 63);
      if (j & 2) B[q] = static_cast<u8>(~B[q]);
      p = r.lt3(p + j + q);
      s += c;
    }
  }
}

// ---- bytmult: running value e = L/2 kept over rounds and passes.
template <class R>
void bytmult_run(u8* B, uint32_t L, uint32_t rounds) {
  R r(L);
  uint32_t e = L / 2;
  std::vector<u8> N(L);
  for (uint32_t i = 0; i < rounds; ++i) {
    for (uint32_t j = 0; j < L; ++j) {
      uint32_t c = B[j];
      e += B[r.byte(c)];
      if (e & 4) {
        c = static_cast<u8>(~c);
        B[j] = static_cast<u8>(c);
      }
      uint32_t q = r(j + e);
      uint32_t t = c * B[q] + j;
      // Folds the bits above the low byte back into it, so the upper part of the product counts
      // too: 20 * 30 + 5 = 605, 605 >> 8 = 2, and 607 leaves 95 as the byte.
      t += t >> 8;
      u8 o = static_cast<u8>(t);
      B[j] = (q & 1) ? static_cast<u8>(~o) : o;
      // Follows the write of B[j], so for q equal to j the fresh result is rotated.
      B[q] = ror8(B[q], j);
    }
    // The second pass reads from B and writes to N. Positions that p does not visit keep their
    // first-pass bytes through this copy.
    std::memcpy(N.data(), B, L);
    uint32_t p = L / 2;
    for (uint32_t j = 0; j < L; ++j) {
      e += B[r.byte(B[r.lt2(p + j)])];
      // This inversion changes what later steps read, but B itself is overwritten by N at the end
      // of the pass.
      if (e & 2) B[j] = static_cast<u8>(~B[j]);
      uint32_t q = r(j + e);
      uint32_t t = static_cast<uint32_t>(B[q]) * B[p];
      t = t + j + ((j + t) >> 8);
      u8 o = static_cast<u8>(t);
      if (j & 1) o = static_cast<u8>(~o);
      N[p] = ror8(o, p);
      p = q;
    }
    std::memcpy(B, N.data(), L);
  }
}

// ---- bytperm; f_last is the last f of the snapshot pass (for oneway_m).
template <class R>
void perm_round(u8* B, uint32_t L, const R& r, u8* N, uint32_t& f_last) {
  for (uint32_t j = 0; j < L; ++j) {
    uint32_t a = B[j];
    uint32_t f = r.lt2(j + r.byte(B[r.byte(a)]));
    if (f & 4) {
      a = static_cast<u8>(~a);
      B[j] = static_cast<u8>(a);
    }
    // With j = 3, a = 200 and B[f] = 100 the inner sum is 20003, its remainder by 257 is 214, and
    // t is 217.
    uint32_t t = j + ((j + a * B[f]) % 257);
    u8 o = static_cast<u8>(t);
    B[j] = (f & 1) ? static_cast<u8>(~o) : o;
    B[f] = ror8(B[f], j);
  }
  std::memcpy(N, B, L);
  uint32_t p = L / 2, f = 0;
  for (uint32_t j = 0; j < L; ++j) {
    f = r.lt2(j + r.byte(B[r.byte(B[r.lt2(p + j)])]));
    if (f & 4) B[j] = static_cast<u8>(~B[j]);
    uint32_t t = (j + static_cast<uint32_t>(B[f]) * B[p]) % 257;
    // The remainder lies in 0 to 256, so t >> 8 adds 1 only for 256, which would otherwise count
    // like 0 in the low byte.
    t = t + j + (t >> 8);
    u8 o = static_cast<u8>(t);
    if (f & 1) o = static_cast<u8>(~o);
    N[p] = ror8(o, p);
    p = f;
  }
  std::memcpy(B, N, L);
  f_last = f;
}

template <class R>
void bytperm_run(u8* B, uint32_t L, uint32_t rounds) {
  R r(L);
  std::vector<u8> N(L);
  uint32_t f;
  for (uint32_t i = 0; i < rounds; ++i) perm_round(B, L, r, N.data(), f);
}

// ---- Rotation walk.  tab[b] is the position byte b read through w and
// reduced by L (signed reading for bytrot, unsigned for the one-way mixes).
template <class R>
void rot_walk(u8* B, uint32_t L, const R& r, uint32_t S, uint32_t P, u8 X, u8 Y,
              const uint32_t* tab) {
  // P is below L and l below S, so under this bound P + l cannot wrap. lm is l reduced by L, and a
  // single subtraction in lt2 replaces the full remainder. The other branch does the same steps
  // but reduces the 32-bit sum P + l, wrapped or not; a change to one loop body must be made in
  // both.
  if (static_cast<uint64_t>(S) + L < (uint64_t(1) << 32) && !r.big) {
    uint32_t lm = 0;
    for (uint32_t l = 0; l < S; ++l) {
      P = tab[B[r.lt2(P + lm)]];
      u8 v = B[P];
      // Bit l mod 8 of the old byte decides which amount rotates it; the other amount then grows
      // by that old byte. X and Y therefore carry the history of the walk.
      if ((v >> (l & 7)) & 1) {
        B[P] = ror8(v, X);
        Y = static_cast<u8>(Y + v);
      } else {
        B[P] = ror8(v, Y);
        X = static_cast<u8>(X + v);
      }
      if (++lm == L) lm = 0;
    }
  } else {
    for (uint32_t l = 0; l < S; ++l) {
      P = tab[B[r(P + l)]];
      u8 v = B[P];
      if ((v >> (l & 7)) & 1) {
        B[P] = ror8(v, X);
        Y = static_cast<u8>(Y + v);
      } else {
        B[P] = ror8(v, Y);
        X = static_cast<u8>(X + v);
      }
    }
  }
}

template <class R>
void signed_table(const R& r, uint32_t* tab) {
  // A byte from 128 up is sign-extended before the reduction: 200 becomes -56, that is 2^32 - 56,
  // which for L = 100 gives position 40, where the unsigned table gives 0.
  for (uint32_t b = 0; b < 256; ++b)
    tab[b] = r(static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(b))));
}
template <class R>
void unsigned_table(const R& r, uint32_t* tab) {
  for (uint32_t b = 0; b < 256; ++b) tab[b] = r.byte(b);
}

template <class R>
void bytrot_run(u8* B, uint32_t L, uint32_t rounds) {
  R r(L);
  uint32_t tab[256];
  signed_table(r, tab);
  // The rounds are one walk of L * rounds steps, not separate passes, so P, X, Y and the bit
  // counter run on across them. B[0] and B[1] are read as start values before the walk changes
  // anything.
  rot_walk(B, L, r, L * rounds, 1 % L, B[0], B[1], tab);
}

// ---- Keyed additive lane mix: forward, backward (down to 1), then a walk of
// `walk` steps.  The sum s runs over the whole call.
template <class R>
void keyed_add_run(u8* B, uint32_t L, uint32_t rounds, uint32_t a, uint64_t walk) {
  R r(L);
  uint32_t s = 0;
  auto step = [&](uint32_t j) {
    uint32_t g = B[j];
    // The key goes into the choice of the partner position here and into the new byte below. The
    // sum and product are taken modulo 2^32 before the reduction.
    uint32_t q = r((a + B[r.byte(g)]) * B[r.next(j)]);
    if (q != j) g += ror8(B[q], j + q);
    B[j] = static_cast<u8>(a + j + g);
    if (!(j & 2)) B[q] = static_cast<u8>(~B[q]);
  };
  for (uint32_t i = 0; i < rounds; ++i) {
    for (uint32_t j = 0; j < L; ++j) step(j);
    // j is unsigned, so the loop has to stop at 1: a test for j >= 0 would not end. Position 0 is
    // therefore stepped only in the forward pass.
    for (uint32_t j = L - 1; j >= 1; --j) step(j);
    uint32_t p = L / 2, km = 0;
    // p + k + a + q never wraps at 2^32 here, so its remainder is that of
    // p + (k mod L) + (a mod L) + q < 4L: three conditional subtractions.
    const bool short_sum = !r.big && static_cast<uint64_t>(a) + walk + 2ull * L < (uint64_t(1) << 32);
    const uint32_t am = r(a);
    for (uint64_t kk = 0; kk < walk; ++kk) {
      uint32_t k = static_cast<uint32_t>(kk);
      uint32_t g = B[km];
      uint32_t m = B[p];
      uint32_t q = r(s + r.byte(m));
      if (q != p) m += ror8(B[q], p + q);
      B[p] = static_cast<u8>(a + k + m);
      if (k & 2) B[q] = static_cast<u8>(~B[q]);
      s += a + g;
      if (short_sum) {
        uint32_t t = p + km + am + q;
        // t is below 4L, so taking off 2L and then L is enough: with L = 10, 37 becomes 17 and
        // then 7.
        t = t >= 2 * L ? t - 2 * L : t;
        p = t >= L ? t - L : t;
      } else {
        p = r(p + k + a + q);
      }
      if (++km == L) km = 0;
    }
  }
}

// ---- Keyed multiplicative lane mix.  backward_first swaps the two first
// passes (vlight_mix_c); the snapshot pass runs `walk` steps.
template <class R>
void keyed_mult_run(u8* B, uint32_t L, uint32_t rounds, uint32_t a, uint64_t walk,
                    bool backward_first) {
  R r(L);
  uint32_t e = L / 2;
  auto M = [&](uint32_t j) {
    uint32_t f = B[j];
    e += B[r.byte(f)];
    if (e & 4) {
      f = static_cast<u8>(~f);
      B[j] = static_cast<u8>(f);
    }
    uint32_t g = a + j + e;
    uint32_t q = r(g);
    // B[j] already equals f here, inverted or not, so the product and the XOR use the same byte.
    // If q is j, the product is a square.
    uint32_t h = (j + (g % 257) + static_cast<uint32_t>(B[q]) * B[j]) ^ f;
    u8 o = static_cast<u8>(h);
    B[j] = (q & 1) ? static_cast<u8>(~o) : o;
    B[q] = ror8(B[q], j);
  };
  // Without a walk no snapshot is needed and N stays empty; the continue below keeps the copies
  // from touching it.
  std::vector<u8> N(walk ? L : 0);
  for (uint32_t i = 0; i < rounds; ++i) {
    if (backward_first) {
      for (uint32_t j = L - 1; j >= 1; --j) M(j);
      for (uint32_t j = 0; j < L; ++j) M(j);
    } else {
      for (uint32_t j = 0; j < L; ++j) M(j);
      for (uint32_t j = L - 1; j >= 1; --j) M(j);
    }
    if (!walk) continue;
    std::memcpy(N.data(), B, L);
    uint32_t p = L / 2, km = 0;
    for (uint64_t kk = 0; kk < walk; ++kk) {
      uint32_t k = static_cast<uint32_t>(kk);
      // km is k reduced by L, which lets lt2 do the work for ordinary lengths.
      uint32_t idx = r.big ? r(p + k) : r.lt2(p + km);
      e += B[r.byte(B[idx])];
      if (e & 2) B[km] = static_cast<u8>(~B[km]);
      uint32_t g = a + k + e;
      uint32_t gq = r(g);
      // The factors come from B, but the XOR takes N[p], so a position visited twice builds on its
      // earlier result.
      uint32_t h = (static_cast<uint32_t>(B[p]) * B[gq] + k + (g % 257)) ^ N[p];
      u8 o = static_cast<u8>(h);
      if (k & 1) o = static_cast<u8>(~o);
      N[p] = ror8(o, p);
      p = gq;
      if (++km == L) km = 0;
    }
    std::memcpy(B, N.data(), L);
  }
}

// Only the low byte of the argument counts, and values above 10 become 3: 2 stays 2, 11 gives 3,
// 256 gives 0 and -1 reads as 255 and gives 3.
inline uint32_t sub_rounds(int32_t arg) {
  uint32_t sub = static_cast<u8>(arg);
  return sub > 10 ? 3 : sub;
}

// A factor outside 0 to 10 becomes 3, and fractions of a step are cut off: for L = 10, 2.5 gives
// 25 steps, 12 gives 30 and 0.05 gives none. NaN fails the comparisons and also gives none.
inline uint64_t factor_steps(double x, uint32_t L) {
  if (x < 0 || x > 10) x = 3.0;
  double t = x * static_cast<double>(L);
  return t >= 1 ? static_cast<uint64_t>(t) : 0;
}

// ---- oneway_k and oneway_m rounds.
template <class R>
void oneway_k_run(u8* B, uint32_t L, uint32_t rounds) {
  R r(L);
  uint32_t tab[256];
  // The table depends on L alone, so one serves all rounds.
  unsigned_table(r, tab);
  for (uint32_t i = 0; i < rounds; ++i) {
    uint32_t f, p;
    mix_a_round(B, L, r, f, p);
    // The walk of 2L steps starts where the mix ended: P is its final p, and the low bytes of p
    // and f + p become the rotation amounts. The end values of mix_a_round are thus part of the
    // result.
    rot_walk(B, L, r, 2 * L, p, static_cast<u8>(p), static_cast<u8>(f + p), tab);
  }
}

template <class R>
void oneway_m_run(u8* B, uint32_t L, uint32_t rounds) {
  R r(L);
  uint32_t tab[256];
  unsigned_table(r, tab);
  std::vector<u8> N(L);
  for (uint32_t i = 0; i < rounds; ++i) {
    uint32_t f;
    perm_round(B, L, r, N.data(), f);
    // perm_round ends with p equal to f, so f alone supplies the start position and both amounts.
    rot_walk(B, L, r, 2 * L, f, static_cast<u8>(f), static_cast<u8>(2 * f), tab);
  }
}

// ---- longblock_mix: neighbour products in place of one byte.
template <class R>
void longblock_run(u8* B, uint32_t L, uint32_t rounds, uint32_t a, uint64_t walk) {
  R r(L);
  uint32_t s = 0;
  for (uint32_t i = 0; i < rounds; ++i) {
    for (uint32_t j = 0; j < L; ++j) {
      uint32_t g = B[j];
      // Three neighbour bytes are multiplied in, so q can land beyond the 65025 that a product of
      // two bytes reaches. Adding 1 after each product keeps a zero byte from wiping out the rest
      // of the chain: it leaves 1, not 0.
      uint32_t q = (a + B[r.byte(g)]) * B[r.near(j + 1)] + 1;
      q = q * B[r.near(j + 3)] + 1;
      q = r(q * B[r.near(j + 7)] + 1);
      if (q != j) g += ror8(B[q], j + q);
      B[j] = static_cast<u8>(a + j + g);
      if (!(j & 2)) B[q] = static_cast<u8>(~B[q]);
    }
    for (uint32_t j = L - 1; j >= 1; --j) {
      uint32_t g = B[j];
      // The backward pass uses the offsets 1, 2 and 6 where the forward pass has 1, 3 and 7. They
      // stay below the d + 8 bound of near().
      uint32_t q = (a + B[r.byte(g)]) * B[r.near(j + 1)] + 1;
      q = q * B[r.near(j + 2)] + 1;
      q = r(q * B[r.near(j + 6)] + 1);
      if (q != j) g += ror8(B[q], j + q);
      B[j] = static_cast<u8>(a + j + g);
      if (!(j & 2)) B[q] = static_cast<u8>(~B[q]);
    }
    uint32_t p = L / 2, km = 0;
    for (uint64_t kk = 0; kk < walk; ++kk) {
      uint32_t k = static_cast<uint32_t>(kk);
      uint32_t g = B[km];
      uint32_t h = B[p];
      uint32_t q = (s + h) * B[r.near(p + 2)] + 1;
      q = q * B[r.near(p + 5)] + 1;
      q = r(q * B[r.near(p + 7)] + 1);
      if (q != p) h += ror8(B[q], p + q);
      B[p] = static_cast<u8>(a + k + h);
      if (k & 2) B[q] = static_cast<u8>(~B[q]);
      s += a + g;
      p = r(p + k + a + q);
      if (++km == L) km = 0;
    }
  }
}

// G and P are the same mix built with red_gen and red_pow2. A length below 2 returns 0 before dst
// is touched.
template <void (*G)(u8*, uint32_t, uint32_t), void (*P)(u8*, uint32_t, uint32_t)>
int dispatch(int32_t L, const u8* src, u8* dst, int32_t rounds) {
  if (L < 2) return 0;
  prepare(L, src, dst);
  if (is_pow2(L))
    P(dst, static_cast<uint32_t>(L), round_count(rounds));
  else
    G(dst, static_cast<uint32_t>(L), round_count(rounds));
  return 1;
}

template <class R>
int keyed_add(int32_t L, const u8* src, u8* dst, int32_t rounds, uint32_t key, uint64_t walk) {
  if (L < 2) return 0;
  prepare(L, src, dst);
  keyed_add_run<R>(dst, static_cast<uint32_t>(L), round_count(rounds), key, walk);
  return 1;
}

template <class R>
int keyed_mult(int32_t L, const u8* src, u8* dst, int32_t rounds, uint32_t key, uint64_t walk,
               bool backward_first) {
  if (L < 2) return 0;
  prepare(L, src, dst);
  keyed_mult_run<R>(dst, static_cast<uint32_t>(L), round_count(rounds), key, walk,
                    backward_first);
  return 1;
}

}  // namespace

int bytmix_a(int32_t L, const unsigned char* s, unsigned char* d, int32_t r) {
  return dispatch<bytmix_a_run<red_gen>, bytmix_a_run<red_pow2>>(L, s, d, r);
}
int bytadd(int32_t L, const unsigned char* s, unsigned char* d, int32_t r) {
  return dispatch<bytadd_run<red_gen>, bytadd_run<red_pow2>>(L, s, d, r);
}
int bytmult(int32_t L, const unsigned char* s, unsigned char* d, int32_t r) {
  return dispatch<bytmult_run<red_gen>, bytmult_run<red_pow2>>(L, s, d, r);
}
int bytperm(int32_t L, const unsigned char* s, unsigned char* d, int32_t r) {
  return dispatch<bytperm_run<red_gen>, bytperm_run<red_pow2>>(L, s, d, r);
}
int bytrot(int32_t L, unsigned char* block, int32_t rounds) {
  return dispatch<bytrot_run<red_gen>, bytrot_run<red_pow2>>(L, block, block, rounds);
}
int oneway_k(int32_t L, const unsigned char* s, unsigned char* d, int32_t r) {
  return dispatch<oneway_k_run<red_gen>, oneway_k_run<red_pow2>>(L, s, d, r);
}
int oneway_m(int32_t L, const unsigned char* s, unsigned char* d, int32_t r) {
  return dispatch<oneway_m_run<red_gen>, oneway_m_run<red_pow2>>(L, s, d, r);
}

int bytadd_a(int32_t L, const unsigned char* s, unsigned char* d, int32_t r, uint32_t key,
             int32_t sub) {
  // A negative L is taken as 0, as it would otherwise convert to a huge count; keyed_add then
  // refuses the length. The product is 64 bits wide because ten times L can exceed 2^32.
  uint64_t walk = static_cast<uint64_t>(L > 0 ? L : 0) * sub_rounds(sub);
  return is_pow2(L) ? keyed_add<red_pow2>(L, s, d, r, key, walk)
                    : keyed_add<red_gen>(L, s, d, r, key, walk);
}
int bytmult_a(int32_t L, const unsigned char* s, unsigned char* d, int32_t r, uint32_t key,
              int32_t sub) {
  uint64_t walk = static_cast<uint64_t>(L > 0 ? L : 0) * sub_rounds(sub);
  return is_pow2(L) ? keyed_mult<red_pow2>(L, s, d, r, key, walk, false)
                    : keyed_mult<red_gen>(L, s, d, r, key, walk, false);
}
int bytadd_f(int32_t L, const unsigned char* s, unsigned char* d, int32_t r, uint32_t key,
             double factor) {
  if (L < 2) return 0;
  uint64_t walk = factor_steps(factor, static_cast<uint32_t>(L));
  return is_pow2(L) ? keyed_add<red_pow2>(L, s, d, r, key, walk)
                    : keyed_add<red_gen>(L, s, d, r, key, walk);
}
int vlight_mult_swapped(uint32_t L, const unsigned char* s, unsigned char* d, int32_t r,
                        uint32_t key, double factor) {
  if (L < 2) return 0;
  // A length above the int32_t range turns negative here and is refused by keyed_mult with 0.
  const int32_t n = static_cast<int32_t>(L);
  uint64_t walk = factor_steps(factor, L);
  return is_pow2(n) ? keyed_mult<red_pow2>(n, s, d, r, key, walk, true)
                    : keyed_mult<red_gen>(n, s, d, r, key, walk, true);
}
int longblock_mix(int32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds,
                  uint32_t key, double factor) {
  if (L < 2) return 0;
  prepare(L, src, dst);
  uint32_t n = static_cast<uint32_t>(L);
  uint64_t walk = factor_steps(factor, n);
  if (is_pow2(L))
    longblock_run<red_pow2>(dst, n, round_count(rounds), key, walk);
  else
    longblock_run<red_gen>(dst, n, round_count(rounds), key, walk);
  return 1;
}

// Pre-mix of the lanes (the family's int_add_offset as first built).
void premix(int32_t L, u8* B, uint32_t start, uint32_t step) {
  // Only the low byte of step matters, since the sums are taken modulo 256.
  const u8 k = static_cast<u8>(step);
  B[0] = static_cast<u8>(B[0] + start);
  u8 run = B[0];
  // A running sum forward, then one backward that starts from the last byte. With bytes 1 2 3,
  // start 0 and step 1, the forward pass gives 1 4 8 and the backward pass 15 13 8.
  for (int32_t i = 1; i < L; ++i) {
    run = static_cast<u8>(run + k + B[i]);
    B[i] = run;
  }
  for (int32_t i = L - 1; i >= 1; --i) {
    run = static_cast<u8>(B[i - 1] + k + run);
    B[i - 1] = run;
  }
}

int develop_ln2(unsigned char* buffer, int32_t L, int32_t rounds, int32_t k, int32_t a, int32_t b) {
  // k = 0 is accepted: no lane is added, so the buffer is filled with zeros and 1 is returned.
  if (k < 0 || L < 2) return 0;
  const size_t n = static_cast<size_t>(L);
  std::vector<u8> lane(buffer, buffer + n), acc(n, 0);
  const uint32_t a8 = static_cast<uint32_t>(a) & 0xff;
  for (int32_t i = 0; i < k; ++i) {
    // The lane is pre-mixed again in each turn, on top of the earlier ones, with a and b both
    // raised by i. The unsigned casts let these sums wrap without signed overflow.
    premix(L, lane.data(), static_cast<uint32_t>(a) + static_cast<uint32_t>(i),
           static_cast<uint32_t>(b) + static_cast<uint32_t>(i));
    // The mix works on a copy, so the next lane follows from the pre-mixed bytes and not from the
    // mixed ones.
    std::vector<u8> mixed = lane;
    // Even lanes, the first included, take the multiplicative mix with key a8 + 6, odd lanes the
    // additive one with a8; both walk 2L steps per round.
    int ok = (i & 1) ? bytadd_a(L, mixed.data(), mixed.data(), rounds, a8, 2)
                     : bytmult_a(L, mixed.data(), mixed.data(), rounds, a8 + 6, 2);
    if (!ok) return 0;
    for (size_t j = 0; j < n; ++j) acc[j] ^= mixed[j];
  }
  // The buffer is written only here, so a return of 0 leaves it as it was.
  std::memcpy(buffer, acc.data(), n);
  return 1;
}

}  // namespace bytmix_reference
