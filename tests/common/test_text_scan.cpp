// The "keyword value" scanner: the rules for a run longer than its width,
// a run of exactly the width, blank text and the end of the text, then the
// other reads the text forms use.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "common/text_scan.h"

namespace {

using ward::overlong;
using ward::text_scan;

// One token read at width 4 (bytes), then what the next token read gives.
struct token_row {
  const char* name;
  std::string text;
  overlong rule;
  bool ok;
  const char* token;  // the token read (when ok)
  const char* next;   // the next token, "" when none follows
};

TEST(TextScan, TokenRules) {
  const token_row rows[] = {
      {"over-long refused", " abcdef gh", overlong::refuse, false, "", "gh"},
      {"over-long left standing", " abcdef gh", overlong::leave_standing, false, "", "abcd"},
      {"over-long split", " abcdef gh", overlong::split, true, "abcd", "ef"},
      {"exact width refuse", "\n\tabcd gh", overlong::refuse, true, "abcd", "gh"},
      {"exact width leave standing", "abcd\ngh", overlong::leave_standing, true, "abcd", "gh"},
      {"exact width split", "abcd gh", overlong::split, true, "abcd", "gh"},
      {"short token", "  ab", overlong::refuse, true, "ab", ""},
      {"blank text refuse", " \t\r\n\v\f ", overlong::refuse, false, "", ""},
      {"blank text leave standing", "   ", overlong::leave_standing, false, "", ""},
      {"blank text split", "\n\n", overlong::split, false, "", ""},
      {"end of text refuse", "", overlong::refuse, false, "", ""},
      {"end of text leave standing", "", overlong::leave_standing, false, "", ""},
      {"end of text split", "", overlong::split, false, "", ""},
      {"over-long at end split", "abcde", overlong::split, true, "abcd", "e"},
      {"over-long at end refused", "abcde", overlong::refuse, false, "", ""},
      {"bytes above 127 are no white space", "\xc3\xa4\xc3\xb6x", overlong::split, true,
       "\xc3\xa4\xc3\xb6", "x"},
  };
  for (const token_row& r : rows) {
    text_scan sc(r.text);
    std::string t = "unchanged", next;
    EXPECT_EQ(sc.token(4, r.rule, t), r.ok) << r.name;
    if (r.ok) {
      EXPECT_EQ(t, r.token) << r.name;
    }
    const bool more = sc.token(4, overlong::split, next);
    EXPECT_EQ(more ? next : std::string(), r.next) << r.name;
  }
}

TEST(TextScan, WidthInUtf8Characters) {
  const std::string text = "\xc3\xa4" "b\xe2\x82\xac" "d tail";  // "äb€d"
  const struct {
    size_t chars;
    overlong rule;
    bool ok;
    std::string token;
  } rows[] = {
      {4, overlong::refuse, true, text.substr(0, 7)},
      {3, overlong::refuse, false, ""},
      {3, overlong::split, true, text.substr(0, 6)},
      {1, overlong::split, true, text.substr(0, 2)},
  };
  for (const auto& r : rows) {
    text_scan sc(text);
    std::string t;
    EXPECT_EQ(sc.token_utf8(r.chars, r.rule, t), r.ok) << r.chars;
    if (r.ok) {
      EXPECT_EQ(t, r.token) << r.chars;
    }
  }
}

TEST(TextScan, KeywordsAndLiterals) {
  const std::string text = "  id: ab  Name:\nJohn  DomainName: x";
  text_scan sc(text);
  std::string v;
  ASSERT_TRUE(sc.field("id:", 10, overlong::refuse, v));
  EXPECT_EQ(v, "ab");
  ASSERT_TRUE(sc.field("Name:", 10, overlong::refuse, v));
  EXPECT_EQ(v, "John");
  // A mismatch keeps the matched part consumed, as a scan format does.
  EXPECT_FALSE(sc.field("DomName:", 10, overlong::refuse, v));
  EXPECT_TRUE(sc.lit("ainName:"));
  // A literal matches byte for byte: its blank is one blank.
  const std::string t2 = "r: 0a\n s:\n0b";
  text_scan sc2(t2);
  EXPECT_TRUE(sc2.lit("r: "));
  EXPECT_TRUE(sc2.token(8, overlong::split, v) && v == "0a");
  sc2.ws();
  EXPECT_FALSE(sc2.lit("s: "));
  EXPECT_TRUE(sc2.token(8, overlong::split, v) && v == "0b");
  EXPECT_TRUE(sc2.at_end());
  // The keyword must stand where the reader is: no white space inside it.
  const std::string t3 = "i d: x";
  text_scan sc3(t3);
  EXPECT_FALSE(sc3.field("id:", 4, overlong::split, v));
}

TEST(TextScan, TokenInLine) {
  const struct {
    std::string text;
    bool ok;
    const char* token;
  } rows[] = {
      {" \t note more", true, "note"},
      {"  \nnext line", false, ""},
      {"  \r\nnext line", false, ""},
      {"\t\vnext", false, ""},
      {"   ", false, ""},
      {"", false, ""},
  };
  for (const auto& r : rows) {
    text_scan sc(r.text);
    std::string t = "unchanged";
    EXPECT_EQ(sc.token_in_line(10, overlong::split, t), r.ok) << r.text;
    EXPECT_EQ(t, r.token) << r.text;
  }
}

TEST(TextScan, NumbersAsPercentI) {
  const struct {
    std::string text;
    bool ok;
    long value;
    const char* next;  // the token after the number
  } rows[] = {
      {" 400 ", true, 400, ""},      {"010", true, 8, ""},
      {"0x10 a", true, 16, "a"},    {"0X1f", true, 31, ""},
      {"-3", true, -3, ""},         {"+7", true, 7, ""},
      {"12ab", true, 12, "ab"},     {"08", true, 0, "8"},
      {"0", true, 0, ""},           {"0x", true, 0, "x"},
      {"x12", false, 0, "x12"},     {"", false, 0, ""},
      {"-", false, 0, "-"},         {"99999999999999999999999", true, LONG_MAX, ""},
      {"-99999999999999999999999", true, LONG_MIN, ""},
  };
  for (const auto& r : rows) {
    text_scan sc(r.text);
    long v = 12345;
    EXPECT_EQ(sc.number(v), r.ok) << r.text;
    if (r.ok) {
      EXPECT_EQ(v, r.value) << r.text;
    }
    std::string next;
    EXPECT_EQ(sc.token(40, overlong::split, next) ? next : std::string(), r.next) << r.text;
  }
}

TEST(TextScan, LinesAndPositions) {
  const std::string text = "algo: x 1 2\nmac: ab";
  text_scan sc(text);
  std::string v;
  ASSERT_TRUE(sc.lit("algo: "));
  ASSERT_TRUE(sc.rest_of_line(v));
  EXPECT_EQ(v, "x 1 2");
  EXPECT_EQ(sc.pos(), 12u);
  ASSERT_TRUE(sc.lit("mac: "));
  EXPECT_FALSE(sc.rest_of_line(v));  // no line end: nothing read
  EXPECT_EQ(sc.pos(), 17u);
  sc.seek(0);
  EXPECT_TRUE(sc.field("algo:", 10, overlong::split, v) && v == "x");
  sc.seek(1000);
  EXPECT_TRUE(sc.at_end());
  sc.step();
  EXPECT_TRUE(sc.at_end());
}

}  // namespace
