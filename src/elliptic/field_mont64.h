// Private: prime-field arithmetic in Montgomery form on N 64-bit words.
//
// Elements are N little-endian words, fully reduced (0 <= x < p), held as
// x*R mod p with R = 2^(64N).  p must be odd and below R; its top word may be
// full (the sums below keep the carry word).  Products and squares are the
// product-scanning kernels of longnumber/mont_columns.h (unrolled for 1-16
// words, column loops above).
//
// Every operation runs in time independent of the element values: sums and
// differences end in masked corrections, the inverse runs a fixed number of
// masked division steps, and the *_mask helpers give all ones or zero for
// the selections of the constant-time point routines.  Only pow() looks at
// its exponent, which callers keep public.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "longnumber/mont_columns.h"
#include "longnumber/words64.h"

namespace ward::ell_fast {

using u64 = uint64_t;
using u128 = unsigned __int128;
using ward::words64::value_barrier;

// All ones when x == 0, else zero.
inline u64 zero_mask(u64 x) { return value_barrier(((x | (0 - x)) >> 63) - 1); }

template <size_t N>
struct field {
  u64 p[N];
  u64 pinv;   // -p^-1 mod 2^64
  u64 one[N]; // R mod p
  u64 r2[N];  // R^2 mod p
  u64 r3[N];  // R^3 mod p

  // p: N words (odd, p > 1).
  void init(const u64* pw) {
    std::memcpy(p, pw, sizeof p);
    // Newton iteration for p^-1 mod 2^64 (5 steps double the correct bits from 5).
    u64 x = pw[0];
    for (int i = 0; i < 5; ++i) x *= 2 - pw[0] * x;
    pinv = 0 - x;
    // one = R mod p, r2 = R^2 mod p by doubling 1 (mod p) 64N and 128N times.
    u64 t[N] = {};
    t[0] = 1;
    for (size_t i = 0; i < 64 * N; ++i) add(t, t, t);
    std::memcpy(one, t, sizeof one);
    for (size_t i = 0; i < 64 * N; ++i) add(t, t, t);
    std::memcpy(r2, t, sizeof r2);
    mul(r3, r2, r2);
  }

  static bool is_zero(const u64* a) { return is_zero_mask(a) != 0; }
  static bool eq(const u64* a, const u64* b) { return eq_mask(a, b) != 0; }
  // All ones when a == 0 (or a == b), else zero.
  static u64 is_zero_mask(const u64* a) {
    u64 o = 0;
    for (size_t i = 0; i < N; ++i) o |= a[i];
    return zero_mask(o);
  }
  static u64 eq_mask(const u64* a, const u64* b) {
    u64 o = 0;
    for (size_t i = 0; i < N; ++i) o |= a[i] ^ b[i];
    return zero_mask(o);
  }
  // r := a where mask is all ones (mask all ones or zero).
  static void cmov(u64* r, const u64* a, u64 mask) {
    for (size_t i = 0; i < N; ++i) r[i] ^= (r[i] ^ a[i]) & mask;
  }
  static void copy(u64* r, const u64* a) { std::memcpy(r, a, N * sizeof(u64)); }
  static void zero(u64* r) { std::memset(r, 0, N * sizeof(u64)); }

  // r = a - p when c:a >= p (c the carry word above a).
  void final_sub(u64* r, const u64* a, u64 c) const {
    ward::words64::final_sub_masked(r, a, c, p, N);
  }

  void add(u64* r, const u64* a, const u64* b) const {
    u64 s[N];
    u64 c = 0;
    for (size_t i = 0; i < N; ++i) {
      u128 t = (u128)a[i] + b[i] + c;
      s[i] = (u64)t;
      c = (u64)(t >> 64);
    }
    final_sub(r, s, c);
  }

  void sub(u64* r, const u64* a, const u64* b) const {
    u64 s[N];
    u64 borrow = 0;
    for (size_t i = 0; i < N; ++i) {
      u128 d = (u128)a[i] - b[i] - borrow;
      s[i] = (u64)d;
      borrow = (u64)(d >> 64) & 1;
    }
    u64 mask = value_barrier(0 - borrow);
    u64 c = 0;
    for (size_t i = 0; i < N; ++i) {
      u128 t = (u128)s[i] + (p[i] & mask) + c;
      r[i] = (u64)t;
      c = (u64)(t >> 64);
    }
  }

  void neg(u64* r, const u64* a) const {
    u64 z[N] = {};
    sub(r, z, a);
  }

  // r = a*b/R mod p.  r may alias a or b.
  void mul(u64* r, const u64* a, const u64* b) const {
    if constexpr (N <= 16) {
      ward::words64::mont_mul_n<N>(r, a, b, p, pinv);
    } else {
      u64 q[N] = {}, t[N] = {};
      ward::words64::mont_mul_any(r, a, b, p, pinv, N, q, t);
    }
  }

  void sqr(u64* r, const u64* a) const {
    if constexpr (N <= 16) {
      ward::words64::mont_sqr_n<N>(r, a, p, pinv);
    } else {
      u64 q[N] = {}, t[N] = {};
      ward::words64::mont_sqr_any(r, a, p, pinv, N, q, t);
    }
  }

  void to_mont(u64* r, const u64* a) const { mul(r, a, r2); }
  void from_mont(u64* r, const u64* a) const {
    u64 o[N] = {};
    o[0] = 1;
    mul(r, a, o);
  }

  // r = a^e (Montgomery form in and out); e as ew plain words, public: the
  // window digits choose the table entries.
  void pow(u64* r, const u64* a, const u64* e, size_t ew) const {
    // fixed 4-bit windows, left to right
    u64 tab[16][N];
    copy(tab[0], one);
    copy(tab[1], a);
    for (int i = 2; i < 16; ++i) mul(tab[i], tab[i - 1], a);
    u64 acc[N];
    copy(acc, one);
    for (size_t w = ew; w-- > 0;) {
      for (int nib = 15; nib >= 0; --nib) {
        for (int k = 0; k < 4; ++k) sqr(acc, acc);
        unsigned d = (unsigned)(e[w] >> (4 * nib)) & 15;
        if (d) mul(acc, acc, tab[d]);
      }
    }
    copy(r, acc);
    ward::wipe(tab, sizeof tab);
    ward::wipe(acc, sizeof acc);
  }

  // r = a^-1 (Montgomery form); 0 for 0.  Constant time: the divsteps of
  // ward::words64::invmod_odd_ct give (aR)^-1, times R^3 / R makes a^-1 R.
  void inv(u64* r, const u64* a) const {
    u64 t[N] = {};
    ward::words64::invmod_odd_ct(t, a, p, N);
    mul(r, t, r3);
    ward::wipe(t, sizeof t);
  }
};

}  // namespace ward::ell_fast
