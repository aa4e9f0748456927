// The prime finder's engine: the worked examples of its fields and
// searches as one table, the progress message and its abort, the random
// starter's counts, and the search against GMP's next prime.
#include <gtest/gtest.h>
#include <gmp.h>

#include <functional>
#include <string>
#include <vector>

#include "common/random_source.h"
#include "longnumber/longnumber.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"
#include "tools/prime_search.h"

using namespace ward::test;
using ward::tools::prime_fields;

namespace {

using action = std::function<void(prime_fields&)>;

// The four kinds of operation are wrapped to one signature so a table row can carry its action as
// data. The wrappers drop the results of the search and the starter, so the table judges them by
// fields and messages alone.
const action hex_to_dec = [](prime_fields& f) { ward::tools::hex_to_dec(f); };
const action dec_to_hex = [](prime_fields& f) { ward::tools::dec_to_hex(f); };
const action from_hex = [](prime_fields& f) {
  ward::tools::next_prime_from(f, ward::tools::prime_from::hex);
};
const action from_decimal = [](prime_fields& f) {
  ward::tools::next_prime_from(f, ward::tools::prime_from::decimal);
};
const action starter = [](prime_fields& f) { ward::tools::random_starter(f); };

class PrimeFinder : public testing::Test {
 protected:
  scripted_responder ui;
  // gtest builds the fixture anew for each test, so log and draws start fresh there. The log still
  // grows across the rows of one test, which is why loops that read it clear it first.
  seeded_draws draws{7};
};

// Two rows traced: hex 10 is 16, made odd it is 17, a prime at the first attempt. Decimal 24 with
// the 3 mod 4 box ticked has its two low bits set, giving 27, which is composite; the step of 4
// then reaches 31 at the second attempt. A zero start becomes 1, or 3 when ticked, hence two
// attempts or one.
TEST_F(PrimeFinder, WorkedExamples) {
  const struct {
    const char* what;
    const char* hex;
    const char* decimal;
    const char* bytes;
    bool ticked;
    action act;
    const char* hex_after;
    const char* decimal_after;
    // An empty list is a check too: that row must show nothing.
    std::vector<const char*> said;  // every message and "News:" text, in order
  } cases[] = {
      {"fresh dialog, Hex to Dec", "-", "-", "10", false, hex_to_dec, "0", "0",
       {"no hex in string"}},
      {"hex 1F", "1F", "-", "10", false, hex_to_dec, "1f", "31", {}},
      {"hex over two lines", "1\nF", "-", "10", false, hex_to_dec, "1f", "31", {}},
      {"decimal 255", "-", "255", "10", false, dec_to_hex, "ff", "255", {}},
      {"decimal 1", "-", "1", "10", false, dec_to_hex, "01", "1", {}},
      {"decimal over two lines", "-", "2\n55", "10", false, dec_to_hex, "ff", "255", {}},
      // a stray character: its position, then zero (not the digits after it)
      {"decimal 12a34", "-", "12a34", "10", false, dec_to_hex, "0", "0",
       {"non_number encountered\n at position 2"}},
      {"decimal 1234-", "-", "1234-", "10", false, dec_to_hex, "0", "0",
       {"non_number encountered\n at position 4"}},
      {"empty decimal", "-", "", "10", false, dec_to_hex, "0", "0", {"empty string"}},
      {"next from hex 10", "10", "-", "10", false, from_hex, "11", "17",
       {"Prime found after 1 attempts."}},
      {"next from decimal 24, 3 mod 4", "-", "24", "10", true, from_decimal, "1f", "31",
       {"Prime found after 2 attempts."}},
      {"zero start from hex", "-", "-", "10", false, from_hex, "03", "3",
       {"no hex in string", "Prime found after 2 attempts."}},
      {"zero start from hex, 3 mod 4", "0", "-", "10", true, from_hex, "03", "3",
       {"Prime found after 1 attempts."}},
      {"zero start from decimal", "-", "0", "10", false, from_decimal, "03", "3",
       {"Prime found after 2 attempts."}},
      {"zero start from decimal, 3 mod 4", "-", "-", "10", true, from_decimal, "03", "3",
       {"non_number encountered\n at position 0", "Prime found after 1 attempts."}},
      {"byte count 0", "-", "-", "0", false, starter, "01", "1",
       {"Startvalue for Primesearch was set!"}},
      {"byte count of letters", "-", "-", "ten", false, starter, "01", "1",
       {"Startvalue for Primesearch was set!"}},
      {"negative byte count", "-", "-", "-4", false, starter, "0", "0",
       {"negative bytenumber does not\nmake sense\nAborting makerandom!",
        "Startvalue for Primesearch was set!"}},
      // above the longest hex text: refused before any draw (it emptied both
      // fields after "number too large" and still reported the start as set)
      {"byte count 16384", "ab", "171", "16384", false, starter, "ab", "171",
       {"byte number too large!\nat most 16383 bytes\nno start value drawn"}},
      {"byte count 2^31 - 1", "ab", "171", "2147483647", false, starter, "ab", "171",
       {"byte number too large!\nat most 16383 bytes\nno start value drawn"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ui.clear();
    // New fields for each row, so no result of one action becomes the input of the next.
    prime_fields f;
    f.hex = wxString::FromUTF8(c.hex);
    f.decimal = wxString::FromUTF8(c.decimal);
    f.byte_count = wxString::FromUTF8(c.bytes);
    f.only_3_mod_4 = c.ticked;
    c.act(f);
    EXPECT_EQ(f.hex, wxString::FromUTF8(c.hex_after));
    EXPECT_EQ(f.decimal, wxString::FromUTF8(c.decimal_after));
    std::vector<wxString> said, want;
    // Both kinds go into one list in log order, so a notice that comes before or after the wrong
    // message fails the row. Entries of other kinds are left out.
    for (const shown& s : ui.log())
      if (s.kind == "message" || s.kind == "info") said.push_back(s.text);
    for (const char* w : c.said) want.push_back(wxString::FromUTF8(w));
    EXPECT_EQ(said, want);
  }
}

// The two directions show different moments. From hex 10 the start is already odd when its decimal
// is made, so 17 stands beside 10. From decimal 24 the hex is 18, the number before it is raised
// to 27.
TEST_F(PrimeFinder, SearchShowsItsStartFirst) {
  const struct {
    ward::tools::prime_from from;
    const char* hex;
    const char* decimal;
    bool ticked;
    const char* hex_shown;
    const char* decimal_shown;
  } cases[] = {
      // the hex search shows the decimal of the first candidate
      {ward::tools::prime_from::hex, "10", "-", false, "10", "17"},
      // the decimal search the hex of the number as read
      {ward::tools::prime_from::decimal, "-", "24", true, "18", "24"},
  };
  for (const auto& c : cases) {
    prime_fields f;
    f.hex = wxString::FromUTF8(c.hex);
    f.decimal = wxString::FromUTF8(c.decimal);
    f.only_3_mod_4 = c.ticked;
    // Checks inside the callback pass unnoticed if it is not run at all, so the calls are counted;
    // exactly one is due for a search.
    int calls = 0;
    ward::tools::next_prime_from(f, c.from, [&](const prime_fields& start) {
      ++calls;
      EXPECT_EQ(start.hex, wxString::FromUTF8(c.hex_shown));
      EXPECT_EQ(start.decimal, wxString::FromUTF8(c.decimal_shown));
    });
    EXPECT_EQ(calls, 1);
  }
}

TEST_F(PrimeFinder, RandomStartOfTheByteCount) {
  // Declared before the scope below, whose lambda holds a reference to it. The increment comes
  // first, so the draws are 1, 2, 3.
  uint8_t next = 0;
  ward::random_source_scope counting{[&next] { return ++next; }};
  prime_fields f;
  // Leading blanks and the word after the digits do not disturb the count of 3.
  f.byte_count = wxT("  3 bytes");
  ASSERT_TRUE(ward::tools::random_starter(f));
  // the first byte drawn is the least significant
  EXPECT_EQ(f.hex, wxT("030201"));
  // 3 * 65536 + 2 * 256 + 1 = 197121.
  EXPECT_EQ(f.decimal, wxT("197121"));
  EXPECT_EQ(ui.log().back().seconds, 3);
}

// The largest gap below 2^47 follows 90874329411493: the next prime is 804
// above it, 402 odd candidates from 90874329411495.
TEST_F(PrimeFinder, ProgressEvery400AttemptsAndItsAbort) {
  const struct {
    ward::tools::prime_from from;
    // The progress message carries a different time in each direction, so it is part of the row.
    int seconds;
  } searches[] = {{ward::tools::prime_from::hex, 2}, {ward::tools::prime_from::decimal, 1}};
  for (const auto& s : searches) {
    SCOPED_TRACE(s.seconds);
    // The scripted answer to the progress message: 0 lets the search go on, 1 ends it.
    for (int ok : {0, 1}) {
      ui.clear();
      ui.message_result(ok);
      prime_fields f;
      // Both fields hold the same odd number, so either direction tries the same candidates and
      // the abort branch can check that neither field was touched.
      f.hex = wxT("52a6541fafa7");  // 90874329411495
      f.decimal = wxT("90874329411495");
      ward::tools::prime_search_result r = ward::tools::next_prime_from(f, s.from);
      const std::vector<wxString> said = ui.texts("message");
      // Stops here if messages are missing, since the first one is indexed below. Both branches
      // show two: the progress message, then the abort or the result.
      ASSERT_GE(said.size(), 2u);
      EXPECT_EQ(said[0], wxT("No prime found yet\nafter 400 attempts."));
      EXPECT_EQ(ui.log()[0].seconds, s.seconds);
      if (ok) {
        // "Ok" ends the search: no result written
        EXPECT_FALSE(r.found);
        EXPECT_EQ(r.attempts, 400u);
        // Comparing the whole list also proves that no result message follows the abort.
        EXPECT_EQ(said, (std::vector<wxString>{said[0], wxT("Aborting search")}));
        EXPECT_EQ(f.hex, wxT("52a6541fafa7"));
        EXPECT_EQ(f.decimal, wxT("90874329411495"));
      } else {
        EXPECT_TRUE(r.found);
        // (90874329412297 - 90874329411495) / 2 + 1 = 402, so the progress message falls due once,
        // two candidates before the end.
        EXPECT_EQ(r.attempts, 402u);
        EXPECT_EQ(said.back(), wxT("Prime found after 402 attempts."));
        EXPECT_EQ(f.decimal, wxT("90874329412297"));
        EXPECT_EQ(f.hex, wxT("52a6541fb2c9"));
      }
    }
  }
}

// The next probable prime from a start, and the count of candidates up to it,
// from GMP: the first prime (3 mod 4 when asked) at or above start | 1.
struct gmp_next {
  std::string hex;
  // The start itself counts as the first attempt.
  uint64_t attempts;
};
// Works the answer out independently of the code under test: it takes the raw start and applies
// the low bits itself. The start must be valid hex, as the parse result is not looked at.
gmp_next gmp_answer(const std::string& start_hex, bool mod4) {
  mpz_t s, p, d;
  mpz_inits(s, p, d, nullptr);
  mpz_set_str(s, start_hex.c_str(), 16);
  mpz_setbit(s, 0);
  // With bits 0 and 1 both set the start is 3 mod 4, and steps of 4 keep it so.
  if (mod4) mpz_setbit(s, 1);
  // mpz_nextprime looks strictly above its argument. Going one below lets a start that is itself
  // prime be the answer.
  mpz_sub_ui(p, s, 1);
  do {
    mpz_nextprime(p, p);
  } while (mod4 && mpz_fdiv_ui(p, 4) != 3);
  mpz_sub(d, p, s);
  // The division is exact, because start and prime agree modulo the step. From 27 to 31 with step
  // 4 it gives 1, and the start adds one more: 2 attempts.
  mpz_fdiv_q_ui(d, d, mod4 ? 4 : 2);
  // Two more than the digits, for a sign and the closing null that mpz_get_str may write.
  std::vector<char> text(mpz_sizeinbase(p, 16) + 2);
  mpz_get_str(text.data(), 16, p);
  gmp_next out{text.data(), mpz_get_ui(d) + 1};
  // Whole bytes are expected, so an odd digit count gets a leading zero: 3 becomes 03.
  if (out.hex.size() % 2) out.hex.insert(out.hex.begin(), '0');
  mpz_clears(s, p, d, nullptr);
  return out;
}

TEST_F(PrimeFinder, SearchFindsGmpsNextPrime) {
  const char* starts[] = {
      "fffffff0",          // below 2^32: tested without the sieve
      "ffffffff",          // the last start without it
      "0100000000",        // 2^32, the first with it
      "0100000011",
      "ffffffffffffffc5",  // 2^64 - 59, the largest prime below 2^64
      "52a6541fafa5",      // 90874329411493, prime: one attempt
      "c0ffee0ddba11c0ffee0ddba11c0ffee0ddba11c0ffee0ddba11c0ffee0ddba1",
      "800000000000000000000000000000000000000000000000000000000000000000000000000000000000"
      "000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
      "000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
      "0001",  // 2^1023 + 1
      "01ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
      "ffffffffffffffffffffffffffffffffffffffffffffffff",  // 2^521 - 1, a Mersenne prime
  };
  for (const char* start : starts) {
    // The option matters at the edges. 2^64 - 59 is prime and done at once without it; with it the
    // start rises to 2^64 - 57, and the search has to carry past 2^64 into a ninth byte.
    for (bool mod4 : {false, true}) {
      SCOPED_TRACE(std::string(start) + (mod4 ? " 3 mod 4" : ""));
      longnumber q(8);
      ASSERT_TRUE(q.from_hex(std::wstring(start, start + std::char_traits<char>::length(start))));
      // Has to come before the search: it adjusts q in place and returns the step that the search
      // must use with that start.
      const uint32_t step = ward::tools::prepare_prime_start(q, mod4);
      const ward::tools::prime_search_result r = ward::tools::search_prime(q, step, nullptr);
      const gmp_next want = gmp_answer(start, mod4);
      ASSERT_TRUE(r.found);
      // The search leaves the prime in q, so q is compared with GMP's answer.
      EXPECT_EQ(hex_of(q), want.hex);
      EXPECT_EQ(r.attempts, want.attempts);
    }
  }
}

}  // namespace
