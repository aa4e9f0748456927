// Inverses, Bezout, roots, primality, the signed-binary split and random draws.
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "lonu_test_util.h"
#include "common/random_source.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"

using namespace lonu_test;

namespace {

// Checks number theory results against hand-worked values and, for trial division and the Bezout
// identity, against GMP arithmetic. The fixture is rebuilt for each test. The random source is
// global state set through ward::set_random_source, so tests that need real randomness after a
// script install nullptr first.
class LonuTheory : public ::testing::Test {
 protected:
  ward::test::scripted_responder responder;
  ward::random_source_scope no_script{nullptr};
  // Scripted pool bytes, then zeros.
  void script(std::vector<unsigned char> bytes) {
    // The queue is held by a shared_ptr because the lambda outlives this call, and copies of the
    // lambda must keep drawing from the same position.
    auto q = std::make_shared<std::deque<unsigned char>>(bytes.begin(), bytes.end());
    ward::set_random_source([q]() {
      if (q->empty()) return static_cast<unsigned char>(0);
      unsigned char b = q->front();
      q->pop_front();
      return b;
    });
  }
};

TEST_F(LonuTheory, Inverses) {
  // A result of 1 does not prove that an inverse exists: 6 mod 10 returns 1 with out = 2, the gcd.
  // A true inverse is 3 * 7 = 21 = 1 (mod 10). Zero operands return 0 but still write out.
  struct icase { const char *a, *m, *out; int result; } cases[] = {
      {"03", "07", "05", 1}, {"01", "65", "01", 1}, {"0a", "07", "05", 1},  // 10 = 3 mod 7
      {"0", "07", "0", 0},   {"05", "0", "01", 0},  {"03", "0a", "07", 1},  // even modulus
      {"06", "0a", "02", 1},  // gcd 2: s*a = 12 = 2 (mod 10)
  };
  for (const auto& c : cases) {
    longnumber a = from_hex(c.a), m = from_hex(c.m), out;
    EXPECT_EQ(a.invmod(out, m), c.result) << c.a << " mod " << c.m;
    EXPECT_EQ(hex(out), c.out) << c.a << " mod " << c.m;
  }
}

TEST_F(LonuTheory, BezoutAndGcd) {
  longnumber a = from_hex("f0"), b = from_hex("2e"), g, x, y;  // 240, 46
  EXPECT_EQ(a.bezout(b, g, x, y), 1);
  EXPECT_EQ(hex(g), "02");
  mpz_holder za(a), zb(b), zx(x), zy(y), t, u, M;
  // The identity is tested modulo a*b = 11040, so a negative coefficient may be held as a residue.
  // For example x = 37 stands for -9: 240*37 + 46*47 - 2 = 11040.
  mpz_mul(M.v, za.v, zb.v);
  mpz_mul(t.v, za.v, zx.v);
  mpz_mul(u.v, zb.v, zy.v);
  mpz_add(t.v, t.v, u.v);
  mpz_sub_ui(t.v, t.v, 2);
  EXPECT_TRUE(mpz_divisible_p(t.v, M.v));
  longnumber five = from_hex("05"), zero;
  // With a zero operand the return is 0, yet g, x and y are still filled: 5*1 + 0*0 = 5.
  EXPECT_EQ(five.bezout(zero, g, x, y), 0);
  EXPECT_EQ(hex(g), "05");
  EXPECT_EQ(hex(x), "01");
  EXPECT_EQ(hex(y), "0");
  longnumber inv;
  EXPECT_EQ(get_mod_inv(from_hex("03"), inv, from_hex("07")), 1);
  mpz_holder zi(inv);
  // Reducing first accepts any representative of the inverse; 5 gives 15 % 7 = 1.
  EXPECT_EQ(mpz_fdiv_ui(zi.v, 7) * 3 % 7, 1u);
  // Unlike invmod, this call returns 0 when the gcd is not 1.
  EXPECT_EQ(get_mod_inv(from_hex("06"), inv, from_hex("0a")), 0);
  EXPECT_TRUE(responder.saw(wxT("this and modul not relative prime in get_mod_inv,\n invalid result!")));
  longnumber gg;
  EXPECT_EQ(a.gcd(b, gg), 1);
  EXPECT_EQ(hex(gg), "02");
}

TEST_F(LonuTheory, SquareRootsModuloSmallPrimes) {
  longnumber two = from_hex("02"), three = from_hex("03"), p = from_hex("07"), out;
  // 3*3 = 9 and 4*4 = 16 are both 2 mod 7. The last argument picks the root, here matching its
  // lowest bit.
  EXPECT_TRUE(two.sqrtmod(p, out, 1));
  EXPECT_EQ(hex(out), "03");
  EXPECT_TRUE(two.sqrtmod(p, out, 0));
  EXPECT_EQ(hex(out), "04");
  // The nonzero squares mod 7 are 1, 2 and 4, so 3 has no root.
  EXPECT_FALSE(three.sqrtmod(p, out, 1));
  longnumber before = from_hex("55");
  // 2 is not a square mod 13, and the refusal must leave the output as it was.
  EXPECT_FALSE(two.sqrtmod(from_hex("0d"), before, 1));
  EXPECT_EQ(hex(before), "55");
}

TEST_F(LonuTheory, IntegerSquareRoot) {
  longnumber n;
  n.from_decimal(L"10000000000000000000000000000000000000000");
  // The root replaces n. The return tells an exact square (1) from a root rounded down (0), as
  // 10^40 + 1 shows.
  EXPECT_EQ(n.int_sqrt(nullptr), 1);
  std::wstring d;
  n.to_decimal_b(d);
  EXPECT_EQ(d, L"100000000000000000000");
  n.from_decimal(L"10000000000000000000000000000000000000001");
  EXPECT_EQ(n.int_sqrt(nullptr), 0);
  n.to_decimal_b(d);
  EXPECT_EQ(d, L"100000000000000000000");
  longnumber x;
  EXPECT_EQ(trueroot_test(x), 1);
  EXPECT_TRUE(responder.saw(wxT("trueroot found :-))  ")));
  EXPECT_TRUE(responder.saw(wxT("calculated correctly")));
}

TEST_F(LonuTheory, PrimalityExamples) {
  // 561 = 3*11*17 is a Carmichael number, which passes a plain Fermat test for every base coprime
  // to it. The last entry is 2^127 - 3, divisible by 5.
  struct pcase { const char* hex; int prime; } cases[] = {
      {"0", 0}, {"01", 0}, {"02", 1}, {"03", 1}, {"04", 0}, {"0231", 0},  // 561
      {"03e5", 1},                                                       // 997
      {"0559", 0},                                                       // 1369 = 37^2
      {"7fffffffffffffffffffffffffffffff", 1},                           // 2^127 - 1
      {"7ffffffffffffffffffffffffffffffd", 0}};
  for (const auto& c : cases) EXPECT_EQ(from_hex(c.hex).isprime(7), c.prime) << c.hex;
  EXPECT_EQ(from_hex("0231").trial_division(200), 0);
}

// Trial division agrees with divisibility by every prime below the limit,
// for factors on either side of the limit and numbers of 1-80 bytes.
TEST_F(LonuTheory, TrialDivisionMatchesGmp) {
  std::mt19937_64 rng(11);
  const unsigned long factors[] = {2, 3, 7, 199, 211, 251, 257, 997, 1009, 1021, 1031};
  const uint32_t limits[] = {2, 3, 200, 212, 1000, 1024, 1025, 1100};
  for (uint32_t nbytes = 1; nbytes <= 80; nbytes += 3) {
    for (unsigned long f : factors) {
      longnumber x = random_bytes(rng, nbytes);
      mpz_holder z(x);
      // Multiplying by f plants a known divisor: 211 lies above limit 200 but below 212. The
      // random part may add others, so the expected value is worked out separately.
      mpz_mul_ui(z.v, z.v, f);
      longnumber n = from_mpz(z.v);
      for (uint32_t limit : limits) {
        int want = 1;
        mpz_holder d;
        // The limit is exclusive, so limit 2 tries no prime and the answer stays 1, while limit 3
        // tries only 2.
        for (mpz_set_ui(d.v, 2); want && mpz_cmp_ui(d.v, limit) < 0; mpz_nextprime(d.v, d.v))
          if (mpz_divisible_p(z.v, d.v)) want = 0;
        n.count();
        if (n.used <= 3) continue;  // small numbers take the exact path
        EXPECT_EQ(n.trial_division(limit), want) << nbytes << " bytes, factor " << f << ", limit " << limit;
      }
    }
  }
}

TEST_F(LonuTheory, SignedBinarySplit) {
  // The split keeps add - sub = k. 0x77 becomes 0x80 - 0x09, but 0x1b (binary 11011) comes back
  // whole, so the result is not a strict non-adjacent form.
  struct ncase { const char *k, *add, *sub; } cases[] = {
      {"07", "08", "01"}, {"1b", "1b", "0"}, {"77", "80", "09"}};
  for (const auto& c : cases) {
    longnumber k = from_hex(c.k), add, sub;
    EXPECT_EQ(k.naf_split(add, sub), 0);
    EXPECT_EQ(hex(add), c.add) << c.k;
    EXPECT_EQ(hex(sub), c.sub) << c.k;
  }
  std::mt19937_64 rng(6);
  for (int i = 0; i < 20; ++i) {
    longnumber k = random_bytes(rng, 1 + i * 3), add, sub;
    k.naf_split(add, sub);
    add.subtrnum_q(sub, 0);
    EXPECT_EQ(add.compare(k), 0);
  }
  longnumber zero, add, sub;
  EXPECT_EQ(zero.naf_split(add, sub), -1);
}

TEST_F(LonuTheory, RandomFillDrawsOneBytePerByte) {
  script({1, 2, 3});
  longnumber x;
  // The first byte drawn is the lowest, and the buffer gets two bytes beyond the request.
  x.makerandom(3);
  EXPECT_EQ(hex(x), "030201");
  EXPECT_EQ(x.alloc, 5u);
  script({});
  // A result of zero is replaced by 1, whether no bytes were asked for or all of them came out
  // zero.
  x.makerandom(0);
  EXPECT_EQ(hex(x), "01");
  script({0, 0, 0, 0});
  x.makerandom(4);
  EXPECT_EQ(hex(x), "01");
  ward::set_random_source(nullptr);
  x.makerandom(32);
  EXPECT_EQ(x.alloc, 34u);
  // Both branches are the same; the condition is there to run count() before used is read. Leading
  // zero bytes can make used less than 32.
  EXPECT_LE(x.count() ? x.used : x.used, 32u);
  longnumber before = from_hex("1234");
  before.makerandom(-1);
  EXPECT_TRUE(responder.saw(wxT("negative bytenumber does not\nmake sense\nAborting makerandom!")));
  EXPECT_EQ(hex(before), "1234");
}

// Rejection sampling: a draw at or above the bound is thrown away whole.
TEST_F(LonuTheory, RandomBelowRejectsAndStaysUniform) {
  longnumber bound = from_hex("0105");  // 261: top byte masked to one bit
  // Pairs are read low byte first and the top byte is masked with 0x01, so 0x10, 0xff becomes
  // 0x0110 = 272.
  script({0x10, 0xff, 0x07, 0x01, 0x04, 0x01});
  longnumber x;
  x.makerandom_below(bound);
  EXPECT_EQ(hex(x), "0104");  // 0x0110 (rejected), 0x0107 (rejected), 0x0104
  EXPECT_EQ(x.alloc, 3u);
  // The first pair is zero, which this variant also rejects, so the second pair supplies 3.
  script({0x00, 0x00, 0x03, 0x00});
  x.makerandom_below_nonzero(bound);
  EXPECT_EQ(hex(x), "03");
  script({});
  x.makerandom_below(from_hex("01"));
  EXPECT_EQ(hex(x), "0");
  // 2^521 - 1: the top bits stay in play and every residue class is hit
  ward::set_random_source(nullptr);
  // One bit plus 130 hex digits makes 521 bits, with the top one at index 520. About half of the
  // draws should set it, so missing it 64 times is practically impossible.
  longnumber p521 = from_hex("01" + std::string(130, 'f'));
  bool top_seen = false;
  for (int i = 0; i < 64; ++i) {
    x.makerandom_below(p521);
    EXPECT_LT(x.compare(p521), 0);
    top_seen |= x.top_bit() == 520;
  }
  EXPECT_TRUE(top_seen);
  std::map<std::string, int> seen;
  longnumber seven = from_hex("07");
  // The values 1 to 6 should each appear about 1167 times. The limits are roughly ten standard
  // deviations away, so a fair source does not trip them.
  for (int i = 0; i < 7000; ++i) {
    x.makerandom_below_nonzero(seven);
    ++seen[hex(x)];
  }
  EXPECT_EQ(seen.size(), 6u);
  for (const auto& kv : seen) {
    EXPECT_NE(kv.first, "0");
    EXPECT_GT(kv.second, 850);
    EXPECT_LT(kv.second, 1500);
  }
}

TEST_F(LonuTheory, CheckedPowerWritesNothingWhenBothChainsAgree) {
  ward::test::temp_dir dir;
  longnumber a = from_hex("1234567890abcdef"), e = from_hex("010001"),
             m = from_hex("f123456789abcdef01");
  // The reference is computed first because squeeze_check_dump overwrites a with the power.
  longnumber ref(a);
  ref.powmod(e, m);
  EXPECT_EQ(squeeze_check_dump(a, e, m, dir.wx()), 1);
  EXPECT_EQ(a.compare(ref), 0);
  EXPECT_TRUE(ward::test::list_dir(dir.path()).empty());
}

}  // namespace
