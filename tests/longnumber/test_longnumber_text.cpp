// Text forms and the raw number file.
#include <gtest/gtest.h>

#include "lonu_test_util.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"

using namespace lonu_test;

namespace {

// Checks conversions between longnumber and hex, decimal, binary, byte text and raw files, mostly
// by round trips. The responder records the messages raised on refusals, and each test gets its
// own temporary folder, so file names can repeat between tests.
class LonuText : public ::testing::Test {
 protected:
  ward::test::scripted_responder responder;
  ward::test::temp_dir dir;
};

TEST_F(LonuText, HexWriter) {
  // The lsb flag reverses whole bytes, not digits: 1234 becomes 3412. Zero is a single digit,
  // while other values use two digits per byte.
  struct hcase { const char* in; int lsb; const char* out; } cases[] = {
      {"0", 0, "0"}, {"0a", 0, "0a"}, {"1234", 0, "1234"}, {"1234", 1, "3412"}, {"0201", 1, "0102"}};
  for (const auto& c : cases) {
    longnumber x = from_hex(c.in);
    std::wstring w;
    EXPECT_TRUE(x.to_hex(w, c.lsb));
    EXPECT_EQ(std::string(w.begin(), w.end()), c.out) << c.in;
    if (!c.lsb) {
      EXPECT_EQ(hex_of(x), c.out) << c.in;
    }
  }
  longnumber x(64);
  for (int i = 0; i < 10; ++i) x.data[i] = static_cast<unsigned char>(i + 1);
  // Writing into data directly leaves used and topbit stale, so the flag must be cleared to force
  // a recount.
  x.counted = 0;
  std::wstring w;
  x.to_hex(w, 0);
  // Writing text also trims the buffer, from 64 bytes to the 10 used plus 4.
  EXPECT_EQ(x.alloc, 14u);
}

TEST_F(LonuText, HexReader) {
  // Characters that are not hex digits are skipped, and an odd digit count gets a leading zero:
  // abc reads as 0abc. Input without any hex digit fails and keeps the old value, 77.
  struct rcase { std::wstring in; bool ok; const char* value; } cases[] = {
      {L"0x1F 2", true, "01f2"}, {L"abc", true, "0abc"}, {L"00ff", true, "ff"},
      {L"\u00e9AB", true, "ab"}, {L"", false, "77"}, {L"xyz", false, "77"}};
  for (const auto& c : cases) {
    longnumber x = from_hex("77");
    EXPECT_EQ(x.from_hex(c.in), c.ok);
    EXPECT_EQ(hex(x), c.value);
  }
  EXPECT_TRUE(responder.saw(wxT("empty string")));
  EXPECT_TRUE(responder.saw(wxT("no hex in string")));
  std::mt19937_64 rng(4);
  // 16383 bytes need 32766 digits and still convert; 16384 bytes are refused below, leaving the
  // target string alone.
  for (uint32_t n : {1u, 2u, 33u, 500u, 16383u}) {
    longnumber x = random_bytes(rng, n);
    std::wstring w;
    ASSERT_TRUE(x.to_hex(w, 0));
    longnumber y;
    ASSERT_TRUE(y.from_hex(w));
    EXPECT_EQ(y.compare(x), 0) << n;
  }
  longnumber too_long = random_bytes(rng, 16384);
  std::wstring w = L"unchanged";
  EXPECT_FALSE(too_long.to_hex(w, 0));
  EXPECT_EQ(w, L"unchanged");
  EXPECT_EQ(hex_of(too_long), "");
  EXPECT_TRUE(responder.saw(wxT("number too large\nfor wxString")));
}

TEST_F(LonuText, DecimalForms) {
  // Unlike the hex reader, this one accepts digits only. The long entry is 2^128 + 1, which
  // carries past sixteen bytes.
  struct dcase { std::wstring in; bool ok; const char* value; } cases[] = {
      {L"123", true, "7b"},
      {L"007", true, "07"},
      {L"1000", true, "03e8"},
      {L"340282366920938463463374607431768211457", true, "0100000000000000000000000000000001"},
      {L"12x45", false, "63"},  // non-digits are refused, the value stays
      {L"123x", false, "63"},
      {L" 12", false, "63"},
      {L"", false, "63"},
  };
  for (const auto& c : cases) {
    longnumber x = from_hex("63");
    EXPECT_EQ(x.from_decimal(c.in), c.ok) << std::string(c.in.begin(), c.in.end());
    EXPECT_EQ(hex(x), c.value);
  }
  // Positions count from zero: the x in 12x45 is at 2, the one in 123x at 3.
  EXPECT_TRUE(responder.saw(wxT("non_number encountered\n at position 2")));
  EXPECT_TRUE(responder.saw(wxT("non_number encountered\n at position 3")));
  std::mt19937_64 rng(8);
  for (uint32_t n : {1u, 9u, 64u, 300u}) {
    longnumber x = random_bytes(rng, n);
    std::wstring d;
    ASSERT_TRUE(x.to_decimal_b(d));
    mpz_holder z(x);
    char* ref = mpz_get_str(nullptr, 10, z.v);
    EXPECT_EQ(std::string(d.begin(), d.end()), ref);
    // Given a null buffer, mpz_get_str allocates the string itself, and the caller has to free it.
    free(ref);
    longnumber y;
    ASSERT_TRUE(y.from_decimal(d));
    EXPECT_EQ(y.compare(x), 0);
  }
  longnumber zero;
  std::wstring d;
  zero.to_decimal_b(d);
  EXPECT_EQ(d, L"0");
}

TEST_F(LonuText, BinaryAndByteText) {
  wxString b;
  from_hex("0100").to_binary(b);
  // The top byte is written without leading zeros, lower bytes with all eight digits, and a space
  // follows each byte.
  EXPECT_EQ(b, wxT("1 00000000 "));
  longnumber t;
  EXPECT_EQ(t.set_from_wxstring(wxT("AB")), 1);
  // The first character lands in the lowest byte, so A (0x41) prints last.
  EXPECT_EQ(hex(t), "4241");
  // Text is stored as UTF-8 bytes, not code points: c3 a9 reads back as a9c3.
  EXPECT_EQ(t.set_from_wxstring(wxString::FromUTF8("\xc3\xa9")), 1);
  EXPECT_EQ(hex(t), "a9c3");
  // Empty text returns 0 and clears the number, whereas from_hex keeps the old value.
  EXPECT_EQ(t.set_from_wxstring(wxT("")), 0);
  EXPECT_EQ(hex(t), "0");
  EXPECT_EQ(t.set_from_char_array(wxT("AB")), 1);
  EXPECT_EQ(hex(t), "4241");
  std::wstring s;
  EXPECT_EQ(t.to_std_string(s, 0), 1);
  EXPECT_EQ(s, L"AB");
}

TEST_F(LonuText, RawNumberFile) {
  // The file holds the value bytes, lowest first, followed by four zero bytes. There is no length
  // field, so zero is just the four padding bytes.
  struct fcase { const char* value; std::vector<unsigned char> bytes; } cases[] = {
      {"0", {0, 0, 0, 0}}, {"0102", {2, 1, 0, 0, 0, 0}}};
  for (const auto& c : cases) {
    longnumber x = from_hex(c.value);
    ASSERT_TRUE(x.lonufil_write(dir.wxfile("n.bin")));
    EXPECT_EQ(ward::test::read_bytes(dir.file("n.bin")), c.bytes);
    longnumber y = from_hex("99");
    ASSERT_TRUE(y.lonufil_read(dir.wxfile("n.bin")));
    EXPECT_EQ(hex(y), c.value);
    // The padding counts towards the allocation but not towards used: the six-byte file gives used
    // 2 and alloc 6.
    EXPECT_EQ(y.alloc, y.used + 4);
  }
  // Exactly 60000 bytes is the largest file accepted; one more byte is refused and the number
  // keeps its value.
  std::vector<unsigned char> big(60000, 0x5A);
  ward::test::write_bytes(dir.file("big.bin"), big);
  longnumber x;
  EXPECT_TRUE(x.lonufil_read(dir.wxfile("big.bin")));
  EXPECT_EQ(x.used, 60000u);
  big.push_back(1);
  ward::test::write_bytes(dir.file("big.bin"), big);
  longnumber y = from_hex("42");
  EXPECT_FALSE(y.lonufil_read(dir.wxfile("big.bin")));
  EXPECT_TRUE(responder.saw(wxT("Error loading Longnumber from File\n number too long(>60 kbyte)!")));
  EXPECT_EQ(hex(y), "42");
  // an empty file is refused and the number keeps its value
  ward::test::write_bytes(dir.file("empty.bin"), {});
  EXPECT_FALSE(y.lonufil_read(dir.wxfile("empty.bin")));
  EXPECT_EQ(hex(y), "42");
  EXPECT_FALSE(y.lonufil_read(dir.wxfile("missing.bin")));
  EXPECT_TRUE(responder.saw(wxT("lonufil \n not opened for reading error\n for: ")));
  EXPECT_FALSE(y.lonufil_write(dir.wxfile("no/such/folder/n.bin")));
  EXPECT_TRUE(responder.saw(wxT("lonufil \n not opened for writing error\n for: ")));
}

}  // namespace
