// The file hashers: SHA-2 (and HMAC), JH and Skein over files, their numbers,
// skip offsets, chunking, progress and the messages a user sees.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <wx/app.h>

#include "bytmix/bytmix.h"
#include "hashes/jh.h"
#include "hashes/sha2_file.h"
#include "hashes/skein.h"
#include "support/vector_file.h"
#include "longnumber/longnumber.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"

using ward::test::hex;
using ward::test::read_vectors;
using ward::test::unhex;

namespace {

// Byte i is (7i + 3) mod 256, so pattern(3) is 3, 10, 17. The sequence repeats only every 256
// bytes, and 4000 is not a multiple of 256, so two neighbouring 4000-byte chunks differ and a
// swapped or repeated chunk changes the digest.
std::vector<uint8_t> pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 3);
  return v;
}

// Bytes 0 .. n-1 of a number, least significant first.
std::string number_bytes(const longnumber& x, size_t n) { return hex(x.data, n); }

// Reference value for the Skein tests: the whole message goes in with a single update, so no chunk
// borders are involved. With the default empty key the same call gives the plain hash, which lets
// one helper check both the hash and the MAC. The 1024-bit result fills 128 bytes.
std::string skein1024(const std::vector<uint8_t>& m, const std::vector<uint8_t>& key = {}) {
  skein_ctx c;
  skein_ctx_prepare(&c, 1024);
  skein_mac_init(&c, key.data(), key.size(), 1024);
  skein_update(&c, m.data(), m.size());
  uint8_t out[128];
  skein_final(&c, out);
  return hex(out, 128);
}

// jh_hash takes its length in bits, hence the factor 8; the ULL constant makes the product 64 bits
// wide even where size_t is narrower.
std::string jh512(const std::vector<uint8_t>& m) {
  uint8_t out[64];
  jh_hash(512, m.data(), 8ULL * m.size(), out);
  return hex(out, 64);
}

// googletest builds a new fixture object for each test, so every test starts with its own
// directory and an empty message log. The responder is never handed to the hashers, yet the tests
// read their messages from it, so it has to be alive while they run.
class FileHashes : public ::testing::Test {
 protected:
  // The keyed JH runs its lanes on toolkit threads.
  static void SetUpTestSuite() { wxInitialize(); }
  // wxWidgets counts its initialisations, so the one made for the suite needs exactly one matching
  // call here.
  static void TearDownTestSuite() { wxUninitialize(); }

  ward::test::temp_dir dir;
  ward::test::scripted_responder ui;

  // Returns the full path so that a call can be used directly as an argument. Several loops reuse
  // one name with shorter or longer content, and they depend on the earlier content being replaced
  // completely.
  std::string put(const std::string& name, const std::vector<uint8_t>& bytes) {
    ward::test::write_bytes(dir.file(name), bytes);
    return dir.file(name);
  }
  wxString wx(const std::string& path) { return wxString::FromUTF8(path.c_str()); }
};

// ---- SHA-2 ----------------------------------------------------------------------

TEST_F(FileHashes, Sha2VectorsThroughTheFileReaderWithAndWithoutSkip) {
  // Both counters are compared with exact totals at the end; without them a vector file that lost
  // entries would still pass, because the loop would simply check less.
  int files = 0, macs = 0;
  for (const auto& r : read_vectors("sha2_hmac.txt")) {
    const std::string alg = r.at("alg");
    const auto msg = unhex(r.at("msg"));
    uint8_t out[64];
    if (alg == "SHA-256" || alg == "SHA-512") {
      const bool wide = alg == "SHA-512";
      const size_t n = wide ? 64 : 32;
      // The file is `skip` filler bytes followed by the message, so the expected digest is that of
      // the message alone for all three offsets. An offset that is ignored or off by one pulls
      // 0x5a bytes in, or drops message bytes, and changes the result.
      for (int skip : {0, 1, 1500}) {
        std::vector<uint8_t> bytes(static_cast<size_t>(skip), 0x5a);
        bytes.insert(bytes.end(), msg.begin(), msg.end());
        const std::string path = put("v.bin", bytes);
        const int rc = wide ? sha4_file_skip(path.c_str(), out, 0, skip)
                            : sha2_file_skip(path.c_str(), out, 0, skip);
        ASSERT_EQ(0, rc);
        ASSERT_EQ(r.at("out"), hex(out, n)) << alg << " skip " << skip;
      }
      ++files;
    } else {
      // Anything that is not one of the two plain hashes is treated as an HMAC, with 256 bits
      // unless the name is exactly HMAC-SHA-512. These vectors go through the in-memory function;
      // no file is written for them.
      const auto key = unhex(r.at("key"));
      const int bits = alg == "HMAC-SHA-512" ? 512 : 256;
      ASSERT_EQ(0, hmac_sha_bytes(bits, key.data(), key.size(), msg.data(), msg.size(), out));
      ASSERT_EQ(r.at("out"), hex(out, static_cast<size_t>(bits / 8))) << alg;
      ++macs;
    }
  }
  EXPECT_EQ(27, files);
  EXPECT_EQ(14, macs);
}

TEST_F(FileHashes, Sha2DigestAsLittleEndianNumber) {
  const std::string path = put("abc", {'a', 'b', 'c'});
  longnumber x(8);
  ASSERT_TRUE(get_lonu_hash_sha(x, wx(path), 256, true, 0));
  // The number gets one byte more than the digest, 32 + 1 = 33, and that top byte is zero, which
  // is the trailing "00" of the expected text. The first digest byte, ba, lands in data[0], the
  // least significant place.
  EXPECT_EQ(33u, x.alloc);
  EXPECT_EQ("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad00",
            number_bytes(x, 33));
  // The last digest byte is 0xad and not zero, so the significant length is the full 32. A digest
  // ending in zero bytes would give a smaller `used` with the same allocation.
  EXPECT_EQ(32u, x.used);
  // The same number is used again on purpose: its allocation has to grow from 33 to 65 bytes for
  // the longer digest.
  ASSERT_TRUE(get_lonu_hash_sha(x, wx(path), 512, true, 0));
  EXPECT_EQ(65u, x.alloc);
  EXPECT_EQ("ddaf35a193617aba", number_bytes(x, 8));
  EXPECT_TRUE(ui.log().empty());
}

// skip: equal to the length gives the empty digest; beyond it is a read
// failure; negative counts as 0 (it used to be a failure).
TEST_F(FileHashes, Sha2SkipCases) {
  // With three bytes of content, skip 3 is the last accepted offset and skip 4 the first refused
  // one.
  const std::string path = put("abc", {'a', 'b', 'c'});
  const std::string empty256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
  longnumber x(8);
  ASSERT_TRUE(get_lonu_hash_sha(x, wx(path), 256, false, 3));
  EXPECT_EQ(empty256, number_bytes(x, 32));
  ASSERT_TRUE(get_lonu_hash_sha(x, wx(path), 256, false, -5));
  EXPECT_EQ("ba7816bf", number_bytes(x, 4));
  // x still holds the digest of "abc" from the call before, which is what makes the next check
  // able to tell an untouched number from an overwritten one.
  EXPECT_FALSE(get_lonu_hash_sha(x, wx(path), 256, true, 4));
  EXPECT_EQ("ba7816bf", number_bytes(x, 4)) << "a failure keeps the earlier value";
  EXPECT_EQ(std::vector<wxString>{" reading file to sign failed"}, ui.texts("info"));
  // The low-level reader returns 2 for an offset beyond the end. x merely lends its 33 bytes as an
  // output buffer large enough for 32, and its value is not looked at afterwards.
  EXPECT_EQ(2, sha2_file_skip(path.c_str(), reinterpret_cast<uint8_t*>(x.data), 0, 4));
}

TEST_F(FileHashes, HmacRunsOverTheDigestWithTheWholeKeyAllocation) {
  const std::string path = put("doc", pattern(5000));
  uint8_t digest[64], expect[64];
  // The HMAC's message is this 32-byte digest, not the 5000 bytes of the file, so the expected
  // value is built in two steps.
  ASSERT_EQ(0, sha2_file_skip(path.c_str(), digest, 0, 0));
  // Value 0x0201 in 70 bytes: longer than the hash block, so the spare zero
  // bytes change the HMAC (shorter keys are zero-padded by HMAC itself).
  longnumber key(70);
  key.data[0] = 1;
  key.data[1] = 2;
  // After the recount `used` is 2 while `alloc` stays 70. The expected HMAC below takes key.alloc,
  // so two numbers of equal value can give different MACs.
  key.recount(1);
  hmac_sha_bytes(256, key.data, key.alloc, digest, 32, expect);
  longnumber mac(4);
  ASSERT_TRUE(get_lonu_hmac_sha(mac, wx(path), key, 256, true, 0));
  // Two zero bytes follow the MAC here, 32 + 2 = 34, whereas the plain digest number has one.
  EXPECT_EQ(34u, mac.alloc);
  EXPECT_EQ(hex(expect, 32) + "0000", number_bytes(mac, 34));

  // Same value in two bytes. HMAC pads this key with zeros to the 64-byte block of SHA-256, but
  // hashes the 70-byte key first because it exceeds the block; the keys therefore act differently.
  longnumber tight(2);
  tight.data[0] = 1;
  tight.data[1] = 2;
  longnumber other(4);
  ASSERT_TRUE(get_lonu_hmac_sha(other, wx(path), tight, 256, true, 0));
  EXPECT_NE(number_bytes(mac, 32), number_bytes(other, 32));

  // For SHA-512 the block is 128 bytes, so the 70-byte key is padded and not hashed first.
  // `digest` and `expect` are overwritten with the 64-byte values before the comparison.
  ASSERT_EQ(0, sha4_file_skip(path.c_str(), digest, 0, 0));
  hmac_sha_bytes(512, key.data, key.alloc, digest, 64, expect);
  ASSERT_TRUE(get_lonu_hmac_sha(mac, wx(path), key, 512, true, 0));
  EXPECT_EQ(66u, mac.alloc);
  EXPECT_EQ(hex(expect, 64), number_bytes(mac, 64));

  // Offset 6000 lies beyond the 5000-byte file. mac held a valid value before this call and must
  // be zero after it, unlike get_lonu_hash_sha, which leaves its number as it was.
  EXPECT_FALSE(get_lonu_hmac_sha(mac, wx(path), key, 512, true, 6000));
  EXPECT_EQ(0u, mac.recount(1)) << "a failed HMAC leaves the number zero";
  EXPECT_TRUE(ui.saw(" reading file to sign failed(2)"));
}

// ---- failures shared by every hasher ---------------------------------------

struct failure_case {
  const char* name;
  // A plain function pointer is enough because the lambdas capture nothing. They bring hashers
  // with different parameter lists to one signature, with skip fixed at 0 and messages switched
  // on.
  bool (*run)(longnumber&, const wxString&);
};

// The missing-file, over-long-name and unreadable-file tests all loop over this table, so a hasher
// added here must give the same messages as the others in all three situations.
const failure_case hashers[] = {
    {"sha2", [](longnumber& x, const wxString& f) { return get_lonu_hash_sha(x, f, 256, true, 0); }},
    {"sha4", [](longnumber& x, const wxString& f) { return get_lonu_hash_sha(x, f, 512, true, 0); }},
    {"JH", [](longnumber& x, const wxString& f) { return get_lonu_hash_jh(x, f, 512, 1, 0); }},
    {"skein", [](longnumber& x, const wxString& f) { return get_lonu_hash_skein(x, f, 1, 0); }},
    {"skein mac",
     [](longnumber& x, const wxString& f) {
       const uint8_t key[3] = {1, 2, 3};
       return get_lonu_mac_skein(x, f, 3, key, 1, 0);
     }},
};

TEST_F(FileHashes, MissingFileIsRefusedWithItsName) {
  for (const auto& h : hashers) {
    // The log is emptied for each hasher because the check below compares the complete list of
    // messages; a leftover from the previous one would fail it.
    ui.clear();
    longnumber x(4);
    const wxString name = wx(dir.file("gone.txt"));
    EXPECT_FALSE(h.run(x, name)) << h.name;
    EXPECT_EQ(std::vector<wxString>{"File: " + name + " is not readable"}, ui.texts("info"))
        << h.name;
  }
}

// A name over 800 characters used to be cut to its first 800, which may name
// another file; it is refused and nothing is hashed.
TEST_F(FileHashes, OverLongNameIsRefusedNotCut) {
  // Each round adds 101 characters, and the loop stops between 600 and 700 if it began below 600.
  // The last component then has 99 to 199 characters, which stays under the usual limit of 255 for
  // a single name. Directories are made one level at a time since mkdir creates only the last one.
  std::string path = dir.path();
  while (path.size() < 600) {
    path += "/" + std::string(100, 'd');
    mkdir(path.c_str(), 0700);
  }
  path += "/" + std::string(800 - path.size() - 1, 'f');
  ASSERT_EQ(800u, path.size());
  // The file exists under the 800-character name, while the name tested is that plus "x". A hasher
  // that cut the name to 800 would find a real file and succeed, so the refusal is really put to
  // the test.
  ward::test::write_bytes(path, {'a', 'b', 'c'});
  const wxString long_name = wx(path + "x");
  for (const auto& h : hashers) {
    ui.clear();
    longnumber x(4);
    EXPECT_FALSE(h.run(x, long_name)) << h.name;
    EXPECT_EQ(std::vector<wxString>{
                  "Alert! Filename excessively long\n refused!\nmust check for malicious attack!"},
              ui.texts("info"))
        << h.name;
  }
  longnumber x(4);
  EXPECT_TRUE(get_lonu_hash_sha(x, wx(path), 256, true, 0)) << "800 characters are accepted";
}

// A file that exists but cannot be read is a failure, never the digest of the
// empty message.  A directory opens for reading and fails on the first read.
TEST_F(FileHashes, ReadErrorsAreFailures) {
  const std::string folder = dir.file("folder");
  mkdir(folder.c_str(), 0700);
  // Sized for the longest digest used here, the 128 bytes of Skein; the shorter hashers write into
  // the same buffer.
  uint8_t out[128];
  EXPECT_EQ(2, sha2_file_skip(folder.c_str(), out, 0, 0));
  EXPECT_EQ(2, sha4_file_skip(folder.c_str(), out, 0, 0));
  EXPECT_EQ(2, jh_hash_file(512, folder.c_str(), out, 0, 4000));
  EXPECT_EQ(2, skein_mac_file(folder.c_str(), out, 0, nullptr, 0, 4000));
  // A file that cannot be opened gives 1, as distinct from 2 for one that opens and then fails on
  // reading. skein_hash_file has its own code for the missing file, 5.
  EXPECT_EQ(1, sha2_file_skip(dir.file("none").c_str(), out, 0, 0));
  EXPECT_EQ(1, jh_hash_file(512, dir.file("none").c_str(), out, 0, 4000));
  EXPECT_EQ(1, skein_mac_file(dir.file("none").c_str(), out, 0, nullptr, 0, 4000));
  EXPECT_EQ(5, skein_hash_file(wx(dir.file("none")), out, 0, 4000, 0));
}

// A file that opens but fails on reading (the process's own memory at
// address 0) was hashed as empty by Skein because its size reads 0; every
// hasher now reports the read failure.
TEST_F(FileHashes, UnreadableFileIsAFailureForEveryHasher) {
  const wxString mem = "/proc/self/mem";
  for (const auto& h : hashers) {
    ui.clear();
    longnumber x(4);
    EXPECT_FALSE(h.run(x, mem)) << h.name;
    EXPECT_TRUE(ui.saw(" reading file to sign failed")) << h.name;
  }
  uint8_t out[128];
  EXPECT_EQ(2, skein_hash_file(mem, out, 0, 4000, 0));
}

// A file whose size reads 0 but which has content is hashed by its content.
TEST_F(FileHashes, SkeinHashesWhatAFileHoldsNotWhatItsSizeSays) {
  FILE* f = std::fopen("/proc/self/cmdline", "rb");
  ASSERT_NE(nullptr, f);
  std::vector<uint8_t> bytes;
  // c is an int because getc returns EOF outside the range of a byte; in a char, a 0xFF byte in
  // the file could be mistaken for the end.
  for (int c; (c = std::getc(f)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
  std::fclose(f);
  // If nothing had been read, the expected value would be the empty digest and the test could not
  // tell hashing by content from hashing by size.
  ASSERT_FALSE(bytes.empty());
  uint8_t out[128];
  ASSERT_EQ(0, skein_hash_file("/proc/self/cmdline", out, 0, 4000, 0));
  EXPECT_EQ(skein1024(bytes), hex(out, 128));
}

// ---- JH ---------------------------------------------------------------------

TEST_F(FileHashes, JhChunkingAndSkip) {
  // The sizes lie on and around JH's 64-byte block and the 4000-byte read chunk. 4000 is 62 blocks
  // and 32 bytes, so a chunk border also falls inside a block.
  for (size_t size : {0u, 1u, 63u, 64u, 3999u, 4000u, 4001u, 8000u, 12345u}) {
    const auto bytes = pattern(size);
    const std::string path = put("j.bin", bytes);
    for (int32_t skip : {0, 1, 100}) {
      // An offset beyond the end is an error, checked elsewhere. An offset equal to the size stays
      // in, as with size 1 and skip 1, and must give the digest of the empty message.
      if (static_cast<size_t>(skip) > size) continue;
      uint8_t out[64];
      ASSERT_EQ(0, jh_hash_file(512, path.c_str(), out, skip, 4000));
      ASSERT_EQ(jh512(std::vector<uint8_t>(bytes.begin() + skip, bytes.end())), hex(out, 64))
          << size << " skip " << skip;
      // Seven does not divide 64, so blocks are assembled from several reads with pieces left
      // over. At 12345 bytes there are 1763 full reads and a last one of 4 bytes.
      ASSERT_EQ(0, jh_hash_file(512, path.c_str(), out, skip, 7));
      ASSERT_EQ(jh512(std::vector<uint8_t>(bytes.begin() + skip, bytes.end())), hex(out, 64));
    }
  }
}

TEST_F(FileHashes, JhNumberAndMessages) {
  const std::string path = put("empty", {});
  longnumber x(4);
  // An empty file is an ordinary success for JH: the number holds the digest of the empty message
  // and no message is shown.
  ASSERT_TRUE(get_lonu_hash_jh(x, wx(path), 512, 1, 0));
  EXPECT_EQ(65u, x.alloc);
  EXPECT_EQ(0x90, x.data[0]);
  const std::string abc = put("abc", {'a', 'b', 'c'});
  ASSERT_TRUE(get_lonu_hash_jh(x, wx(abc), 512, 1, -1)) << "a negative skip leaves nothing out";
  EXPECT_EQ(jh512({'a', 'b', 'c'}), number_bytes(x, 64));
  ASSERT_TRUE(get_lonu_hash_jh(x, wx(abc), 256, 1, 0));
  EXPECT_EQ(33u, x.alloc);
  EXPECT_TRUE(ui.log().empty());

  // The messages are listed in the order they appear, the detailed cause first and the general
  // failure last. With 0 bits two checks report in turn, so the first of them does not end the
  // call.
  struct {
    int32_t bits, skip;
    std::vector<wxString> infos;
  } cases[] = {
      {512, 4, {"could not read enough bytes from file!", " reading file to sign failed"}},
      {384, 0, {"wrong rh-hashlength!", " reading file to sign failed"}},
      {0, 0,
       {"Bullshit error! \n negative bitlength of JH Hash required ?!?", "wrong rh-hashlength!",
        " reading file to sign failed"}},
  };
  for (const auto& c : cases) {
    ui.clear();
    EXPECT_FALSE(get_lonu_hash_jh(x, wx(abc), c.bits, 1, c.skip));
    EXPECT_EQ(c.infos, ui.texts("info")) << c.bits << " " << c.skip;
  }
  ui.clear();
  EXPECT_FALSE(get_lonu_hash_jh(x, wx(abc), 512, 0, 4));
  EXPECT_EQ(std::vector<wxString>{"could not read enough bytes from file!"}, ui.texts("info"))
      << "the reader's own message shows without verbose";
}

// The keyed JH: co_develop_ln2(JH(inner || file after skip), outer), both
// blocks developed from the key's significant bytes only.
TEST_F(FileHashes, JhMacComposition) {
  const auto bytes = pattern(9000);
  const std::string path = put("k.bin", bytes);
  longnumber key(6);
  key.data[0] = 0x11;
  key.data[1] = 0x22;
  key.data[2] = 0x33;
  key.recount(1);

  // The outer block comes from the key, and the inner block is then developed from the outer one,
  // so the order cannot be swapped. Both buffers belong to the caller and are released with
  // std::free.
  unsigned char* outer = develop_l_malloc(3, key.data, 3, 64);
  unsigned char* inner = develop_l_malloc(64, outer, 3, 64);
  ASSERT_TRUE(outer && inner);
  // The hashed message is the 64-byte inner block followed by the file from byte 7 on: 64 + 8993 =
  // 9057 bytes.
  std::vector<uint8_t> keyed(inner, inner + 64);
  keyed.insert(keyed.end(), bytes.begin() + 7, bytes.end());
  uint8_t expect[64];
  jh_hash(512, keyed.data(), 8ULL * keyed.size(), expect);
  // The hash is mixed with the outer block in place, so `expect` turns from the JH digest into the
  // MAC, and `outer` must not be freed before this.
  ASSERT_EQ(1, co_develop_ln2(expect, 64, outer, 64, 3, 3, 1));
  std::free(outer);
  std::free(inner);

  longnumber mac(4);
  ASSERT_TRUE(get_lonu_mac_jh(mac, key, wx(path), 512, 1, 7));
  EXPECT_EQ(65u, mac.alloc);
  EXPECT_EQ(hex(expect, 64), number_bytes(mac, 64));

  longnumber roomy(40);  // same value, more spare bytes: the same MAC
  std::memcpy(roomy.data, key.data, 3);
  roomy.recount(1);
  longnumber again(4);
  ASSERT_TRUE(get_lonu_mac_jh(again, roomy, wx(path), 512, 1, 7));
  EXPECT_EQ(number_bytes(mac, 64), number_bytes(again, 64));

  // One flipped key bit must change the MAC; otherwise the equalities above would also hold for a
  // MAC that ignores its key.
  key.data[0] ^= 1;
  ASSERT_TRUE(get_lonu_mac_jh(again, key, wx(path), 512, 1, 7));
  EXPECT_NE(number_bytes(mac, 64), number_bytes(again, 64));
  EXPECT_TRUE(ui.log().empty());

  // 9001 is one more than the file's length, the smallest offset that is refused.
  EXPECT_FALSE(get_lonu_mac_jh(again, key, wx(path), 512, 1, 9001));
  EXPECT_EQ((std::vector<wxString>{"could not read enough bytes from file!",
                                   " reading file to sign failed"}),
            ui.texts("info"));
}

// ---- Skein ------------------------------------------------------------------

TEST_F(FileHashes, SkeinNumberEmptyAndSkipCases) {
  const std::string abc = put("abc", {'a', 'b', 'c'});
  const std::string empty = put("empty", {});
  longnumber x(4);
  ASSERT_TRUE(get_lonu_hash_skein(x, wx(abc), 0, 0));
  EXPECT_EQ(129u, x.alloc);
  EXPECT_EQ("35a599a0f91abcdb", number_bytes(x, 8));
  EXPECT_EQ(0, x.data[128]);

  const std::string empty_digest = skein1024({});
  // A fixed prefix ties the helper itself to a known value; without it, an error common to helper
  // and file hasher would go unnoticed.
  EXPECT_EQ("0fff9563bb327928", empty_digest.substr(0, 16));
  // For the plain Skein hash an offset at or beyond the end is not a failure: the call answers
  // true, gives the digest of the empty message and warns once. SHA-2, JH and the Skein MAC refuse
  // an offset beyond the end.
  struct {
    std::string path;
    int32_t skip;
    std::string digest;
    bool warned;
  } cases[] = {
      {empty, 0, empty_digest, true},
      {abc, 3, empty_digest, true},
      {abc, 10, empty_digest, true},
      // A negative skip was taken as "nothing to hash"; now it counts as 0.
      {abc, -1, skein1024({'a', 'b', 'c'}), false},
  };
  for (const auto& c : cases) {
    ui.clear();
    ASSERT_TRUE(get_lonu_hash_skein(x, wx(c.path), 1, c.skip)) << c.skip;
    EXPECT_EQ(c.digest, number_bytes(x, 128)) << c.skip;
    const auto messages = ui.texts("message");
    EXPECT_EQ(c.warned ? 1u : 0u, messages.size());
    if (c.warned) {
      EXPECT_EQ("Warning:\ndetermine hash of empty (or near empty) file? \nreturning dummy!",
                messages[0]);
    }
  }
}

TEST_F(FileHashes, SkeinChunkingMatchesOneCall) {
  for (size_t size : {1u, 127u, 128u, 129u, 3999u, 4000u, 4001u, 8000u, 9001u}) {
    const auto bytes = pattern(size);
    const std::string path = put("s.bin", bytes);
    for (int32_t skip : {0, 5}) {
      // The minimum keeps the iterator inside the vector: for size 1 and skip 5 it becomes begin()
      // + 1, the end, and `rest` is empty.
      const std::vector<uint8_t> rest(bytes.begin() + std::min<size_t>(skip, size), bytes.end());
      uint8_t out[128];
      const int rc = skein_hash_file(wx(path), out, skip, 4000, 0);
      // Code 3 means there was nothing to hash; the output is filled with the empty digest all the
      // same, as the next line checks.
      ASSERT_EQ(rest.empty() ? 3 : 0, rc);
      ASSERT_EQ(skein1024(rest), hex(out, 128)) << size << " skip " << skip;
      // The MAC function fails on an offset beyond the end, so size 1 with skip 5 is compared for
      // the hash only.
      if (static_cast<size_t>(skip) > size) continue;
      ASSERT_EQ(0, skein_mac_file(path.c_str(), out, 0, nullptr, skip, 4000));
      ASSERT_EQ(skein1024(rest), hex(out, 128)) << "key length 0 is the plain hash";
    }
  }
}

// Progress values as shown: only growing values, only for more than ten whole
// chunks, ending at 100 on the last (here empty) read.
TEST_F(FileHashes, SkeinProgress) {
  // 44000 bytes are eleven chunks of 4000, and after chunk k the value is 100k / 11 rounded down:
  // 9, 18, up to 90 for k = 10, then 100. 40000 bytes are exactly ten chunks, so the dialog opens
  // but shows no value.
  struct {
    size_t size;
    std::vector<int> values;
  } cases[] = {
      {44000, {9, 18, 27, 36, 45, 54, 63, 72, 81, 90, 100}},
      {40000, {}},
  };
  for (const auto& c : cases) {
    ui.clear();
    const std::string path = put("p.bin", pattern(c.size));
    longnumber x(4);
    ASSERT_TRUE(get_lonu_hash_skein(x, wx(path), 1, 0));
    std::vector<int> values;
    int opened = 0;
    for (const auto& s : ui.log()) {
      if (s.kind != "progress") continue;
      // The log uses `seconds` for two things: in the opening entry, known by its title, it is the
      // maximum of 100, and in later entries it is the value shown.
      if (s.text == "Hashing Progress") {
        ++opened;
        EXPECT_EQ(100, s.seconds);
      } else {
        values.push_back(s.seconds);
      }
    }
    EXPECT_EQ(1, opened) << c.size;
    EXPECT_EQ(c.values, values) << c.size;
  }
  ui.clear();
  const std::string path = put("p.bin", pattern(44000));
  longnumber x(4);
  ASSERT_TRUE(get_lonu_hash_skein(x, wx(path), 0, 0));
  EXPECT_TRUE(ui.log().empty()) << "no dialog without verbose";
}

TEST_F(FileHashes, SkeinMacNumber) {
  const auto bytes = pattern(10000);
  const std::string path = put("m.bin", bytes);
  const std::vector<uint8_t> key = {9, 8, 7, 6, 5};
  longnumber x(4);
  ASSERT_TRUE(get_lonu_mac_skein(x, wx(path), 5, key.data(), 1, 0));
  EXPECT_EQ(129u, x.alloc);
  EXPECT_EQ(skein1024(bytes, key), number_bytes(x, 128));
  ASSERT_TRUE(get_lonu_mac_skein(x, wx(path), 5, key.data(), 1, -3));
  EXPECT_EQ(skein1024(bytes, key), number_bytes(x, 128)) << "a negative skip leaves nothing out";
  ASSERT_TRUE(get_lonu_mac_skein(x, wx(path), 5, key.data(), 1, 10));
  EXPECT_EQ(skein1024(std::vector<uint8_t>(bytes.begin() + 10, bytes.end()), key),
            number_bytes(x, 128));
  EXPECT_TRUE(ui.log().empty());
  // An offset past the 10000 bytes fails for the MAC, where the plain hash would answer with the
  // empty digest and a warning.
  EXPECT_FALSE(get_lonu_mac_skein(x, wx(path), 5, key.data(), 1, 20000));
  EXPECT_EQ((std::vector<wxString>{"could not read enough bytes from file!",
                                   " reading file to sign failed"}),
            ui.texts("info"));
}

}  // namespace
