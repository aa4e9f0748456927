// Light stream functions: word mixers on 32-bit words read at any byte offset
// of a work block padded to E + 4 bytes, one round, with a word walk and a
// byte walk of T2 = factor * L / 2 steps each.

#include <cstring>
#include <vector>

#include "bytmix/bytmix.h"
#include "common/secret_memory.h"
#include "bytmix/bytmix_internal.h"
#include "bytmix/reduce.h"

using ward::bytmix_detail::red_gen;
using ward::bytmix_detail::ror32;
using ward::bytmix_detail::ror8;

namespace {

// Bytes are handled as unsigned, so shifts, sums and complements cut back to 8 bits are free of
// sign effects.
typedef unsigned char u8;

// Working copy of one block, padded so that a 4-byte access at any offset from 0 to E stays inside
// the E + 4 bytes. Offsets reduced by E are at most E - 1, so such words end at byte E + 2 or
// earlier.
struct work {
  ward::wiped_bytes W;
  uint32_t L, E, I;
  explicit work(uint32_t len, const u8* src) : L(len) {
    // E is the largest multiple of 4 below L, and E + 4 is L rounded up to a multiple of 4. L = 8
    // gives E = 4 and 8 bytes; L = 10 gives E = 8 and 12 bytes. L = 4 would give E = 0, which
    // red_gen cannot divide by, so callers need L of at least 5.
    E = (L % 4 == 0) ? L - 4 : (L & ~3u);
    // Offset of the word that ends exactly at L; for L = 10 it is 6 and overlaps the aligned word
    // at 4.
    I = L - 4;
    W.reset(E + 4);
    std::memcpy(W.data(), src, L);
  }
  // memcpy because o may be any byte offset, where a direct 32-bit load could be misaligned.
  uint32_t w(uint32_t o) const {
    uint32_t v;
    std::memcpy(&v, W.data() + o, 4);
    return v;
  }
  void set(uint32_t o, uint32_t v) { std::memcpy(W.data() + o, &v, 4); }
  uint32_t h16(uint32_t o) const { return W[o] | (static_cast<uint32_t>(W[o + 1]) << 8); }
};

// A factor outside 0 to 10 counts as 3, and fewer than one step gives 0. Callers halve the result:
// factor 1.5 with L = 10 gives 15 steps here and T2 = 7.
uint64_t walk_steps(double x, uint32_t L) {
  if (x < 0 || x > 10) x = 3.0;
  double t = x * static_cast<double>(L);
  return t >= 1 ? static_cast<uint64_t>(t) : 0;
}

// Chooses the rotation count in word_step; ror32 uses only its low five bits.
enum rho_rule { RHO_O_PLUS_R, RHO_O_PLUS_H, RHO_H };

// The word step S(o, n, rho, flip).
inline void word_step(work& k, const red_gen& modE, uint32_t a, uint32_t o, uint32_t n,
                      rho_rule rule, bool flip) {
  // The word at o picks, through its low 16 bits, a second word that enters the product h, and h
  // in turn picks the partner offset r below E.
  uint32_t h = (a + k.w(modE(k.h16(o)))) * n;
  uint32_t r = modE(h & 0xffff);
  uint32_t t;
  // When the partner is the word itself, it is taken once and not rotated. Only the low 16 bits of
  // o are compared, since r never exceeds 65535.
  if (r == (o & 0xffff)) {
    t = k.w(o);
  } else {
    uint32_t rho = rule == RHO_O_PLUS_R ? o + r : rule == RHO_O_PLUS_H ? o + h : h;
    t = ror32(k.w(r), rho) + k.w(o);
  }
  // Both words are read before this write because they may overlap: o = 4 and r = 6 share two
  // bytes. The complement below comes after it and so also hits freshly written bytes that r
  // covers.
  k.set(o, a + o + h + t);
  if (flip) k.set(r, ~k.w(r));
}

// The byte after o, wrapped by E: with L = 8, E is 4 and o = 4 yields W[1]. It is fetched before
// word_step changes the block.
inline uint32_t neighbour(const work& k, const red_gen& modE, uint32_t o) {
  return k.W[modE((o & 0xffff) + 1)];
}

// Takes the words that fit wholly inside L, offsets 0 and 4 for L = 10; pass_last then covers the
// tail at offset 6.
void pass_forward(work& k, const red_gen& modE, uint32_t a) {
  for (uint32_t o = 0; o + 3 < k.L; o += 4) word_step(k, modE, a, o, neighbour(k, modE, o), RHO_O_PLUS_R, true);
}
void pass_last(work& k, const red_gen& modE, uint32_t a) {
  word_step(k, modE, a, k.I, neighbour(k, modE, k.I), RHO_O_PLUS_H, !(k.L & 2));
}
// Stopping at o > 3 keeps the unsigned offset from wrapping below zero and leaves offset 0 to
// pass_word0. Steps of 4 do not change bit 1 of o, so the whole pass either complements or does
// not.
void pass_backward(work& k, const red_gen& modE, uint32_t a) {
  for (uint32_t o = k.I; o > 3; o -= 4) word_step(k, modE, a, o, neighbour(k, modE, o), RHO_O_PLUS_H, !(o & 2));
}
void pass_word0(work& k, const red_gen& modE, uint32_t a) {
  word_step(k, modE, a, 0, k.W[1], RHO_H, false);
}

// The word walk and the byte walk; s runs over the whole call.
void walks(work& k, const red_gen& modE, const red_gen& modL, uint32_t a, uint64_t T2,
           uint32_t& s) {
  if (!T2) return;
  // l is kept in 16 bits throughout both walks, so every position they write through l is at most
  // 65535.
  uint16_t l = static_cast<uint16_t>(k.E / 2);
  for (uint64_t ii = 0; ii < T2; ++ii) {
    uint32_t i = static_cast<uint32_t>(ii);
    // m is read before this step writes anything, because s must grow by the old word even if the
    // step overwrites it.
    uint32_t m = k.w(modE(i));
    uint32_t x = s + k.w(modE(k.h16(l)));
    uint32_t f = modE(x & 0xffff);
    uint32_t d = k.w(l);
    if (f != l) d += ror32(k.w(f), x + i);
    k.set(l, a + i + x + d);
    if (i % 4 != 0) k.set(f, ~k.w(f));
    // The next position depends on the partner just used, so the steps form a chain and cannot be
    // reordered.
    l = static_cast<uint16_t>(modE(f + l + (i & 0xffff) + (a & 0xffff)));
    s += a + m;
  }
  // Continues from the l and s the word walk left, but reduces by L, so the bytes from E to L - 1
  // can be reached too.
  for (uint64_t kk = 0; kk < T2; ++kk) {
    uint32_t kx = static_cast<uint32_t>(kk);
    uint32_t c = a + kx;
    // Read before the two writes for the same reason as m above.
    uint32_t o = k.W[modL(kx)];
    uint32_t v = k.W[l];
    uint32_t f = modL((s + modL.byte(v)) & 0xffff);
    if (f != l) v += ror8(k.W[f], f + l);
    k.W[l] = static_cast<u8>(c + v);
    if (kx & 2) k.W[f] = static_cast<u8>(~k.W[f]);
    s += a + o;
    l = static_cast<uint16_t>(modL(f + l + c));
  }
}

// Works on a private copy, so src and dst may be the same block. With rounds of 0 or less, the
// order without b_order copies the block through, while b_order still applies its opening XOR. A
// refused length leaves dst untouched.
int word_mix(bool b_order, uint32_t L, const u8* src, u8* dst, int32_t rounds, uint32_t a,
             double factor) {
  if (L < 5) return 0;
  work k(L, src);
  red_gen modE(k.E), modL(L);
  const uint64_t T2 = walk_steps(factor, L) / 2;
  uint32_t s = 0;
  // Ties the first word into the last one, whose own offset E no reduction by E can yield.
  if (b_order) k.set(k.E, k.w(k.E) ^ k.w(0));
  for (int32_t r = 0; r < rounds; ++r) {
    if (b_order) {
      pass_backward(k, modE, a);
      pass_word0(k, modE, a);
      pass_forward(k, modE, a);
      pass_last(k, modE, a);
    } else {
      pass_forward(k, modE, a);
      pass_last(k, modE, a);
      pass_backward(k, modE, a);
      pass_word0(k, modE, a);
    }
    // s is carried from round to round; the walk position starts afresh in the middle.
    walks(k, modE, modL, a, T2, s);
  }
  std::memcpy(dst, k.W.data(), L);
  return 1;
}

}  // namespace

int vlight_mix_a(uint32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds,
                 uint32_t key, double factor) {
  return word_mix(false, L, src, dst, rounds, key, factor);
}
int vlight_mix_b(uint32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds,
                 uint32_t key, double factor) {
  return word_mix(true, L, src, dst, rounds, key, factor);
}
// The effective lower limit is 5, as word_mix also returns 0 for L = 4.
int vlight_mix_a_checked(uint32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds,
                         uint32_t key, double factor) {
  return L < 4 ? 0 : vlight_mix_a(L, src, dst, rounds, key, factor);
}
int vlight_mix_b_checked(uint32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds,
                         uint32_t key, double factor) {
  return L < 4 ? 0 : vlight_mix_b(L, src, dst, rounds, key, factor);
}

int vlight_mix_c(uint32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds,
                 uint32_t key, double factor) {
  return vlight_mult_swapped(L, src, dst, rounds, key, factor);
}

// Word mixer applying the word step V to every word; for L not a multiple of 4.
int vlight_mix_w(uint32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds,
                 uint32_t a, double factor) {
  if (L < 4 || L % 4 == 0) return 0;
  work k(L, src);
  red_gen modE(k.E), modL(L);
  const uint64_t T2 = walk_steps(factor, L) / 2;
  k.set(k.E, k.w(k.E) ^ k.w(0));
  // c is one running sum shared by V, both walks and all rounds, so every step depends on the ones
  // before it.
  uint32_t c = L / 2;
  auto V = [&](uint32_t o, bool rotate) {
    uint32_t t = k.w(o);
    // The word's own value selects the word that is added, and bit 2 of the new sum decides
    // whether the word is complemented first.
    c += k.w(modE(t));
    if (c & 4) {
      t = ~t;
      k.set(o, t);
    }
    uint32_t q = modE(a + o + c);
    k.set(o, t ^ (c + a + 2 * o + k.w(modE(o)) * k.w(q)));
    if (q & 1) k.W[o] = static_cast<u8>(~k.W[o]);
    // Comes after the write at o, since the word at q may overlap it and must then rotate the new
    // bytes.
    if (rotate) k.set(q, ror32(k.w(q), o));
  };
  ward::wiped_bytes N;
  for (int32_t r = 0; r < rounds; ++r) {
    for (uint32_t o = L - 4; o > 3; o -= 4) V(o, true);
    V(0, false);
    uint32_t o = 0;
    for (; o < L - 3; o += 4) V(o, true);
    // For L = 10 the loop takes offsets 0 and 4 and this step takes 7, whose last byte, 10, falls
    // into the padding.
    if (o != L - 3) V(L - 3, true);
    // The walks write their results to N while reading selectors and factors from W. Complements
    // they make in W influence later reads but are dropped when N is copied back.
    N.assign(k.W.data(), k.W.size());
    if (T2) {
      auto nw = [&](uint32_t at) {
        uint32_t v;
        std::memcpy(&v, N.data() + at, 4);
        return v;
      };
      // p names the output position; each step hands its q on as the next p, and the byte walk
      // starts where the word walk ended.
      uint32_t p = L / 2;
      for (uint64_t jj = 0; jj < T2; ++jj) {
        uint32_t j = static_cast<uint32_t>(jj);
        c += k.w(modE(k.w(modE(p + j))));
        if (c & 2) k.set(modE(j), ~k.w(modE(j)));
        uint32_t q = modE(a + j + c);
        uint32_t v = (c + a + 2 * j + k.w(q) * k.w(p)) ^ nw(p);
        // Odd steps complement only the low byte of the word.
        if (j & 1) v ^= 0xff;
        uint32_t rv = ror32(v, p);
        std::memcpy(N.data() + p, &rv, 4);
        p = q;
      }
      for (uint64_t kk = 0; kk < T2; ++kk) {
        uint32_t kx = static_cast<uint32_t>(kk);
        c += k.W[modL(k.W[modL(p + kx)])];
        if (c & 2) k.W[modL(kx)] = static_cast<u8>(~k.W[modL(kx)]);
        uint32_t g = a + kx + c;
        uint32_t h = (static_cast<uint32_t>(k.W[modL(g)]) * k.W[p] + kx + (g % 257)) ^ N[p];
        u8 ov = static_cast<u8>(h);
        if (kx & 1) ov = static_cast<u8>(~ov);
        N[p] = ror8(ov, p);
        p = modL(g);
      }
    }
    std::memcpy(k.W.data(), N.data(), L);
  }
  std::memcpy(dst, k.W.data(), L);
  return 1;
}

int dev_vlight(unsigned char* block, uint32_t L, uint32_t b) {
  // The upper limit keeps L within the int32_t that bytadd_f takes.
  if (L < 2 || L > 0x7fffffffu) return 0;
  // C is built from the block before vlight_mix_c overwrites it; the result is the XOR of two
  // mixes of the same input, run with keys b and b + 1 for the low byte of b.
  ward::wiped_bytes C(block, L);
  bytadd_f(static_cast<int32_t>(L), C.data(), C.data(), 1, b & 0xff, 1.5);
  vlight_mix_c(L, block, block, 1, (b & 0xff) + 1, 1.5);
  ward::bytmix_detail::xor_into(block, C.data(), L);
  return 1;
}

namespace {
int dev_vlight_words(unsigned char* block, uint32_t L, uint32_t a, bool x_form, double factor) {
  if (L < 5) return 0;
  // Rounds up to whole words, 12 bytes for L = 10, so the mixes see a multiple of 4. Only the
  // first L bytes of their result are used.
  const uint32_t P = (L + 3) & ~3u;
  ward::wiped_bytes W(P);
  std::memcpy(W.data(), block, L);
  vlight_mix_a(P, W.data(), W.data(), 1, a & 0xff, factor);
  if (x_form) vlight_mix_b(P, W.data(), W.data(), 1, a & 0xff, factor);
  // block still holds its input here, so the result is the input XORed with its own mix.
  ward::bytmix_detail::xor_into(block, W.data(), L);
  return 1;
}
}  // namespace

int dev_vlight_f(unsigned char* block, uint32_t L, uint32_t key) {
  return dev_vlight_words(block, L, key, false, 1.5);
}
int dev_vlight_x(unsigned char* block, uint32_t L, uint32_t key, float factor) {
  return dev_vlight_words(block, L, key, true, static_cast<double>(factor));
}
