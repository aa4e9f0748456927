/*
 * Checks arithmetic done on residues modulo two factors against the same arithmetic done directly
 * modulo their product. Small values go through num and val and are compared with 64-bit results,
 * while larger ones are read from hex and compared with the class's own mod and powmod. The
 * failure cases install a scripted responder first, because errors show up as recorded "info"
 * texts as well as return values.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "longnumber/crt_number.h"
#include "longnumber/longnumber.h"
#include "support/scripted_responder.h"

namespace {

// Bytes go in least significant first: 0x0102 is stored as 02 01 and six zeros.
longnumber num(uint64_t v) {
  unsigned char b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
  longnumber x;
  x.set_bytes(b, 8);
  return x;
}

longnumber hex(const wchar_t* text) {
  longnumber x;
  x.from_hex(text);
  return x;
}

// Walks from the top byte down. Bytes at index 8 and above must be zero, or the value would not
// fit the result and the check fails.
uint64_t val(const longnumber& x) {
  uint64_t v = 0;
  for (uint32_t i = x.alloc; i-- > 0;) {
    EXPECT_TRUE(i < 8 || x.data[i] == 0);
    if (i < 8) v = v << 8 | x.data[i];
  }
  return v;
}

uint64_t powmod_u64(uint64_t b, uint64_t e, uint64_t m) {
  // Both factors stay below m, which is under 2^64, so each product fits in 128 bits before it is
  // reduced.
  unsigned __int128 r = 1, s = b % m;
  for (; e; e >>= 1, s = s * s % m)
    if (e & 1) r = r * s % m;
  return static_cast<uint64_t>(r);
}

TEST(ResidueNumber, RecordDoesNotDependOnFactorOrder) {
  // Either order must end with the smaller factor in p.
  for (auto [f1, f2] : {std::pair<uint64_t, uint64_t>{11, 7}, {7, 11}}) {
    crt_number c(num(100), num(f1), num(f2));
    EXPECT_EQ(val(c.p), 7u);
    EXPECT_EQ(val(c.q), 11u);
    EXPECT_EQ(val(c.n), 77u);
    EXPECT_EQ(val(c.phi), 60u);
    // q_inv is the inverse of q modulo p: 11 * 2 = 22 = 3 * 7 + 1.
    EXPECT_EQ(val(c.q_inv), 2u);
    // 100 mod 77 is 23, and reducing 23 further gives the same residues as reducing 100: 2 mod 7
    // and 1 mod 11.
    EXPECT_EQ(val(c.r_p), 23u % 7);
    EXPECT_EQ(val(c.r_q), 23u % 11);
    EXPECT_TRUE(c.modulus_equals(num(77)));
    EXPECT_FALSE(c.modulus_equals(num(78)));
  }
}

TEST(ResidueNumber, PowmodEqualsPlainPowerForEveryExponent) {
  // Every base and every exponent below 2n, n = 7 * 11.  Fixed: exponents
  // were reduced mod n before mod p - 1 (wrong from e = n on), and a residue
  // of 0 under a reduced exponent of 0 came out as 1 (0^6 mod 77 gave 22).
  for (uint64_t x = 0; x < 77; ++x)
    for (uint64_t e = 0; e < 154; ++e) {
      longnumber a = num(x);
      EXPECT_EQ(crt_powmod(a, num(e), num(11), num(7)), 1);
      ASSERT_EQ(val(a), powmod_u64(x, e, 77)) << x << "^" << e;
    }
  // n beyond 64 bits: check the result through its residues.
  const uint64_t p = (uint64_t{1} << 61) - 1, q = 1000003;
  // The base p - 1 is -1 modulo p, and the exponent p + 12345 exceeds p - 1, so it shrinks to
  // 12346 there.
  for (uint64_t x : {uint64_t{2}, uint64_t{0x123456789abcdef}, p - 1})
    for (uint64_t e : {uint64_t{3}, uint64_t{65537}, p + 12345}) {
      longnumber a = num(x);
      crt_powmod(a, num(e), num(p), num(q));
      longnumber rp(a), rq(a);
      rp.mod(num(p));
      rq.mod(num(q));
      EXPECT_EQ(val(rp), powmod_u64(x, e, p)) << x << "^" << e;
      EXPECT_EQ(val(rq), powmod_u64(x, e, q)) << x << "^" << e;
    }
}

TEST(ResidueNumber, LargeFactorsAgreeWithPlainPowmod) {
  const longnumber p = hex(L"1ffffffffffffffffffffff");        // 2^89 - 1
  const longnumber q = hex(L"7fffffffffffffffffffffffffffffff");  // 2^127 - 1
  longnumber n(p);
  n.multnum_pushlong(q);
  // The last base is p itself, so its residue modulo p is 0; the last exponent is longer than both
  // factors.
  const wchar_t* bases[] = {L"2", L"deadbeefcafebabe0123456789abcdef00112233445566778899",
                            L"1ffffffffffffffffffffff"};
  const wchar_t* exps[] = {L"10001", L"3", L"123456789abcdef0123456789abcdef0123456789abc"};
  for (auto b : bases)
    for (auto e : exps) {
      longnumber x = hex(b), ref = hex(b);
      crt_powmod(x, hex(e), p, q);
      ref.mod(n);
      ref.powmod(hex(e), n);
      EXPECT_EQ(x.compare(ref), 0);
    }
  // combine without any change gives x mod n back.
  longnumber big = hex(L"f123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
  crt_number c(big, q, p);
  longnumber back, ref(big);
  c.combine(back);
  ref.mod(n);
  EXPECT_EQ(back.compare(ref), 0);
}

TEST(ResidueNumber, ResidueArithmeticMatchesPlainModularArithmetic) {
  const uint64_t n = 13 * 17;
  for (uint64_t x = 0; x < n; x += 7)
    for (uint64_t y = 0; y < n; y += 5) {
      // The two operands name their factors in opposite order, and must still combine with each
      // other.
      crt_number a(num(x), num(13), num(17)), b(num(y), num(17), num(13));
      longnumber out;
      crt_number s = a;
      s.addmod(b);
      s.combine(out);
      EXPECT_EQ(val(out), (x + y) % n);
      crt_number d = a;
      d.submod(b);
      d.combine(out);
      // Adding n first keeps the unsigned difference from wrapping: x = 0, y = 5 gives 216.
      EXPECT_EQ(val(out), (x + n - y) % n);
      crt_number m = a;
      m.multmod(b);
      m.combine(out);
      EXPECT_EQ(val(out), x * y % n);
      m.set(num(x + 5 * n));
      m.combine(out);
      EXPECT_EQ(val(out), x);
    }
}

TEST(ResidueNumber, FactorsWithCommonDivisorAreReported) {
  ward::test::scripted_responder r;
  // 6 and 9 share the divisor 3, so neither has an inverse modulo the other. The product is still
  // set.
  crt_number c(num(5), num(6), num(9));
  EXPECT_EQ(r.texts("info"), std::vector<wxString>{wxT("error in determining modular inverse")});
  EXPECT_EQ(val(c.n), 54u);
}

TEST(ResidueNumber, CombineResidues) {
  ward::test::scripted_responder r;
  const longnumber m1 = num(7), r1 = num(3), m2 = num(11), r2 = num(5);
  longnumber out, mm;
  EXPECT_EQ(crt_combine_residues(out, m1, r1, m2, r2, mm), 1);
  // 38 = 5 * 7 + 3 = 3 * 11 + 5, the one value below 77 with both residues.
  EXPECT_EQ(val(out), 38u);
  EXPECT_EQ(val(mm), 77u);
  EXPECT_EQ(crt_combine_residues(out, m2, r2, m1, r1, mm), 1);
  EXPECT_EQ(val(out), 38u);
  EXPECT_EQ(val(m1), 7u);
  EXPECT_EQ(val(r1), 3u);
  EXPECT_EQ(val(m2), 11u);
  EXPECT_EQ(val(r2), 5u);
  EXPECT_TRUE(r.log().empty());
  // The value 1 satisfies both congruences, yet moduli sharing the divisor 2 are refused. A zero
  // modulus fails with a different text.
  EXPECT_EQ(crt_combine_residues(out, num(6), num(1), num(4), num(1), mm), 0);
  EXPECT_EQ(crt_combine_residues(out, num(0), num(1), num(4), num(1), mm), 0);
  EXPECT_EQ(r.texts("info"), (std::vector<wxString>{wxT("error, submodules are not relative prime!"),
                                                    wxT("error in bezout")}));
}

}  // namespace
