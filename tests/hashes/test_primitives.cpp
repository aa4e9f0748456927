// Known answers and structural properties of Skein, Threefish and JH.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "hashes/jh.h"
#include "hashes/skein.h"
#include "hashes/threefish.h"
#include "support/vector_file.h"

using ward::test::hex;
using ward::test::read_vectors;
using ward::test::unhex;

namespace {

// Parses vector files into case records and drives the hash and cipher code with them, comparing
// results as hex text or raw bytes. The two split helpers start from a fresh state for each call,
// feed whole bytes in chosen piece sizes, then a trailing partial byte, and finalise, so a digest
// must not depend on how its message was cut. Further tests cover return codes, context reuse,
// in-place encryption and single words of internal state.
struct skein_case {
  uint32_t state = 0;
  uint64_t out_bits = 0;
  std::vector<uint8_t> key, msg;
  // Message length in bits, which may end inside the last byte of msg.
  uint64_t bits = 0;
  std::string out;
};

std::vector<skein_case> skein_cases() {
  std::vector<skein_case> cases;
  for (const auto& r : read_vectors("skein.txt")) {
    skein_case c;
    const std::string alg = r.at("alg");  // Skein-<state>-<out>
    // The search starts behind the first dash. For Skein-512-256 it finds position 9, so the state
    // is the three characters from 6 and the output length is what follows.
    const auto dash = alg.find('-', 6);
    c.state = static_cast<uint32_t>(std::stoul(alg.substr(6, dash - 6)));
    c.out_bits = std::stoull(alg.substr(dash + 1));
    c.key = unhex(r.at("key"));
    c.msg = unhex(r.at("msg"));
    // Vectors without a bit count consist of whole bytes.
    c.bits = r.count("bits") ? std::stoull(r.at("bits")) : 8 * c.msg.size();
    c.out = r.at("out");
    cases.push_back(c);
  }
  return cases;
}

// Feeds the whole bytes of the message in pieces of the given sizes (the last
// piece takes the rest), then the partial byte, if any, by bit count.
std::string skein_split(const skein_case& c, size_t first, size_t step) {
  skein_ctx ctx;
  skein_ctx_prepare(&ctx, c.state);
  // Unkeyed vectors take this path too, since a key length of 0 gives the plain hash;
  // FrontEndRules checks that separately.
  EXPECT_EQ(0, skein_mac_init(&ctx, c.key.data(), c.key.size(), c.out_bits));
  // With 13 bits, whole is 1 and the remaining 5 bits come from msg[1].
  const size_t whole = c.bits / 8;
  size_t at = 0;
  size_t piece = first;
  // Both piece sizes must be at least 1, or the loop would not advance. An empty message skips it
  // and goes straight to the final call.
  while (at < whole) {
    const size_t n = std::min(piece, whole - at);
    EXPECT_EQ(0, skein_update(&ctx, c.msg.data() + at, n));
    at += n;
    piece = step;
  }
  if (c.bits % 8) {
    EXPECT_EQ(0, skein_update_bits(&ctx, c.msg.data() + whole, c.bits % 8));
  }
  // Rounds up, so an output of 7 bits still gets one byte.
  std::vector<uint8_t> out((c.out_bits + 7) / 8);
  EXPECT_EQ(0, skein_final(&ctx, out.data()));
  return hex(out);
}

TEST(Skein, KnownAnswersInOneCallSplitAndByteByByte) {
  const auto cases = skein_cases();
  // A short or empty vector file would otherwise pass, as the loop would simply check less.
  ASSERT_EQ(534u, cases.size());
  for (const auto& c : cases) {
    SCOPED_TRACE("Skein-" + std::to_string(c.state) + "-" + std::to_string(c.out_bits) +
                 " bits " + std::to_string(c.bits) + " key " + std::to_string(c.key.size()));
    const size_t whole = c.bits / 8;
    // The extra 1 keeps the piece size above zero for messages under 8 bits; skein_split trims it
    // to the bytes there are.
    ASSERT_EQ(c.out, skein_split(c, whole + 1, 1));
    ASSERT_EQ(c.out, skein_split(c, 1, 1));
    // Two pieces for every inner cut: 3 whole bytes are fed as 1+2 and 2+1. Messages of one whole
    // byte or less have no inner cut.
    for (size_t cut = 1; cut < whole; ++cut) ASSERT_EQ(c.out, skein_split(c, cut, whole));
  }
}

// Spot checks of the front end's rules on a 3-byte message.
TEST(Skein, FrontEndRules) {
  const uint8_t abc[3] = {'a', 'b', 'c'};
  uint8_t a[129], b[129];
  skein_ctx ctx;
  skein_ctx_prepare(&ctx, 1024);
  skein_init(&ctx, 1024);
  skein_update(&ctx, abc, 3);
  skein_final(&ctx, a);
  // Only the first 8 bytes are compared here, but the full digest in a is the reference for the
  // two memcmp checks below.
  EXPECT_EQ("35a599a0f91abcdb", hex(a, 8));

  // The empty message of Skein-1024-1024.
  skein_reset(&ctx);
  skein_final(&ctx, b);
  EXPECT_EQ("0fff9563bb327928", hex(b, 8));

  // reset after final: the second message alone.
  skein_reset(&ctx);
  skein_update(&ctx, abc, 3);
  skein_final(&ctx, b);
  EXPECT_EQ(0, std::memcmp(a, b, 128));

  // A key length of 0 is the plain hash.
  skein_ctx_prepare(&ctx, 1024);
  // The key pointer is not null here, so it is the length alone that must select the plain hash.
  skein_mac_init(&ctx, abc, 0, 1024);
  skein_update(&ctx, abc, 3);
  skein_final(&ctx, b);
  EXPECT_EQ(0, std::memcmp(a, b, 128));

  // Output length 7 writes one byte, unlike the first byte of the 8-bit output.
  uint8_t seven = 0, eight = 0;
  skein_ctx_prepare(&ctx, 512);
  skein_init(&ctx, 7);
  skein_final(&ctx, &seven);
  skein_ctx_prepare(&ctx, 512);
  skein_init(&ctx, 8);
  skein_final(&ctx, &eight);
  // Skein hashes the output length into its configuration block, so the two runs start from
  // different chaining values. The inputs are fixed, so a chance match of single bytes cannot come
  // and go between runs.
  EXPECT_NE(seven, eight);

  // Whole bytes by bit count: same digest, no padding flag.
  skein_ctx_prepare(&ctx, 256);
  skein_init(&ctx, 256);
  skein_update_bits(&ctx, abc, 24);
  // Bit 55 of the upper tweak word is bit 119 of the whole tweak, Skein's mark for a last byte
  // padded from a partial one. 24 bits fill three bytes exactly.
  EXPECT_EQ(0u, ctx.engine.s256.t1 & (1ULL << 55));

  // Unknown state size.
  skein_ctx_prepare(&ctx, 300);
  // The prepare call reports nothing, so the bad size must show in the return value of each later
  // call.
  EXPECT_EQ(1, skein_init(&ctx, 256));
  EXPECT_EQ(1, skein_update(&ctx, abc, 3));
  EXPECT_EQ(1, skein_final(&ctx, b));
}

// Plain initialisation and extended initialisation without key agree for
// lengths with and without a customary initial value.
TEST(Skein, PlainAndExtendedInitialisationAgree) {
  for (uint64_t bits : {128u, 160u, 224u, 256u, 1000u}) {
    skein256_ctx p, e;
    skein256_init(&p, bits);
    skein256_init_ext(&e, bits, 0, nullptr, 0);
    EXPECT_EQ(0, std::memcmp(p.chain, e.chain, sizeof p.chain)) << bits;
  }
  for (uint64_t bits : {224u, 256u, 384u, 512u, 1000u}) {
    skein512_ctx p, e;
    skein512_init(&p, bits);
    skein512_init_ext(&e, bits, 0, nullptr, 0);
    EXPECT_EQ(0, std::memcmp(p.chain, e.chain, sizeof p.chain)) << bits;
  }
  // Published Skein-512-512 initial chaining value, word 0.
  skein512_ctx c;
  skein512_init(&c, 512);
  EXPECT_EQ(0x4903adff749c51ceULL, c.chain[0]);
}

struct threefish_case {
  uint32_t size;
  // The tweak must hold at least 16 bytes and the key at most 128, the room set_key_bytes has for
  // them.
  std::vector<uint8_t> key, tweak, plain, cipher;
};

std::vector<threefish_case> threefish_cases() {
  std::vector<threefish_case> out;
  // The size is what follows the 10 characters of the prefix, as in Threefish-512.
  for (const auto& r : read_vectors("threefish.txt"))
    out.push_back({static_cast<uint32_t>(std::stoul(r.at("alg").substr(10))), unhex(r.at("key")),
                   unhex(r.at("tweak")), unhex(r.at("plain")), unhex(r.at("cipher"))});
  return out;
}

void set_key_bytes(threefish_key* k, uint32_t size, const std::vector<uint8_t>& key,
                   const std::vector<uint8_t>& tweak) {
  uint64_t kw[16], tw[2];
  // Copies bytes into words in host order, which matches Threefish's little-endian words on a
  // little-endian machine. A 256-bit key fills only the first 4 of the 16 words.
  std::memcpy(kw, key.data(), key.size());
  std::memcpy(tw, tweak.data(), 16);
  threefish_set_key(k, size, kw, tw);
}

TEST(Threefish, KnownAnswersRoundTripAndInPlace) {
  const auto cases = threefish_cases();
  ASSERT_EQ(18u, cases.size());
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " " + hex(c.key).substr(0, 16));
    threefish_key k;
    set_key_bytes(&k, c.size, c.key, c.tweak);
    std::vector<uint8_t> out(c.plain.size()), back(c.plain.size());
    threefish_encrypt_bytes(&k, c.plain.data(), out.data());
    ASSERT_EQ(hex(c.cipher), hex(out));
    threefish_decrypt_bytes(&k, out.data(), back.data());
    ASSERT_EQ(hex(c.plain), hex(back));
    std::vector<uint8_t> inplace = c.plain;
    threefish_encrypt_bytes(&k, inplace.data(), inplace.data());
    ASSERT_EQ(hex(c.cipher), hex(inplace));
    threefish_decrypt_bytes(&k, inplace.data(), inplace.data());
    ASSERT_EQ(hex(c.plain), hex(inplace));
    // Word forms, separate and in place.
    uint64_t w[16], v[16];
    std::memcpy(w, c.plain.data(), c.plain.size());
    // The separate-output call has to come first, because the next one overwrites the plain text
    // in w.
    threefish_encrypt_words(&k, w, v);
    threefish_encrypt_words(&k, w, w);
    ASSERT_EQ(0, std::memcmp(v, c.cipher.data(), c.cipher.size()));
    ASSERT_EQ(0, std::memcmp(w, c.cipher.data(), c.cipher.size()));
    threefish_decrypt_words(&k, w, w);
    ASSERT_EQ(0, std::memcmp(w, c.plain.data(), c.plain.size()));
  }
}

TEST(Threefish, RandomRoundTripsAndKeyRecord) {
  std::mt19937_64 rng(7);
  for (uint32_t size : {256u, 512u, 1024u}) {
    for (int n = 0; n < 50; ++n) {
      // Sized for the 1024-bit block. Smaller sizes use the front part only, so the comparison
      // covers size / 8 bytes, 32 for a 256-bit block.
      uint64_t key[16], tweak[2], block[16], enc[16], dec[16];
      for (auto& x : key) x = rng();
      for (auto& x : tweak) x = rng();
      for (auto& x : block) x = rng();
      threefish_key k;
      threefish_set_key(&k, size, key, tweak);
      threefish_encrypt_words(&k, block, enc);
      threefish_decrypt_words(&k, enc, dec);
      ASSERT_EQ(0, std::memcmp(block, dec, size / 8)) << size;
    }
  }
  const uint64_t zero[16] = {};
  threefish_key k;
  threefish_set_key(&k, 512, zero, zero);
  // Threefish extends the eight key words by a ninth, their XOR with a fixed constant, and the two
  // tweak words by a third, the XOR of both.
  EXPECT_EQ(0x1bd11bdaa9fc1a22ULL, k.key[8]);
  EXPECT_EQ(0u, k.tweak[2]);
  // A record of another size leaves the output untouched.
  k.state_size = 300;
  uint64_t out[16];
  // A fill pattern unlike the input makes a copied block show up as well as an encrypted one.
  std::memset(out, 0xab, sizeof out);
  threefish_encrypt_words(&k, zero, out);
  for (uint64_t w : out) EXPECT_EQ(0xababababababababULL, w);
}

struct jh_case {
  int bits;
  std::vector<uint8_t> msg;
  uint64_t msg_bits;
  std::string out;
};

std::string jh_split(const jh_case& c, size_t first, size_t step) {
  jh_state s;
  jh_init(&s, c.bits);
  const size_t whole = c.msg_bits / 8;
  size_t at = 0, piece = first;
  while (at < whole) {
    const size_t n = std::min(piece, whole - at);
    // Unlike skein_update, jh_update counts in bits, so the same call also takes the partial byte
    // after the loop.
    jh_update(&s, c.msg.data() + at, 8 * n);
    at += n;
    piece = step;
  }
  if (c.msg_bits % 8) jh_update(&s, c.msg.data() + whole, c.msg_bits % 8);
  uint8_t d[64];
  jh_final(&s, d);
  // The buffer fits the largest digest, 512 bits; a 224-bit one uses its first 28 bytes.
  return hex(d, c.bits / 8);
}

TEST(JH, KnownAnswersInOneCallSplitAndByteByByte) {
  std::vector<jh_case> cases;
  for (const auto& r : read_vectors("jh.txt")) {
    // The 0 only holds the place of msg_bits, whose default is worked out from the decoded message
    // on the next line.
    jh_case c{std::stoi(r.at("alg").substr(3)), unhex(r.at("msg")), 0, r.at("out")};
    c.msg_bits = r.count("bits") ? std::stoull(r.at("bits")) : 8 * c.msg.size();
    cases.push_back(c);
  }
  ASSERT_EQ(480u, cases.size());
  for (const auto& c : cases) {
    SCOPED_TRACE("JH-" + std::to_string(c.bits) + " bits " + std::to_string(c.msg_bits));
    uint8_t d[64];
    // The one-call form is tested through jh_hash itself, so jh_split is needed only for the cuts.
    ASSERT_EQ(0, jh_hash(c.bits, c.msg.data(), c.msg_bits, d));
    ASSERT_EQ(c.out, hex(d, c.bits / 8));
    const size_t whole = c.msg_bits / 8;
    ASSERT_EQ(c.out, jh_split(c, 1, 1));
    for (size_t cut = 1; cut < whole; ++cut) ASSERT_EQ(c.out, jh_split(c, cut, whole));
  }
}

TEST(JH, UnknownSizeAndEmptyUpdate) {
  uint8_t d[64];
  EXPECT_EQ(2, jh_hash(300, nullptr, 0, d));
  // An update of zero bits changes nothing.
  jh_state a, b;
  jh_init(&a, 512);
  jh_init(&b, 512);
  jh_update(&b, nullptr, 0);
  uint8_t da[64], db[64];
  jh_final(&a, da);
  jh_final(&b, db);
  EXPECT_EQ(hex(da, 64), hex(db, 64));
  EXPECT_EQ("90ecf2f76f9d2c80", hex(da, 8));
}

}  // namespace
