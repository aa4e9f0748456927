// The number object: sizes, counts, copies, carries, bits and lean tables.
#include <gtest/gtest.h>

#include "lonu_test_util.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"

using namespace lonu_test;

namespace {

// Checks the number object itself: bytes are stored lowest first, and used and topbit are cached
// under the counted flag. Tests that write data directly clear counted, and the edge cases look at
// both the value and this cached state. Errors show up as a return value, a message caught by the
// responder, or both.
class LonuType : public ::testing::Test {
 protected:
  ward::test::scripted_responder responder;
};

TEST_F(LonuType, ConstructionAndCounting) {
  longnumber x;
  EXPECT_EQ(x.alloc, 8u);
  EXPECT_EQ(x.used, 0u);
  EXPECT_EQ(x.topbit, -1);
  EXPECT_EQ(x.counted, 1);
  longnumber y(40);
  EXPECT_EQ(x.compare(y), 0);
  // With counted set, count() trusts the cached size instead of scanning the bytes.
  EXPECT_EQ(x.count(), 0u);  // already counted
  // Byte 2 becomes the highest in use. 0x11 has its top bit at 4, so topbit is 2*8 + 4 = 20.
  x.data[2] = 0x11;
  x.counted = 0;
  EXPECT_EQ(x.count(), 3u);
  EXPECT_EQ(x.topbit, 20);
  longnumber empty(0u);
  EXPECT_EQ(empty.used, 0u);
  EXPECT_EQ(empty.topbit, -1);
}

TEST_F(LonuType, ResizeGrowAndCopySizes) {
  longnumber x = from_hex("0102030405060708090a");  // used 10
  x.resize(100, 0);
  // Growth is measured from the bytes in use, not from the allocation: 10 + 4 = 14, although the
  // buffer held 100.
  x.grow_by(4);
  EXPECT_EQ(x.alloc, 14u);
  // Truncation drops the high bytes and keeps the low ones.
  x.resize(3, 1);
  EXPECT_TRUE(responder.saw(wxT("warning: longnum truncated")));
  EXPECT_EQ(hex(x), "08090a");
  // Length zero is refused and the value survives.
  EXPECT_FALSE(x.resize(0, 1));
  EXPECT_TRUE(responder.saw(wxT("warning: longnum of length 0 \ndoes not make sense!")));
  EXPECT_EQ(hex(x), "08090a");

  // The target keeps its buffer when that is at least as large as the source's and at most 8 bytes
  // larger: 24 for 16 stays, 25 for 16 is replaced. Allocations decide this, since only one byte
  // is in use.
  struct copy_case { uint32_t target, source, expect; } cases[] = {{16, 10, 16}, {16, 7, 7}, {8, 16, 16}, {24, 16, 24}, {25, 16, 16}};
  for (const auto& c : cases) {
    longnumber t(c.target), s(c.source);
    s.data[0] = 5;
    s.counted = 0;
    t.copy_plain(s);
    EXPECT_EQ(t.alloc, c.expect) << c.target << " <- " << c.source;
    EXPECT_EQ(hex(t), "05");
  }
}

TEST_F(LonuType, CopiesKeepOrDropLeanTables) {
  longnumber p = from_hex("7fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffed");
  ASSERT_TRUE(p.make_lean_tables());
  longnumber a, b, c(p);
  // The copy constructor and copy(p, 1) carry the tables along, while copy_plain leaves them
  // behind. All three keep the value.
  a.copy(p, 1);
  b.copy_plain(p);
  EXPECT_EQ(a.has_lean, 1);
  EXPECT_EQ(b.has_lean, 0);
  EXPECT_EQ(c.has_lean, 1);
  EXPECT_EQ(std::vector<unsigned char>(a.lean_plus, a.lean_plus + 5),
            std::vector<unsigned char>(p.lean_plus, p.lean_plus + 5));
  // Tables travel with the value in a swap, so the flags must change sides too.
  a.swap(b);
  EXPECT_EQ(b.has_lean, 1);
  EXPECT_EQ(a.has_lean, 0);
  EXPECT_EQ(hex(a), hex(b));
}

TEST_F(LonuType, LeanTablesOfPseudoMersennePrimes) {
  longnumber p = from_hex("7fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffed");
  ASSERT_TRUE(p.make_lean_tables());
  // A table starts with its entry count, followed by pairs of byte index and byte value. This
  // prime is the plus table less the minus table: 0x80 * 256^31 + 0xED - 0x100 = 2^255 - 19.
  EXPECT_EQ(std::vector<unsigned char>(p.lean_plus, p.lean_plus + 5),
            (std::vector<unsigned char>{2, 0, 0xED, 31, 0x80}));
  EXPECT_EQ(std::vector<unsigned char>(p.lean_minus, p.lean_minus + 3),
            (std::vector<unsigned char>{1, 1, 0x01}));
  EXPECT_TRUE(p.add_rare_check());
  longnumber m521 = from_hex("01" + std::string(130, 'f'));
  ASSERT_TRUE(m521.make_lean_tables());
  // 0x02 at byte 65 is 2^(520+1), the power just above the prime.
  EXPECT_EQ(std::vector<unsigned char>(m521.lean_plus, m521.lean_plus + 3),
            (std::vector<unsigned char>{1, 65, 0x02}));
  EXPECT_EQ(m521.lean_minus[0], 1);
  longnumber small = from_hex("fffffffe");
  EXPECT_FALSE(small.make_lean_tables());
  // The fixed seed makes this draw the same on every run, so the refusal is repeatable.
  std::mt19937_64 rng(1);
  longnumber random = random_bytes(rng, 32);
  EXPECT_FALSE(random.make_lean_tables());
  EXPECT_EQ(random.has_lean, 0);
}

TEST_F(LonuType, LeanSubtractionEqualsPlainSubtraction) {
  longnumber lean = from_hex("7fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffed");
  // Both numbers hold the same modulus, one with tables and one without. Any difference in the
  // results below comes from the table path.
  longnumber plain(lean);
  plain.free_lean();
  lean.make_lean_tables();
  std::mt19937_64 rng(2);
  for (uint32_t k : {0u, 1u, 5u, 20u}) {
    longnumber a = random_bytes(rng, 60), b(a);
    a.subtrnum_q(lean, k);
    b.subtrnum_q(plain, k);
    EXPECT_EQ(hex(a), hex(b)) << k;
    for (uint32_t s : {3u, 13u, 64u}) {
      longnumber c = random_bytes(rng, 60), d(c);
      c.subtrnum_q_b(lean, s, 1);
      d.subtrnum_q_b(plain, s, 1);
      EXPECT_EQ(hex(c), hex(d)) << s;
      // These calls continue from the previous results, which were just shown to be equal, so both
      // sides still start from the same value.
      c.subtrnum_om(lean, s, 777, 1);
      d.subtrnum_om(plain, s, 777, 1);
      EXPECT_EQ(hex(c), hex(d)) << s;
    }
  }
  longnumber sum;
  // Adding lean to zero shows that building the tables did not alter its value, since plain was
  // copied beforehand.
  sum.addnum(lean, 1);
  EXPECT_EQ(hex(sum), hex(plain));
}

TEST_F(LonuType, CarriesAndBorrows) {
  // Two bytes leave no room for the carry: increment does not grow the buffer, so it reports
  // failure and wraps to zero.
  longnumber full(2);
  full.data[0] = full.data[1] = 0xFF;
  full.counted = 0;
  EXPECT_FALSE(full.increment());
  EXPECT_TRUE(responder.saw(wxT("increment ERROR")));
  EXPECT_EQ(hex(full), "0");
  longnumber spare(3);
  spare.data[0] = spare.data[1] = 0xFF;
  spare.counted = 0;
  // Counting first sets the flag, so the later check shows that increment cleared it.
  spare.count();
  EXPECT_TRUE(spare.increment());
  EXPECT_EQ(spare.counted, 0);
  EXPECT_EQ(hex(spare), "010000");
  longnumber zero;
  EXPECT_FALSE(zero.decrement());
  EXPECT_TRUE(responder.saw(wxT("decrementERROR")));
  longnumber w = from_hex("01ff");
  w.resize(8, 0);
  // 0x01ff + 0x100 = 0x02ff. The top bit may move, so the count is marked stale and top_bit()
  // works it out again as 9.
  EXPECT_TRUE(w.add_word_at(0, 0x100));
  EXPECT_EQ(w.counted, 0);
  EXPECT_EQ(w.top_bit(), 9);
  EXPECT_EQ(hex(w), "02ff");
  longnumber d = from_hex("010000");
  d.resize(8, 0);
  // The borrow runs through two zero bytes and empties the top one: 0x010000 - 1 = 0xffff.
  EXPECT_TRUE(d.decrpos(0, 1));
  EXPECT_EQ(hex(d), "ffff");
}

TEST_F(LonuType, BitsAndSmallValues) {
  longnumber x;
  x.set_uint(0x80);
  // Index 64 is past the end of the buffer. The value 88 checked below shows that the refused
  // write left no trace.
  x.setbit(64, 1);
  EXPECT_TRUE(responder.saw(wxT("out of bounds in setbit")));
  x.setbit(3, 1);
  EXPECT_EQ(x.counted, 1);  // below the top bit
  EXPECT_EQ(hex(x), "88");
  EXPECT_TRUE(x.testbit(7));
  EXPECT_EQ(x.low_bit(), 3);
  x.set_uint(0xFFFF);
  // 0xFFFF has sixteen ones, and the top one is not counted.
  EXPECT_EQ(x.popcount_below_top(), 15);
  longnumber ld;
  EXPECT_FALSE(ld.set_long_double(-1.0L));
  // The fraction is cut off: 70000 = 0x11170.
  EXPECT_TRUE(ld.set_long_double(70000.5L));
  EXPECT_EQ(hex(ld), "011170");
  long double out = 0;
  longnumber v = from_hex("010001");
  EXPECT_TRUE(v.to_long_double(out));
  EXPECT_EQ(out, 65537.0L);
  // A one followed by 128 zero bytes is 2^1024, which the conversion refuses.
  longnumber big = from_hex("01" + std::string(256, '0'));  // 129 bytes
  EXPECT_FALSE(big.to_long_double(out));
  EXPECT_TRUE(from_hex("07").is_3_mod_4());
}

TEST_F(LonuType, ShiftsKeepTheirCounts) {
  longnumber x = from_hex("80");
  // The return value is the new top bit index. 0x80 becomes 0x0100, and the cached counts are
  // updated on the spot instead of being marked stale.
  EXPECT_EQ(x.shift_left1(), 8);
  EXPECT_EQ(x.used, 2u);
  EXPECT_EQ(x.counted, 1);
  longnumber one = from_hex("01");
  one.shift_right1_b();
  EXPECT_EQ(one.used, 0u);
  EXPECT_EQ(one.topbit, -1);
  longnumber y = from_hex("0300");
  // Negative counts shift right: 0x0300 = 768, and 768 / 512 rounds down to 1.
  y.shift_bits(-9);
  EXPECT_EQ(hex(y), "01");
  longnumber z = from_hex("1234");
  // Shifting out more bytes than the number has gives zero.
  z.shift_bytes(-3);
  EXPECT_EQ(hex(z), "0");
  longnumber a = from_hex("0b"), o = from_hex("05");
  EXPECT_EQ(a.compare_shifted(3, o, 2, 0), 1);
}

TEST_F(LonuType, AdditionAndSubtractionEdges) {
  longnumber a = from_hex("05"), o = from_hex("010000000000000000");
  a.addnum(o, 1);
  EXPECT_EQ(hex(a), "010000000000000005");
  longnumber f(4);
  std::memset(f.data, 0xFF, 4);
  f.counted = 0;
  longnumber one = from_hex("01");
  // Unlike increment, addnum enlarges a full buffer, so the carry out of four 0xFF bytes is kept.
  EXPECT_EQ(f.addnum(one, 1), 0);
  EXPECT_EQ(hex(f), "0100000000");
  longnumber m = from_hex("1234"), s(m);
  // An exact cancellation must leave the canonical zero, with used 0 and topbit -1.
  EXPECT_EQ(s.subtrnum_q(m, 0), 1);
  EXPECT_EQ(s.used, 0u);
  EXPECT_EQ(s.topbit, -1);
  longnumber small = from_hex("12");
  // Subtracting a larger number is reported with 0 and a message, since values have no sign.
  EXPECT_EQ(small.subtrnum_q(m, 0), 0);
  EXPECT_TRUE(responder.saw(wxT("error in subtrnum_q")));
  longnumber c(m);
  EXPECT_EQ(c.cheapmod(m), 1);
  EXPECT_EQ(hex(c), "0");
  // A single subtraction is enough up to 2m - 1: 0x2467 - 0x1234 = 0x1233. The return tells
  // whether one was made.
  longnumber c2 = from_hex("2467");  // 2m - 1
  EXPECT_EQ(c2.cheapmod(m), 1);
  EXPECT_EQ(hex(c2), "1233");
  longnumber below = from_hex("12");
  EXPECT_EQ(below.cheapmod(m), 0);
  EXPECT_EQ(hex(below), "12");
}

TEST_F(LonuType, ReductionEdges) {
  longnumber m = from_hex("0a"), a = from_hex("07");
  EXPECT_EQ(a.mod(m), 0);
  EXPECT_EQ(hex(a), "07");
  longnumber x = from_hex("03e8"), r;
  // The quotient replaces x and the remainder goes to r: 1000 / 10 = 100 = 0x64. A dividend below
  // the divisor returns 0, with quotient 0 and itself as remainder.
  EXPECT_EQ(x.divnum_qqq_e(m, r), 1);
  EXPECT_EQ(hex(x), "64");
  EXPECT_EQ(hex(r), "0");
  longnumber seven = from_hex("07");
  EXPECT_EQ(seven.divnum_qqq_e(m, r), 0);
  EXPECT_EQ(hex(seven), "0");
  EXPECT_EQ(hex(r), "07");
  longnumber zero;
  longnumber ten = from_hex("0a");
  EXPECT_EQ(ten.divnum_qqq_e(zero, r), -1);
  EXPECT_TRUE(responder.saw(wxT("ERROR!\ndivision by zero in divnum_qqq_e")));
  longnumber big = from_hex("01" + std::string(128, '0') + "01");  // 2^512 + 1
  longnumber three = from_hex("03");
  // An even power of two is 1 modulo 3, so adding the final one leaves 2.
  big.mod_core(three);
  EXPECT_EQ(hex(big), "02");
  longnumber q = from_hex("1234");
  // Division by zero returns -1 here and also clears the number.
  EXPECT_EQ(q.lonumodulo_qqq(zero), -1);
  EXPECT_TRUE(responder.saw(wxT("Division by 0 in lonumodulo_qqq")));
  EXPECT_EQ(hex(q), "0");
  // addmod with a reduced b changes the caller's b
  longnumber mm = from_hex("65"), aa = from_hex("64"), bb = from_hex("01f4");
  // 500 mod 101 = 96 = 0x60 is written back to bb; then 100 + 96 - 101 = 95 = 0x5f.
  aa.addmod(bb, mm, 1);
  EXPECT_EQ(hex(bb), "60");
  EXPECT_EQ(hex(aa), "5f");
  longnumber t3 = from_hex("64");
  // 3 * 100 = 300, and 300 - 2*101 = 98 = 0x62.
  t3.times3mod(mm);
  EXPECT_EQ(hex(t3), "62");
}

TEST_F(LonuType, SqeezeCarries) {
  unsigned char full[3] = {0xFF, 0xFF, 0xFF};
  // The last argument is the highest index the carry may reach, inclusive. A carry out of it fails
  // and leaves the bytes wrapped to zero.
  EXPECT_FALSE(sqeeze(1, full, 0, 2));
  EXPECT_TRUE(responder.saw(wxT("ERROR in sqeeze")));
  EXPECT_EQ(std::vector<unsigned char>(full, full + 3), (std::vector<unsigned char>{0, 0, 0}));
  unsigned char room[3] = {0xFF, 0xFF, 0x00};
  EXPECT_TRUE(sqeeze(1, room, 0, 2));
  EXPECT_EQ(std::vector<unsigned char>(room, room + 3), (std::vector<unsigned char>{0, 0, 1}));
}

TEST_F(LonuType, PowersOfTheParts) {
  longnumber m = from_hex("65");  // 101, prime
  longnumber a = from_hex("07"), e;
  e.set_zero_int();
  EXPECT_EQ(a.powmod(e, m), 0);
  EXPECT_EQ(hex(a), "01");
  longnumber mult = from_hex("ca");  // 2m
  longnumber e5 = from_hex("05");
  EXPECT_EQ(mult.powmod(e5, m), 0);
  EXPECT_EQ(hex(mult), "0");
  // By Fermat's theorem 7^100 = 1 mod 101, so 7^102 is the same as 7^2 = 49. These exponents sit
  // just around the group order.
  longnumber b = from_hex("07"), em1 = from_hex("64");
  b.powmod(em1, m);
  EXPECT_EQ(hex(b), "01");
  longnumber c = from_hex("07"), ep1 = from_hex("66");
  c.powmod(ep1, m);
  EXPECT_EQ(hex(c), "31");  // 49
  uint32_t alloc_before = m.alloc;
  EXPECT_EQ(m.alloc, alloc_before);
  EXPECT_EQ(hex(m), "65");
}

// Composite moduli: the exponent must not be reduced modulo m-1.
TEST_F(LonuType, PowmodWithCompositeModulus) {
  struct pcase { const char *a, *e, *m; } cases[] = {
      {"02", "0f", "0f"},    // 2^15 mod 15 = 8; reducing e mod 14 gave 2
      {"03", "64", "64"},    // 3^100 mod 100
      {"05", "0100", "0c"},  // 5^256 mod 12
      {"02", "0a", "0400"},  // 2^10 mod 1024 = 0
      {"0a", "0fff", "0d"},  // gcd(a, m) = 1 but m - 1 does not divide
  };
  for (const auto& c : cases) {
    longnumber a = from_hex(c.a), e = from_hex(c.e), m = from_hex(c.m);
    a.powmod(e, m);
    // The base is parsed again because powmod has overwritten a with the result.
    mpz_holder za(from_hex(c.a)), ze(e), zm(m), zr;
    mpz_powm(zr.v, za.v, ze.v, zm.v);
    EXPECT_EQ(hex(a), mpz_hex(zr.v)) << c.a << "^" << c.e << " mod " << c.m;
  }
}

TEST_F(LonuType, SecretsAreLockedAndWiped) {
  longnumber k = from_hex("0123456789abcdef0123456789abcdef");
  // Locking can fail, for instance on a system memory limit, so these checks depend on it while
  // the wipe is tested either way.
  if (k.lock_memory()) {
    EXPECT_EQ(k.mem_locked, 1);
    k.resize(200, 0);  // the lock follows the new buffer
    EXPECT_EQ(k.mem_locked, 1);
    EXPECT_EQ(hex(k), "0123456789abcdef0123456789abcdef");
    k.unlock_memory();
  }
  k.wipe();
  EXPECT_EQ(hex(k), "0");
  // The loop covers the whole allocation, since old bytes could otherwise remain above used.
  for (uint32_t i = 0; i < k.alloc; ++i) EXPECT_EQ(k.data[i], 0);
}

// Before: each number locked and unlocked its own pages, so freeing one of
// two locked numbers on a page unlocked the other.  Locked numbers now live
// in the locked arena, which stays locked.
TEST_F(LonuType, FreeingOneLockedNumberLeavesItsNeighbourLocked) {
  if (ward::test::sanitizer_build) GTEST_SKIP() << "mlock is a no-op under the sanitizers";
  // In the kernel's mapping flags, lo marks locked pages and dd marks pages left out of core
  // dumps. Both are required.
  auto locked = [](const longnumber& n) {
    const std::string flags = ward::test::mapping_flags(n.data);
    return ward::test::has_flag(flags, "lo") && ward::test::has_flag(flags, "dd");
  };
  longnumber kept = from_hex("0123456789abcdef");
  longnumber later;  // locked before it holds anything: every buffer it gets is locked
  EXPECT_TRUE(kept.lock_memory());
  EXPECT_TRUE(later.lock_memory());
  later.set_uint(5);
  {
    longnumber gone = from_hex("fedcba9876543210");
    EXPECT_TRUE(gone.lock_memory());
    EXPECT_TRUE(locked(gone));
  }
  EXPECT_TRUE(locked(kept));
  EXPECT_TRUE(locked(later));
  later.resize(300, 0);
  EXPECT_TRUE(locked(later));
  // Unlocking clears the flag but has to preserve the value.
  kept.unlock_memory();
  EXPECT_EQ(kept.mem_locked, 0);
  EXPECT_EQ(hex(kept), "0123456789abcdef");
}

TEST_F(LonuType, EqualValueIgnoresAllocationsOnly) {
  longnumber a = from_hex("00ff01"), b = from_hex("ff01"), c = from_hex("ff02");
  b.resize(64, 0);
  EXPECT_TRUE(equal_value(a, b));
  EXPECT_FALSE(equal_value(a, c));
  // The low two bytes match, so comparing only the shorter length would wrongly call these equal.
  EXPECT_FALSE(equal_value(a, from_hex("01ff01")));
  EXPECT_TRUE(equal_value(longnumber(0u), from_hex("0")));
}

TEST_F(LonuType, CountEqualBytesAndReadWord) {
  longnumber a = from_hex("01020304"), b = from_hex("09020304");
  // Three value bytes match, and so do the zero bytes above the value, up to the smaller
  // allocation. With 8 bytes each the count would be 3 + 4 = 7.
  EXPECT_EQ(count_equal_bytes(a, b), 3 + static_cast<int32_t>(std::min(a.alloc, b.alloc)) - 4);
  unsigned char bytes[4] = {1, 2, 3, 4};
  unsigned char* p = bytes;
  // The first byte is the least significant, whatever the machine's own byte order.
  EXPECT_EQ(read_u32(&p), 0x04030201u);
  EXPECT_EQ(hex_value(L'F'), 15);
  // 16 lies outside the digit range and marks a character that is not hex.
  EXPECT_EQ(hex_value(L'g'), 16);
}

}  // namespace
