// Internal: remainders by the block length without a hardware division.
//
// red_gen reduces by any length d with Lemire's 64-bit fastmod (two
// multiplications; exact for every 32-bit operand).  Sums of two or three
// values below d are reduced by conditional subtraction, which is exact while
// such a sum cannot wrap at 2^32 (d < 2^30); longer blocks take fastmod on
// the wrapped sum, as the formulas define.  red_pow2 masks with d - 1 and
// gives the same remainders for power-of-two lengths.
#pragma once

#include <cstdint>

namespace bytmix_detail {

inline unsigned char ror8(uint32_t v, uint32_t s) {
  s &= 7;
  v &= 0xff;
  return static_cast<unsigned char>((v >> s) | (v << ((8 - s) & 7)));
}

inline uint32_t ror32(uint32_t v, uint32_t s) {
  s &= 31;
  return s ? (v >> s) | (v << (32 - s)) : v;
}

struct red_gen {
  uint32_t d;
  uint64_t m;
  bool big;
  explicit red_gen(uint32_t len) : d(len), m(~uint64_t(0) / len + 1), big(len >= (1u << 30)) {}
  uint32_t operator()(uint32_t a) const {
    return static_cast<uint32_t>((static_cast<unsigned __int128>(m * a) * d) >> 64);
  }
  uint32_t byte(uint32_t b) const { return b < d ? b : (*this)(b); }
  // x = wrapped sum of two values below d.
  uint32_t lt2(uint32_t x) const {
    if (big) return (*this)(x);
    return x >= d ? x - d : x;
  }
  uint32_t lt3(uint32_t x) const {
    if (big) return (*this)(x);
    x = x >= d ? x - d : x;
    return x >= d ? x - d : x;
  }
  // x below d + 8 (neighbour offsets).
  uint32_t near(uint32_t x) const {
    if (x < d) return x;
    x -= d;
    return x < d ? x : (*this)(x);
  }
  uint32_t next(uint32_t i) const { return i + 1 == d ? 0 : i + 1; }
};

struct red_pow2 {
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

}  // namespace bytmix_detail
