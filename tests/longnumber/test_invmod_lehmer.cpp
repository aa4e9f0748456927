// The double-word Lehmer inverse against GMP's mpz_invert: moduli odd and
// even from one word to 4096 bits, operands 1, m - 1, random, above m and
// sharing a factor with m (no inverse: 0 and r cleared).
#include <gmp.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "longnumber/invmod_lehmer.h"

using ward::words64::u64;

namespace {

struct mpz_value {
  mpz_t v;
  mpz_value() { mpz_init(v); }
  ~mpz_value() { mpz_clear(v); }
  mpz_value(const mpz_value&) = delete;
  mpz_value& operator=(const mpz_value&) = delete;
};

std::vector<u64> words_of(const mpz_t z, size_t n) {
  std::vector<u64> w(n);
  if (mpz_sgn(z) != 0) mpz_export(w.data(), nullptr, -1, 8, 0, 0, z);
  return w;
}

size_t words_for(const mpz_t z) { return (mpz_sizeinbase(z, 2) + 63) / 64; }

// r := a^-1 mod m by invmod_lehmer against mpz_invert (a of one word more
// than m, so that operands above m fit).
void expect_inverse(const mpz_t a, const mpz_t m, const std::string& what) {
  const size_t mn = words_for(m), an = words_for(a) > mn ? words_for(a) : mn;
  std::vector<u64> wa = words_of(a, an), wm = words_of(m, mn), r(mn, ~static_cast<u64>(0));
  mpz_value want;
  const bool unit = mpz_invert(want.v, a, m) != 0;
  ASSERT_EQ(ward::words64::invmod_lehmer(r.data(), wa.data(), an, wm.data(), mn), unit ? 1 : 0) << what;
  std::vector<u64> expect(mn, 0);
  if (unit) expect = words_of(want.v, mn);
  ASSERT_EQ(r, expect) << what;
}

}  // namespace

TEST(InvmodLehmer, AgreesWithGmpOnEveryOperandKind) {
  gmp_randstate_t st;
  gmp_randinit_mt(st);
  gmp_randseed_ui(st, 35);
  mpz_value m, p, q, a, t;
  enum class modulus { prime_like, odd_product, even, all_ones };
  struct modulus_case {
    const char* name;
    modulus kind;
  };
  const modulus_case moduli[] = {{"random odd", modulus::prime_like},
                                 {"odd p*q", modulus::odd_product},
                                 {"even", modulus::even},
                                 {"2^k - 1", modulus::all_ones}};
  const unsigned sizes[] = {64, 65, 127, 128, 129, 191, 192, 256, 384, 521, 1024, 1500, 2048, 3072, 4096};
  for (const auto& mc : moduli) {
    for (unsigned bits : sizes) {
      auto odd_random = [&](mpz_t z, unsigned b) {
        mpz_urandomb(z, st, b);
        mpz_setbit(z, b - 1);
        mpz_setbit(z, 0);
      };
      switch (mc.kind) {
        case modulus::prime_like:
          odd_random(m.v, bits);
          break;
        case modulus::odd_product:
          odd_random(p.v, bits / 3);
          odd_random(q.v, bits - bits / 3);
          mpz_mul(m.v, p.v, q.v);
          break;
        case modulus::even:
          odd_random(m.v, bits);
          mpz_clrbit(m.v, 0);
          mpz_clrbit(m.v, 1);  // a multiple of 4
          break;
        case modulus::all_ones:
          mpz_set_ui(m.v, 0);
          mpz_setbit(m.v, bits);
          mpz_sub_ui(m.v, m.v, 1);
          break;
      }
      const std::string at = std::string(mc.name) + " modulus, " + std::to_string(bits) + " bits, a = ";
      mpz_set_ui(a.v, 1);
      expect_inverse(a.v, m.v, at + "1");
      mpz_sub_ui(a.v, m.v, 1);
      expect_inverse(a.v, m.v, at + "m - 1");
      for (int i = 0; i < 6; ++i) {
        mpz_urandomm(a.v, st, m.v);
        expect_inverse(a.v, m.v, at + "random " + std::to_string(i));
      }
      mpz_urandomb(t.v, st, 64 + bits % 64);
      mpz_addmul(a.v, t.v, m.v);
      expect_inverse(a.v, m.v, at + "random + t*m");
      mpz_add(a.v, m.v, m.v);
      mpz_add_ui(a.v, a.v, 3);
      expect_inverse(a.v, m.v, at + "2m + 3");
      if (mc.kind == modulus::odd_product) {
        mpz_urandomm(a.v, st, m.v);
        mpz_mul(a.v, a.v, p.v);
        mpz_mod(a.v, a.v, m.v);
        expect_inverse(a.v, m.v, at + "shares p");
      }
      if (mc.kind == modulus::even) {
        mpz_urandomm(a.v, st, m.v);
        mpz_setbit(a.v, 1);
        mpz_clrbit(a.v, 0);
        expect_inverse(a.v, m.v, at + "even");
      }
      mpz_set(a.v, m.v);
      expect_inverse(a.v, m.v, at + "m");
    }
  }
  gmp_randclear(st);
}

// One-word and small moduli: every a below m and a few above, and m = 1
// (every a a unit: the inverse 0, where GMP reports none).
TEST(InvmodLehmer, SmallModuli) {
  mpz_value m, a;
  for (unsigned long mod : {2ul, 3ul, 4ul, 5ul, 6ul, 7ul, 8ul, 9ul, 10ul, 12ul, 15ul, 16ul, 97ul, 210ul, 256ul}) {
    mpz_set_ui(m.v, mod);
    for (unsigned long x = 0; x < 2 * mod + 3; ++x) {
      mpz_set_ui(a.v, x);
      expect_inverse(a.v, m.v, std::to_string(x) + " mod " + std::to_string(mod));
    }
  }
  const u64 big[] = {~static_cast<u64>(0), ~static_cast<u64>(0) - 1, (static_cast<u64>(1) << 63) + 1, 0xffffffff00000001u};
  for (u64 mod : big) {
    mpz_import(m.v, 1, -1, 8, 0, 0, &mod);
    for (u64 x : {static_cast<u64>(1), static_cast<u64>(2), static_cast<u64>(3), mod - 1, mod / 2, mod / 3, 0x123456789abcdefu}) {
      mpz_import(a.v, 1, -1, 8, 0, 0, &x);
      expect_inverse(a.v, m.v, std::to_string(x) + " mod " + std::to_string(mod));
    }
  }
  const u64 one = 1;
  for (u64 x : {static_cast<u64>(0), static_cast<u64>(1), static_cast<u64>(5)}) {
    u64 r = 7;
    EXPECT_EQ(ward::words64::invmod_lehmer(&r, &x, 1, &one, 1), 1) << x << " mod 1";
    EXPECT_EQ(r, 0u) << x << " mod 1";
  }
}
