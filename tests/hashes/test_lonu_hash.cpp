// Family file hashes, the dispatcher and the keyed file MAC: values of the
// independent model, published prefixes, identities between identifiers,
// empty and missing files, and the mended failure paths.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/files.h"
#include "hashes/jh.h"
#include "hashes/lonu_hash.h"
#include "hashes/lonu_mac.h"
#include "hashes/sha2_file.h"
#include "hashes/skein.h"
#include "support/vector_file.h"
#include "longnumber/longnumber.h"
#include "support/numbers.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"

using ward::test::hex;
using ward::test::number_from;
using ward::test::scripted_responder;
using ward::test::temp_dir;
using ward::test::unhex;

namespace {

// Byte i is a*i*i + b*i + c mod 256, so pattern(3, 1, 2, 3) is 3, 6, 11. The sums are unsigned, so
// an overflow wraps and leaves the low byte correct. The vector files give a, b and c, which makes
// these coefficients part of their format.
std::vector<unsigned char> pattern(size_t n, unsigned a, unsigned b, unsigned c) {
  std::vector<unsigned char> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(a * i * i + b * i + c);
  return v;
}

// The number's significant bytes, least significant first; "00" for zero.
std::string value_hex(const longnumber& x) {
  // `used` may be out of date after direct writes to the data, so it is recounted first; the text
  // then leaves out top zero bytes, and numbers of equal value compare equal whatever their
  // allocation.
  x.recount(1);
  static const char* d = "0123456789abcdef";
  std::string s;
  for (uint32_t i = 0; i < x.used; ++i) {
    s += d[x.data[i] >> 4];
    s += d[x.data[i] & 15];
  }
  return s.empty() ? "00" : s;
}

std::vector<std::vector<std::string>> read_lines(const std::string& name) {
  std::ifstream in(std::string(WARD_TEST_DATA) + "/" + name);
  // An EXPECT and not an ASSERT, since an ASSERT can only leave a function that returns void. A
  // missing file is reported here and the caller gets an empty list.
  EXPECT_TRUE(in.good()) << name;
  std::vector<std::vector<std::string>> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ss(line);
    std::vector<std::string> f;
    std::string w;
    while (ss >> w) f.push_back(w);
    out.push_back(f);
  }
  return out;
}

// The text itself is the number's bytes, first character least significant. It ends in "!", which
// is not zero, so counting significant bytes keeps its full length.
const std::string kEmptyText =
    "Empty File. Inserting dummy value for empty file. This is a very short value compared to "
    "the regular value!";

bool holds_empty_value(const longnumber& x) {
  x.recount(1);
  return x.used == kEmptyText.size() &&
         std::string(reinterpret_cast<const char*>(x.data), x.used) == kEmptyText;
}

// Identifiers the dispatcher knows. Vorta_4 and Vorta_5 are left out because it answers them with
// Vorta_lc; tests of those two call their functions directly.
const char* const kAllIds[] = {"Vorta_x2", "Vorta_x5", "Vorta_o2", "Vorta_o5", "Vorta_l",
                               "Vorta_lx", "Vorta_lx3", "Vorta_lc", "Vorta_ld", "Vorta_lb",
                               "Vorta_c",  "Vorta_d",   "Vorta_b",  "Nzjab_6_2", "Vorta_3",
                               "sha2",     "sha4",      "JH"};

class LonuHash : public ::testing::Test {
 protected:
  // Writes the bytes under the test's own directory and returns the path as the hashers take it.
  // Loops reuse a name, so the content must be replaced on each call.
  wxString file(const std::string& name, const std::vector<unsigned char>& bytes) {
    ward::test::write_bytes(dir.file(name), bytes);
    return dir.wxfile(name);
  }
  temp_dir dir;
  scripted_responder responder;
};

// Every value of the model (dispatcher, Vorta_4/5, MAC, number cipher).
TEST_F(LonuHash, AgreesWithTheModel) {
  int checked = 0;
  for (const auto& f : read_lines("lonu_hash_vectors.txt")) {
    // The trace names the vector line in a failure message; the size check keeps it from reading a
    // fifth field that a shorter line may lack.
    SCOPED_TRACE(f[0] + " " + f[1] + " len " + (f.size() > 4 ? f[4] : ""));
    const wxString id = wxString::FromUTF8(f[1].c_str());
    longnumber result;
    // Fields of a hash line: identifier, block size, skip, file length, the three pattern
    // coefficients and the expected value. The input file is rebuilt from those numbers, so the
    // vectors hold no file contents.
    if (f[0] == "hash") {
      const uint32_t s = std::stoul(f[2]);
      const int32_t skip = std::stoi(f[3]);
      const wxString path =
          file("h.bin", pattern(std::stoul(f[4]), std::stoul(f[5]), std::stoul(f[6]), std::stoul(f[7])));
      bool ok;
      // These two must be called by name: through get_lonu_hash their identifiers would silently
      // give the Vorta_lc value.
      if (f[1] == "Vorta_4")
        ok = get_lonu_hash_vorta_4(result, path, s, false, skip);
      else if (f[1] == "Vorta_5")
        ok = get_lonu_hash_vorta_5(result, path, s, false, skip);
      else
        ok = get_lonu_hash(result, path, s, id, false, skip);
      ASSERT_TRUE(ok);
      EXPECT_EQ(value_hex(result), f[8]);
      // The result carries four spare bytes above its significant ones. This works because
      // value_hex has just recounted `used`; before that call the count could be stale.
      EXPECT_EQ(result.alloc, result.used + 4);
    } else if (f[0] == "mac") {
      const longnumber key = number_from(unhex(f[3]));
      // The vector also records how many bytes the key had allocated. Checking it first shows a
      // changed number_from as such and not as an unexplained wrong MAC.
      ASSERT_EQ(key.alloc, std::stoul(f[4]));
      const wxString path =
          file("m.bin", pattern(std::stoul(f[5]), std::stoul(f[6]), std::stoul(f[7]), std::stoul(f[8])));
      ASSERT_TRUE(get_lonu_mac(result, path, key, std::stoul(f[2]), id, false, 0));
      EXPECT_EQ(value_hex(result), f[9]);
    } else if (f[0] == "encipher") {
      const longnumber key = number_from(unhex(f[2]));
      longnumber x = number_from(unhex(f[3]));
      ASSERT_EQ(x.lonu_encipher(key, id), 1);
      // The ciphertext is compared over its whole used length, top zero bytes included, so
      // value_hex would be wrong here. The deciphered number is compared by value, which needs the
      // plaintext field to be written without top zero bytes.
      EXPECT_EQ(hex(x.data, x.used), f[4]);
      ASSERT_EQ(x.lonu_decipher(key, id), 1);
      EXPECT_EQ(value_hex(x), f[3]);
    }
    ++checked;
  }
  // An empty or missing vector file would otherwise pass with nothing compared.
  EXPECT_GT(checked, 0);
  // Only the single-block notice that Vorta_5 always shows.
  for (const wxString& t : responder.texts("info"))
    if (!t.StartsWith("warning!!\n File is too small!!")) ADD_FAILURE() << t.ToStdString();
}

// The published first eight bytes of the first-generation hashes (s = 128).
TEST_F(LonuHash, FirstGenerationPrefixes) {
  for (const auto& f : read_lines("lonu_first_generation_prefixes.txt")) {
    SCOPED_TRACE(f[0] + " " + f[1]);
    // The second field names the input: "7i" is 128 bytes 7i mod 256, "i200" the bytes 0 to 199,
    // "sq300" the squares mod 256. A name that matches none of the four leaves the input empty.
    std::vector<unsigned char> input;
    if (f[1] == "abc") input = {'a', 'b', 'c'};
    if (f[1] == "7i") input = pattern(128, 0, 7, 0);
    if (f[1] == "i200") input = pattern(200, 0, 1, 0);
    if (f[1] == "sq300") input = pattern(300, 1, 0, 0);
    const wxString path = file("p.bin", input);
    longnumber result;
    if (f[0] == "nzjab") {
      ASSERT_TRUE(get_lonu_hash_nzjab_6_2(result, path, 128, 0, 0));
    } else if (f[0] == "vorta3") {
      ASSERT_TRUE(get_lonu_hash_vorta_3(result, path, 128, 0, 0));
    } else if (f[0] == "old") {
      // This function takes the path first and the result second, the reverse of the others, and
      // its number has exactly the block size allocated, without spare bytes.
      ASSERT_TRUE(get_lonu_hash_nzjab_6_2_old(path, result, 128));
      EXPECT_EQ(result.alloc, 128u);
    } else {
      // Any other first field means the hash that answers with text. StartsWith cuts off "s_65: "
      // and leaves the decimal digits in `text`; they are turned back into a number so that the
      // same byte comparison applies.
      wxString text;
      ASSERT_TRUE(get_lonu_hash_state65(text, path, 1, 0));
      ASSERT_TRUE(text.StartsWith("s_65: ", &text));
      result.from_decimal(text.ToStdWstring());
    }
    EXPECT_EQ(hex(result.data, 8), f[2]);
  }
}

TEST_F(LonuHash, DelegatesAndUnknownIdentifiers) {
  const wxString path = file("d.bin", pattern(1500, 3, 7, 1));
  longnumber via, direct;
  // The block size of 64 has no influence on the delegated hashes: "sha2" always means 256 bits
  // here and "JH" means 512.
  ASSERT_TRUE(get_lonu_hash(via, path, 64, "sha2", false, 0));
  ASSERT_TRUE(get_lonu_hash_sha(direct, path, 256, false, 0));
  EXPECT_EQ(value_hex(via), value_hex(direct));
  ASSERT_TRUE(get_lonu_hash(via, path, 64, "JH", false, 0));
  ASSERT_TRUE(get_lonu_hash_jh(direct, path, 512, 0, 0));
  EXPECT_EQ(value_hex(via), value_hex(direct));
  // Block size and verbose do not reach the first-generation hashers.
  ASSERT_TRUE(get_lonu_hash(via, path, 512, "Vorta_3", true, 0));
  ASSERT_TRUE(get_lonu_hash_vorta_3(direct, path, 128, 0, 0));
  EXPECT_EQ(value_hex(via), value_hex(direct));

  longnumber lc;
  ASSERT_TRUE(get_lonu_hash(lc, path, 128, "Vorta_lc", false, 0));
  // Identifiers are matched exactly, so "vorta_lc" with a small v is unknown too, although it ends
  // up at the same hash. An unknown name still answers true, and the message is the one sign of
  // the substitution.
  for (const char* other : {"Vorta_4", "Vorta_5", "vorta_lc", "nonsense"}) {
    responder.clear();
    longnumber x;
    ASSERT_TRUE(get_lonu_hash(x, path, 128, other, true, 0));
    EXPECT_EQ(value_hex(x), value_hex(lc)) << other;
    EXPECT_TRUE(responder.saw("Error, unknown hash\ndefaulting to Vorta_lc")) << other;
  }
}

TEST_F(LonuHash, MacKeyEntersEveryIdentifier) {
  const wxString path = file("k.bin", pattern(700, 5, 11, 200));
  longnumber key = number_from(unhex("0123456789abcdef00112233"));
  // Differs from the first key in its last byte only, so a MAC that used just the beginning of the
  // key would give equal values and fail.
  longnumber key2 = number_from(unhex("0123456789abcdef00112234"));
  for (const char* id : {"Vorta_lc", "Vorta_c", "Vorta_b", "sha4", "JH", "Nzjab_6_2", "skein"}) {
    longnumber a, b, h;
    ASSERT_TRUE(get_lonu_mac(a, path, key, 128, id, false, 0)) << id;
    ASSERT_TRUE(get_lonu_mac(b, path, key2, 128, id, false, 0)) << id;
    // std::string makes the comparison one of text; two plain char pointers would be compared by
    // address. For "skein" the value h is a SHA-256 digest, so that inequality compares two
    // different hashes.
    ASSERT_TRUE(get_lonu_hash(h, path, 128, id == std::string("skein") ? "sha2" : id, false, 0));
    EXPECT_NE(value_hex(a), value_hex(b)) << id;
    EXPECT_NE(value_hex(a), value_hex(h)) << id;
  }
  // "skein" is the Skein MAC over the key's significant bytes.
  longnumber via, direct;
  ASSERT_TRUE(get_lonu_mac(via, path, key, 128, "skein", false, 0));
  // key.used is passed as the key length below, so it has to be counted first; the allocation
  // would be the wrong length.
  key.recount(1);
  ASSERT_TRUE(get_lonu_mac_skein(direct, path, key.used, key.data, 0, 0));
  EXPECT_EQ(value_hex(via), value_hex(direct));
}

// The stream form (the password cipher's MAC beside its engine) gives the
// file form's value for every MAC a password cipher header names, also for
// a length that is not a whole number of blocks and for one block.
TEST_F(LonuHash, StreamMacIsTheFileMac) {
  const longnumber key = number_from(unhex("0123456789abcdef00112233445566778899"));
  // With blocks of 512 bytes, 100 bytes stay within a single block, and 70001 bytes are 136 whole
  // blocks and 369 bytes more.
  for (std::size_t n : {std::size_t{100}, std::size_t{70001}}) {
    const wxString path = file("s.bin", pattern(n, 3, 7, 1));
    for (const char* id : {"skein", "sha2", "sha4", "JH", "Vorta_b", "Vorta_c", "Vorta_d"}) {
      longnumber from_file, from_stream;
      ASSERT_TRUE(get_lonu_mac(from_file, path, key, 512, id, false, 0)) << id;
      std::FILE* f = std::fopen(ward::path_bytes(path).c_str(), "rb");
      ASSERT_NE(f, nullptr);
      // An EXPECT lets the loop go on to fclose after a failure; an ASSERT would leave the test
      // with the file still open.
      EXPECT_TRUE(get_lonu_mac_stream(from_stream, f, static_cast<long long>(n), key, 512, id))
          << id;
      std::fclose(f);
      EXPECT_EQ(value_hex(from_stream), value_hex(from_file)) << id << " " << n;
    }
  }
}

TEST_F(LonuHash, NothingToHashGivesTheEmptyFileValue) {
  const wxString empty = file("e.bin", {});
  const wxString three = file("t.bin", {1, 2, 3});
  const longnumber key = number_from(unhex("0102030405"));
  for (const char* id : kAllIds) {
    SCOPED_TRACE(id);
    longnumber a, b, c;
    // The answer is false although the number is filled, so a caller must not take false to mean
    // an untouched result. This holds for "sha2" and "JH" as well: called directly, those hashers
    // give the digest of the empty message and answer true.
    EXPECT_FALSE(get_lonu_hash(a, empty, 128, id, false, 0));
    EXPECT_TRUE(holds_empty_value(a));
    EXPECT_FALSE(get_lonu_hash(b, three, 128, id, false, 3));
    EXPECT_TRUE(holds_empty_value(b));
    EXPECT_FALSE(get_lonu_mac(c, three, key, 128, id, false, 3));
    EXPECT_TRUE(holds_empty_value(c));
  }
  // Both functions have the same signature, so one loop can take their addresses. Skip 3 on a
  // three-byte file leaves nothing to hash.
  for (auto* fn : {get_lonu_hash_vorta_4, get_lonu_hash_vorta_5}) {
    longnumber x;
    EXPECT_FALSE(fn(x, three, 128, false, 3));
    EXPECT_TRUE(holds_empty_value(x));
  }
  longnumber x;
  EXPECT_FALSE(get_lonu_hash_nzjab_6_2(x, empty, 128, 0, 0));
  EXPECT_TRUE(holds_empty_value(x));
  responder.clear();
  EXPECT_FALSE(get_lonu_hash(x, empty, 128, "Vorta_lc", true, 0));
  EXPECT_TRUE(responder.saw("Cannot determine hash of empty (or near empty) file"));
}

TEST_F(LonuHash, MissingFileAndBadSkip) {
  // A recognisable value that must survive every refusal in this test, in contrast to the
  // empty-file case, which overwrites the number.
  longnumber x = number_from({7});
  EXPECT_FALSE(get_lonu_hash(x, dir.wxfile("absent"), 128, "Vorta_lc", true, 0));
  EXPECT_TRUE(responder.saw("file to hash does not exist!\nDo Nothing."));
  // x is result and key at once; the call must refuse before it writes anything to the result.
  EXPECT_FALSE(get_lonu_mac(x, dir.wxfile("absent"), x, 128, "Vorta_lc", true, 0));
  EXPECT_EQ(value_hex(x), "07");

  const wxString path = file("s.bin", pattern(50, 1, 1, 1));
  responder.clear();
  EXPECT_FALSE(get_lonu_hash_vorta_3(x, path, 128, 0, 60));
  EXPECT_TRUE(responder.saw("error!\nplainfile too short."));
  // A negative skip is refused by these hashers, while the SHA-2, JH and Skein file functions
  // count it as 0.
  EXPECT_FALSE(get_lonu_hash_nzjab_6_2(x, path, 128, 0, -1));
  EXPECT_FALSE(get_lonu_hash(x, path, 16, "Vorta_lc", false, -1));
  EXPECT_EQ(value_hex(x), "07");
}

// Before, a failing development or chain step was reported and the hash
// still answered true with whatever the step had left.
TEST_F(LonuHash, FailedStepFailsTheHash) {
  // Five bytes hashed with a block size of 1: the file is fine and not empty, and it is the tiny
  // block that makes a step inside the hash fail.
  const wxString path = file("f.bin", pattern(5, 1, 1, 1));
  for (const char* id : {"Vorta_x2", "Vorta_o5", "Vorta_l", "Vorta_lx", "Vorta_lc", "Vorta_b"}) {
    responder.clear();
    longnumber x = number_from({9});
    EXPECT_FALSE(get_lonu_hash(x, path, 1, id, false, 0)) << id;
    // The failure is reported even though verbose is off, and the number keeps its 9.
    EXPECT_FALSE(responder.texts("info").empty()) << id;
    EXPECT_EQ(value_hex(x), "09") << id;
  }
  longnumber x;
  EXPECT_FALSE(get_lonu_hash_vorta_4(x, path, 1, false, 0));
  EXPECT_TRUE(responder.saw("Unknown Error 2 in Hashing Vorta_4"));
}

// A responder whose progress display cuts the file short after the first
// update, so the next block read comes back short.
class truncating_responder : public scripted_responder {
 public:
  // Path of the file to cut; it must be set before hashing starts, because it is copied when the
  // progress display is opened.
  std::string victim;
  std::unique_ptr<ward::progress_notice> progress(const wxString& title, const wxString& message,
                                                  int maximum, long style) override {
    // Called for its log entry; the notice it returns is dropped in favour of the one built below.
    scripted_responder::progress(title, message, maximum, style);
    struct cut : ward::progress_notice {
      std::string path;
      bool update(int, const wxString&) override {
        // 40 bytes are two blocks of 16 and a half one, far below what has to be read still. Later
        // updates cut to the same length again, which changes nothing.
        if (truncate(path.c_str(), 40) != 0) ADD_FAILURE() << "truncate";
        return true;
      }
    };
    auto c = std::make_unique<cut>();
    c->path = victim;
    return c;
  }
};

// Before, a short read was reported only when verbose and the block was
// hashed with the stale bytes of the buffer, answering true.
TEST(LonuHashShortRead, ShortReadFailsTheHash) {
  // A plain TEST and not the fixture, because this test needs its own responder in place of the
  // fixture's.
  temp_dir dir;
  for (const char* id : {"Vorta_lc", "Vorta_c", "Vorta_x2"}) {
    // Written anew for each identifier, since the run before left only 40 bytes. 2000 blocks of 16
    // bytes leave plenty to read after the first update.
    ward::test::write_bytes(dir.file("r.bin"), pattern(16 * 2000, 1, 2, 3));
    truncating_responder r;
    r.victim = dir.file("r.bin");
    longnumber x = number_from({5});
    // Verbose must be on: without it no progress display is opened and the file would never be
    // cut.
    EXPECT_FALSE(get_lonu_hash(x, dir.wxfile("r.bin"), 16, id, true, 0)) << id;
    EXPECT_TRUE(r.saw("Error reading File 8-O")) << id;
    EXPECT_EQ(value_hex(x), "05");
  }
}

TEST_F(LonuHash, ProgressMovesInWholePercent) {
  // 2011 bytes are 251 blocks of 8 and 3 bytes over. That is about two and a half blocks per
  // percent, so no percentage is skipped, and an update for every block would show up as too many
  // values.
  const wxString path = file("g.bin", pattern(8 * 251 + 3, 1, 2, 3));
  longnumber x;
  ASSERT_TRUE(get_lonu_hash(x, path, 8, "Vorta_x2", true, 0));
  std::vector<int> values;
  bool opened = false;
  for (const auto& s : responder.log()) {
    if (s.kind != "progress") continue;
    if (s.text == "Hashing Progress") {
      opened = true;
      EXPECT_EQ(s.seconds, 100);
    } else {
      values.push_back(s.seconds);
    }
  }
  EXPECT_TRUE(opened);
  // Checked with the line below, this demands 1, 2, up to 100, each exactly once: no repeats, no
  // starting 0 and a proper end.
  ASSERT_EQ(values.size(), 100u);
  for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i], static_cast<int>(i) + 1);
  responder.clear();
  ASSERT_TRUE(get_lonu_hash(x, path, 8, "Vorta_x2", false, 0));
  EXPECT_TRUE(responder.log().empty());
}

}  // namespace
