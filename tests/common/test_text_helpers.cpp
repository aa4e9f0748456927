/*
 * Table-driven tests of small free functions: reading and writing hex, splitting, reversing and
 * abbreviating text, a prime test, and some numerics including a chi-square and entropy count over
 * 256 symbols. Each table pairs an input with its exact result, and edge cases such as empty text,
 * zero counts and negative numbers are rows like the others. Output variables are often filled
 * with a marker value first, so that a function which fails to write them, or writes too far, is
 * noticed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/text_helpers.h"

namespace {

// An in-memory stdio file holding text.
struct text_file {
  explicit text_file(const std::string& text) : buf(text) {
    // The stream reads straight from buf, so buf must not change or go away while f is open. Some
    // fmemopen versions refuse a size of zero, so empty text gets an empty temporary file instead.
    f = buf.empty() ? std::tmpfile() : fmemopen(&buf[0], buf.size(), "r");
  }
  ~text_file() {
    if (f) std::fclose(f);
  }
  // Drains the stream from its current position, so it can be used once, after the read under
  // test. f must not be null.
  std::string rest() {
    std::string r;
    int c;
    while ((c = std::fgetc(f)) != EOF) r += static_cast<char>(c);
    return r;
  }
  std::string buf;
  std::FILE* f = nullptr;
};

// Bytes are stored in reverse order of reading: "01 02 03" with count 2 gives 02, 01 and leaves "
// 03". White space between pairs is optional. A non-hex character or a lone digit ends the read
// and is consumed, and the return value is the number of bytes stored.
TEST(TextHelpers, ReadHexBytes) {
  struct row {
    const char* text;
    int count;
    std::vector<unsigned char> bytes;
    const char* rest;  // what is left unread
  };
  const row rows[] = {
      {"01 02 03", 3, {0x03, 0x02, 0x01}, ""},
      {"01 02 03", 2, {0x02, 0x01}, " 03"},
      {"0a0B zz", 5, {0x0B, 0x0A}, ""},
      {"0A1B", 2, {0x1B, 0x0A}, ""},
      {"ab\ncd\tEF", 8, {0xEF, 0xCD, 0xAB}, ""},
      {"12 3", 4, {0x12}, ""},  // a single digit before the end stops
      {"", 4, {}, ""},
      {"01 02", 0, {}, "01 02"},
      {"01 02", -1, {}, "01 02"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.text) + " count " + std::to_string(r.count));
    text_file tf(r.text);
    ASSERT_NE(tf.f, nullptr);
    unsigned char out[8];
    // The loop below checks that bytes beyond the returned count still hold 0xEE. The buffer must
    // be at least as large as the biggest count in the table, 8.
    std::memset(out, 0xEE, sizeof out);
    int k = read_hex_bytes(tf.f, out, r.count);
    ASSERT_EQ(k, static_cast<int>(r.bytes.size()));
    for (int i = 0; i < k; ++i) EXPECT_EQ(out[i], r.bytes[i]) << "byte " << i;
    for (size_t i = r.bytes.size(); i < sizeof out; ++i) EXPECT_EQ(out[i], 0xEE) << "byte " << i;
    EXPECT_EQ(tf.rest(), r.rest);
  }
}

// Empty fields are dropped, so "pub::2048:" gives two fields and a field's index does not tell its
// column. The separator is a whole code point, which may lie above 0xFFFF.
TEST(TextHelpers, SplitToArray) {
  struct row {
    const wchar_t* text;
    int sep;
    std::vector<const wchar_t*> fields;
  };
  const row rows[] = {
      {L"pub::2048:", ':', {L"pub", L"2048"}},
      {L"", ':', {}},
      {L":::", ':', {}},
      {L"::a:b::c", ':', {L"a", L"b", L"c"}},
      {L"uid:u:::::\u00e9t\u00e9 <x@y>:", ':', {L"uid", L"u", L"\u00e9t\u00e9 <x@y>"}},
      {L"a\U0001F511b\U0001F511", 0x1F511, {L"a", L"b"}},
      {L"no separator", ':', {L"no separator"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(wxString(r.text).utf8_string());
    wxArrayString out;
    // The old entry must be gone afterwards, because the function replaces the array's content and
    // does not append.
    out.Add(wxT("stale"));
    EXPECT_EQ(split_to_array(wxString(r.text), out, r.sep), static_cast<int>(r.fields.size()));
    ASSERT_EQ(out.GetCount(), r.fields.size());
    for (size_t i = 0; i < r.fields.size(); ++i) EXPECT_EQ(out[i], wxString(r.fields[i]));
  }
}

// Reversal goes by character, so the key symbol outside the 16-bit range must come through whole.
TEST(TextHelpers, ReverseWstring) {
  const std::pair<const wchar_t*, const wchar_t*> rows[] = {
      {L"123", L"321"}, {L"ab", L"ba"}, {L"7", L"7"}, {L"", L""}, {L"1234", L"4321"},
      {L"\u00e4b\U0001F511", L"\U0001F511b\u00e4"}};
  for (auto& r : rows) {
    wxString s(r.first);
    reverse_wstring(s);
    EXPECT_EQ(s, wxString(r.second)) << wxString(r.first).utf8_string();
  }
}

// The tag takes two characters from the start of a word, and runs of white space count as one gap.
// After a one-letter word the blank is the second character: "J R Tolkien" gives "J To", without
// the R. The old tag is replaced even when the name is blank.
TEST(TextHelpers, NameInitials) {
  const std::pair<const wchar_t*, const wchar_t*> rows[] = {
      {L"John Doe", L"JoDo"},     {L"  Anna Maria B  ", L"AnMaB"}, {L"J R Tolkien", L"J To"},
      {L"Ann Lee Smith", L"AnLeSm"}, {L"", L""},                   {L"   ", L""},
      {L"X", L"X"},               {L"Jo", L"Jo"},                  {L"Jo  \t Doe", L"JoDo"}};
  for (auto& r : rows) {
    wxString tag = wxT("old");
    EXPECT_EQ(name_initials(wxString(r.first), tag), 1);
    EXPECT_EQ(tag, wxString(r.second)) << "name '" << wxString(r.first).utf8_string() << "'";
  }
}

TEST(TextHelpers, IsPrimeSmall) {
  for (int p : {2, 3, 5, 7, 11, 13, 997, 7919, 65537}) EXPECT_TRUE(is_prime_small(p)) << p;
  // Squares of primes such as 49 and 121 catch a trial division that stops just before the square
  // root.
  for (int c : {4, 9, 25, 49, 121, 999, 1001, 65535, 0, 1, -7}) EXPECT_FALSE(is_prime_small(c)) << c;
  // Agrees with a sieve below 1000, the range the trial division uses it for.
  std::vector<bool> composite(1000, false);
  // Crossing out can start at i * i because smaller multiples have a smaller factor. The largest
  // square, 998001, fits an int.
  for (int i = 2; i < 1000; ++i)
    for (int j = i * i; j < 1000; j += i) composite[j] = true;
  for (int i = 2; i < 1000; ++i) EXPECT_EQ(is_prime_small(i), !composite[i]) << i;
}

// There are two kinds of failure: 255 for a non-hex code between '0' and 'f', such as ':' or 'G',
// and 0xFFFFFFFF for a code outside that range. The low byte of 0x130 is 0x30, the code of '0'.
TEST(TextHelpers, HexDigitValue) {
  const std::pair<uint32_t, uint32_t> rows[] = {
      {'0', 0},     {'9', 9},     {'a', 10},    {'A', 10},          {'f', 15},
      {'F', 15},    {'G', 255},   {':', 255},   {'`', 255},         {' ', 0xFFFFFFFFu},
      {'g', 0xFFFFFFFFu}, {'/', 0xFFFFFFFFu}, {0x130, 0xFFFFFFFFu},  // no aliasing on the low byte
      {0x1F511, 0xFFFFFFFFu}};
  for (auto& r : rows) EXPECT_EQ(hex_digit_value(r.first), r.second) << "code " << r.first;
}

// Output is lower case with two digits per byte, so 0x0f keeps its leading zero.
TEST(TextHelpers, HexBytes) {
  const unsigned char bytes[] = {0x00, 0x0f, 0xa5, 0xff, 0x10};
  const struct {
    std::size_t n;
    const char* hex;
  } rows[] = {{0, ""}, {1, "00"}, {3, "000fa5"}, {5, "000fa5ff10"}};
  for (const auto& r : rows) EXPECT_EQ(hex_bytes(bytes, r.n), r.hex) << r.n;
}

TEST(TextHelpers, Factorial) {
  const std::pair<int, long double> rows[] = {
      {0, 1.0L}, {1, 1.0L}, {5, 120.0L}, {10, 3628800.0L}, {20, 2432902008176640000.0L}};
  for (auto& r : rows) EXPECT_EQ(factorial(r.first), r.second) << r.first;
  // NaN compares unequal even to itself, so this case cannot be a row of the table.
  EXPECT_TRUE(std::isnan(factorial(-1)));
}

// The step is a * (1 - b) * b, so 4.0 and 0.5 give 1.0, and b at 0 or 1 gives 0.
TEST(TextHelpers, SmallNumerics) {
  const struct {
    double a, b, want;
  } rows[] = {{4.0, 0.5, 1.0}, {3.9, 0.25, (3.9 * 0.75) * 0.25}, {2.0, 1.0, 0.0}, {1.0, 0.0, 0.0}};
  for (auto& r : rows) EXPECT_EQ(logistic_step(r.a, r.b), r.want) << r.a << " " << r.b;
  EXPECT_EQ(constant_three(), 3.0f);
}

// Expected counts are total / 256. In "half" that is 1, every symbol is off by 1, so the sum is
// 256, and 128 equal symbols give 7 bits. An empty table has an expected count of 0 and must
// return zeros, not divide by it.
TEST(TextHelpers, ChiSquare256) {
  struct row {
    const char* name;
    std::vector<uint32_t> counts;
    float chi, entropy;
  };
  std::vector<uint32_t> flat(256, 4), one(256, 0), half(256, 0);
  one[7] = 100;
  for (int i = 0; i < 128; ++i) half[i] = 2;
  const row rows[] = {
      {"flat", flat, 0.0f, 8.0f},
      {"one symbol", one, 25500.0f, 0.0f},   // (100-100/256)^2/(100/256) + 255*(100/256)
      {"half", half, 256.0f, 7.0f},
      {"empty", std::vector<uint32_t>(256, 0), 0.0f, 0.0f},
  };
  for (const row& r : rows) {
    float chi = -1, h = -1;
    EXPECT_EQ(chi_square_256(r.counts.data(), chi, h), 1);
    // Near 25500 neighbouring floats are about 0.002 apart, so this tolerance accepts only the
    // exact value in that row.
    EXPECT_NEAR(chi, r.chi, 1e-3f) << r.name;
    EXPECT_NEAR(h, r.entropy, 1e-5f) << r.name;
  }
}

}  // namespace
