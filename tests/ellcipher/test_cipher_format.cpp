// The pieces of the format: header text and scan, the words a header can
// carry, the engine table, stored names, the filler count and the lead-in.
#include <gtest/gtest.h>

#include "common/messages.h"
#include "ellcipher_fixture.h"

using namespace ellcipher_test;
using ward::test::scripted_responder;
using ward::test::temp_dir;

namespace {

// Compares whole headers, blanks and line breaks included, because the scan and the search for
// "X:" depend on this exact layout.
TEST(cipher_header, text_byte_for_byte) {
  // Two digits per byte, most significant first, no zero bytes added.
  ell_point B = ell_point::ell_point_xy(number_hex("0a0b"), number_hex("1c"));
  EXPECT_EQ(cipher_header_text(wxT("bob-1"), wxT("p256r1"), B, wxT("aes")),
            "kid: bob-1 domnam: p256r1\n Bx: 0a0b\n By: 1c algo: aes X:");
  // The key id goes out as UTF-8, so the one letter o-umlaut takes two bytes.
  EXPECT_EQ(cipher_header_text(wxString::FromUTF8("j\xc3\xb6rg"), wxT("d"), B, wxT("V_cnt_1c")),
            "kid: j\xc3\xb6rg domnam: d\n Bx: 0a0b\n By: 1c algo: V_cnt_1c X:");
  // A zero coordinate has no significant byte and is written as the single digit 0, not 00. The
  // low zero byte of 0100 is part of the value and must stay.
  ell_point Z = ell_point::ell_point_xy(longnumber(), number_hex("0100"));
  EXPECT_EQ(cipher_header_text(wxT("z"), wxT("d"), Z, wxT("aes")),
            "kid: z domnam: d\n Bx: 0\n By: 0100 algo: aes X:");
}

// The scan stops at the first text that does not match and returns the fields read until then; a
// reader needs all 5. In the second row "Bx:" stands where "By:" is due, which leaves 3. By with
// 1001 digits is cut at 1000 and the digit left over fails against "algo:", giving 4. An overlong
// algo still counts, since nothing after it has to match.
TEST(cipher_header, scan_counts_the_fields_read) {
  const std::string good = "kid: bob-1 domnam: p256r1\n Bx: 0a0b\n By: 1c algo: aes X:";
  struct row {
    std::string text;
    int fields;
  } rows[] = {
      {good, 5},
      {"kid:bob-1 domnam:p256r1 Bx:0a Bx: 1c", 3},
      {"kid:bob-1 domnam:p256r1 Bx:0a By:1c algo:aes", 5},  // blanks match none too
      {"kid: \n\t bob-1 \n\n domnam:  p256r1 Bx: 0a By: 1c\n\n algo: aes", 5},
      {"kid: bob-1 domnam: p256r1\n Bx: 0a0b\n By: 1c X:", 4},  // no identifier
      {" kid: bob-1 domnam: p256r1", 0},                         // no leading blank in the format
      {"Kid: bob-1", 0},
      {"", 0},
      {"kid: ", 0},
      {"kid: " + std::string(200, 'k') + " domnam: d", 2},
      // As %200s: the first 200 bytes, then the next keyword does not match.
      {"kid: " + std::string(201, 'k') + " domnam: d", 1},
      {"kid: k domnam: " + std::string(101, 'd') + " Bx: a", 2},
      {"kid: k domnam: d Bx: " + std::string(1000, 'a') + " By: " + std::string(1001, 'b') +
           " algo: aes",
       4},
      {"kid: k domnam: d Bx: a By: b algo: " + std::string(51, 'a'), 5},
      {"kid: k domnam: d Bx: a By: b algo: " + std::string(50, 'a'), 5},
      {std::string("\x93\x11kid: k", 7), 0},  // capped: random bytes first
  };
  for (const row& c : rows) {
    header_fields f;
    // Only the first 60 bytes are printed, as some rows run to over 2000.
    EXPECT_EQ(scan_cipher_header(c.text, f), c.fields) << c.text.substr(0, 60);
  }
  // The counts above say nothing about the contents, so the values are checked once on the good
  // header.
  header_fields f;
  ASSERT_EQ(scan_cipher_header(good, f), 5);
  EXPECT_EQ(f.kid, "bob-1");
  EXPECT_EQ(f.domnam, "p256r1");
  EXPECT_EQ(f.bx, "0a0b");
  EXPECT_EQ(f.by, "1c");
  EXPECT_EQ(f.algo, "aes");
}

TEST(cipher_header, scan_of_a_file) {
  temp_dir dir;
  // A long body follows the end mark directly, as in a real cipher file, and must not disturb the
  // fields. A file that does not exist counts 0, the same as one without a header.
  ward::test::write_text(dir.file("c"), "kid: a domnam: b\n Bx: 1\n By: 2 algo: aes X:" +
                                            std::string(100000, '\x01'));
  header_fields f;
  EXPECT_EQ(scan_cipher_header_file(dir.wxfile("c"), f), 5);
  EXPECT_EQ(f.algo, "aes");
  EXPECT_EQ(scan_cipher_header_file(dir.wxfile("none"), f), 0);
}

// A word must survive the scan unchanged. White space would end it early, an empty word would let
// the next keyword be read in its place, and "X:" would pass for the end of the header. The limit
// counts UTF-8 bytes, not characters: 100 times U+00E9 makes 200 bytes and fits, 101 times makes
// 202 and does not.
TEST(cipher_header, words_a_header_can_carry) {
  struct row {
    wxString word;
    size_t max;
    bool ok;
  } rows[] = {
      {wxT("bob-1"), 200, true},
      {wxT(""), 200, false},
      {wxT("bob one"), 200, false},
      {wxT("bob\tone"), 200, false},
      {wxT("bob\rone"), 200, false},
      {wxT("bob\x0bone"), 200, false},
      {wxT("bobX:"), 200, false},
      {wxT("X"), 200, true},
      {wxT("x:"), 200, true},  // the end mark is case-sensitive
      {wxString(wxT('k'), 200), 200, true},
      {wxString(wxT('k'), 201), 200, false},
      {wxString(wxUniChar(0xe9), 100), 200, true},  // 200 bytes of UTF-8
      {wxString(wxUniChar(0xe9), 101), 200, false},
      {wxString(wxUniChar(0xa0), 3), 200, true},  // no blank to the reader's scan
      {wxString(wxT('d'), 101), 100, false},
  };
  for (const row& c : rows)
    EXPECT_EQ(header_word_ok(c.word, c.max), c.ok) << c.word.utf8_str().data();
}

TEST(engine_table, values_by_identifier) {
  struct row {
    const char* id;
    int32_t half_block, rounds, develop;
  } rows[] = {
      {"Vorta_4", 512, 5, 3},   {"Vorta_5", 512, 5, 3},   {"Vorta_x2", 512, 5, 3},
      {"Vorta_x5", 512, 5, 3},  {"Vorta_o2", 512, 4, 2},  {"Vorta_o5", 512, 4, 2},
      {"Vorta_l", 512, 4, 2},   {"Vorta_ls", 480, 4, 2},  {"Qespi_y7", 480, 4, 3},
      {"Vorta_lc", 480, 4, 3},  {"Vorta_ld", 480, 4, 3},  {"Vorta_lb", 480, 4, 3},
      {"aes", 16, 0, 1},        {"threefish", 128, 0, 0}, {"V_cnt_1c", 480, 4, 3},
      {"V_cnt_1d", 480, 4, 3},  {"A_erm_8x", 480, 4, 3},  {"vlight", 480, 2, 1},
      {"vlightx", 480, 2, 1},   {"chimera", 512, 2, 1},
  };
  for (const row& c : rows) {
    // Starts from zeros in each round, so values of the row before cannot pass for this one's.
    engine_values v{0, 0, 0};
    EXPECT_TRUE(find_engine_values(wxString::FromAscii(c.id), v)) << c.id;
    EXPECT_EQ(v.half_block, c.half_block) << c.id;
    EXPECT_EQ(v.rounds, c.rounds) << c.id;
    EXPECT_EQ(v.develop_rounds, c.develop) << c.id;
    EXPECT_NE(cipher_suffix(wxString::FromAscii(c.id)), nullptr) << c.id;
  }
  // Exact comparison; anything else takes V_cnt_1c's values.
  for (const char* other : {"Nzjab_6_2", "Vorta_3", "AES", "v_cnt_1c", ""}) {
    // A false result still fills in v, so a caller that goes on regardless works with 480, 4 and
    // 3. Nzjab_6_2 belongs here although it has a suffix of its own: the two lookups do not cover
    // the same identifiers.
    engine_values v{0, 0, 0};
    EXPECT_FALSE(find_engine_values(wxString::FromAscii(other), v)) << other;
    EXPECT_EQ(v.half_block, 480);
    EXPECT_EQ(v.rounds, 4);
    EXPECT_EQ(v.develop_rounds, 3);
  }
}

TEST(engine_table, unknown_identifier_is_announced) {
  scripted_responder ui;
  engine_values_for(wxT("V_cnt_1c"));
  EXPECT_TRUE(ui.log().empty());
  const engine_values v = engine_values_for(wxT("Vorta_3"));
  EXPECT_EQ(v.half_block, 480);
  // Must hold before log()[0] is read; it also shows that the fallback is announced once, not per
  // value.
  ASSERT_EQ(ui.log().size(), 1u);
  EXPECT_EQ(ui.log()[0].text, wxT("algortihm not known, using\nV_cnt_1c as default"));
  EXPECT_EQ(ui.log()[0].seconds, 3);
}

TEST(engine_table, suffixes) {
  struct row {
    const char* id;
    const char* suffix;
  } rows[] = {{"Nzjab_6_2", "_c3"}, {"Qespi_y7", "_l3"}, {"Vorta_l", "_l"}, {"aes", "_ae"},
              {"A_erm_8x", "_1b"},  {"vlightx", "_vx"},  {"threefish", "_tf"}, {"chimera", "_vf"}};
  for (const row& c : rows) EXPECT_STREQ(cipher_suffix(wxString::FromAscii(c.id)), c.suffix);
  // An unknown identifier gets no default suffix, unlike the engine values, so the result has to
  // be checked for null before use.
  EXPECT_EQ(cipher_suffix(wxT("Vorta_9")), nullptr);
}

// The directory is dropped, white space becomes "_", and so does the colon of each "X:", because
// the first "X:" after the lead-in ends the metainfo and a name holding one would cut it short. In
// "XX::y.X:" the first colon follows an X and is replaced; the second then follows a "_" and
// stays, giving "XX_:y.X_".
TEST(inner_stream, stored_names) {
  struct row {
    const char* path;
    const char* stored;
  } rows[] = {
      {"/data/my X:notes.txt", "my_X_notes.txt"},
      {"/data/README", "README"},
      {"/data/a b.t X:t", "a_b.t_X_t"},  // blanks of the extension too
      {"/data/tab\tname.txt", "tab_name.txt"},
      {"/data/archive.tar.gz", "archive.tar.gz"},
      {"/data/notes.", "notes."},
      {"/data/XX::y.X:", "XX_:y.X_"},
      {"/data/gr\xc3\xb6\xc3\x9f" "e.txt", "gr\xc3\xb6\xc3\x9f" "e.txt"},
      {"doc.txt.sf", "doc.txt.sf"},
  };
  for (const row& c : rows)
    EXPECT_EQ(stored_file_name(wxString::FromUTF8(c.path)), c.stored) << c.path;
}

// The rows fit N = R8 + floor(sqrt(R16 * length / divisor)). With 16705 and 2395, divisor 16009
// gives 2499.1, root 49, N = 114; divisor 16003 gives 2500.06, root 50, N = 115. A length of zero
// or below leaves R8 alone, while a zero divisor gives 0 without even R8.
TEST(inner_stream, filler_count) {
  struct row {
    uint32_t r16;
    long long length;
    double divisor;
    uint32_t r8;
    uint64_t n;
  } rows[] = {
      {16705, 1000, 16009.0, 65, 97},
      {16705, 2395, 16009.0, 65, 114},
      {16705, 2395, 16003.0, 65, 115},
      {0, 1000000, 16009.0, 7, 7},
      {65535, 0, 16009.0, 255, 255},  // empty file: N = R8
      {65535, -3, 16009.0, 4, 4},
      {65535, 16009, 16009.0, 0, 255},
      {65535, 1LL << 40, 16009.0, 0, 2121555},
      {65535, 1000, 0.0, 9, 0},  // no filler
  };
  for (const row& c : rows)
    EXPECT_EQ(filler_count(c.r16, c.length, c.divisor, c.r8), c.n) << c.length << " " << c.divisor;
}

// Only the offending pair is drawn again, and the new bytes are checked along with the byte before
// them. In "looking back" the pair (10, 11) becomes ":q", so bytes 9 and 10 now read "X:" and
// become "rs". That makes 30 + 2 + 2 = 34 draws.
TEST(inner_stream, lead_in_never_holds_the_end_mark) {
  std::string base(30, 'A');
  struct row {
    const char* what;
    std::vector<std::pair<size_t, char>> set;  // bytes of the first draw
    std::string redraws;
    std::string expected;  // changed bytes: position and value
    size_t draws;
  };
  // Builds the 30 bytes with the given positions changed; it serves both the first draw and the
  // expected result, so a row lists only what differs.
  auto with = [&](std::vector<std::pair<size_t, char>> v) {
    std::string s = base;
    for (auto& p : v) s[p.first] = p.second;
    return s;
  };
  const row rows[] = {
      {"clean", {}, "", with({}), 30},
      {"one pair, drawn twice", {{4, 'X'}, {5, ':'}}, "X:ab", with({{4, 'a'}, {5, 'b'}}), 34},
      {"last pair", {{28, 'X'}, {29, ':'}}, "cd", with({{28, 'c'}, {29, 'd'}}), 32},
      // The redrawn pair (10, 11) forms "X:" with byte 9: drawn again.
      {"looking back", {{9, 'X'}, {10, 'X'}, {11, ':'}}, ":qrs",
       with({{9, 'r'}, {10, 's'}, {11, 'q'}}), 34},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> script;
    // The script holds the full first draw and then the redraws, in the order in which they are
    // asked for.
    for (char ch : with(c.set)) script.push_back((unsigned char)ch);
    for (char ch : c.redraws) script.push_back((unsigned char)ch);
    script_pool pool(1, script);
    EXPECT_EQ(draw_lead_in(), c.expected);
    // Past the script the pool would go on with seeded bytes, so a draw too many shows up in this
    // count.
    EXPECT_EQ(pool.drawn.size(), c.draws);
  }
}

}  // namespace
