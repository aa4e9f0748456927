/*
 * Compares several modular multiplication and squaring routines with a plain multiply followed by
 * a remainder, or with the class's own multmod and quadmodul_qqq. Operands are fixed hex values or
 * bytes generated from a seed, so a failure repeats exactly. The routines work in place on their
 * first argument, which is why the tests build new copies for each call. Return values are checked
 * too: in these cases a zero or unit operand gives 0.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "longnumber/longnumber.h"
#include "longnumber/signed_binary.h"
#include "support/scripted_responder.h"

namespace {

longnumber hex(const std::wstring& text) {
  longnumber x;
  x.from_hex(text);
  return x;
}

// Deterministic bytes for operands (xorshift64).
longnumber pseudo(uint64_t seed, uint32_t bytes) {
  std::vector<unsigned char> b(bytes);
  for (auto& c : b) {
    // A state of zero would stay zero under these shifts, so the seed must not be 0. Equal
    // arguments give equal numbers, which lets a test rebuild an operand after it was changed.
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    c = static_cast<unsigned char>(seed);
  }
  longnumber x;
  x.set_bytes(b.data(), bytes);
  return x;
}

// a*b mod m by the plain product and remainder.
longnumber plain_product(const longnumber& a, const longnumber& b, const longnumber& m) {
  // Works on copies and reduces both factors first, so the inputs stay as they were and the
  // product is at most twice as long as m.
  longnumber r(a), t(b);
  r.mod(m);
  t.mod(m);
  r.multnum_pushlong(t);
  r.mod(m);
  return r;
}

std::vector<longnumber> moduli() {
  // Other tests pick entries 0 and 1 by index, so new moduli belong at the end. The last entry is
  // 2^124, an even modulus.
  return {hex(L"7fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffed"),  // 2^255 - 19
          hex(L"fffffffffffffffffffffffffffffffeffffffffffffffff"),  // P-192 prime
          hex(L"c0000000000000000000000000000000000000000000000000000001"),
          pseudo(7, 40), hex(L"10000000000000000000000000000000")};
}

// Multipliers with long runs of ones, single zeros inside runs, and plain bits.
std::vector<longnumber> multipliers() {
  std::vector<longnumber> out = {
      hex(L"ffff"), hex(L"10000"), hex(L"ffffffffffffffffffffffffffffffff"),
      hex(L"fffffffefffffffdfffffffb7fffffff"), hex(L"5555555555555555555555555555"),
      hex(L"eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"), hex(L"8000000000000000000000000001"),
      hex(L"7fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffec")};
  // Lengths run from 6 to 39 bytes, so some multipliers are longer than the modulus and others
  // much shorter.
  for (uint64_t s = 1; s <= 12; ++s) out.push_back(pseudo(s * 977, 3 + static_cast<uint32_t>(s) * 3));
  return out;
}

using product_fn = int32_t (*)(longnumber&, longnumber&, const longnumber&, uint8_t);

TEST(SignedBinary, ProductsEqualPlainModularProduct) {
  const struct {
    const char* name;
    product_fn f;
  } routines[] = {{"multnum_qqq", multnum_qqq}, {"multnum_qqq_f", multnum_qqq_f},
                  {"lazy_reduce", lazy_reduce}};
  for (const auto& m : moduli())
    for (const auto& b : multipliers())
      for (uint64_t s : {3u, 11u}) {
        const longnumber a0 = pseudo(s, m.alloc + 3);  // above m: reduced first
        const longnumber want = plain_product(a0, b, m);
        // Both factors are passed as non-const references, so a0 and b are kept apart and copied
        // again for each routine.
        longnumber via_multmod(a0), bm(b);
        longnumber::multmod(via_multmod, bm, m, 1);
        ASSERT_EQ(via_multmod.compare(want), 0);
        for (const auto& r : routines) {
          longnumber a(a0), bb(b);
          EXPECT_GT(r.f(a, bb, m, 1), 0) << r.name;
          EXPECT_EQ(a.compare(want), 0) << r.name << " s=" << s;
        }
      }
}

TEST(SignedBinary, ZeroAndUnitOperands) {
  const longnumber m = moduli()[0];
  for (product_fn f : {multnum_qqq, multnum_qqq_f, lazy_reduce}) {
    longnumber a = hex(L"1234567890"), zero, one = hex(L"1");
    // The return value 0 marks a trivial product here, while the general products above return a
    // positive number. A highest bit of -1 means the number is zero.
    EXPECT_EQ(f(a, zero, m, 1), 0);
    EXPECT_EQ(a.highest_bit(), -1);
    longnumber b = hex(L"1234567890"), z2;
    EXPECT_EQ(f(z2, b, m, 1), 0);
    EXPECT_EQ(z2.highest_bit(), -1);
    longnumber c = hex(L"abcdef");
    EXPECT_EQ(f(c, one, m, 1), 0);
    EXPECT_EQ(c.compare(hex(L"abcdef")), 0);
  }
  // Without the first reduction a unit multiplier leaves even a large a as it is.
  longnumber big = pseudo(5, 80), one = hex(L"1");
  const longnumber before(big);
  EXPECT_EQ(lazy_reduce(big, one, m, 0), 0);
  EXPECT_EQ(big.compare(before), 0);
}

TEST(SignedBinary, SmallMultiplierGoesToMultmod) {
  const longnumber m = moduli()[1];
  for (const wchar_t* b : {L"2", L"3", L"ff", L"7fff", L"ffff"}) {
    longnumber a = pseudo(9, 24), bb = hex(b), ref = pseudo(9, 24), bref = hex(b);
    const int32_t want = longnumber::multmod(ref, bref, m, 1);
    // The return value must agree with multmod as well as the product, for multipliers up to 16
    // bits.
    EXPECT_EQ(lazy_reduce(a, bb, m, 1), want);
    EXPECT_EQ(a.compare(ref), 0);
  }
}

TEST(SignedBinary, LazyReduceStepKeepsValueModM) {
  const longnumber m = moduli()[0];
  // The modulus has 32 bytes. Lengths 10 and 32 must leave x alone, even if a 32-byte x is above
  // m; 40 and 90 must make it smaller. At 33 only the residue is checked.
  for (uint32_t bytes : {10u, 32u, 33u, 40u, 90u}) {
    longnumber x = pseudo(bytes, bytes), ref(x);
    ref.mod(m);
    EXPECT_EQ(lazy_reduce_step(x, m), 1);
    longnumber r(x);
    r.mod(m);
    EXPECT_EQ(r.compare(ref), 0);
    // Longer than m: one multiple m*256^k is taken off; otherwise nothing.
    if (bytes <= 32) {
      // x was changed in place, so the starting value is generated again from the same seed.
      EXPECT_EQ(x.compare(pseudo(bytes, bytes)), 0) << bytes;
    }
    if (bytes >= 40) {
      EXPECT_EQ(x.compare(pseudo(bytes, bytes)), -1) << bytes;
    }
  }
}

TEST(SignedBinary, SquareEqualsQuadmodulQqq) {
  for (const auto& m : moduli())
    for (uint64_t s = 1; s <= 6; ++s) {
      // Two bytes longer than the modulus, so the operand starts out unreduced. The reference
      // squares its own copy and also supplies the expected return value.
      longnumber a = pseudo(s * 31, m.alloc + 2), ref(a);
      const int32_t want = ref.quadmodul_qqq(m, 1);
      EXPECT_EQ(quadmodul_qqqq(a, m, 1), want);
      EXPECT_EQ(a.compare(ref), 0);
    }
}

}  // namespace
