// Internal: remainders by the block length without a hardware division, and
// the branch-free selections the mixes use.
//
// red_gen reduces by any length d with Lemire's 64-bit fastmod (two
// multiplications; exact for every 32-bit operand).  Sums of two or three
// values below d are reduced by conditional subtraction, which is exact while
// such a sum cannot wrap at 2^32 (d < 2^30); longer blocks take fastmod on
// the wrapped sum, as the formulas define.  red_wide is red_gen for lengths
// 257 .. 2^30 - 1, where every byte value is its own remainder and a step of
// up to 256 needs one conditional subtraction.  red_pow2 masks with d - 1 and
// gives the same remainders for power-of-two lengths.
#pragma once

#include <cstdint>

namespace ward::bytmix_detail {

inline unsigned char ror8(uint32_t v, uint32_t s) {
#if defined(__clang__)
  return __builtin_rotateright8(static_cast<unsigned char>(v), static_cast<unsigned char>(s & 7));
#elif defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  return __builtin_ia32_rorqi(static_cast<unsigned char>(v), static_cast<int>(s & 7));
#else
  s &= 7;
  v &= 0xff;
  return static_cast<unsigned char>((v >> s) | (v << ((8 - s) & 7)));
#endif
}

inline uint32_t ror32(uint32_t v, uint32_t s) {
  s &= 31;
  return s ? (v >> s) | (v << (32 - s)) : v;
}

// x - d when x >= d, otherwise x; a compare and a conditional move.
inline uint32_t sub_if_ge(uint32_t x, uint32_t d) {
  const uint32_t y = x - d;
  return y < x ? y : x;
}

// 0xff when bit 0 of v is set, otherwise 0: XORed in, it complements a byte
// without a branch on v.
inline unsigned char mask8(uint32_t v) { return static_cast<unsigned char>(0u - (v & 1)); }
// 0xff when bit n of v is set, otherwise 0 (a shift left and an arithmetic
// shift right).
template <int n>
inline unsigned char bit_mask8(uint32_t v) {
  return static_cast<unsigned char>(static_cast<int32_t>(v << (31 - n)) >> 31);
}

// The same masks on 32 bits, for values of which only the low byte counts
// (no zero extension).
inline uint32_t mask32(uint32_t v) { return 0u - (v & 1); }
template <int n>
inline uint32_t bit_mask32(uint32_t v) {
  return static_cast<uint32_t>(static_cast<int32_t>(v << (31 - n)) >> 31);
}

// Both operands are computed; the choice is a conditional move.
inline uint32_t select(bool c, uint32_t yes, uint32_t no) {
  const uint32_t m = 0u - static_cast<uint32_t>(c);
  return (yes & m) | (no & ~m);
}

struct red_gen {
  static constexpr bool pow2 = false, wide = false;
  uint32_t d;
  uint64_t m;
  bool big;
  explicit red_gen(uint32_t len) : d(len), m(~uint64_t(0) / len + 1), big(len >= (1u << 30)) {}
  uint32_t operator()(uint32_t a) const {
    return static_cast<uint32_t>((static_cast<unsigned __int128>(m * a) * d) >> 64);
  }
  uint32_t byte(uint32_t b) const { return select(b < d, b, (*this)(b)); }
  // x = wrapped sum of two values below d.
  uint32_t lt2(uint32_t x) const { return big ? (*this)(x) : sub_if_ge(x, d); }
  uint32_t lt3(uint32_t x) const { return big ? (*this)(x) : sub_if_ge(sub_if_ge(x, d), d); }
  // x below d + 8 (neighbour offsets).
  uint32_t near(uint32_t x) const { return d >= 8 ? sub_if_ge(x, d) : (*this)(x); }
  uint32_t next(uint32_t i) const { return sub_if_ge(i + 1, d); }
};

struct red_wide : red_gen {
  static constexpr bool wide = true;
  explicit red_wide(uint32_t len) : red_gen(len) {}
  uint32_t byte(uint32_t b) const { return b; }
  uint32_t lt2(uint32_t x) const { return sub_if_ge(x, d); }
  uint32_t lt3(uint32_t x) const { return sub_if_ge(sub_if_ge(x, d), d); }
  uint32_t near(uint32_t x) const { return sub_if_ge(x, d); }
};

struct red_pow2 {
  static constexpr bool pow2 = true, wide = false;
  uint32_t d;
  uint32_t mask;
  static constexpr bool big = false;
  explicit red_pow2(uint32_t len) : d(len), mask(len - 1) {}
  uint32_t operator()(uint32_t a) const { return a & mask; }
  uint32_t byte(uint32_t b) const { return b & mask; }
  uint32_t lt2(uint32_t x) const { return x & mask; }
  uint32_t lt3(uint32_t x) const { return x & mask; }
  uint32_t near(uint32_t x) const { return x & mask; }
  uint32_t next(uint32_t i) const { return (i + 1) & mask; }
};

// The wide form applies to non-power-of-two lengths from 257 up.
inline bool is_wide(uint32_t len) { return len >= 257 && len < (1u << 30); }

}  // namespace ward::bytmix_detail
