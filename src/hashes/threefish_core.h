// Threefish block transformation shared by the cipher and the Skein
// compression.  Internal to the hashes library.
//
// Nw 64-bit words, Nr rounds.  Round d mixes the pairs (2j, 2j+1):
//   y0 = x0 + x1,  y1 = rotl(x1, R[d mod 8][j]) ^ y0,
// then permutes the words by P.  Subkey s (added before round 4s and after the
// last round) is k[(s+i) mod (Nw+1)] + (i = Nw-3: t[s mod 3],
// i = Nw-2: t[(s+1) mod 3], i = Nw-1: s).
//
// The word permutation is never executed: P^8 is the identity for all three
// sizes, so eight rounds are written once with every word index resolved at
// compile time (slot[d][j] = physical word that holds logical word j before
// round d), and the compiler keeps the block in registers.  Skein-256/512 run
// nine passes of eight rounds, Threefish-1024 ten, all unrolled by templates.
// Cost: 3 word operations per MIX, Nw*Nr/2 MIXes, Nr/4+1 subkey additions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace ward::tf {

using u64 = std::uint64_t;

constexpr u64 parity_constant = 0x1bd11bdaa9fc1a22ULL;

template <int Nw>
struct params;

template <>
struct params<4> {
  static constexpr int rounds = 72;
  static constexpr int rot[8][2] = {{14, 16}, {52, 57}, {23, 40}, {5, 37},
                                    {25, 33}, {46, 12}, {58, 22}, {32, 32}};
  static constexpr int perm[4] = {0, 3, 2, 1};
};

template <>
struct params<8> {
  static constexpr int rounds = 72;
  static constexpr int rot[8][4] = {{46, 36, 19, 37}, {33, 27, 14, 42}, {17, 49, 36, 39},
                                    {44, 9, 54, 56},  {39, 30, 34, 24}, {13, 50, 10, 17},
                                    {25, 29, 39, 43}, {8, 35, 56, 22}};
  static constexpr int perm[8] = {2, 1, 4, 7, 6, 5, 0, 3};
};

template <>
struct params<16> {
  static constexpr int rounds = 80;
  static constexpr int rot[8][8] = {
      {24, 13, 8, 47, 8, 17, 22, 37},   {38, 19, 10, 55, 49, 18, 23, 52},
      {33, 4, 51, 13, 34, 41, 59, 17},  {5, 20, 48, 41, 47, 28, 16, 25},
      {41, 9, 37, 31, 12, 47, 44, 30},  {16, 34, 56, 51, 4, 53, 42, 41},
      {31, 44, 47, 46, 19, 42, 44, 25}, {9, 48, 35, 52, 23, 31, 37, 20}};
  static constexpr int perm[16] = {0, 9, 2, 13, 6, 11, 4, 15, 10, 7, 12, 3, 14, 5, 8, 1};
};

// slot<Nw>(d, j): physical word holding logical word j before round d.
template <int Nw>
constexpr int slot(int d, int j) {
  for (int r = 0; r < d; ++r) j = params<Nw>::perm[j];
  return j;
}

template <int Nw>
constexpr bool perm_order_divides_8() {
  for (int j = 0; j < Nw; ++j)
    if (slot<Nw>(8, j) != j) return false;
  return true;
}
static_assert(perm_order_divides_8<4>() && perm_order_divides_8<8>() && perm_order_divides_8<16>(),
              "eight rounds must bring every word back to its slot");

// n is 1..63 for every rotation constant.
inline u64 rotl(u64 x, int n) { return (x << n) | (x >> (64 - n)); }
inline u64 rotr(u64 x, int n) { return (x >> n) | (x << (64 - n)); }

// Subkey S added (Sign > 0) or subtracted; ks holds the Nw+1 key words, ts
// the 3 tweak words.  The slot pattern at an injection is that of round 0.
template <int Nw, int Sign, int S, int I>
inline __attribute__((always_inline)) void subkey_word(u64* v, const u64* ks, const u64* ts) {
  u64 k = ks[(S + I) % (Nw + 1)];
  if constexpr (I == Nw - 3) k += ts[S % 3];
  if constexpr (I == Nw - 2) k += ts[(S + 1) % 3];
  if constexpr (I == Nw - 1) k += static_cast<u64>(S);
  if constexpr (Sign > 0)
    v[I] += k;
  else
    v[I] -= k;
}

template <int Nw, int Sign, int S, int... I>
inline __attribute__((always_inline)) void subkey(u64* v, const u64* ks, const u64* ts,
                                                  std::integer_sequence<int, I...>) {
  (subkey_word<Nw, Sign, S, I>(v, ks, ts), ...);
}

template <int Nw, int Sign, int S>
inline __attribute__((always_inline)) void subkey(u64* v, const u64* ks, const u64* ts) {
  subkey<Nw, Sign, S>(v, ks, ts, std::make_integer_sequence<int, Nw>{});
}

// One MIX of round D (position within the eight-round pattern) on pair J.
template <int Nw, int D, int J>
inline __attribute__((always_inline)) void mix(u64* v) {
  constexpr int a = slot<Nw>(D, 2 * J), b = slot<Nw>(D, 2 * J + 1);
  v[a] += v[b];
  v[b] = rotl(v[b], params<Nw>::rot[D][J]) ^ v[a];
}

template <int Nw, int D, int J>
inline __attribute__((always_inline)) void unmix(u64* v) {
  constexpr int a = slot<Nw>(D, 2 * J), b = slot<Nw>(D, 2 * J + 1);
  v[b] = rotr(v[b] ^ v[a], params<Nw>::rot[D][J]);
  v[a] -= v[b];
}

template <int Nw, int D, int... J>
inline __attribute__((always_inline)) void round_fwd(u64* v, std::integer_sequence<int, J...>) {
  (mix<Nw, D, J>(v), ...);
}

template <int Nw, int D, int... J>
inline __attribute__((always_inline)) void round_inv(u64* v, std::integer_sequence<int, J...>) {
  (unmix<Nw, D, J>(v), ...);
}

// Pass P: subkey 2P, rounds 0-3, subkey 2P+1, rounds 4-7.
template <int Nw, int P>
inline __attribute__((always_inline)) void pass_fwd(u64* v, const u64* ks, const u64* ts) {
  constexpr auto pairs = std::make_integer_sequence<int, Nw / 2>{};
  subkey<Nw, 1, 2 * P>(v, ks, ts);
  round_fwd<Nw, 0>(v, pairs);
  round_fwd<Nw, 1>(v, pairs);
  round_fwd<Nw, 2>(v, pairs);
  round_fwd<Nw, 3>(v, pairs);
  subkey<Nw, 1, 2 * P + 1>(v, ks, ts);
  round_fwd<Nw, 4>(v, pairs);
  round_fwd<Nw, 5>(v, pairs);
  round_fwd<Nw, 6>(v, pairs);
  round_fwd<Nw, 7>(v, pairs);
}

template <int Nw, int P>
inline __attribute__((always_inline)) void pass_inv(u64* v, const u64* ks, const u64* ts) {
  constexpr auto pairs = std::make_integer_sequence<int, Nw / 2>{};
  round_inv<Nw, 7>(v, pairs);
  round_inv<Nw, 6>(v, pairs);
  round_inv<Nw, 5>(v, pairs);
  round_inv<Nw, 4>(v, pairs);
  subkey<Nw, -1, 2 * P + 1>(v, ks, ts);
  round_inv<Nw, 3>(v, pairs);
  round_inv<Nw, 2>(v, pairs);
  round_inv<Nw, 1>(v, pairs);
  round_inv<Nw, 0>(v, pairs);
  subkey<Nw, -1, 2 * P>(v, ks, ts);
}

template <int Nw, int... P>
inline __attribute__((always_inline)) void passes_fwd(u64* v, const u64* ks, const u64* ts,
                                                      std::integer_sequence<int, P...>) {
  (pass_fwd<Nw, P>(v, ks, ts), ...);
}

// Inverse passes run from the last to the first.
template <int Nw, int... P>
inline __attribute__((always_inline)) void passes_inv(u64* v, const u64* ks, const u64* ts,
                                                      std::integer_sequence<int, P...>) {
  constexpr int last = params<Nw>::rounds / 8 - 1;
  (pass_inv<Nw, last - P>(v, ks, ts), ...);
}

// out = Threefish-Nw encryption of in under (ks, ts); in and out may alias.
template <int Nw>
inline __attribute__((always_inline)) void encrypt_block(const u64* ks, const u64* ts,
                                                         const u64* in, u64* out) {
  constexpr int passes = params<Nw>::rounds / 8;
  u64 v[Nw];
  for (int i = 0; i < Nw; ++i) v[i] = in[i];
  passes_fwd<Nw>(v, ks, ts, std::make_integer_sequence<int, passes>{});
  subkey<Nw, 1, 2 * passes>(v, ks, ts);
  for (int i = 0; i < Nw; ++i) out[i] = v[i];
}

template <int Nw>
inline __attribute__((always_inline)) void decrypt_block(const u64* ks, const u64* ts,
                                                         const u64* in, u64* out) {
  constexpr int passes = params<Nw>::rounds / 8;
  u64 v[Nw];
  for (int i = 0; i < Nw; ++i) v[i] = in[i];
  subkey<Nw, -1, 2 * passes>(v, ks, ts);
  passes_inv<Nw>(v, ks, ts, std::make_integer_sequence<int, passes>{});
  for (int i = 0; i < Nw; ++i) out[i] = v[i];
}

// Little-endian word loads and stores (the byte order of every Threefish and
// Skein block).
inline u64 load_le(const unsigned char* p) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  u64 w;
  std::memcpy(&w, p, 8);
  return w;
#else
  u64 w = 0;
  for (int i = 7; i >= 0; --i) w = (w << 8) | p[i];
  return w;
#endif
}
inline void store_le(unsigned char* p, u64 w) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(p, &w, 8);
#else
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(w >> (8 * i));
#endif
}

}  // namespace ward::tf
