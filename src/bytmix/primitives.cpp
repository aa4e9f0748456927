// Mixing primitives of the byte-mixing family.  Every mix copies its source
// into the destination first and works there, so source and destination may
// be the same array.  Each primitive is written once as a template over the
// length reducer (general, wide or power-of-two mask); all give identical
// bytes.
//
// No branch mispredicts on the bytes: complements chosen by bits of running
// values are XOR masks stored unconditionally, remainders of byte values and
// small sums are conditional moves; the branches left test the index pattern
// or an equality that holds about once in L steps.  Remainders of values
// that move by small steps (the mixes' running sums plus an index) are kept
// as running remainders, one conditional subtraction per step, while the
// value cannot wrap at 2^32; a pass whose values could wrap reduces them
// afresh at every step (fastmod, two multiplications).  The walks' serial
// chain is then two dependent loads and an add with its conditional
// subtraction; the keyed multiplicative walk reads its next index unreduced
// from a mirror of the block's head and adds it in the load's addressing,
// which leaves two loads.

#include <cstring>
#include <type_traits>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "bytmix/bytmix.h"
#include "common/secret_memory.h"
#include "bytmix/bytmix_internal.h"
#include "bytmix/reduce.h"

using ward::bytmix_detail::bit_mask32;
using ward::bytmix_detail::bit_mask8;
using ward::bytmix_detail::mask32;
using ward::bytmix_detail::mask8;
using ward::bytmix_detail::red_gen;
using ward::bytmix_detail::red_pow2;
using ward::bytmix_detail::red_wide;
using ward::bytmix_detail::ror8;
using ward::bytmix_detail::sub_if_ge;

namespace {

typedef unsigned char u8;

inline uint32_t round_count(int32_t rounds) { return rounds > 0 ? static_cast<uint32_t>(rounds) : 0; }

inline void prepare(int32_t L, const u8* src, u8* dst) {
  if (src != dst) std::memmove(dst, src, static_cast<size_t>(L));
}

// Bytes mirrored after the block for the multiplicative walk's unreduced
// next index: a reduced index plus 2 plus a byte.
constexpr uint32_t mirror_bytes = 257;

// The snapshot passes' second block is a ward::wiped_bytes made without
// zeroing (it is copied into before use), on the heap (a stack buffer
// measured slower in the walks) and wiped when it goes.

// All ones when c holds, else zero.
inline uint32_t when(bool c) { return 0u - static_cast<uint32_t>(c); }

// A value that starts below `start` and grows by at most 257 per step stays
// below 2^32 for `steps` steps.
inline bool no_wrap(uint64_t start, uint64_t steps) {
  return start + 257 * steps < (uint64_t(1) << 32);
}

// Remainders by L and by 257 of a value v that moves by small steps.  With
// Run set (v cannot wrap in the pass) they are running values: one
// conditional subtraction per step where the length is wide (and always for
// 257); otherwise v is reduced afresh.  Power-of-two lengths mask.
template <class R, bool Run>
struct running_rem {
  const R r;  // a copy: stores through the block cannot alias it
  uint32_t l = 0, s = 0;  // v mod L, v mod 257
  uint32_t raw = 0;       // v itself (mod 2^32), for power-of-two lengths
  // v0: the value before the first step (exact; may be -1).
  running_rem(const R& rr, int64_t v0) : r(rr), raw(static_cast<uint32_t>(v0)) {
    if (Run) {
      const int64_t d = rr.d;
      l = static_cast<uint32_t>((v0 % d + d) % d);
      s = static_cast<uint32_t>((v0 % 257 + 257) % 257);
    }
  }
  // v grew by step (1 .. 256) and is now v.
  void up(uint32_t v, uint32_t step) {
    if constexpr (R::pow2) {
      raw += step;
      l = raw & r.mask;
    } else if constexpr (Run && R::wide) {
      l = sub_if_ge(l + step, r.d);
    } else {
      l = r(v);
    }
    if constexpr (Run)
      s = sub_if_ge(s + step, 257);
    else
      s = v % 257;
  }
  // v moved by step - 1 (step 0 .. 255) and is now v.  Running remainders
  // take one subtraction while v grows (step 1 .. 255) and a short way for
  // the step back (step 0, once in some 256 steps).
  void down(uint32_t v, uint32_t step) {
    if constexpr (R::pow2) {
      raw += step - 1;
      l = raw & r.mask;
    } else if constexpr (!(Run && R::wide)) {
      l = r(v);
    }
    if constexpr (Run) {
      if (__builtin_expect(step != 0, 1)) {
        if constexpr (R::wide) l = sub_if_ge(l + step - 1, r.d);
        s = sub_if_ge(s + step - 1, 257);
      } else {
        if constexpr (R::wide) l = (l ? l : r.d) - 1;
        s = (s ? s : 257) - 1;
      }
    } else {
      s = v % 257;
    }
  }
};

// x mod L for x the sum of two values below L.
template <class R>
inline uint32_t step_index(const R& r, uint32_t x) {
  if constexpr (R::pow2)
    return x & r.mask;
  else
    return r.lt2(x);
}

// The next index of the multiplicative walks from the running z (the next
// step's p + offset, moved on by y + 2 and kept mod 2^32 for powers of two,
// mod L for wide lengths); other lengths take slow().
template <class R, bool Run, class Slow>
inline uint32_t next_walk_index(const R& r, uint32_t L, uint32_t& z, uint32_t y, Slow slow) {
  if constexpr (R::pow2) {
    z += y + 2;
    return z & r.mask;
  } else if constexpr (Run && R::wide) {
    z = sub_if_ge(z + y + 2, L);
    return z;
  } else {
    return slow();
  }
}

// The end of a keyed walk step k at p with partner q and value m:
// m += ror8(B[q], p + q) unless q = p; B[p] = a + k + m; B[q] complemented
// when bit 1 of k is set; s += a + g; p = (p + k + a + q) mod L, from the
// running pc = (p + k + a) mod L and c = (k + a) mod L when they run.
template <class R, bool Run>
inline void end_walk_step(u8* B, const R& r, uint32_t k, uint32_t a, uint32_t g, uint32_t m,
                          uint32_t q, uint32_t pc, uint32_t& p, uint32_t& s, uint32_t& c) {
  if (q != p) m += ror8(B[q], p + q);
  B[p] = static_cast<u8>(a + k + m);
  if (k & 2) B[q] = static_cast<u8>(~B[q]);
  s += a + g;
  if constexpr (Run) {
    // p + k + a + q does not wrap: the sum of the running remainders.
    p = step_index(r, pc + q);
    c = r.next(c);
  } else {
    p = r(p + k + a + q);
  }
}

// ---- bytmix_a: forward pass and walk pass; the walk's last f and final p
// are the starting values of oneway_k's rotation walk.
//   forward, step c: d = B[c]; e = B[B[c + 1] * d mod L] mod L;
//     d += ror8(B[e], c + e) unless e = c; B[c] = 63 + c + d;
//     B[e] complemented when c is even.
//   walk, step j: v = B[p]; f = v mod L; v += ror8(B[f], p + f) unless
//     f = p; B[p] = j + v + 63; B[f] complemented when j is odd;
//     p = (p + f + j) mod L.
template <class R>
void mix_a_round(u8* B, uint32_t L, const R r, uint32_t& f_last, uint32_t& p_end) {
  for (uint32_t c = 0; c < L; ++c) {
    uint32_t d = B[c];
    const uint32_t e = r.byte(B[r(static_cast<uint32_t>(B[r.next(c)]) * d)]);
    if (e != c) d += ror8(B[e], c + e);
    B[c] = static_cast<u8>(63 + c + d);
    if (!(c & 1)) B[e] = static_cast<u8>(~B[e]);
  }
  uint32_t p = 0, f = 0;
  for (uint32_t j = 0; j < L; ++j) {
    uint32_t v = B[p];
    f = r.byte(v);
    const uint32_t pj = step_index(r, p + j);  // off the chain through v
    if (f != p) v += ror8(B[f], p + f);
    B[p] = static_cast<u8>(j + v + 63);
    if (j & 1) B[f] = static_cast<u8>(~B[f]);
    p = R::wide || R::pow2 ? step_index(r, pj + f) : r.lt3(p + f + j);
  }
  f_last = f;
  p_end = p;
}

template <class R>
void bytmix_a_run(u8* B, uint32_t L, uint32_t rounds) {
  R r(L);
  uint32_t f, p;
  for (uint32_t i = 0; i < rounds; ++i) mix_a_round(B, L, r, f, p);
}

// ---- bytadd: running sum s kept over the rounds.
//   forward, step n: b = B[n]; q = B[n + 1] * B[b mod L] mod L;
//     b += ror8(B[q], n + q) unless q = n; B[n] = 63 + n + b;
//     B[q] complemented when bit 1 of n is clear.
//   walk, step j: c = B[j]; d = B[p]; q = (s + d mod L) mod L;
//     d += ror8(B[q], p + q) unless q = p; B[p] = j + d + 63;
//     B[q] complemented when bit 1 of j is set; p = (p + j + q) mod L; s += c.
template <class R, bool Run>
void add_walk(u8* B, uint32_t L, const R r, uint32_t& s_io) {
  uint32_t s = s_io;  // in a register, not behind the block's stores
  uint32_t p = L / 2;
  uint32_t sm = Run && R::wide ? s % L : 0;  // s mod L
  for (uint32_t j = 0; j < L; ++j) {
    const uint32_t c = B[j];
    uint32_t d = B[p];
    const uint32_t pj = step_index(r, p + j);
    uint32_t q;
    if constexpr (Run && R::wide)
      q = sub_if_ge(sm + d, L);
    else
      q = r(s + r.byte(d));
    if (q != p) d += ror8(B[q], p + q);
    B[p] = static_cast<u8>(j + d + 63);
    if (j & 2) B[q] = static_cast<u8>(~B[q]);
    p = R::wide || R::pow2 ? step_index(r, pj + q) : r.lt3(p + j + q);
    s += c;
    if constexpr (Run && R::wide) sm = sub_if_ge(sm + c, L);
  }
  s_io = s;
}

template <class R>
void bytadd_run(u8* B, uint32_t L, uint32_t rounds) {
  R r(L);
  uint32_t s = 0;
  for (uint32_t i = 0; i < rounds; ++i) {
    for (uint32_t n = 0; n < L; ++n) {
      uint32_t b = B[n];
      const uint32_t q = r(static_cast<uint32_t>(B[r.next(n)]) * B[r.byte(b)]);
      if (q != n) b += ror8(B[q], n + q);
      B[n] = static_cast<u8>(63 + n + b);
      if (!(n & 2)) B[q] = static_cast<u8>(~B[q]);
    }
    if (no_wrap(s, L))
      add_walk<R, true>(B, L, r, s);
    else
      add_walk<R, false>(B, L, r, s);
  }
}

// ---- bytmult: running value e = L/2 kept over rounds and passes.
//   forward, step j, v = j + e: c = B[j]; e += B[c mod L]; c complemented
//     (and stored) when bit 2 of e is set; q = v mod L; t = c * B[q] + j;
//     B[j] = t + (t >> 8), complemented when q is odd; B[q] = ror8(B[q], j).
//   snapshot pass into N, step j: e += B[B[(p + j) mod L] mod L]; B[j]
//     complemented when bit 1 of e is set; q = (j + e) mod L;
//     t = B[q] * B[p]; t += j + ((j + t) >> 8); N[p] = ror8(t, p), t
//     complemented first when j is odd; p = q.
template <class R, bool Run>
void mult_forward(u8* B, uint32_t L, const R r, uint32_t& e_io) {
  uint32_t e = e_io;  // in a register, not behind the block's stores
  running_rem<R, Run> v(r, int64_t(e) - 1);
  for (uint32_t j = 0; j < L; ++j) {
    uint32_t c = B[j];
    const uint32_t y = B[r.byte(c)];
    e += y;
    c ^= bit_mask8<2>(e);
    B[j] = static_cast<u8>(c);
    v.up(j + e, y + 1);
    const uint32_t q = v.l;
    uint32_t t = c * B[q] + j;
    t += t >> 8;
    B[j] = static_cast<u8>(t ^ mask8(q));
    B[q] = ror8(B[q], j);
  }
  e_io = e;
}

template <class R, bool Run>
void mult_snapshot(u8* B, u8* N, uint32_t L, const R r, uint32_t& e_io) {
  uint32_t e = e_io;  // in a register, not behind the block's stores
  running_rem<R, Run> v(r, int64_t(e) - 1);
  // z = v + j + 1 = the next step's p + j, kept running as in the keyed
  // walk (keyed_mult_walk).
  uint32_t z = R::pow2 ? e - 1 : v.l;
  uint32_t p = L / 2, idx = p;
  for (uint32_t j = 0; j < L; ++j) {
    const uint32_t y = B[r.byte(B[idx])];
    e += y;
    B[j] ^= bit_mask8<1>(e);
    v.up(j + e, y + 1);
    const uint32_t q = v.l;
    uint32_t t = static_cast<uint32_t>(B[q]) * B[p];
    t = t + j + ((j + t) >> 8);
    N[p] = ror8(t ^ mask8(j), p);
    p = q;
    idx = next_walk_index<R, Run>(r, L, z, y, [&] { return step_index(r, p + j + 1); });
  }
  e_io = e;
}

template <class R>
void bytmult_run(u8* B, uint32_t L, uint32_t rounds) {
  R r(L);
  uint32_t e = L / 2;
  ward::wiped_bytes N(L, false);
  for (uint32_t i = 0; i < rounds; ++i) {
    if (no_wrap(uint64_t(e) + L, L))
      mult_forward<R, true>(B, L, r, e);
    else
      mult_forward<R, false>(B, L, r, e);
    std::memcpy(N.data(), B, L);
    if (no_wrap(uint64_t(e) + L, L))
      mult_snapshot<R, true>(B, N.data(), L, r, e);
    else
      mult_snapshot<R, false>(B, N.data(), L, r, e);
    std::memcpy(B, N.data(), L);
  }
}

// ---- bytperm; f_last is the last f of the snapshot pass (for oneway_m).
//   forward, step j: a = B[j]; f = (j + B[a mod L] mod L) mod L; a
//     complemented (and stored) when bit 2 of f is set;
//     t = j + ((j + a * B[f]) mod 257); B[j] = t, complemented when f is odd;
//     B[f] = ror8(B[f], j).
//   snapshot pass into N, step j: f = (j + B[B[(p + j) mod L] mod L] mod L)
//     mod L; B[j] complemented when bit 2 of f is set;
//     t = (j + B[f] * B[p]) mod 257; t += j + (t >> 8); N[p] = ror8(t, p),
//     t complemented first when f is odd; p = f.
template <class R>
void perm_round(u8* B, uint32_t L, const R r, u8* N, uint32_t& f_last) {
  for (uint32_t j = 0; j < L; ++j) {
    uint32_t a = B[j];
    const uint32_t f = r.lt2(j + r.byte(B[r.byte(a)]));
    a ^= bit_mask8<2>(f);
    B[j] = static_cast<u8>(a);
    const uint32_t t = j + ((j + a * B[f]) % 257);
    B[j] = static_cast<u8>(t ^ mask8(f));
    B[f] = ror8(B[f], j);
  }
  std::memcpy(N, B, L);
  uint32_t p = L / 2, f = 0, idx = p;
  uint32_t c2 = 1 % L;  // (2j + 1) mod L: the next index is (y + 2j + 1) mod L
  for (uint32_t j = 0; j < L; ++j) {
    const uint32_t y = r.byte(B[r.byte(B[idx])]);
    f = r.lt2(j + y);
    B[j] ^= bit_mask8<2>(f);
    uint32_t t = (j + static_cast<uint32_t>(B[f]) * B[p]) % 257;
    t = t + j + (t >> 8);
    N[p] = ror8(t ^ mask8(f), p);
    p = f;
    if constexpr (R::pow2) {
      idx = (y + c2) & r.mask;
      c2 += 2;
    } else if constexpr (R::wide) {
      idx = sub_if_ge(y + c2, L);
      c2 = sub_if_ge(c2 + 2, L);
    } else {
      idx = step_index(r, p + j + 1);
    }
  }
  std::memcpy(B, N, L);
  f_last = f;
}

template <class R>
void bytperm_run(u8* B, uint32_t L, uint32_t rounds) {
  R r(L);
  ward::wiped_bytes N(L, false);
  uint32_t f;
  for (uint32_t i = 0; i < rounds; ++i) perm_round(B, L, r, N.data(), f);
}

// ---- Rotation walk.  The position of byte b is tab[b], b read through w and
// reduced by L (Signed: the signed reading of bytrot; otherwise the unsigned
// reading of the one-way mixes, b itself for wide lengths).  Step l:
// P = pos(B[(P + l) mod L]); v = B[P]; when bit l mod 8 of v is set,
// B[P] = ror8(v, X) and Y += v, otherwise B[P] = ror8(v, Y) and X += v.
template <class R, bool Signed>
void rot_walk(u8* B, uint32_t L, const R r, uint32_t S, uint32_t P, u8 X, u8 Y,
              const uint32_t* tab) {
  auto pos = [&](uint32_t b) {
    if constexpr (!Signed && (R::wide || R::pow2))
      return r.byte(b);
    else
      return tab[b];
  };
  auto step = [&](uint32_t l, uint32_t at) {
    P = pos(B[at]);
    const uint32_t v = B[P];
    const uint32_t bit = (v >> (l & 7)) & 1;
    const uint32_t m = when(bit != 0);
    B[P] = ror8(v, (X & m) | (Y & ~m));
    Y = static_cast<u8>(Y + (v & m));
    X = static_cast<u8>(X + (v & ~m));
  };
  if (static_cast<uint64_t>(S) + L < (uint64_t(1) << 32) && !r.big) {
    uint32_t lm = 0;
    for (uint32_t l = 0; l < S; ++l) {
      step(l, step_index(r, P + lm));
      lm = r.next(lm);
    }
  } else {
    for (uint32_t l = 0; l < S; ++l) step(l, r(P + l));
  }
}

template <class R>
void signed_table(const R& r, uint32_t* tab) {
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
  rot_walk<R, true>(B, L, r, L * rounds, 1 % L, B[0], B[1], tab);
}

// ---- Keyed additive lane mix: forward, backward (down to 1), then a walk of
// `walk` steps.  The sum s runs over the whole call.
//   forward / backward, step j: g = B[j]; q = (a + B[g mod L]) * B[j + 1]
//     mod L; g += ror8(B[q], j + q) unless q = j; B[j] = a + j + g;
//     B[q] complemented when bit 1 of j is clear.
//   walk, step k: g = B[k mod L]; m = B[p]; q = (s + m mod L) mod L;
//     m += ror8(B[q], p + q) unless q = p; B[p] = a + k + m;
//     B[q] complemented when bit 1 of k is set; s += a + g;
//     p = (p + k + a + q) mod L.
template <class R, bool Run>
void keyed_add_walk(u8* B, uint32_t L, const R r, uint32_t a, uint32_t& s_io, uint64_t walk) {
  uint32_t s = s_io;  // in a register, not behind the block's stores
  uint32_t p = L / 2, km = 0;
  const uint32_t am = r(a);
  uint32_t sm = Run && R::wide ? s % L : 0;  // s mod L
  uint32_t c = am;                           // (k + a) mod L
  for (uint64_t kk = 0; kk < walk; ++kk) {
    const uint32_t k = static_cast<uint32_t>(kk);
    const uint32_t g = B[km];
    uint32_t m = B[p];
    uint32_t q, pc = 0, pn = 0;
    if constexpr (Run) pc = step_index(r, p + c);
    // The next p is (pc + q) mod L = (pc + s + m) mod L: pc + s is ready
    // before m is loaded, which leaves one add and its reduction after it.
    if constexpr (Run && R::wide) {
      q = sub_if_ge(sm + m, L);
      pn = sub_if_ge(sub_if_ge(pc + sm, L) + m, L);
    } else if constexpr (Run && R::pow2) {
      q = (s + m) & r.mask;
      pn = (pc + s + m) & r.mask;
    } else {
      q = r(s + r.byte(m));
    }
    end_walk_step<R, Run>(B, r, k, a, g, m, q, pc, p, s, c);
    if constexpr (Run && (R::wide || R::pow2)) p = pn;
    // (am + g) mod L does not wait for sm: one add and reduction on its chain.
    if constexpr (Run && R::wide) sm = sub_if_ge(sm + sub_if_ge(am + g, L), L);
    km = r.next(km);
  }
  s_io = s;
}

template <class R>
void keyed_add_run(u8* B, uint32_t L, uint32_t rounds, uint32_t a, uint64_t walk) {
  R r(L);
  uint32_t s = 0;
  // b1: B[j + 1 mod L] as it stands; returns B[j] as the step leaves it,
  // which the backward pass hands to its next step in a register rather
  // than through the store.
  auto step = [&](uint32_t j, uint32_t b1) {
    uint32_t g = B[j];
    const uint32_t q = r((a + B[r.byte(g)]) * b1);
    u8 v;
    if (q != j) {
      v = static_cast<u8>(a + j + g + ror8(B[q], j + q));
      B[j] = v;
      if (!(j & 2)) B[q] = static_cast<u8>(~B[q]);
    } else {
      v = static_cast<u8>(a + j + g);
      if (!(j & 2)) v = static_cast<u8>(~v);
      B[j] = v;
    }
    return v;
  };
  for (uint32_t i = 0; i < rounds; ++i) {
    for (uint32_t j = 0; j < L; ++j) step(j, B[r.next(j)]);
    uint32_t b1 = B[r.next(L - 1)];
    for (uint32_t j = L - 1; j >= 1; --j) b1 = step(j, b1);
    // Running remainders hold while neither p + k + a + q nor s + m wraps.
    const bool run = !r.big && uint64_t(a) + walk + 2ull * L < (uint64_t(1) << 32) &&
                     uint64_t(s) + walk * (uint64_t(a) + 255) + 255 < (uint64_t(1) << 32);
    if (run)
      keyed_add_walk<R, true>(B, L, r, a, s, walk);
    else
      keyed_add_walk<R, false>(B, L, r, a, s, walk);
  }
}

// ---- Keyed multiplicative lane mix.  backward_first swaps the two first
// passes (vlight_mix_c); the snapshot pass runs `walk` steps.
//   forward / backward, step j, g = a + j + e: f = B[j]; e += B[f mod L];
//     f complemented (and stored) when bit 2 of e is set; q = g mod L;
//     B[j] = (j + g mod 257 + B[q] * f) XOR f, complemented when q is odd;
//     B[q] = ror8(B[q], j).
//   walk into N, step k, g = a + k + e: e += B[B[(p + k) mod L] mod L];
//     B[k mod L] complemented when bit 1 of e is set; q = g mod L;
//     h = (B[p] * B[q] + k + g mod 257) XOR N[p]; N[p] = ror8(h, p), h
//     complemented first when k is odd; p = q.
// The next step's two reads are made before this step's write at q, whose
// place is known late, and made again in the rare step where it lands on
// one of them: the processor then need not hold them behind that write.
template <class R, bool Run, bool Down>
void keyed_mult_pass(u8* B, const R r, uint32_t a, uint32_t& e_io, uint32_t j, uint32_t count) {
  uint32_t e = e_io;  // in a register, not behind the block's stores
  running_rem<R, Run> g(r, int64_t(a) + j + e + (Down ? 1 : -1));
  if (!count) return;
  uint32_t f = B[j];  // only its low byte counts
  uint32_t y = B[r.byte(f)];
  // jn: the next step's place (the last step passes its own, in the block;
  // what it reads there is not used).
  auto step = [&](uint32_t jn) {
    e += y;
    f ^= bit_mask32<2>(e);
    if (Down)
      g.down(a + j + e, y);
    else
      g.up(a + j + e, y + 1);
    const uint32_t q = g.l;
    uint32_t nf, nb, ny;
    if (__builtin_expect(q != j, 1)) {
      const uint32_t bq = B[q];
      B[j] = static_cast<u8>(((j + g.s + bq * f) ^ f) ^ mask32(q));
      nf = B[jn];
      nb = r.byte(nf);
      ny = B[nb];
      B[q] = ror8(bq, j);
      if (q == jn || q == nb) {
        nf = B[jn];
        nb = r.byte(nf);
        ny = B[nb];
      }
    } else {
      // B[j] holds f by now, and its new value goes through the rotation.
      B[j] = ror8(((j + g.s + f * f) ^ f) ^ mask32(q), j);
      nf = B[jn];
      nb = r.byte(nf);
      ny = B[nb];
    }
    f = nf;
    y = ny;
    j = jn;
  };
  const uint32_t last = Down ? j - (count - 1) : j + (count - 1);
  while (j != last) step(Down ? j - 1 : j + 1);
  step(j);
  e_io = e;
}

template <class R, bool Run>
void keyed_mult_walk(u8* B, u8* N, uint32_t L, const R r, uint32_t a, uint32_t& e_io,
                     uint64_t walk) {
  uint32_t e = e_io;  // in a register, not behind the block's stores
  running_rem<R, Run> g(r, int64_t(a) + e - 1);
  // z = g + k + 1 = the next step's p + k + 1, kept running (mod L where the
  // length is wide, mod 2^32 for powers of two) so that the walk's serial
  // chain is the two loads and one add with its conditional subtraction.
  uint32_t z = R::pow2 ? a + e - 1 : g.l;
  uint32_t p = L / 2, idx = p;
  for (uint64_t done = 0; done < walk; done += L) {
    const uint32_t n = static_cast<uint32_t>(walk - done < L ? walk - done : L);
    const uint32_t k0 = static_cast<uint32_t>(done);
    for (uint32_t km = 0; km < n; ++km) {
      const uint32_t k = k0 + km;
      const uint32_t y = B[r.byte(B[idx])];
      e += y;
      B[km] ^= bit_mask8<1>(e);
      g.up(a + k + e, y + 1);
      const uint32_t q = g.l;
      const uint32_t h = (static_cast<uint32_t>(B[p]) * B[q] + k + g.s) ^ N[p];
      N[p] = ror8(h ^ mask8(k), p);
      p = q;
      idx = next_walk_index<R, Run>(
          r, L, z, y, [&] { return r.big ? r(p + k + 1) : step_index(r, p + r.next(km)); });
    }
  }
  e_io = e;
}

// The walk above for lengths from 257 up whose remainders run: it reads a
// copy W of the block followed by a mirror of its first 257 bytes, kept in
// step with the walk's writes, so that the next index is read unreduced
// (below L + 257) and its reduction leaves the serial chain.
template <class R>
void keyed_mult_walk_mirrored(u8* W, u8* N, uint32_t L, const R r, uint32_t a, uint32_t& e_io,
                              uint64_t walk) {
  uint32_t e = e_io;
  running_rem<R, true> g(r, int64_t(a) + e - 1);
  uint32_t zr = g.l + 2;  // (the next step's p + k + 1) mod L, plus 2
  uint32_t p = L / 2, y = 0;
  // The next index is zr + y: the walk reads at[y] with at = W + zr, so the
  // add is the load's own addressing and the chain is the two loads alone.
  const u8* at = W + p;
  auto step = [&](uint32_t k, u8* wk, auto mirrored) {
    y = W[at[y]];
    e += y;
    const uint32_t m = bit_mask32<1>(e);
    wk[0] = static_cast<u8>(wk[0] ^ m);
    if constexpr (decltype(mirrored)::value) wk[L] = static_cast<u8>(wk[L] ^ m);
    g.up(a + k + e, y + 1);
    const uint32_t q = g.l;
    const uint32_t h = (static_cast<uint32_t>(W[p]) * W[q] + k + g.s) ^ N[p];
    N[p] = ror8(h ^ mask32(k), p);
    p = q;
    at = W + zr;
    if constexpr (R::pow2)
      zr = ((zr + y) & r.mask) + 2;
    else
      zr = sub_if_ge(zr + y, L) + 2;
  };
  for (uint64_t done = 0; done < walk; done += L) {
    const uint32_t n = static_cast<uint32_t>(walk - done < L ? walk - done : L);
    const uint32_t k0 = static_cast<uint32_t>(done);
    const uint32_t head = n < mirror_bytes ? n : mirror_bytes;
    uint32_t k = k0;
    u8* wk = W;
    for (; k < k0 + head; ++k, ++wk) step(k, wk, std::true_type{});
    for (; k < k0 + n; ++k, ++wk) step(k, wk, std::false_type{});
  }
  e_io = e;
}

template <class R>
void keyed_mult_run(u8* B, uint32_t L, uint32_t rounds, uint32_t a, uint64_t walk,
                    bool backward_first) {
  R r(L);
  uint32_t e = L / 2;
  auto forward = [&] {
    if (no_wrap(uint64_t(a) + e + L, L))
      keyed_mult_pass<R, true, false>(B, r, a, e, 0, L);
    else
      keyed_mult_pass<R, false, false>(B, r, a, e, 0, L);
  };
  auto backward = [&] {
    if (no_wrap(uint64_t(a) + e + L, L))
      keyed_mult_pass<R, true, true>(B, r, a, e, L - 1, L - 1);
    else
      keyed_mult_pass<R, false, true>(B, r, a, e, L - 1, L - 1);
  };
  ward::wiped_bytes N(walk ? L : 0, false);
  const bool mirrored = (R::wide || R::pow2) && L >= mirror_bytes && walk;
  ward::wiped_bytes W(mirrored ? L + mirror_bytes : 0, false);
  for (uint32_t i = 0; i < rounds; ++i) {
    if (backward_first) {
      backward();
      forward();
    } else {
      forward();
      backward();
    }
    if (!walk) continue;
    std::memcpy(N.data(), B, L);
    const bool run = !r.big && no_wrap(uint64_t(a) + e + walk, walk);
    if (run && mirrored) {
      std::memcpy(W.data(), B, L);
      std::memcpy(W.data() + L, B, mirror_bytes);
      keyed_mult_walk_mirrored(W.data(), N.data(), L, r, a, e, walk);
    } else if (run) {
      keyed_mult_walk<R, true>(B, N.data(), L, r, a, e, walk);
    } else {
      keyed_mult_walk<R, false>(B, N.data(), L, r, a, e, walk);
    }
    std::memcpy(B, N.data(), L);
  }
}

inline uint32_t sub_rounds(int32_t arg) {
  uint32_t sub = static_cast<u8>(arg);
  return sub > 10 ? 3 : sub;
}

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
  unsigned_table(r, tab);
  for (uint32_t i = 0; i < rounds; ++i) {
    uint32_t f, p;
    mix_a_round(B, L, r, f, p);
    rot_walk<R, false>(B, L, r, 2 * L, p, static_cast<u8>(p), static_cast<u8>(f + p), tab);
  }
}

template <class R>
void oneway_m_run(u8* B, uint32_t L, uint32_t rounds) {
  R r(L);
  uint32_t tab[256];
  unsigned_table(r, tab);
  ward::wiped_bytes N(L, false);
  for (uint32_t i = 0; i < rounds; ++i) {
    uint32_t f;
    perm_round(B, L, r, N.data(), f);
    rot_walk<R, false>(B, L, r, 2 * L, f, static_cast<u8>(f), static_cast<u8>(2 * f), tab);
  }
}

// ---- longblock_mix: neighbour products in place of one byte.
template <class R, bool Run>
void longblock_walk(u8* B, const R r, uint32_t a, uint32_t& s_io, uint64_t walk) {
  uint32_t s = s_io;  // in a register, not behind the block's stores
  const uint32_t L = r.d;
  uint32_t p = L / 2, km = 0;
  uint32_t c = r(a);  // (k + a) mod L
  for (uint64_t kk = 0; kk < walk; ++kk) {
    const uint32_t k = static_cast<uint32_t>(kk);
    const uint32_t g = B[km];
    uint32_t h = B[p];
    uint32_t pc = 0;
    if constexpr (Run) pc = step_index(r, p + c);
    uint32_t q = (s + h) * B[r.near(p + 2)] + 1;
    q = q * B[r.near(p + 5)] + 1;
    q = r(q * B[r.near(p + 7)] + 1);
    end_walk_step<R, Run>(B, r, k, a, g, h, q, pc, p, s, c);
    km = r.next(km);
  }
  s_io = s;
}

template <class R>
void longblock_run(u8* B, uint32_t L, uint32_t rounds, uint32_t a, uint64_t walk) {
  R r(L);
  uint32_t s = 0;
  for (uint32_t i = 0; i < rounds; ++i) {
    for (uint32_t j = 0; j < L; ++j) {
      uint32_t g = B[j];
      uint32_t q = (a + B[r.byte(g)]) * B[r.near(j + 1)] + 1;
      q = q * B[r.near(j + 3)] + 1;
      q = r(q * B[r.near(j + 7)] + 1);
      if (q != j) g += ror8(B[q], j + q);
      B[j] = static_cast<u8>(a + j + g);
      if (!(j & 2)) B[q] = static_cast<u8>(~B[q]);
    }
    for (uint32_t j = L - 1; j >= 1; --j) {
      uint32_t g = B[j];
      uint32_t q = (a + B[r.byte(g)]) * B[r.near(j + 1)] + 1;
      q = q * B[r.near(j + 2)] + 1;
      q = r(q * B[r.near(j + 6)] + 1);
      if (q != j) g += ror8(B[q], j + q);
      B[j] = static_cast<u8>(a + j + g);
      if (!(j & 2)) B[q] = static_cast<u8>(~B[q]);
    }
    if (!r.big && uint64_t(a) + walk + 2ull * L < (uint64_t(1) << 32))
      longblock_walk<R, true>(B, r, a, s, walk);
    else
      longblock_walk<R, false>(B, r, a, s, walk);
  }
}

// Runs a mix with the reducer its length takes: the mask for powers of two,
// the wide form from 257 bytes up, the general form below.
template <void (*G)(u8*, uint32_t, uint32_t), void (*W)(u8*, uint32_t, uint32_t),
          void (*P)(u8*, uint32_t, uint32_t)>
int dispatch(int32_t L, const u8* src, u8* dst, int32_t rounds) {
  if (L < 2) return 0;
  prepare(L, src, dst);
  const uint32_t n = static_cast<uint32_t>(L);
  if (ispowof2(L))
    P(dst, n, round_count(rounds));
  else if (ward::bytmix_detail::is_wide(n))
    W(dst, n, round_count(rounds));
  else
    G(dst, n, round_count(rounds));
  return 1;
}

template <void (*F)(u8*, uint32_t, uint32_t)>
int run_form(int32_t L, const u8* src, u8* dst, int32_t rounds) {
  if (L < 2) return 0;
  prepare(L, src, dst);
  F(dst, static_cast<uint32_t>(L), round_count(rounds));
  return 1;
}

}  // namespace

bool ispowof2(int32_t n) { return n >= 2 && (n & (n - 1)) == 0; }

// The pre-mix is two running byte sums, B[i] += k + B[i - 1] upwards and
// then B[i - 1] += k + B[i] downwards; with SSE2 sixteen bytes at a time
// (a prefix sum in four shifted adds, plus the running byte).
int int_add_offset(int32_t L, unsigned char* B, uint32_t start, uint32_t step) {
  if (L < 2) return 0;
  const u8 k = static_cast<u8>(step);
  const uint32_t n = static_cast<uint32_t>(L);
  B[0] = static_cast<u8>(B[0] + start);
  uint32_t i = 1;
#if defined(__SSE2__)
  const __m128i kv = _mm_set1_epi8(static_cast<char>(k));
  __m128i run = _mm_set1_epi8(static_cast<char>(B[0]));
  for (; i + 16 <= n; i += 16) {
    __m128i v = _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(B + i)), kv);
    v = _mm_add_epi8(v, _mm_slli_si128(v, 1));
    v = _mm_add_epi8(v, _mm_slli_si128(v, 2));
    v = _mm_add_epi8(v, _mm_slli_si128(v, 4));
    v = _mm_add_epi8(v, _mm_slli_si128(v, 8));
    v = _mm_add_epi8(v, run);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(B + i), v);
    run = _mm_shuffle_epi32(_mm_shufflehi_epi16(_mm_unpackhi_epi8(v, v), 0xff), 0xff);
  }
#endif
  for (; i < n; ++i) B[i] = static_cast<u8>(B[i - 1] + (k + B[i]));
  // Downwards: B[t] += k + B[t + 1] for t = n - 2 .. 0.
  uint32_t t = n - 1;  // places below t are left
#if defined(__SSE2__)
  run = _mm_set1_epi8(static_cast<char>(B[n - 1]));
  for (; t >= 16; t -= 16) {
    u8* at = B + t - 16;
    __m128i v = _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), kv);
    v = _mm_add_epi8(v, _mm_srli_si128(v, 1));
    v = _mm_add_epi8(v, _mm_srli_si128(v, 2));
    v = _mm_add_epi8(v, _mm_srli_si128(v, 4));
    v = _mm_add_epi8(v, _mm_srli_si128(v, 8));
    v = _mm_add_epi8(v, run);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v);
    run = _mm_shuffle_epi32(_mm_shufflelo_epi16(_mm_unpacklo_epi8(v, v), 0), 0);
  }
#endif
  for (; t >= 1; --t) B[t - 1] = static_cast<u8>(B[t - 1] + k + B[t]);
  return 1;
}

int int_add(int32_t L, unsigned char* block, int32_t k) {
  if (L < 2) return 1;
  return int_add_offset(L, block, 0, static_cast<uint32_t>(k));
}

int int_add_ext(int32_t L, unsigned char* block, int32_t M, const unsigned char* ext,
                uint32_t start, uint32_t step) {
  if (L < 2) return 0;
  if (M <= 0 || !ext) return int_add_offset(L, block, start, step);
  ward::wiped_bytes w(static_cast<size_t>(L) + static_cast<size_t>(M), false);
  std::memcpy(w.data(), block, static_cast<size_t>(L));
  std::memcpy(w.data() + L, ext, static_cast<size_t>(M));
  int_add_offset(L + M, w.data(), start, step);
  std::memcpy(block, w.data(), static_cast<size_t>(L));
  return 1;
}

int bytmix_a(int32_t L, const unsigned char* s, unsigned char* d, int32_t r) {
  return dispatch<bytmix_a_run<red_gen>, bytmix_a_run<red_wide>, bytmix_a_run<red_pow2>>(L, s, d, r);
}
int bytadd(int32_t L, const unsigned char* s, unsigned char* d, int32_t r) {
  return dispatch<bytadd_run<red_gen>, bytadd_run<red_wide>, bytadd_run<red_pow2>>(L, s, d, r);
}
int bytmult(int32_t L, const unsigned char* s, unsigned char* d, int32_t r) {
  return dispatch<bytmult_run<red_gen>, bytmult_run<red_wide>, bytmult_run<red_pow2>>(L, s, d, r);
}
int bytperm(int32_t L, const unsigned char* s, unsigned char* d, int32_t r) {
  return dispatch<bytperm_run<red_gen>, bytperm_run<red_wide>, bytperm_run<red_pow2>>(L, s, d, r);
}
int bytmix_a_gen(int32_t L, const unsigned char* s, unsigned char* d, int32_t r) {
  return run_form<bytmix_a_run<red_gen>>(L, s, d, r);
}
int bytmix_a_pow2(int32_t L, const unsigned char* s, unsigned char* d, int32_t r) {
  return run_form<bytmix_a_run<red_pow2>>(L, s, d, r);
}
int bytadd_gen(int32_t L, const unsigned char* s, unsigned char* d, int32_t r) {
  return run_form<bytadd_run<red_gen>>(L, s, d, r);
}
int bytadd_pow2(int32_t L, const unsigned char* s, unsigned char* d, int32_t r) {
  return run_form<bytadd_run<red_pow2>>(L, s, d, r);
}
int bytmult_gen(int32_t L, const unsigned char* s, unsigned char* d, int32_t r) {
  return run_form<bytmult_run<red_gen>>(L, s, d, r);
}
int bytmult_pow2(int32_t L, const unsigned char* s, unsigned char* d, int32_t r) {
  return run_form<bytmult_run<red_pow2>>(L, s, d, r);
}
int bytperm_gen(int32_t L, const unsigned char* s, unsigned char* d, int32_t r) {
  return run_form<bytperm_run<red_gen>>(L, s, d, r);
}
int bytperm_pow2(int32_t L, const unsigned char* s, unsigned char* d, int32_t r) {
  return run_form<bytperm_run<red_pow2>>(L, s, d, r);
}
int bytmix_a_pow2_checked(int32_t L, const unsigned char* s, unsigned char* d, int32_t r) {
  return bytmix_a_pow2(L, s, d, r);
}
int bytadd_pow2_checked(int32_t L, const unsigned char* s, unsigned char* d, int32_t r) {
  return bytadd_pow2(L, s, d, r);
}
int bytperm_pow2_checked(int32_t L, const unsigned char* s, unsigned char* d, int32_t r) {
  return bytperm_pow2(L, s, d, r);
}

int bytrot(int32_t L, unsigned char* block, int32_t rounds) {
  return dispatch<bytrot_run<red_gen>, bytrot_run<red_wide>, bytrot_run<red_pow2>>(L, block, block, rounds);
}
int bytrot_pow2(int32_t L, unsigned char* block, int32_t rounds) {
  return run_form<bytrot_run<red_pow2>>(L, block, block, rounds);
}

namespace {

// The reducer by length, as dispatch chooses it, for the keyed mixes.
template <template <class> class Run, class... A>
int by_length(int32_t L, A... args) {
  if (L < 2) return 0;
  const uint32_t n = static_cast<uint32_t>(L);
  if (ispowof2(L)) return Run<red_pow2>::go(n, args...);
  if (ward::bytmix_detail::is_wide(n)) return Run<red_wide>::go(n, args...);
  return Run<red_gen>::go(n, args...);
}

template <class R>
struct keyed_add {
  static int go(uint32_t L, const u8* src, u8* dst, int32_t rounds, uint32_t key, uint64_t walk) {
    if (L < 2) return 0;
    prepare(static_cast<int32_t>(L), src, dst);
    keyed_add_run<R>(dst, L, round_count(rounds), key, walk);
    return 1;
  }
};

template <class R>
struct keyed_mult {
  static int go(uint32_t L, const u8* src, u8* dst, int32_t rounds, uint32_t key, uint64_t walk,
                bool backward_first) {
    if (L < 2) return 0;
    prepare(static_cast<int32_t>(L), src, dst);
    keyed_mult_run<R>(dst, L, round_count(rounds), key, walk, backward_first);
    return 1;
  }
};

template <class R>
struct longblock {
  static int go(uint32_t L, const u8* src, u8* dst, int32_t rounds, uint32_t key, uint64_t walk) {
    prepare(static_cast<int32_t>(L), src, dst);
    longblock_run<R>(dst, L, round_count(rounds), key, walk);
    return 1;
  }
};

uint64_t sub_walk(int32_t L, int32_t sub) {
  return static_cast<uint64_t>(L > 0 ? L : 0) * sub_rounds(sub);
}

}  // namespace

int bytadd_a(int32_t L, const unsigned char* s, unsigned char* d, int32_t r, uint32_t key,
             int32_t sub) {
  return by_length<keyed_add>(L, s, d, r, key, sub_walk(L, sub));
}
int bytmult_a(int32_t L, const unsigned char* s, unsigned char* d, int32_t r, uint32_t key,
              int32_t sub) {
  return by_length<keyed_mult>(L, s, d, r, key, sub_walk(L, sub), false);
}
int bytadd_a_pow2(int32_t L, const unsigned char* s, unsigned char* d, int32_t r, uint32_t key,
                  int32_t sub) {
  return keyed_add<red_pow2>::go(static_cast<uint32_t>(L > 0 ? L : 0), s, d, r, key,
                                 sub_walk(L, sub));
}
int bytmult_a_pow2(int32_t L, const unsigned char* s, unsigned char* d, int32_t r, uint32_t key,
                   int32_t sub) {
  return keyed_mult<red_pow2>::go(static_cast<uint32_t>(L > 0 ? L : 0), s, d, r, key,
                                  sub_walk(L, sub), false);
}
int bytadd_f(int32_t L, const unsigned char* s, unsigned char* d, int32_t r, uint32_t key,
             double factor) {
  if (L < 2) return 0;
  return by_length<keyed_add>(L, s, d, r, key, factor_steps(factor, static_cast<uint32_t>(L)));
}
int bytadd_f_pow2(int32_t L, const unsigned char* s, unsigned char* d, int32_t r, uint32_t key,
                  double factor) {
  if (L < 2) return 0;
  return keyed_add<red_pow2>::go(static_cast<uint32_t>(L), s, d, r, key,
                                 factor_steps(factor, static_cast<uint32_t>(L)));
}

// Used by vlight_mix_c: the multiplicative lane mix with its passes swapped.
int vlight_mult_swapped(uint32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds,
                        uint32_t key, double factor) {
  if (L < 2) return 0;
  return by_length<keyed_mult>(static_cast<int32_t>(L), src, dst, rounds, key,
                               factor_steps(factor, L), true);
}

int oneway_k(int32_t L, const unsigned char* s, unsigned char* d, int32_t r) {
  return dispatch<oneway_k_run<red_gen>, oneway_k_run<red_wide>, oneway_k_run<red_pow2>>(L, s, d, r);
}
int oneway_m(int32_t L, const unsigned char* s, unsigned char* d, int32_t r) {
  return dispatch<oneway_m_run<red_gen>, oneway_m_run<red_wide>, oneway_m_run<red_pow2>>(L, s, d, r);
}
int oneway_k_round(int32_t L, const unsigned char* s, unsigned char* d) { return oneway_k(L, s, d, 1); }
int oneway_m_round(int32_t L, const unsigned char* s, unsigned char* d) { return oneway_m(L, s, d, 1); }
int oneway_k_pow2(int32_t L, const unsigned char* s, unsigned char* d, int32_t r) {
  return run_form<oneway_k_run<red_pow2>>(L, s, d, r);
}
int oneway_m_pow2(int32_t L, const unsigned char* s, unsigned char* d, int32_t r) {
  return run_form<oneway_m_run<red_pow2>>(L, s, d, r);
}

namespace {
int oneway_keyed(int (*fn)(int32_t, const u8*, u8*, int32_t), int32_t L, const u8* src, u8* dst,
                 int32_t M, const u8* key, int32_t rounds) {
  if (M < 0 || !key) M = 0;
  ward::wiped_bytes w(static_cast<size_t>(L) + static_cast<size_t>(M), false);
  std::memcpy(w.data(), src, static_cast<size_t>(L));
  if (M) std::memcpy(w.data() + L, key, static_cast<size_t>(M));
  int rc = fn(L + M, w.data(), w.data(), rounds);
  if (rc) std::memcpy(dst, w.data() + M / 2, static_cast<size_t>(L));
  return rc;
}
}  // namespace

int oneway_k_keyed(int32_t L, const unsigned char* src, unsigned char* dst, int32_t M,
                   const unsigned char* key, int32_t rounds) {
  if (L < 2) return 0;
  return oneway_keyed(oneway_k, L, src, dst, M, key, rounds);
}
int oneway_m_keyed(int32_t L, const unsigned char* src, unsigned char* dst, int32_t M,
                   const unsigned char* key, int32_t rounds) {
  if (L < 2) return 1;
  return oneway_keyed(oneway_m, L, src, dst, M, key, rounds);
}

int longblock_mix(int32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds,
                  uint32_t key, double factor) {
  if (L < 2) return 0;
  return by_length<longblock>(L, src, dst, rounds, key,
                              factor_steps(factor, static_cast<uint32_t>(L)));
}

static_assert(sizeof(state65) == 65, "state65 is mixed as one 65-byte block");

int state65::mix_a(state65& dst) const {
  return oneway_k_round(65, reinterpret_cast<const u8*>(this), reinterpret_cast<u8*>(&dst));
}
int state65::mix_b(state65& dst) const {
  return oneway_m_round(65, reinterpret_cast<const u8*>(this), reinterpret_cast<u8*>(&dst));
}
int state65::develop(state65& out) const {
  if (&out != this) out = *this;
  for (int i = 0; i < 2; ++i) {
    int_add_offset(65, reinterpret_cast<u8*>(&out), 127, 1);
    if (!out.mix_b(out)) return 0;
    if (!out.mix_a(out)) return 0;
  }
  return 1;
}

int bit_get(const unsigned char* bytes, uint32_t i) { return (bytes[i >> 3] >> (i & 7)) & 1; }
void bit_invert(unsigned char* bytes, uint32_t i) {
  bytes[i >> 3] = static_cast<u8>(bytes[i >> 3] ^ (1u << (i & 7)));
}
void bit_set(unsigned char* bytes, uint32_t i, unsigned char value) {
  if (value)
    bytes[i >> 3] = static_cast<u8>(bytes[i >> 3] | (1u << (i & 7)));
  else
    bytes[i >> 3] = static_cast<u8>(bytes[i >> 3] & ~(1u << (i & 7)));
}
void bits_break_runs(unsigned char* bytes, uint32_t n) {
  int prev_old = bit_get(bytes, 0);
  for (uint32_t i = 1; i <= n && i != 0; ++i) {
    int cur = bit_get(bytes, i);
    if (cur == prev_old) bit_invert(bytes, i);
    prev_old = cur;
  }
  int last_old = n == 0 ? 1 : prev_old;
  if (last_old == bit_get(bytes, 0)) bit_invert(bytes, 0);
}
uint32_t bits_gather(const unsigned char* bytes, int32_t M, uint32_t start, signed char count) {
  int c = count > 16 ? 16 : count;
  if (c <= 0 || M <= 0) return 0;
  start %= 8u * static_cast<uint32_t>(M);
  uint32_t v = 0;
  for (int k = 0; k < c; ++k)
    if (bit_get(bytes, start + static_cast<uint32_t>(k))) v |= 1u << k;
  return v;
}
