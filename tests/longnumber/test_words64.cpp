// Fixed-size products and Montgomery kernels against GMP and the any-size
// kernels on random operands.
#include <gmp.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "longnumber/invmod_lehmer.h"
#include "longnumber/mont_columns.h"
#include "longnumber/words64.h"

using ward::words64::u64;

TEST(Words64, FixedMontgomeryKernelsMatchGeneric) {
  std::mt19937_64 rng(7);
  for (size_t n = 2; n <= 16; ++n) {
    for (int round = 0; round < 200; ++round) {
      // wide has one word more than the modulus, to be reduced into an operand; t is the scratch
      // space the any-size kernels are given.
      std::vector<u64> m(n), a(n), b(n), wide(n + 1), r1(n), r2(n), t(2 * n + 2);
      for (auto& w : m) w = rng();
      // Montgomery reduction needs an inverse of m modulo 2^64, which exists only for odd m.
      m[0] |= 1;
      if (round % 4 == 0) m[n - 1] >>= rng() % 63;  // short top word
      if (round % 4 == 1)
        for (size_t i = 1; i < n; ++i) m[i] = ~static_cast<u64>(0);  // near R
      // The random top word, or the shift above, can leave zero here; setting 1 keeps the modulus
      // at exactly n words.
      if (m[n - 1] == 0) m[n - 1] = 1;
      for (auto* x : {&a, &b}) {
        for (size_t i = 0; i < n; ++i) wide[i] = rng();
        wide[n] = rng();
        if (round % 8 == 2) std::fill(wide.begin(), wide.end(), 0);  // zero operand
        // The kernels expect operands below m, so each one is the remainder of n + 1 random words.
        ward::words64::mod(x->data(), wide.data(), n + 1, m.data(), n);
      }
      // m - 1 is the largest reduced operand. With a = b = m - 1 the product is 1 modulo m, so the
      // result must be the reduced form of 1/R.
      if (round % 8 == 3) {  // m - 1
        ward::words64::sub_1(a.data(), m.data(), n, 1);
        b = a;
      }
      ward::words64::mont M;
      M.init(m.data(), n);
      M.mul(r1.data(), a.data(), b.data(), t.data());
      ASSERT_TRUE(ward::words64::mont_mul_fixed_size(r2.data(), a.data(), b.data(), M));
      ASSERT_EQ(r1, r2) << "mul n=" << n << " round " << round;
      M.sqr(r1.data(), a.data(), t.data());
      ASSERT_TRUE(ward::words64::mont_sqr_fixed_size(r2.data(), a.data(), M));
      ASSERT_EQ(r1, r2) << "sqr n=" << n << " round " << round;
      // output aliasing the input
      r2 = a;
      ward::words64::mont_mul_fixed_size(r2.data(), r2.data(), b.data(), M);
      M.mul(r1.data(), a.data(), b.data(), t.data());
      ASSERT_EQ(r1, r2) << "aliased mul n=" << n;
    }
  }
  // 17 words is one more than the largest size tested above: the fixed-size entry must return
  // false. The modulus, every word 3, is odd as init needs.
  ward::words64::mont M;
  std::vector<u64> m(17, 3), a(17), r(17);
  M.init(m.data(), 17);
  EXPECT_FALSE(ward::words64::mont_mul_fixed_size(r.data(), a.data(), a.data(), M));
}

namespace {

// a*b/R mod m by GMP (R = 2^(64n)).
std::vector<u64> gmp_redc(const std::vector<u64>& a, const std::vector<u64>& b,
                          const std::vector<u64>& m) {
  size_t n = m.size();
  mpz_t za, zb, zm, zr, zR;
  mpz_inits(za, zb, zm, zr, zR, nullptr);
  // Order -1 puts the least significant word first, matching the word vectors; 8 is the word size
  // in bytes, and the two zeros mean native byte order and no unused bits.
  mpz_import(za, n, -1, 8, 0, 0, a.data());
  mpz_import(zb, n, -1, 8, 0, 0, b.data());
  mpz_import(zm, n, -1, 8, 0, 0, m.data());
  // mpz_inits sets each number to 0, so setting this single bit makes zR equal to R. It is then
  // replaced by its inverse modulo m, which exists because m is odd.
  mpz_setbit(zR, 64 * n);
  mpz_invert(zR, zR, zm);
  mpz_mul(zr, za, zb);
  mpz_mul(zr, zr, zR);
  mpz_mod(zr, zr, zm);
  // mpz_export writes only the words the value needs and none for zero, so the rest must already
  // be 0.
  std::vector<u64> r(n, 0);
  mpz_export(r.data(), nullptr, -1, 8, 0, 0, zr);
  mpz_clears(za, zb, zm, zr, zR, nullptr);
  return r;
}

// Unrolled kernels at N <= 16, the column loops (both word-product forms)
// at every N.
template <size_t N>
void fixed_width_against_gmp(std::mt19937_64& rng) {
  for (int round = 0; round < 40; ++round) {
    std::vector<u64> m(N), a(N), b(N), r(N), r2(N);
    for (auto& w : m) w = rng();
    if (round % 3 == 0) m[N - 1] |= static_cast<u64>(1) << 63;  // full top word
    if (round % 3 == 1) m[N - 1] >>= 1 + rng() % 62;
    if (m[N - 1] == 0) m[N - 1] = 1;
    m[0] |= 1;
    for (size_t i = 0; i < N; ++i) {
      // Every fifth round copies m here and subtracts 1 below. m[0] is odd, so the subtraction
      // never borrows from the next word.
      a[i] = round % 5 == 0 ? m[i] : rng();
      b[i] = rng();
    }
    if (round % 5 == 0) a[0] -= 1;  // m - 1
    std::vector<u64> wide(N + 1);
    for (auto* x : {&a, &b}) {
      std::copy(x->begin(), x->end(), wide.begin());
      // The random words may exceed m. They are widened by a zero word and reduced, with the
      // result written back over the operand.
      wide[N] = 0;
      ward::words64::mod(x->data(), wide.data(), N + 1, m.data(), N);
    }
    ward::words64::mont M;
    M.init(m.data(), N);
    const auto want_mul = gmp_redc(a, b, m), want_sqr = gmp_redc(a, a, m);
    // The unrolled templates are instantiated only up to kFixedWidths; if constexpr drops the
    // calls for wider N at compile time.
    if constexpr (N <= ward::words64::kFixedWidths) {
      ward::words64::mont_mul_n<N>(r.data(), a.data(), b.data(), m.data(), M.minv);
      ASSERT_EQ(r, want_mul) << "unrolled mul, " << N << " words";
      ward::words64::mont_sqr_n<N>(r.data(), a.data(), m.data(), M.minv);
      ASSERT_EQ(r, want_sqr) << "unrolled sqr, " << N << " words";
    }
    // The loop kernels get two scratch areas of N words each, while M.mul and M.sqr get a single
    // one of 2N + 2.
    std::vector<u64> q(N), t(N), wide_t(2 * N + 2);
    M.mul(r.data(), a.data(), b.data(), wide_t.data());
    ASSERT_EQ(r, want_mul) << "any-width mul, " << N << " words";
    M.sqr(r.data(), a.data(), wide_t.data());
    ASSERT_EQ(r, want_sqr) << "any-width sqr, " << N << " words";
    r2 = a;  // loops, output on the input
    ward::words64::mont_mul_any(r2.data(), r2.data(), b.data(), m.data(), M.minv, N, q.data(), t.data());
    ASSERT_EQ(r2, want_mul) << "loop mul, " << N << " words";
    ward::words64::mont_sqr_any(r.data(), a.data(), m.data(), M.minv, N, q.data(), t.data());
    ASSERT_EQ(r, want_sqr) << "loop sqr, " << N << " words";
    // the __int128 form, which processors without mulx run
    using ward::words64::mac_int128;
    ward::words64::mont_mul_loop<mac_int128>(r.data(), a.data(), b.data(), m.data(), M.minv, N, q.data(),
                                       t.data());
    ASSERT_EQ(r, want_mul) << "int128 mul, " << N << " words";
    ward::words64::mont_sqr_loop<mac_int128>(r.data(), a.data(), m.data(), M.minv, N, q.data(), t.data());
    ASSERT_EQ(r, want_sqr) << "int128 sqr, " << N << " words";
  }
}

template <size_t... N>
void widths_against_gmp(std::index_sequence<N...>) {
  // One generator is shared by all widths, and the comma fold runs them in ascending order, so the
  // operands of a width depend on the widths run before it.
  std::mt19937_64 rng(21);
  (fixed_width_against_gmp<N + 1>(rng), ...);
}

}  // namespace

// Montgomery products and squares at 1-33 words.
TEST(Words64, MontgomeryKernelsOfEveryWidthMatchGmp) {
  // The sequence holds 0 to 32, and the helper adds 1 to each.
  widths_against_gmp(std::make_index_sequence<33>());
}

TEST(Words64, ProductsMatchGmp) {
  std::mt19937_64 rng(9);
  for (size_t n = 1; n <= 40; ++n) {  // unrolled columns to 16, Karatsuba above
    for (int round = 0; round < 50; ++round) {
      std::vector<u64> a(n), b(n), r(2 * n), want(2 * n);
      for (size_t i = 0; i < n; ++i) {
        // All-ones words give the longest carries. In rounds 0 and 35 both operands are B^n - 1,
        // with B = 2^64, so the product is the largest possible for n words.
        a[i] = round % 5 == 0 ? ~static_cast<u64>(0) : rng();
        b[i] = round % 7 == 0 ? ~static_cast<u64>(0) : rng();
      }
      // The vectors are handed to GMP by casting the pointer, which works only while a limb has
      // the size of a word.
      static_assert(sizeof(mp_limb_t) == sizeof(u64), "64-bit limbs");
      auto limbs = [](std::vector<u64>& v) { return reinterpret_cast<mp_limb_t*>(v.data()); };
      ward::words64::mul(r.data(), a.data(), n, b.data(), n);
      mpn_mul_n(limbs(want), limbs(a), limbs(b), static_cast<mp_size_t>(n));
      ASSERT_EQ(r, want) << "mul n=" << n;
      ward::words64::sqr(r.data(), a.data(), n);
      mpn_sqr(limbs(want), limbs(a), static_cast<mp_size_t>(n));
      ASSERT_EQ(r, want) << "sqr n=" << n;
    }
  }
}

namespace {

// n must be at least the number of words z needs, since mpz_export does not know the size of the
// buffer. Shorter values are padded with zero words at the top.
std::vector<u64> words_of(const mpz_t z, size_t n) {
  std::vector<u64> w(n, 0);
  size_t got = 0;
  mpz_export(w.data(), &got, -1, sizeof(u64), 0, 0, z);
  return w;
}

void set_words(mpz_t z, const std::vector<u64>& w) {
  mpz_import(z, w.size(), -1, sizeof(u64), 0, 0, w.data());
}

}  // namespace

// Division at every width the kernels treat apart: one word, in registers
// (2-5), fixed when compiled (6-16), the rows on two carry chains above,
// with dividends u = d q + r built so that the windows meet d's top words
// (quotient words B - 1), the estimate overshoots (add-back), and the
// divisor's low words are zero; quotient and remainder against GMP.
TEST(Words64, DivisionMatchesGmp) {
  std::mt19937_64 rng(23);
  const u64 ones = ~static_cast<u64>(0);
  for (size_t dn : {1, 2, 3, 4, 5, 6, 7, 9, 12, 16, 17, 18, 24, 31, 32, 33, 64, 65}) {
    for (int round = 0; round < 24; ++round) {
      std::vector<u64> d(dn);
      for (auto& w : d) w = rng();
      if (round % 3 == 1) d[dn - 1] >>= 1 + rng() % 63;               // leading zeros
      // For a one-word divisor this range is empty and d keeps its random value.
      if (round % 6 == 2) std::fill(d.begin(), d.end() - 1, 0);        // low words zero
      if (round % 6 == 5) std::fill(d.begin(), d.end(), ones);         // B^dn - 1
      if (d[dn - 1] == 0) d[dn - 1] = 1;
      // Quotients of one word, of the divisor's length and of three words more.
      const size_t qn = round % 4 == 0 ? 1 : round % 4 == 1 ? dn : dn + 3;
      std::vector<u64> qw(qn);
      for (auto& w : qw) w = round % 8 < 4 ? ones : rng();             // digits B - 1
      mpz_t zd, zq, zr, zu, gq, gr;
      mpz_inits(zd, zq, zr, zu, gq, gr, nullptr);
      set_words(zd, d);
      set_words(zq, qw);
      switch (round % 5) {
        // When every quotient word is B - 1 as well, u = d * q + d - 1 = d * B^qn - 1. In decimal,
        // d = 7 and q = 9 give 69 = 70 - 1: the top part of u is d - 1, just short of d, which
        // pushes the quotient digits to their maximum.
        case 0: mpz_sub_ui(zr, zd, 1); break;                          // r = d - 1
        case 1: mpz_set_ui(zr, 0); break;
        default: {
          std::vector<u64> rw(dn);
          for (auto& w : rw) w = rng();
          set_words(zr, rw);
          mpz_mod(zr, zr, zd);
        }
      }
      mpz_mul(zu, zd, zq);
      mpz_add(zu, zu, zr);
      // un never drops below dn, so the unsigned un - dn + 2 used for the quotient length cannot
      // wrap.
      const size_t un = mpz_size(zu) < dn ? dn : mpz_size(zu);
      std::vector<u64> u = words_of(zu, un), q(un - dn + 2), r(dn);
      ward::words64::divrem(q.data(), r.data(), u.data(), un, d.data(), dn);
      mpz_tdiv_qr(gq, gr, zu, zd);
      // A quotient of un words by dn words needs at most un - dn + 1 words, so the extra top word
      // must come out as zero.
      ASSERT_EQ(q, words_of(gq, un - dn + 2)) << "quotient, dn=" << dn << " round " << round;
      ASSERT_EQ(r, words_of(gr, dn)) << "remainder, dn=" << dn << " round " << round;
      // in place, remainder only
      std::vector<u64> w = u, dw = d;
      // The dividend gets one zero word above its un words; the remainder is then read from the
      // low dn words.
      w.push_back(0);
      ward::words64::mod_in_place(w.data(), un, dw.data(), dn);
      w.resize(dn);
      ASSERT_EQ(w, words_of(gr, dn)) << "mod_in_place, dn=" << dn << " round " << round;
      mpz_clears(zd, zq, zr, zu, gq, gr, nullptr);
    }
  }
}

// Inverses for moduli of every length around the 62-bit limb borders, the
// largest modulus of each length (2^k - 1) and operands 1, m-1 and random,
// in variable and in constant time.
TEST(Words64, InverseAtLimbBorders) {
  std::mt19937_64 rng(13);
  for (unsigned k = 2; k <= 660; ++k) {
    // Lengths next to a multiple of 62 or 64 are all tested; of the others only multiples of 17
    // are, to keep the run short.
    bool border = k % 62 <= 2 || k % 62 >= 60 || k % 64 <= 1 || k % 64 == 63;
    if (!border && k % 17 != 0) continue;
    size_t n = (k + 63) / 64;
    for (int kind = 0; kind < 3; ++kind) {
      std::vector<u64> m(n), a(n), r(n);
      for (auto& w : m) w = kind == 0 ? ~static_cast<u64>(0) : rng();
      // Cuts the top word to the bits that belong to k: for k = 70 the mask keeps 6 bits. When k
      // is a multiple of 64 the word is full, and the mask would come out as 0 and wipe it, so it
      // is skipped.
      if (k % 64) m[n - 1] &= (static_cast<u64>(1) << (k % 64)) - 1;
      // Forces bit k - 1, so that m has exactly k bits and a nonzero top word.
      m[n - 1] |= static_cast<u64>(1) << ((k - 1) % 64);
      m[0] |= 1;
      mpz_t zm, za, zr;
      mpz_inits(zm, za, zr, nullptr);
      mpz_import(zm, n, -1, 8, 0, 0, m.data());
      for (int op = 0; op < 3; ++op) {
        std::fill(a.begin(), a.end(), 0);
        if (op == 0) a[0] = 1;
        if (op == 1) ward::words64::sub_1(a.data(), m.data(), n, 1);
        if (op == 2) {
          std::vector<u64> wide(n + 1);
          for (auto& w : wide) w = rng();
          ward::words64::mod(a.data(), wide.data(), n + 1, m.data(), n);
        }
        // A random operand can reduce to 0, for example at k = 2 where m is always 3. Such
        // operands are left out.
        if (ward::words64::normalized(a.data(), n) == 0) continue;
        mpz_import(za, n, -1, 8, 0, 0, a.data());
        int want = mpz_invert(zr, za, zm);
        int got = ward::words64::invmod_lehmer(r.data(), a.data(), n, m.data(), n);
        ASSERT_EQ(got != 0, want != 0) << k << " bits, kind " << kind << ", op " << op;
        std::vector<u64> rc(n);
        u64 ok = ward::words64::invmod_odd_ct(rc.data(), a.data(), m.data(), n);
        ASSERT_EQ(ok != 0, want != 0) << "constant time, " << k << " bits, kind " << kind;
        // Random operands may share a factor with m. Then only the success flags are compared,
        // because GMP leaves no defined inverse to check against.
        if (!want) continue;
        std::vector<u64> w(n);
        mpz_export(w.data(), nullptr, -1, 8, 0, 0, zr);
        ASSERT_EQ(r, w) << k << " bits, kind " << kind << ", op " << op;
        ASSERT_EQ(rc, w) << "constant time, " << k << " bits, kind " << kind << ", op " << op;
      }
      mpz_clears(zm, za, zr, nullptr);
    }
  }
}

// The public inverse against GMP up to 4096 bits, its passes over many
// words: random, 1, m-1, 2^k, and operands sharing a factor
// with the modulus p*q (no inverse: 0 and r cleared).
TEST(Words64, InverseOfLargeOperandsAgreesWithGmp) {
  gmp_randstate_t st;
  gmp_randinit_mt(st);
  gmp_randseed_ui(st, 29);
  mpz_t zm, za, zr, zp, zq;
  mpz_inits(zm, za, zr, zp, zq, nullptr);
  auto odd = [&](mpz_t z, unsigned bits) {
    mpz_urandomb(z, st, bits);
    // With the top bit set the number has exactly the requested length, and with bit 0 set it is
    // odd.
    mpz_setbit(z, bits - 1);
    mpz_setbit(z, 0);
  };
  for (unsigned bits : {700u, 1024u, 1500u, 2048u, 3072u, 4096u}) {
    const size_t n = (bits + 63) / 64;
    for (int round = 0; round < 4; ++round) {
      odd(zp, bits / 3);
      odd(zq, bits - bits / 3);
      mpz_mul(zm, zp, zq);
      std::vector<u64> m(n), a(n), r(n), want(n);
      mpz_export(m.data(), nullptr, -1, 8, 0, 0, zm);
      // The product of the two factors has either bits or bits - 1 bits, so the modulus length is
      // measured rather than assumed.
      const size_t mn = ward::words64::normalized(m.data(), n);
      for (int op = 0; op < 8; ++op) {
        if (op == 0) mpz_set_ui(za, 1);
        if (op == 1) mpz_sub_ui(za, zm, 1);
        if (op == 2) {
          mpz_set_ui(za, 0);
          // 2^(bits - 2) is below m, because each factor is larger than the power of two given by
          // its own top bit.
          mpz_setbit(za, bits - 2);
        }
        if (op >= 3) mpz_urandomm(za, st, zm);
        if (op == 7) {
          mpz_mul(za, za, zp);  // shares p with m
          // Since p divides m, reducing modulo m keeps the multiple of p, so the operand still has
          // no inverse.
          mpz_mod(za, za, zm);
        }
        std::fill(a.begin(), a.end(), 0);
        mpz_export(a.data(), nullptr, -1, 8, 0, 0, za);
        // Filled with ones beforehand, so the comparison with zeros shows that a failed inversion
        // really cleared r.
        r.assign(n, ~static_cast<u64>(0));
        const int expect = mpz_invert(zr, za, zm);
        const int got = ward::words64::invmod_lehmer(r.data(), a.data(), n, m.data(), mn);
        ASSERT_EQ(got != 0, expect != 0) << bits << " bits, round " << round << ", op " << op;
        want.assign(n, 0);
        // zr is undefined after a failed mpz_invert, so it is read only on success and want stays
        // zero otherwise.
        if (expect) mpz_export(want.data(), nullptr, -1, 8, 0, 0, zr);
        r.resize(mn);
        want.resize(mn);
        ASSERT_EQ(r, want) << bits << " bits, round " << round << ", op " << op;
      }
    }
  }
  mpz_clears(zm, za, zr, zp, zq, nullptr);
  gmp_randclear(st);
}
