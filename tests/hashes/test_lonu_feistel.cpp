// The number Feistel cipher and the number mixers: round trips through hex
// text and raw number files, the length rule of enciphering, and the mixers'
// refusals, length keeping and warnings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "longnumber/longnumber.h"
#include "support/numbers.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"

using ward::test::number_from;
using ward::test::scripted_responder;
using ward::test::temp_dir;

namespace {

std::vector<unsigned char> value_bytes(const longnumber& x) {
  x.recount(1);
  return std::vector<unsigned char>(x.data, x.data + x.used);
}

longnumber test_key() {
  std::vector<unsigned char> k(32);
  for (int i = 0; i < 32; ++i) k[i] = static_cast<unsigned char>(i + 1);
  return number_from(k);
}

const char* const kIds[] = {"Nzjab_6_2", "Vorta_o5", "Vorta_l"};

// The three ways a stored ciphertext comes back: in memory, from hex text,
// from a raw number file.  Hex and file drop the ciphertext's top zero bytes.
std::vector<longnumber> stored_forms(longnumber& cipher, const temp_dir& dir) {
  std::vector<longnumber> out(3);
  out[0] = cipher;
  std::wstring hex;
  longnumber c1 = cipher;
  EXPECT_TRUE(c1.to_hex(hex, 0));
  EXPECT_TRUE(out[1].from_hex(hex));
  longnumber c2 = cipher;
  EXPECT_TRUE(c2.lonufil_write(dir.wxfile("c.lnf")));
  EXPECT_TRUE(out[2].lonufil_read(dir.wxfile("c.lnf")));
  return out;
}

TEST(LonuFeistel, RoundTripsThroughHexAndRawFiles) {
  temp_dir dir;
  scripted_responder responder;
  const longnumber key = test_key();
  for (const char* id : kIds) {
    for (uint32_t n : {1u, 13u, 14u, 15u, 33u, 2011u}) {
      SCOPED_TRACE(std::string(id) + " " + std::to_string(n));
      std::vector<unsigned char> p(n);
      for (uint32_t i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(i * 29 + n);
      p[n - 1] |= 1;
      longnumber c = number_from(p);
      ASSERT_EQ(c.lonu_encipher(key, id), 1);
      EXPECT_EQ(c.used, n < 14 ? 14u : (n + (n & 1)));
      EXPECT_NE(value_bytes(c), p);
      for (longnumber& form : stored_forms(c, dir)) {
        ASSERT_EQ(form.lonu_decipher(key, id), 1);
        EXPECT_EQ(value_bytes(form), p);
      }
    }
  }
  EXPECT_TRUE(responder.texts("info").empty());
}

// Plaintexts (16 bytes, byte i = 37i + 1 with t in bytes 0..2 and 0x5a on
// top) whose ciphertext at 16 bytes, under the key 1..32, ends in two zero
// bytes.  Before, lonu_encipher stored exactly that ciphertext; read back
// from hex it had 14 bytes and deciphered to a different number.
struct zero_top_case {
  const char* id;
  unsigned t;
};
const zero_top_case kZeroTop[] = {{"Nzjab_6_2", 189474}, {"Vorta_o5", 357338}, {"Vorta_l", 153236}};

TEST(LonuFeistel, CiphertextWithZeroTopBytesSurvivesHexAndFiles) {
  temp_dir dir;
  scripted_responder responder;
  const longnumber key = test_key();
  for (const zero_top_case& z : kZeroTop) {
    SCOPED_TRACE(z.id);
    std::vector<unsigned char> p(16);
    for (int i = 0; i < 16; ++i) p[i] = static_cast<unsigned char>(i * 37 + 1);
    p[0] = z.t & 0xFF;
    p[1] = (z.t >> 8) & 0xFF;
    p[2] = (z.t >> 16) & 0xFF;
    p[15] = 0x5a;

    // The plain 16-byte ciphertext ends in two zero bytes and is lost in hex.
    longnumber raw = number_from(p);
    ASSERT_EQ(raw.lonu_feistel(key, 5, 3, z.id), 1);
    ASSERT_EQ(raw.used, 16u);
    ASSERT_EQ(raw.data[14], 0);
    ASSERT_EQ(raw.data[15], 0);
    std::vector<longnumber> old_forms = stored_forms(raw, dir);
    ASSERT_EQ(old_forms[0].lonu_decipher(key, z.id), 1);  // in memory: as before
    EXPECT_EQ(value_bytes(old_forms[0]), p);
    ASSERT_EQ(old_forms[1].lonu_decipher(key, z.id), 1);
    EXPECT_NE(value_bytes(old_forms[1]), p);

    // lonu_encipher moves to 18 bytes, whose top byte is not zero.
    longnumber c = number_from(p);
    ASSERT_EQ(c.lonu_encipher(key, z.id), 1);
    EXPECT_EQ(c.used, 18u);
    for (longnumber& form : stored_forms(c, dir)) {
      ASSERT_EQ(form.lonu_decipher(key, z.id), 1);
      EXPECT_EQ(value_bytes(form), p);
    }
  }
}

TEST(LonuFeistel, IdentifiersAndFailures) {
  scripted_responder responder;
  const longnumber key = test_key();
  std::vector<std::vector<unsigned char>> ciphers;
  for (const char* id : kIds) {
    longnumber c = number_from({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
    ASSERT_EQ(c.lonu_encipher(key, id), 1);
    ciphers.push_back(std::vector<unsigned char>(c.data, c.data + c.used));
  }
  EXPECT_NE(ciphers[0], ciphers[1]);
  EXPECT_NE(ciphers[1], ciphers[2]);
  EXPECT_NE(ciphers[0], ciphers[2]);

  longnumber x = number_from({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  EXPECT_EQ(x.lonu_feistel(key, 5, 3, "threefish"), 0);
  EXPECT_TRUE(responder.saw("roundfun ERROR!"));
  EXPECT_EQ(value_bytes(x), (std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13,
                                                        14, 15, 16}));
  // Zero rounds only fix the length.
  longnumber y = number_from({1, 2, 3});
  EXPECT_EQ(y.lonu_feistel(key, 5, 0, "Vorta_l"), 1);
  EXPECT_EQ(y.used, 14u);
  EXPECT_EQ(value_bytes(y), (std::vector<unsigned char>{1, 2, 3}));
}

TEST(NumberMixers, RefusalsAllocationAndLastByte) {
  scripted_responder responder;
  longnumber one = number_from({7});
  EXPECT_EQ(one.develop_a(), 0);
  EXPECT_EQ(one.develop_b(), 0);
  EXPECT_EQ(one.develop_rounds(1, 0), 0);
  EXPECT_EQ(value_bytes(one), std::vector<unsigned char>{7});

  std::vector<unsigned char> v(30);
  for (int i = 0; i < 30; ++i) v[i] = static_cast<unsigned char>(i * 11 + 3);
  longnumber a = number_from(v), b = number_from(v);
  a.resize(33, 0);
  b.resize(40, 0);
  ASSERT_EQ(a.develop_a(), 1);
  ASSERT_EQ(b.develop_a(), 1);
  EXPECT_EQ(a.data[32], 0);  // the last allocated byte is never changed
  EXPECT_EQ(b.data[39], 0);
  EXPECT_NE(std::vector<unsigned char>(a.data, a.data + 30),
            std::vector<unsigned char>(b.data, b.data + 30));
  longnumber c = number_from(v);
  c.resize(33, 0);
  ASSERT_EQ(c.develop_b(), 1);
  EXPECT_EQ(c.data[32], 0);
  EXPECT_NE(value_bytes(c), value_bytes(a));
}

TEST(NumberMixers, LengthKeepingAndWarnings) {
  scripted_responder responder;
  for (uint32_t n : {24u, 25u, 32u}) {
    std::vector<unsigned char> v(n);
    for (uint32_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(i * 7 + 1);
    for (int round = 0; round < 20; ++round) {
      responder.clear();
      longnumber x = number_from(v);
      ASSERT_EQ(x.develop_rounds(1, 1), 1);
      x.recount(1);
      EXPECT_EQ(x.used, n);
      EXPECT_EQ(responder.saw("WEAK random numbers!"), n <= 24);
      longnumber y = number_from(v);
      ASSERT_TRUE(y.develop_twice(1, 0));
      y.recount(1);
      EXPECT_EQ(y.used, n);
      v = value_bytes(x);
      v.resize(n);
    }
  }
  longnumber m = number_from(std::vector<unsigned char>(16, 0x5c));
  EXPECT_NE(m.develop_mix(2, nullptr, 64, 0, 0), 0);
  EXPECT_EQ(m.alloc, 64u);
  longnumber other = number_from({9, 8, 7, 6, 5});
  longnumber m2 = number_from(std::vector<unsigned char>(16, 0x5c));
  EXPECT_EQ(m2.develop_mix_twice(1, &other, 48, 0, 0), 1);
  EXPECT_EQ(m2.alloc, 48u);

  longnumber small = number_from({3});
  EXPECT_EQ(small.develop_ln2(0, 1), 0);
  EXPECT_TRUE(responder.saw("irregular lonu-size, aborting"));
  longnumber big = number_from(std::vector<unsigned char>(40, 0x21));
  EXPECT_NE(big.develop_ln2(0, 1), 0);
  big.recount(1);
  EXPECT_EQ(big.used, 40u);
}

}  // namespace
