// Fixed-size products and Montgomery kernels against GMP and the any-size
// kernels on random operands.
#include <gmp.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "longnumber/words64.h"

using words64::u64;

TEST(Words64, FixedMontgomeryKernelsMatchGeneric) {
  std::mt19937_64 rng(7);
  for (size_t n = 2; n <= 9; ++n) {
    for (int round = 0; round < 200; ++round) {
      std::vector<u64> m(n), a(n), b(n), wide(n + 1), r1(n), r2(n), t(2 * n + 2);
      for (auto& w : m) w = rng();
      m[0] |= 1;
      if (round % 4 == 0) m[n - 1] >>= rng() % 63;  // short top word
      if (round % 4 == 1)
        for (size_t i = 1; i < n; ++i) m[i] = ~static_cast<u64>(0);  // near R
      if (m[n - 1] == 0) m[n - 1] = 1;
      for (auto* x : {&a, &b}) {
        for (size_t i = 0; i < n; ++i) wide[i] = rng();
        wide[n] = rng();
        if (round % 8 == 2) std::fill(wide.begin(), wide.end(), 0);  // zero operand
        words64::mod(x->data(), wide.data(), n + 1, m.data(), n);
      }
      if (round % 8 == 3) {  // m - 1
        words64::sub_1(a.data(), m.data(), n, 1);
        b = a;
      }
      words64::mont M;
      M.init(m.data(), n);
      M.mul(r1.data(), a.data(), b.data(), t.data());
      ASSERT_TRUE(words64::mont_mul_fixed_size(r2.data(), a.data(), b.data(), M));
      ASSERT_EQ(r1, r2) << "mul n=" << n << " round " << round;
      M.sqr(r1.data(), a.data(), t.data());
      ASSERT_TRUE(words64::mont_sqr_fixed_size(r2.data(), a.data(), M));
      ASSERT_EQ(r1, r2) << "sqr n=" << n << " round " << round;
      // output aliasing the input
      r2 = a;
      words64::mont_mul_fixed_size(r2.data(), r2.data(), b.data(), M);
      M.mul(r1.data(), a.data(), b.data(), t.data());
      ASSERT_EQ(r1, r2) << "aliased mul n=" << n;
    }
  }
  words64::mont M;
  std::vector<u64> m(10, 3), a(10), r(10);
  M.init(m.data(), 10);
  EXPECT_FALSE(words64::mont_mul_fixed_size(r.data(), a.data(), a.data(), M));
}

TEST(Words64, ProductsMatchGmp) {
  std::mt19937_64 rng(9);
  for (size_t n = 1; n <= 11; ++n) {
    for (int round = 0; round < 50; ++round) {
      std::vector<u64> a(n), b(n), r(2 * n), want(2 * n);
      for (size_t i = 0; i < n; ++i) {
        a[i] = round % 5 == 0 ? ~static_cast<u64>(0) : rng();
        b[i] = round % 7 == 0 ? ~static_cast<u64>(0) : rng();
      }
      static_assert(sizeof(mp_limb_t) == sizeof(u64), "64-bit limbs");
      auto limbs = [](std::vector<u64>& v) { return reinterpret_cast<mp_limb_t*>(v.data()); };
      words64::mul(r.data(), a.data(), n, b.data(), n);
      mpn_mul_n(limbs(want), limbs(a), limbs(b), static_cast<mp_size_t>(n));
      ASSERT_EQ(r, want) << "mul n=" << n;
      words64::sqr(r.data(), a.data(), n);
      mpn_sqr(limbs(want), limbs(a), static_cast<mp_size_t>(n));
      ASSERT_EQ(r, want) << "sqr n=" << n;
    }
  }
}

// Inverses for moduli of every length around the 62-bit limb borders, the
// largest modulus of each length (2^k - 1) and operands 1, m-1 and random.
TEST(Words64, InverseAtLimbBorders) {
  std::mt19937_64 rng(13);
  for (unsigned k = 2; k <= 660; ++k) {
    bool border = k % 62 <= 2 || k % 62 >= 60 || k % 64 <= 1 || k % 64 == 63;
    if (!border && k % 17 != 0) continue;
    size_t n = (k + 63) / 64;
    for (int kind = 0; kind < 3; ++kind) {
      std::vector<u64> m(n), a(n), r(n);
      for (auto& w : m) w = kind == 0 ? ~static_cast<u64>(0) : rng();
      if (k % 64) m[n - 1] &= (static_cast<u64>(1) << (k % 64)) - 1;
      m[n - 1] |= static_cast<u64>(1) << ((k - 1) % 64);
      m[0] |= 1;
      mpz_t zm, za, zr;
      mpz_inits(zm, za, zr, nullptr);
      mpz_import(zm, n, -1, 8, 0, 0, m.data());
      for (int op = 0; op < 3; ++op) {
        std::fill(a.begin(), a.end(), 0);
        if (op == 0) a[0] = 1;
        if (op == 1) words64::sub_1(a.data(), m.data(), n, 1);
        if (op == 2) {
          std::vector<u64> wide(n + 1);
          for (auto& w : wide) w = rng();
          words64::mod(a.data(), wide.data(), n + 1, m.data(), n);
        }
        if (words64::normalized(a.data(), n) == 0) continue;
        mpz_import(za, n, -1, 8, 0, 0, a.data());
        int want = mpz_invert(zr, za, zm);
        int got = words64::invmod_odd(r.data(), a.data(), m.data(), n);
        ASSERT_EQ(got != 0, want != 0) << k << " bits, kind " << kind << ", op " << op;
        if (!want) continue;
        std::vector<u64> w(n);
        mpz_export(w.data(), nullptr, -1, 8, 0, 0, zr);
        ASSERT_EQ(r, w) << k << " bits, kind " << kind << ", op " << op;
      }
      mpz_clears(zm, za, zr, nullptr);
    }
  }
}
