// JH primitive in the bitsliced form on 64-bit words.
//
// The 1024-bit state is eight rows of 128 bits (two words each).  A round of
// E8: the S-box layer (S0 or S1 per 4-bit group, chosen by the round-constant
// bit) on the columns of rows (0,2,4,6) and (1,3,5,7); the linear layer L
// between the two; then in the odd rows a swap of adjacent 1-, 2-, 4-, 8-,
// 16-, 32- or 64-bit groups, cycling with the round number mod 7.  Grouping
// and degrouping vanish in this form, so H is the state itself.  The 42
// rounds run as six passes of seven unrolled rounds.
#include "hashes/jh.h"

#include <cstring>

namespace {

using u64 = std::uint64_t;

#include "hashes/jh_tables.inc"

// S-box layer on the bit columns (m0..m3) with selector c.
inline __attribute__((always_inline)) void sbox(u64& m0, u64& m1, u64& m2, u64& m3, u64 c) {
  m3 = ~m3;
  m0 ^= ~m2 & c;
  const u64 t = c ^ (m0 & m1);
  m0 ^= m2 & m3;
  m3 ^= ~m1 & m2;
  m1 ^= m0 & m2;
  m2 ^= m0 & ~m3;
  m0 ^= m1 | m3;
  m3 ^= m1 & m2;
  m1 ^= t & m0;
  m2 ^= t;
}

// L: (a, b) -> the MDS code over GF(2^4), a the even rows, b the odd rows.
inline __attribute__((always_inline)) void linear(u64& m0, u64& m1, u64& m2, u64& m3, u64& m4,
                                                  u64& m5, u64& m6, u64& m7) {
  m4 ^= m1;
  m5 ^= m2;
  m6 ^= m0 ^ m3;
  m7 ^= m0;
  m0 ^= m5;
  m1 ^= m6;
  m2 ^= m4 ^ m7;
  m3 ^= m4;
}

template <int K>
inline __attribute__((always_inline)) u64 swap_groups(u64 x) {
  constexpr u64 masks[6] = {0x5555555555555555ULL, 0x3333333333333333ULL, 0x0f0f0f0f0f0f0f0fULL,
                            0x00ff00ff00ff00ffULL, 0x0000ffff0000ffffULL, 0x00000000ffffffffULL};
  constexpr int s = 1 << K;
  return ((x & masks[K]) << s) | ((x >> s) & masks[K]);
}

// Round R of E8 (K = R mod 7 selects the swap of the odd rows).
template <int K>
inline __attribute__((always_inline)) void round_e8(u64* x, const u64* rc) {
  for (int i = 0; i < 2; ++i) {
    sbox(x[0 + i], x[4 + i], x[8 + i], x[12 + i], rc[i]);
    sbox(x[2 + i], x[6 + i], x[10 + i], x[14 + i], rc[2 + i]);
    linear(x[0 + i], x[4 + i], x[8 + i], x[12 + i], x[2 + i], x[6 + i], x[10 + i], x[14 + i]);
    if constexpr (K < 6) {
      x[2 + i] = swap_groups<K>(x[2 + i]);
      x[6 + i] = swap_groups<K>(x[6 + i]);
      x[10 + i] = swap_groups<K>(x[10 + i]);
      x[14 + i] = swap_groups<K>(x[14 + i]);
    }
  }
  if constexpr (K == 6) {
    for (int j = 2; j < 16; j += 4) {
      const u64 t = x[j];
      x[j] = x[j + 1];
      x[j + 1] = t;
    }
  }
}

inline void e8(u64* chain) {
  u64 x[16];
  std::memcpy(x, chain, sizeof x);
  for (int r = 0; r < 42; r += 7) {
    round_e8<0>(x, jh_round_constants[r]);
    round_e8<1>(x, jh_round_constants[r + 1]);
    round_e8<2>(x, jh_round_constants[r + 2]);
    round_e8<3>(x, jh_round_constants[r + 3]);
    round_e8<4>(x, jh_round_constants[r + 4]);
    round_e8<5>(x, jh_round_constants[r + 5]);
    round_e8<6>(x, jh_round_constants[r + 6]);
  }
  std::memcpy(chain, x, sizeof x);
}

inline u64 load_le(const uint8_t* p) {
  u64 w;
  std::memcpy(&w, p, 8);
  return w;
}

// F8: M into the first half of H, E8, M into the last half.
inline void f8(u64* chain, const uint8_t* block) {
  u64 m[8];
  for (int i = 0; i < 8; ++i) {
    m[i] = load_le(block + 8 * i);
    chain[i] ^= m[i];
  }
  e8(chain);
  for (int i = 0; i < 8; ++i) chain[8 + i] ^= m[i];
}

inline void put_length_be(uint8_t* block, uint64_t bits) {
  for (int i = 0; i < 8; ++i) block[63 - i] = static_cast<uint8_t>(bits >> (8 * i));
}

}  // namespace

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the JH state words are the bytes of H in memory order");

int jh_init(jh_state* s, int32_t hash_bits) {
  s->data_bits = 0;
  s->buffer_bits = 0;
  s->hash_bits = hash_bits;
  int row = -1;
  switch (hash_bits) {
    case 224: row = 0; break;
    case 256: row = 1; break;
    case 384: row = 2; break;
    case 512: row = 3; break;
    default: break;
  }
  if (row >= 0) std::memcpy(s->chain, jh_initial_values[row], sizeof s->chain);
  return 0;
}

void jh_f8(jh_state* s) { f8(s->chain, s->block); }

void jh_e8(jh_state* s) { e8(s->chain); }

int jh_update(jh_state* s, const uint8_t* data, uint64_t n) {
  s->data_bits += n;
  if (s->buffer_bits > 0) {
    const uint64_t held = s->buffer_bits / 8;
    if (s->buffer_bits + n < 512) {
      std::memcpy(s->block + held, data, (n >> 3) + ((n & 7) ? 1 : 0));
      s->buffer_bits += n;
      return 0;
    }
    const uint64_t take = 64 - held;
    std::memcpy(s->block + held, data, take);
    f8(s->chain, s->block);
    data += take;
    n -= take * 8;
    s->buffer_bits = 0;
  }
  while (n >= 512) {
    f8(s->chain, data);
    data += 64;
    n -= 512;
  }
  if (n > 0) {
    std::memcpy(s->block, data, (n >> 3) + ((n & 7) ? 1 : 0));
    s->buffer_bits = n;
  }
  return 0;
}

// Padding: a 1 bit, zeros, and the 128-bit big-endian length (upper half
// zero), filling one block when the length is a multiple of 512 bits and two
// otherwise.
int jh_final(jh_state* s, uint8_t* digest) {
  if ((s->data_bits & 511) == 0) {
    std::memset(s->block, 0, 64);
    s->block[0] = 0x80;
    put_length_be(s->block, s->data_bits);
    f8(s->chain, s->block);
  } else {
    const uint64_t used = s->data_bits & 511;
    const uint64_t byte = used >> 3;
    if (used & 7) {
      s->block[byte] &= static_cast<uint8_t>(0xff00u >> (used & 7));
      std::memset(s->block + byte + 1, 0, 63 - byte);
    } else {
      std::memset(s->block + byte, 0, 64 - byte);
    }
    s->block[byte] |= static_cast<uint8_t>(0x80u >> (used & 7));
    f8(s->chain, s->block);
    std::memset(s->block, 0, 64);
    put_length_be(s->block, s->data_bits);
    f8(s->chain, s->block);
  }
  const int n = s->hash_bits / 8;
  std::memcpy(digest, reinterpret_cast<const uint8_t*>(s->chain) + 128 - n, n);
  return 0;
}

int jh_hash(int32_t hash_bits, const uint8_t* data, uint64_t bit_count, uint8_t* digest) {
  if (hash_bits != 224 && hash_bits != 256 && hash_bits != 384 && hash_bits != 512) return 2;
  jh_state s;
  jh_init(&s, hash_bits);
  jh_update(&s, data, bit_count);
  jh_final(&s, digest);
  return 0;
}
