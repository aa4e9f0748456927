// RSA key records: the state each constructor reaches, the block size, the
// padded layout byte for byte, padding and block powers round trip with a
// 1024-bit key, the refusals, and the export and signature texts.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "common/random_source.h"
#include "longnumber/longnumber.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"
#include "tools/rsa_key.h"

using namespace ward::test;

namespace {

// The parse result is dropped, so callers must pass valid hex digits.
longnumber hex(const char* h) {
  longnumber x(8);
  x.from_hex(std::wstring(h, h + std::char_traits<char>::length(h)));
  return x;
}

// The first byte of the vector is the least significant: {1, 2, 3} is 0x030201.
longnumber bytes_number(const std::vector<unsigned char>& b) {
  longnumber x(8);
  x.set_bytes(b.data(), static_cast<uint32_t>(b.size()));
  return x;
}

// Takes all allocated bytes, zero ones at the top included, so comparisons notice a changed length
// as well as a changed value.
std::vector<unsigned char> bytes_of(const longnumber& x) {
  return std::vector<unsigned char>(x.data, x.data + x.alloc);
}

// n = p*q of 8 bytes, e = 65537, d = e^-1 mod lcm(p-1, q-1).
const char* const kP = "c324aae1";
const char* const kQ = "f83646cd";
// Eight significant bytes with a top byte that is not zero, so the largest block that stays below
// n has 7 bytes.
const char* const kN = "bd34e53e4e8c5c2d";
const char* const kD = "2077a936a1d38301";
// f1 = p*q (composite) and the prime f2: the round trip modulo n = f1*f2
// holds, the one through the residues (exponents reduced modulo f1 - 1)
// does not.
const char* const kF1 = "bd34e53e4e8c5c2d";
// kF1 is the same number as kN, so its own factors are kP and kQ. The product with kF2 has 12
// bytes, which gives the block size 11 in the table below.
const char* const kF2 = "c536bc6d";
const char* const kD3 = "1ec9a73bceb8814b2b3faa1";
// A 1024-bit key pair: n of 128 significant bytes.
const char* const kBigP =
    "fb51a50925bc160423bc4710c1f194dbb6258a843b5766388903a9c81cc919f6f344bafb23813fa90b13a023af11"
    "bab1240f16a76490fd4ac393fd0e1cc62c7f";
const char* const kBigQ =
    "de3ef5da17d625f897d42fdfff106140347639e0699e317f86ac7bc5729fce14bb7cd907892120dd3b2de7de22f6"
    "cf670f849d97a983c108087a442cbd9b9693";
const char* const kBigD =
    "184986a718c7dd2cbf83ab02659e183aa15ce6cec9c6dba525a9da4b740f4fcccf7d6a4e7e249af424732ef549f0"
    "be4b0b1e09a67d9c834732b062c7687cad12be08fb84d75b9c3bc216313ae424e6b68bd89677399a73175c87d20d"
    "a46054d51c9676be627a04d8eff41b44492201c6b9618354f62829a55835261a23418619";
// In decimal because the export writes n that way and is compared as text.
const char* const kBigNDecimal =
    "15321266106556251158046481861803918640884447324923406874508287987285312157528691668143562819"
    "49852511485165007280065406879847456203895849678417177348843546579740130436325763390186098303"
    "02912333226494297512162151278220371326569610832872116766511704033916454226313194220699470142"
    "035820905031249754999817794418413";

class Rsa : public testing::Test {
 protected:
  Rsa() : e(8) { e.set_uint(65537); }
  // Block size 0 leaves the choice to the constructor, and n is formed from the two factors.
  rsa_key big_key() {
    return rsa_key(wxT("big"), wxT("Ann"), 0, e, hex(kBigP), hex(kBigQ), hex(kBigD));
  }
  // The "News:" texts shown since the last clear.
  std::vector<wxString> said() const { return ui.texts("info"); }
  // Comparing with a list of one also proves that no second text was shown.
  static std::vector<wxString> just(const char* text) { return {wxString::FromUTF8(text)}; }

  longnumber e;
  scripted_responder ui;
  seeded_draws draws{5};
};

// States seen here: 1 for e and n alone, 2 when d passes the round trip, 3 when the way through
// the factors passes too, 0 for the placeholder and for a d that fails. A requested block size of
// 3 or 5 is kept; a request of 0 becomes the bytes of n less one, 8 - 1 = 7, even when d is wrong.
TEST_F(Rsa, EachConstructorsState) {
  const struct {
    const char* what;
    rsa_key key;
    int state;
    uint32_t blosiz;
  } cases[] = {
      {"placeholder", rsa_key(), 0, 0},
      {"public part", rsa_key(wxT("k"), wxT("Ann"), 3, e, hex(kN)), 1, 3},
      {"with d", rsa_key(wxT("k"), wxT("Ann"), 0, e, hex(kN), hex(kD)), 2, 7},
      {"with a wrong d", rsa_key(wxT("k"), wxT("Ann"), 0, e, hex(kN), hex("1234567")), 0, 7},
      {"with the factors", rsa_key(wxT("k"), wxT("Ann"), 5, e, hex(kP), hex(kQ), hex(kD)), 3, 5},
      {"factors, residues fail", rsa_key(wxT("k"), wxT("Ann"), 0, e, hex(kF1), hex(kF2), hex(kD3)),
       2, 11},
      {"factors, a wrong d", rsa_key(wxT("k"), wxT("Ann"), 0, e, hex(kP), hex(kQ), hex("1234567")),
       0, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.key.state, c.state);
    EXPECT_EQ(c.key.blosiz, c.blosiz);
  }
  const rsa_key& none = cases[0].key;
  // A count of 0 significant bytes means the number is zero.
  EXPECT_EQ(none.e.recount(1), 0u);
  EXPECT_EQ(none.n.recount(1), 0u);
  EXPECT_EQ(none.d.recount(1), 0u);
  EXPECT_EQ(cases[1].key.d.recount(1), 0u);
  EXPECT_EQ(hex_of(cases[4].key.n), kN);  // n := p*q
  // The constructors report through the state only; a failed check shows no message.
  EXPECT_TRUE(ui.log().empty());
  // a copy keeps everything
  rsa_key copy;
  // Assigned over a placeholder, so each value checked below must have come from the source key.
  // The private test then runs on the copied numbers.
  copy = cases[4].key;
  EXPECT_EQ(copy.state, 3);
  EXPECT_EQ(copy.id, wxT("k"));
  EXPECT_EQ(copy.holder, wxT("Ann"));
  EXPECT_EQ(hex_of(copy.d), kD);
  EXPECT_TRUE(copy.test_private());
}

TEST_F(Rsa, BlockSizeIsKeptBelowTheModulus) {
  // 1000 bytes cannot fit below an 8-byte n. The constructor accepts the request silently, and the
  // check cuts it to 7, stores that and says so.
  rsa_key k(wxT("k"), wxT("Ann"), 1000, e, hex(kN));
  EXPECT_EQ(k.check_blosiz(), 7u);
  EXPECT_EQ(k.blosiz, 7u);
  EXPECT_EQ(said(), just("blosiz was defective \n and had to be resized!"));
  ui.clear();
  // The stored size is now in range, so a second check changes nothing and stays quiet.
  EXPECT_EQ(k.check_blosiz(), 7u);
  EXPECT_TRUE(ui.log().empty());
  // at most 65535
  longnumber huge(70000);
  // One byte at the very top makes all 70000 bytes significant, more than the limit of 65535. It
  // is written straight into the data, so the count is reset by hand.
  huge.data[69999] = 1;
  huge.counted = 0;
  rsa_key wide(wxT("w"), wxT("Ann"), 0, e, huge);
  EXPECT_EQ(wide.check_blosiz(), 65535u);
  EXPECT_EQ(wide.blosiz, 0u);
}

// The payload is a four-byte count, least significant byte first, and then the message: 4 + 10 =
// 14 bytes. At 6 a block that takes 3 blocks with 4 places left over. Those and the 2 bytes on top
// of each block make 10 random bytes, 0xa0 to 0xa9 in the order drawn.
TEST_F(Rsa, PaddedLayout) {
  // blocks of 8 bytes with 2 random bytes on top: 6 payload bytes each
  unsigned char next = 0xa0;
  ward::random_source_scope counting{[&next] { return next++; }};
  longnumber m = bytes_number({0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a});
  EXPECT_EQ(rsa_pad(m, 8, 2), 3);
  EXPECT_EQ(bytes_of(m), (std::vector<unsigned char>{
                             0x0a, 0x00, 0x00, 0x00, 0x11, 0x12, 0xa0, 0xa1,  //
                             0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0xa2, 0xa3,  //
                             0x19, 0x1a, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9}));
  // The count in front tells where the message ends; without it the random filling of the last
  // block could not be told from text.
  EXPECT_EQ(clean_rsa(m, 8, 2), 10u);
  EXPECT_EQ(hex_of(m), "1a191817161514131211");
}

TEST_F(Rsa, PaddingRefusals) {
  // fewer than five payload bytes per block
  const struct {
    int32_t L, k;
    // The expected return value. Only -1 is a refusal: 5 bytes with no random ones return 0, and
    // the block is still laid out. Five is the least payload because the count takes four bytes
    // and the message needs one.
    int runs;
  } pads[] = {{6, 2, -1}, {7, 2, 1}, {5, 0, 0}, {4, 0, -1}, {127, 123, -1}, {127, 122, 1}};
  for (const auto& p : pads) {
    SCOPED_TRACE(p.L * 1000 + p.k);
    ui.clear();
    longnumber m = bytes_number({0x42});
    EXPECT_EQ(rsa_pad(m, p.L, p.k), p.runs);
    if (p.runs < 0) {
      EXPECT_EQ(said(), just("too much padding error! \n nothing left for codin!"));
      // A refusal comes before the message is touched.
      EXPECT_EQ(bytes_of(m), std::vector<unsigned char>{0x42});
    } else {
      EXPECT_EQ(m.alloc, static_cast<uint32_t>(p.L));
    }
  }
  // clean_rsa: a length that is no multiple of L, and a count larger than
  // the blocks can hold (3 blocks of 8 bytes, 2 random each: 14 at most)
  const struct {
    // In the second row the count is 15, one more than 3 * 6 - 4 = 14. In the third it is 2^32 -
    // 1, where adding the four count bytes in 32 bits would wrap to 3 and seem to fit.
    std::vector<unsigned char> padded;
    const char* message;
  } cleans[] = {
      {std::vector<unsigned char>(20, 1), "Inconsisten Blocklength \n -> aborting clean_rsa()"},
      {{0x0f, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
       "Message count larger than its blocks \n -> aborting clean_rsa()"},
      {{0xff, 0xff, 0xff, 0xff, 1, 1, 1, 1},
       "Message count larger than its blocks \n -> aborting clean_rsa()"},
  };
  for (const auto& c : cleans) {
    SCOPED_TRACE(c.message);
    ui.clear();
    longnumber m = bytes_number(c.padded);
    EXPECT_EQ(clean_rsa(m, 8, 2), 0u);
    EXPECT_EQ(said(), just(c.message));
    EXPECT_EQ(bytes_of(m), c.padded);
  }
  // The same three blocks with a count of exactly 14, the largest that fits. The nines on top of
  // each block are padding, but the one that opens the third block is message.
  longnumber full = bytes_number(
      {0x0e, 0, 0, 0, 1, 2, 9, 9, 3, 4, 5, 6, 7, 8, 9, 9, 9, 10, 11, 12, 13, 14, 9, 9});
  EXPECT_EQ(clean_rsa(full, 8, 2), 14u);
  EXPECT_EQ(hex_of(full), "0e0d0c0b0a0908070605040302" "01");
}

TEST_F(Rsa, BlockPowersRoundTripWithA1024BitKey) {
  std::vector<unsigned char> text = pattern(300, 9);
  // A zero byte at the top would not count as significant and the message would come back shorter.
  text.back() = 0x5a;  // 300 significant bytes
  // The same round trip for both kinds of private key: with the factors, and with d alone.
  for (int state : {3, 2}) {
    SCOPED_TRACE(state);
    rsa_key key = state == 3 ? big_key()
                             : rsa_key(wxT("big"), wxT("Ann"), 0, e, big_key().n, hex(kBigD));
    ASSERT_EQ(key.state, state);
    EXPECT_EQ(key.n.recount(1), 128u);
    longnumber padded = bytes_number(text);
    // 304 payload bytes at 125 a block need 3 blocks, 381 bytes in all. Each power takes the full
    // 128 bytes of n, so the signature grows to 384.
    EXPECT_EQ(rsa_pad(padded, 127, 2), 3);
    EXPECT_EQ(padded.alloc, 381u);
    longnumber signature = bytes_number(text);
    ASSERT_TRUE(prep_rsa(signature, key));
    EXPECT_EQ(signature.alloc, 384u);
    // The exact length, and one surplus zero byte on top, which is tolerated.
    for (uint32_t length : {384u, 385u}) {
      SCOPED_TRACE(length);
      // The block powers work in place, so each length starts from a fresh copy of the signature.
      longnumber c(signature);
      c.resize(length, 0);
      ASSERT_TRUE(deciph_e_rsa(c, key));
      EXPECT_EQ(bytes_of(c), text);
    }
    ui.clear();
    longnumber c(signature);
    c.resize(386, 0);
    // Two bytes too many, the top one not zero: the length no longer fits the blocks and the
    // cipher must stay as it is.
    c.data[385] = 7;
    EXPECT_FALSE(deciph_e_rsa(c, key));
    EXPECT_EQ(said(), just("inconsistent length in deciph\n out Blockmodulus!"));
    EXPECT_EQ(c.alloc, 386u);
    EXPECT_EQ(c.data[385], 7);
  }
}

TEST_F(Rsa, BlockPowerRefusals) {
  // the public part alone cannot sign; the message stays padded
  rsa_key pub(wxT("k"), wxT("Ann"), 0, e, big_key().n);
  longnumber m = bytes_number({1, 2, 3});
  EXPECT_FALSE(prep_rsa(m, pub));
  EXPECT_EQ(said(), just("signature needs private key!!?!"));
  // Padding runs before the key is asked for its private part: 3 message bytes and the count fit
  // one block of 127.
  EXPECT_EQ(m.alloc, 127u);
  // n of 7 significant bytes leaves fewer than five payload bytes a block
  ui.clear();
  // The block size is 6 here, and the padding bytes leave only 4 for the payload.
  rsa_key small(wxT("s"), wxT("Ann"), 0, e, hex("c1d2e3f4a5b607"), hex("03"));
  m = bytes_number({1, 2, 3});
  EXPECT_FALSE(prep_rsa(m, small));
  EXPECT_EQ(said(), just("too much padding error! \n nothing left for codin!"));
  EXPECT_EQ(bytes_of(m), (std::vector<unsigned char>{1, 2, 3}));
  // a block whose power has a top byte: the cipher stays as it was
  ui.clear();
  const rsa_key key = big_key();
  // Filled with 0xee throughout the block would exceed n, whose top byte is 0xda; 0x11 on top
  // brings it below. A genuine block gives back 127 bytes, so the 128th byte of its power has to
  // be zero.
  longnumber c = bytes_number(std::vector<unsigned char>(128, 0xee));
  c.data[127] = 0x11;
  const std::vector<unsigned char> before = bytes_of(c);
  EXPECT_FALSE(deciph_e_rsa(c, key));
  EXPECT_EQ(said(), just("error in deciph_e_rsa \n hibyte not zero"));
  EXPECT_EQ(bytes_of(c), before);
}

// The export writes into the working folder, so each test moves into its own temporary one. Paths
// in these tests are relative to it.
class RsaFiles : public Rsa {
 protected:
  void SetUp() override {
    // With a null buffer getcwd allocates the text itself; it is copied into the string and then
    // freed.
    char* cwd = ::getcwd(nullptr, 0);
    before = cwd;
    std::free(cwd);
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  }
  // Goes back before the members are destroyed, so the temporary folder is no longer the working
  // one when its object ends.
  void TearDown() override { ASSERT_EQ(::chdir(before.c_str()), 0); }
  std::string before;
  temp_dir dir;
};

TEST_F(RsaFiles, ExportWritesThePublicPart) {
  rsa_key key = big_key();
  key.id = wxT("ann_key");
  // A letter outside ASCII, to show that the name is written as UTF-8: two bytes, c3 96.
  key.holder = wxT("Ann_Ö");
  ASSERT_TRUE(key.export_public());
  EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"ann_key.r_exp"});
  EXPECT_EQ(read_text(dir.file("ann_key.r_exp")),
            std::string("id: ann_key  Name: Ann_\xc3\x96  \n e: 65537  n: ") + kBigNDecimal + " ");
  // the public part alone exports too
  rsa_key pub(wxT("pub"), wxT("Bob"), 0, e, hex("0b"));
  ASSERT_TRUE(pub.export_public());
  EXPECT_EQ(read_text(dir.file("pub.r_exp")), "id: pub  Name: Bob  \n e: 65537  n: 11 ");
}

TEST_F(RsaFiles, ExportRefusals) {
  const char* const unverified = "Key not verfied, cannot export!";
  const char* const not_plain = "Key id is no plain file name,\ncannot export!";
  const auto pub = [this](const wchar_t* id) { return rsa_key(id, wxT("Ann"), 0, e, hex(kN)); };
  const struct {
    const char* what;
    rsa_key key;
    const char* message;
  } cases[] = {
      {"placeholder", rsa_key(), unverified},
      {"failed round trip", rsa_key(wxT("k"), wxT("Ann"), 0, e, hex(kN), hex("1234567")),
       unverified},
      // the id names a file of the working folder and nothing else
      {"empty id", pub(L""), not_plain},
      {"dot", pub(L"."), not_plain},
      {"two dots", pub(L".."), not_plain},
      {"a slash", pub(L"../up"), not_plain},
      {"folder in the way", pub(L"k"), "File could not be opened for writing 8-O "},
  };
  // A folder cannot be opened for writing even by root, so this case does not depend on who runs
  // the tests. The earlier row with id k is refused before its file is tried, as its message
  // shows.
  ASSERT_EQ(::mkdir("k.r_exp", 0700), 0);  // the export's name is taken by a folder
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ui.clear();
    rsa_key key = c.key;
    EXPECT_FALSE(key.export_public());
    EXPECT_EQ(said(), just(c.message));
  }
  // Only the folder made above is there, so no refusal left a file behind. The id with a slash
  // would have written outside this listing and is looked for separately.
  EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"k.r_exp"});
  EXPECT_FALSE(exists(dir.path() + "/../up.r_exp"));
}

TEST_F(RsaFiles, SignatureText) {
  longnumber s(8);
  // Above 2^31 - 1, so a signed 32-bit conversion on the way to the text would show up as a
  // negative number.
  s.set_uint(4000000001u);
  ASSERT_TRUE(write_rsa_sig(wxT("sig.txt"), s));
  EXPECT_EQ(read_text(dir.file("sig.txt")), "rsg: 4000000001");
  EXPECT_FALSE(write_rsa_sig(wxT("no/such/folder/sig.txt"), s));
  // The log was not cleared in between, so this also shows that the successful write said nothing.
  EXPECT_EQ(said(), just("sig_text \n not opened error"));
}

}  // namespace
