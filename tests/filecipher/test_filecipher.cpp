// File cipher engines: round trips over every identifier and the sizes around
// its block length, key dependence, worker independence, offsets, the AES-256
// wiring against published vectors, and the refusals a user sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bytmix/bytmix.h"
#include "common/files.h"
#include "common/random_source.h"
#include "support/draws.h"
#include "filecipher/filecipher.h"
#include "filecipher/filecipher_internal.h"
#include "hashes/threefish.h"
#include "support/vector_file.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"

namespace {

using bytes = std::vector<unsigned char>;
using ward::cipher_status;
using ward::engine_params;

using ward::test::pattern;

// Draws of the random pool made repeatable for the length of a test.
struct scripted_draws {
  explicit scripted_draws(unsigned seed)
      : in_force(ward::test::draws_from(seed * 7919u + 3)) {}
  ward::random_source_scope in_force;
};

struct cipher_case {
  const char* id;
  int32_t rounds, round_param, block_arg;
  std::size_t block;  // block length of the engine
};

// Parameters as the password cipher and the store lock hand them.
const cipher_case cases[] = {
    {"aes", 0, 1, 16, 16},          {"Nzjab_6_2", 4, 2, 65, 130},
    {"Vorta_3", 4, 2, 65, 130},     {"Vorta_4", 5, 3, 512, 1024},
    {"Vorta_5", 5, 3, 512, 1024},   {"Vorta_x2", 5, 3, 512, 1024},
    {"Vorta_x5", 5, 3, 512, 1024},  {"Vorta_o2", 4, 2, 512, 1024},
    {"Vorta_o5", 4, 2, 512, 1024},  {"Vorta_l", 4, 2, 512, 1024},
    {"Vorta_ls", 4, 2, 480, 960},   {"Qespi_y7", 4, 3, 480, 960},
    {"Vorta_lb", 4, 3, 480, 960},   {"Vorta_lc", 4, 3, 512, 1024},
    {"Vorta_ld", 4, 3, 480, 960},   {"V_cnt_1c", 4, 3, 512, 512},
    {"V_cnt_1d", 4, 4, 512, 512},   {"A_erm_8x", 4, 3, 480, 480},
    {"vlight", 3, 1, 512, 512},     {"vlightx", 2, 1, 480, 480},
    {"threefish", 0, 1, 128, 128},  {"chimera", 3, 1, 512, 1024},
};

bool is_block(const cipher_case& c) {
  ward::engine_kind k = ward::find_cipher(wxString::FromAscii(c.id))->kind;
  return k == ward::engine_kind::feistel_block || k == ward::engine_kind::aes_block;
}

const cipher_case& case_of(const char* id) {
  return *std::find_if(std::begin(cases), std::end(cases),
                       [&](const cipher_case& x) { return std::string(x.id) == id; });
}

engine_params params_of(const cipher_case& c, int workers = 4) {
  engine_params p;
  p.rounds = c.rounds;
  p.round_param = c.round_param;
  p.block_arg = c.block_arg;
  p.workers = workers;
  p.quiet = true;
  return p;
}

const bytes key64 = pattern(64, 1);
const bytes key512 = pattern(512, 2);

class FileCipher : public ::testing::Test {
 protected:
  ward::test::temp_dir dir;

  // Enciphers data into a file and returns the cipher bytes.
  bytes encipher(const cipher_case& c, const bytes& data, const bytes& key, int workers = 4,
                 const std::string& name = "plain") {
    std::string plain = dir.file(name), cipher = dir.file(name + ".c");
    ward::test::write_bytes(plain, data);
    EXPECT_EQ(ward::encipher_file(wxString::FromUTF8(plain), wxString::FromUTF8(cipher),
                                  wxString::FromAscii(c.id), key.data(),
                                  static_cast<int32_t>(key.size()), params_of(c, workers)),
              cipher_status::ok)
        << c.id;
    return ward::test::read_bytes(cipher);
  }

  cipher_status decipher(const cipher_case& c, const bytes& body, const bytes& key, bytes& out,
                         int workers = 4, long long offset = 0) {
    std::string cipher = dir.file("body"), plain = dir.file("restored");
    ward::test::write_bytes(cipher, body);
    std::remove(plain.c_str());
    cipher_status st = ward::decipher_file(
        offset, wxString::FromUTF8(cipher), wxString::FromUTF8(plain), wxString::FromAscii(c.id),
        key.data(), static_cast<int32_t>(key.size()), params_of(c, workers));
    out = ward::test::read_bytes(plain);
    return st;
  }
};

// Every identifier on its own thread (the family's block ciphers are slow);
// failures are gathered and reported here.
TEST_F(FileCipher, EveryIdentifierRoundTripsAroundItsBlockLength) {
  std::vector<std::string> failures[std::size(cases)];
  std::vector<std::thread> runs;
  for (std::size_t k = 0; k < std::size(cases); ++k)
    runs.emplace_back([&, k] {
      const cipher_case& c = cases[k];
      const std::size_t B = c.block;
      const std::string name = dir.file(c.id);
      const wxString id = wxString::FromAscii(c.id);
      for (std::size_t n : {std::size_t{0}, std::size_t{1}, B - 1, B, B + 1, std::size_t{1} << 20}) {
        std::string where = std::string(c.id) + " " + std::to_string(n) + ": ";
        bytes data = pattern(n, static_cast<unsigned>(n + B));
        ward::test::write_bytes(name, data);
        if (ward::encipher_file(wxString::FromUTF8(name), wxString::FromUTF8(name + ".c"), id,
                                key64.data(), 64, params_of(c)) != cipher_status::ok) {
          failures[k].push_back(where + "encipher failed");
          continue;
        }
        long long size = static_cast<long long>(ward::test::read_bytes(name + ".c").size());
        if (size != ward::cipher_body_size(id, params_of(c), static_cast<long long>(n)))
          failures[k].push_back(where + "body length");
        if (ward::decipher_file(0, wxString::FromUTF8(name + ".c"), wxString::FromUTF8(name + ".p"),
                                id, key64.data(), 64, params_of(c)) != cipher_status::ok)
          failures[k].push_back(where + "decipher failed");
        else if (ward::test::read_bytes(name + ".p") != data)
          failures[k].push_back(where + "bytes differ");
      }
    });
  for (auto& t : runs) t.join();
  for (const auto& f : failures)
    for (const auto& line : f) ADD_FAILURE() << line;
}

TEST_F(FileCipher, LongKeysRoundTrip) {
  bytes data = pattern(5000, 9);
  for (const cipher_case& c : cases) {
    bytes back;
    ASSERT_EQ(decipher(c, encipher(c, data, key512), key512, back), cipher_status::ok) << c.id;
    EXPECT_TRUE(back == data) << c.id;
  }
}

// The same random draws under two keys: every byte past a clear IV depends on
// the key.  (Vorta_l's round ignores its round key; it must still be keyed.)
TEST_F(FileCipher, TwoKeysGiveDifferentBodies) {
  bytes data = pattern(4000, 5);
  bytes other = key64;
  other[63] ^= 1;
  for (const cipher_case& c : cases) {
    bytes a, b;
    {
      scripted_draws same(1);
      a = encipher(c, data, key64);
    }
    {
      scripted_draws same(1);
      b = encipher(c, data, other);
    }
    ASSERT_EQ(a.size(), b.size());
    std::size_t from = is_block(c) ? c.block : 0;  // the clear IV
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + from, b.begin())) << c.id;
    std::size_t same_bytes = 0;
    for (std::size_t i = from; i < a.size(); ++i) same_bytes += a[i] == b[i];
    EXPECT_LT(same_bytes, (a.size() - from) / 64) << c.id;
  }
}

// Before: the round values of Vorta_4, Vorta_5, Vorta_x2 and Vorta_x5 end in
// round-key bytes that key development leaves undeveloped, so the last bytes
// of each half went through the network as plaintext XOR a constant.  A change
// in the first plaintext byte must reach every byte of the cipher block.
TEST_F(FileCipher, OneChangedByteReachesTheWholeFeistelBlock) {
  for (const cipher_case& c : cases) {
    if (!is_block(c) || std::string(c.id) == "aes") continue;
    for (const bytes* key : {&key64, &key512}) {
      bytes data = pattern(c.block, 3), changed = data;
      changed[0] ^= 0x80;
      bytes a, b;
      {
        scripted_draws same(2);
        a = encipher(c, data, *key);
      }
      {
        scripted_draws same(2);
        b = encipher(c, changed, *key);
      }
      // IV and lead are equal; the first data block starts after them.
      std::size_t at = a.size() - c.block;
      std::size_t differ = 0;
      for (std::size_t i = at; i < a.size(); ++i) differ += a[i] != b[i];
      EXPECT_GT(differ, c.block * 97 / 100) << c.id << " key " << key->size();
    }
  }
}

// Before: Threefish keystream block 0 was the encryption of the initial
// value, which is also its stored form, so the first data bytes were XORed
// with bytes in the clear (and every key passed the key check).
TEST_F(FileCipher, StoredInitialValueIsNoKeystream) {
  for (const cipher_case& c : cases) {
    if (is_block(c)) continue;
    bytes zeros(4096, 0);
    bytes body = encipher(c, zeros, key64);
    std::size_t S = body.size() - zeros.size() - ward::fc::check_bytes;
    std::size_t same = 0;
    for (std::size_t i = 0; i < S; ++i) same += body[i] == body[S + i];
    EXPECT_LT(same, S / 32) << c.id;
  }
}

TEST_F(FileCipher, OneAndFourWorkersGiveTheSameBytes) {
  bytes data = pattern((1 << 18) + 77, 4);
  for (const cipher_case& c : cases) {
    if (ward::find_cipher(wxString::FromAscii(c.id))->kind != ward::engine_kind::counter) continue;
    bytes one, four;
    {
      scripted_draws same(3);
      one = encipher(c, data, key64, 1);
    }
    {
      scripted_draws same(3);
      four = encipher(c, data, key64, 4);
    }
    EXPECT_TRUE(one == four) << c.id;
    bytes back;
    ASSERT_EQ(decipher(c, four, key64, back, 1), cipher_status::ok) << c.id;
    EXPECT_TRUE(back == data) << c.id;
  }
}

// A "threefish" body against the layout written out from the Threefish
// block alone: V (the stored 128 bytes deciphered), then (16 zero bytes ||
// data) XOR the encryptions of V with j + 1 added to its first word, for
// lengths that end inside a block, on a block's end and past a worker's
// read slice and a chunk, on one worker and four.
TEST_F(FileCipher, ThreefishBodyIsTheCounterModeOfItsStoredValue) {
  unsigned char* expanded = bytmixmalloc_o(64, key64.data(), 3, 5, 144, 2);
  ASSERT_NE(expanded, nullptr);
  uint64_t words[18];
  for (int i = 0; i < 18; ++i) {
    words[i] = 0;
    for (int b = 7; b >= 0; --b) words[i] = (words[i] << 8) | expanded[8 * i + b];
  }
  std::free(expanded);
  threefish_key rec;
  threefish_set_key(&rec, 1024, words, words + 16);
  const cipher_case& c = case_of("threefish");
  for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{111}, std::size_t{112},
                        std::size_t{113}, std::size_t{(1 << 16) + 5},
                        std::size_t{(1 << 20) + (1 << 16) + 77}})
    for (int workers : {1, 4}) {
      const std::string where = std::to_string(n) + " on " + std::to_string(workers);
      const bytes data = pattern(n, static_cast<unsigned>(n + 11));
      const bytes body = encipher(c, data, key64, workers);
      ASSERT_EQ(body.size(), 128 + 16 + n) << where;
      unsigned char v[128];
      threefish_decrypt_bytes(&rec, body.data(), v);
      bytes want(16, 0);
      want.insert(want.end(), data.begin(), data.end());
      unsigned char counter[128], block[128];
      for (std::size_t j = 0; 128 * j < want.size(); ++j) {
        std::memcpy(counter, v, 128);
        uint64_t w0 = 0;
        for (int b = 7; b >= 0; --b) w0 = (w0 << 8) | counter[b];
        w0 += j + 1;
        for (int b = 0; b < 8; ++b) counter[b] = static_cast<unsigned char>(w0 >> (8 * b));
        threefish_encrypt_bytes(&rec, counter, block);
        for (std::size_t i = 128 * j; i < want.size() && i < 128 * (j + 1); ++i)
          want[i] ^= block[i - 128 * j];
      }
      EXPECT_TRUE(std::equal(want.begin(), want.end(), body.begin() + 128)) << where;
    }
}

// The Threefish keystreams work on several chunks at once, one per worker,
// and the chunks are written in order; the data runs over a chunk boundary
// and ends in a short chunk (done first).
TEST_F(FileCipher, ThreefishEnginesGiveTheSameBytesOnOneToFourWorkers) {
  bytes data = pattern((1 << 20) + (1 << 16) + 77, 5);
  for (const char* id : {"threefish", "chimera"}) {
    const cipher_case& c = case_of(id);
    bytes one;
    {
      scripted_draws same(4);
      one = encipher(c, data, key64, 1);
    }
    for (int workers : {2, 3, 4}) {
      bytes more;
      {
        scripted_draws same(4);
        more = encipher(c, data, key64, workers);
      }
      EXPECT_TRUE(one == more) << id << " " << workers;
      bytes back;
      ASSERT_EQ(decipher(c, more, key64, back, 5 - workers), cipher_status::ok) << id;
      EXPECT_TRUE(back == data) << id << " " << workers;
    }
  }
}

// "aes" deciphers several chunks at once, each after the last cipher block
// of the chunk before it; the body runs over two chunk boundaries and ends
// in a short chunk.
TEST_F(FileCipher, AesDeciphersOnOneToFourWorkers) {
  bytes data = pattern((2 << 20) + 77, 6);
  const cipher_case& c = case_of("aes");
  const bytes body = encipher(c, data, key64, 1);
  for (int workers : {1, 2, 3, 4}) {
    bytes back;
    ASSERT_EQ(decipher(c, body, key64, back, workers), cipher_status::ok) << workers;
    EXPECT_TRUE(back == data) << workers;
  }
}

// Bytes held in memory go to the cipher work where they lie, and the work
// puts its result in a sink's room where the sink has one; a source that
// copies them (two memory sources chained) and a sink without room give the
// same bodies, and each body deciphers every way over several chunks (a
// buffer of exactly the output's size leaves no room for the last chunk's
// padding; one with slack does).
TEST(StreamCipher, HeldAndCopiedSourcesAndSinksGiveTheSameBytes) {
  struct vector_sink : ward::byte_sink {
    bytes v;
    bool write(const unsigned char* p, std::size_t n) override {
      v.insert(v.end(), p, p + n);
      return true;
    }
  };
  enum sink_kind { VECTOR, EXACT, SLACK };
  const bytes data = pattern((1 << 20) + (1 << 16) + 77, 7);
  const std::size_t cut = (1 << 19) + 5;
  for (const char* id : {"aes", "threefish"}) {
    const cipher_case& c = case_of(id);
    const wxString name = wxString::FromAscii(id);
    const engine_params p = params_of(c, 4);
    const std::size_t body_size =
        static_cast<std::size_t>(ward::cipher_body_size(name, p, static_cast<long long>(data.size())));
    auto run = [&](bool decipher, const bytes& in, bool held, sink_kind to, bytes& out) {
      ward::memory_source whole(in.data(), in.size()), head(in.data(), cut),
          tail(in.data() + cut, in.size() - cut);
      ward::chain_source chained(head, tail);
      ward::byte_source& src = held ? static_cast<ward::byte_source&>(whole) : chained;
      vector_sink list;
      const std::size_t exact = decipher ? data.size() : body_size;
      bytes room(exact + (to == SLACK ? 4096 : 0), 0xee);
      ward::buffer_sink buffer(room.data(), room.size());
      ward::byte_sink& sink = to == VECTOR ? static_cast<ward::byte_sink&>(list) : buffer;
      const cipher_status st =
          decipher ? ward::decipher_stream(name, key64.data(), 64, p, src, sink)
                   : ward::encipher_stream(name, key64.data(), 64, p, src, sink);
      if (to == VECTOR)
        out = list.v;
      else
        out.assign(room.begin(), room.begin() + static_cast<std::ptrdiff_t>(buffer.size()));
      return st;
    };
    bytes held;
    {
      scripted_draws same(6);
      ASSERT_EQ(run(false, data, true, VECTOR, held), cipher_status::ok) << id;
    }
    // Threefish is slow under the sanitizers: its room is tried one way.
    const bool every_way = std::string(id) == "aes";
    const struct {
      bool from_memory;
      sink_kind to;
      bool encipher_too;
    } ways[] = {{true, VECTOR, false}, {false, VECTOR, true}, {true, EXACT, true},
                {true, SLACK, true}, {false, EXACT, false}};
    for (const auto& w : ways) {
      if (!every_way && (w.to == SLACK || (w.to == EXACT && !w.from_memory))) continue;
      const std::string where = std::string(id) + " held " + std::to_string(w.from_memory) +
                                " sink " + std::to_string(w.to);
      if (w.encipher_too) {
        bytes body;
        scripted_draws same(6);
        ASSERT_EQ(run(false, data, w.from_memory, w.to, body), cipher_status::ok) << where;
        EXPECT_TRUE(body == held) << where;
      }
      bytes back;
      ASSERT_EQ(run(true, held, w.from_memory, w.to, back), cipher_status::ok) << where;
      EXPECT_TRUE(back == data) << where;
    }
  }
}

// A buffer too small for the output is a write failure, not a short body.
TEST(StreamCipher, FullBufferSinkIsAWriteFailure) {
  const bytes data = pattern((1 << 20) + 300, 3);
  for (const char* id : {"aes", "threefish"}) {
    const engine_params p = params_of(case_of(id), 4);
    const wxString name = wxString::FromAscii(id);
    bytes body(static_cast<std::size_t>(
        ward::cipher_body_size(name, p, static_cast<long long>(data.size()))));
    {
      ward::memory_source in(data.data(), data.size());
      ward::buffer_sink out(body.data(), body.size());
      ASSERT_EQ(ward::encipher_stream(name, key64.data(), 64, p, in, out), cipher_status::ok) << id;
      EXPECT_EQ(out.size(), body.size()) << id;
    }
    for (std::size_t short_by : {std::size_t{1}, std::size_t{1} << 19}) {
      if (short_by > 1 && std::string(id) != "aes") continue;  // slow under the sanitizers
      bytes back(data.size() - short_by);
      ward::memory_source in(body.data(), body.size());
      ward::buffer_sink out(back.data(), back.size());
      EXPECT_EQ(ward::decipher_stream(name, key64.data(), 64, p, in, out),
                cipher_status::write_failed)
          << id << " " << short_by;
    }
  }
}

// A file is read at its place by the workers, a slice at a time, and the
// results go to a sink's room in memory where it has one: the same bodies as
// from memory, and each body deciphers into a buffer of exactly the plain
// size (no room for the last chunk's padding) and into one with slack.
TEST_F(FileCipher, FileSourcesIntoMemoryRoomGiveTheSameBytes) {
  const bytes data = pattern((2 << 20) + (1 << 16) + 77, 8);
  const std::string plain = dir.file("p"), body_path = dir.file("b");
  ward::test::write_bytes(plain, data);
  for (const char* id : {"aes", "threefish"}) {
    const cipher_case& c = case_of(id);
    const wxString name = wxString::FromAscii(id);
    const engine_params p = params_of(c, 4);
    bytes held(static_cast<std::size_t>(
        ward::cipher_body_size(name, p, static_cast<long long>(data.size()))));
    {
      scripted_draws same(3);
      ward::memory_source in(data.data(), data.size());
      ward::buffer_sink out(held.data(), held.size());
      ASSERT_EQ(ward::encipher_stream(name, key64.data(), 64, p, in, out), cipher_status::ok);
    }
    bytes body(held.size());
    {
      scripted_draws same(3);
      ward::file_source in(wxString::FromUTF8(plain));
      ward::buffer_sink out(body.data(), body.size());
      ASSERT_EQ(ward::encipher_stream(name, key64.data(), 64, p, in, out), cipher_status::ok);
      EXPECT_EQ(out.size(), body.size()) << id;
    }
    EXPECT_TRUE(body == held) << id;
    ward::test::write_bytes(body_path, body);
    for (std::size_t slack : {std::size_t{0}, std::size_t{4096}}) {
      bytes back(data.size() + slack, 0xee);
      ward::file_source in(wxString::FromUTF8(body_path));
      ward::buffer_sink out(back.data(), back.size());
      ASSERT_EQ(ward::decipher_stream(name, key64.data(), 64, p, in, out), cipher_status::ok)
          << id << " " << slack;
      back.resize(out.size());
      EXPECT_TRUE(back == data) << id << " " << slack;
    }
  }
}

// V_cnt_1d develops its keystream with number 13 in place of 10 (no lane
// threads inside the workers); the two must give the same bytes.
TEST(KeyDevelopment, ThreadedAndPlainFourLanesAgreeForCounterBlocks) {
  for (int32_t L : {480, 512})
    for (const bytes* key : {&key64, &key512})
      for (int32_t r : {3, 4}) {
        bytes a = pattern(L, 7), b = a;
        ASSERT_EQ(k_develop_v4(L, a.data(), 0, nullptr, static_cast<int32_t>(key->size()),
                               key->data(), r, 10), 1);
        ASSERT_EQ(k_develop_v4(L, b.data(), 0, nullptr, static_cast<int32_t>(key->size()),
                               key->data(), r, 13), 1);
        EXPECT_TRUE(a == b) << L << " " << key->size() << " " << r;
      }
}

TEST_F(FileCipher, DeciphersFromAnOffsetBehindAHeader) {
  bytes data = pattern(3000, 6);
  bytes header = {'k', 'i', 'd', ':', ' ', 'x', ' ', 'X', ':'};
  for (const cipher_case& c : cases) {
    bytes body = encipher(c, data, key64);
    bytes file = header;
    file.insert(file.end(), body.begin(), body.end());
    bytes back;
    ASSERT_EQ(decipher(c, file, key64, back, 4, static_cast<long long>(header.size())),
              cipher_status::ok)
        << c.id;
    EXPECT_TRUE(back == data) << c.id;
  }
}

// A first-level header and a plain file as one plaintext, appended to an
// existing file (the compound cipher files sit on this).
TEST_F(FileCipher, ChainedSourcesAppendedToAnOpenFile) {
  bytes head = pattern(100, 11), data = pattern(20000, 12);
  std::string hpath = dir.file("head"), ppath = dir.file("plain"), cpath = dir.file("out");
  ward::test::write_bytes(hpath, head);
  ward::test::write_bytes(ppath, data);
  for (const char* id : {"Vorta_lc", "aes", "V_cnt_1c", "chimera"}) {
    const cipher_case& c = case_of(id);
    ward::test::write_text(cpath, "header text X:");
    {
      ward::file_source h(wxString::FromUTF8(hpath)), p(wxString::FromUTF8(ppath));
      ward::chain_source both(h, p);
      std::FILE* f = std::fopen(cpath.c_str(), "ab");
      ASSERT_NE(f, nullptr);
      ward::stdio_sink sink(f);
      EXPECT_EQ(ward::encipher_stream(wxString::FromAscii(id), key64.data(), 64, params_of(c),
                                      both, sink),
                cipher_status::ok);
      std::fclose(f);
    }
    bytes back;
    ASSERT_EQ(decipher(c, ward::test::read_bytes(cpath), key64, back, 4, 14), cipher_status::ok)
        << id;
    bytes want = head;
    want.insert(want.end(), data.begin(), data.end());
    EXPECT_TRUE(back == want) << id;
  }
}

// The chaining and the AES-256 block function of the "aes" engine against the
// published ECB and CBC vectors (ECB: each block chained from a zero block).
TEST(AesWiring, PublishedVectorsThroughTheEngineChaining) {
  int run = 0;
  for (const auto& v : ward::test::read_vectors("aes.txt")) {
    const std::string alg = v.at("alg");
    if (alg == "AES-256-CTR") continue;
    bytes key = ward::test::unhex(v.at("key")), plain = ward::test::unhex(v.at("plain"));
    bytes want = ward::test::unhex(v.at("cipher"));
    auto fn = ward::fc::aes_block_fn(key.data());
    ASSERT_TRUE(fn);
    bytes buf = plain;
    if (alg == "AES-256-CBC") {
      bytes iv = ward::test::unhex(v.at("iv")), prev = iv;
      ASSERT_TRUE(ward::fc::cbc_encipher(*fn, 16, prev.data(), buf.data(), buf.size()));
      EXPECT_EQ(ward::test::hex(buf), v.at("cipher"));
      prev = iv;
      ASSERT_TRUE(ward::fc::cbc_decipher(*fn, 16, prev.data(), buf.data(), buf.size()));
      EXPECT_TRUE(buf == plain);
    } else {
      for (std::size_t i = 0; i < buf.size(); i += 16) {
        unsigned char zero[16] = {};
        ASSERT_TRUE(ward::fc::cbc_encipher(*fn, 16, zero, buf.data() + i, 16));
      }
      EXPECT_EQ(ward::test::hex(buf), v.at("cipher"));
    }
    ++run;
  }
  EXPECT_EQ(run, 14);
}

// A wrong key is reported, nothing is written (an existing output file keeps
// its bytes) and the cipher file stays.
TEST_F(FileCipher, WrongKeyIsReportedAndLeavesNoPlaintext) {
  bytes data = pattern(5000, 8);
  bytes wrong = key64;
  wrong[0] ^= 0x01;
  for (const cipher_case& c : cases) {
    bytes body = encipher(c, data, key64);
    const ward::cipher_entry& e = *ward::find_cipher(wxString::FromAscii(c.id));
    std::string out = dir.file("restored"), cipher = out + e.suffix;
    ward::test::write_bytes(cipher, body);
    ward::test::write_text(out, "keep me");
    ward::test::scripted_responder ui;
    int ok = decipher_file_block_at(0, cipher, out, wrong.data(), 64, c.rounds, c.round_param,
                                    c.block_arg, 1, wxString::FromAscii(c.id), 0);
    EXPECT_EQ(ok, 0) << c.id;
    EXPECT_TRUE(ui.saw(wxT("Could not decipher file"))) << c.id;
    EXPECT_EQ(ward::test::read_text(out), "keep me") << c.id;
    EXPECT_TRUE(ward::test::read_bytes(cipher) == body) << c.id;
    std::vector<std::string> names = ward::test::list_dir(dir.path());
    EXPECT_EQ(names, (std::vector<std::string>{"plain", "plain.c", "restored",
                                               std::string("restored") + e.suffix}))
        << c.id;
    std::remove(cipher.c_str());
  }
}

TEST_F(FileCipher, TruncatedOrExtendedBodiesAreRefused) {
  bytes data = pattern(5000, 10);
  for (const char* id : {"Vorta_lc", "aes", "V_cnt_1c", "threefish", "chimera"}) {
    const cipher_case& c = case_of(id);
    bytes body = encipher(c, data, key64);
    bytes back;
    bytes stub(body.begin(), body.begin() + std::min<std::size_t>(body.size(), 40));
    EXPECT_EQ(decipher(c, stub, key64, back), cipher_status::wrong_key) << id;
    EXPECT_FALSE(ward::test::exists(dir.file("restored"))) << id;
    if (is_block(c)) {
      bytes longer = body;
      longer.insert(longer.end(), c.block, 0);
      EXPECT_EQ(decipher(c, longer, key64, back), cipher_status::wrong_key) << id;
    }
  }
}

TEST_F(FileCipher, FileEntryPointsNameTheirOutput) {
  bytes data = pattern(2000, 13);
  struct naming {
    const char* id;
    const char* suffix;
  };
  for (naming n : {naming{"Vorta_lc", "_lc"}, naming{"aes", "_ae"}, naming{"V_cnt_1d", "_1d"},
                   naming{"A_erm_8x", "_1b"}, naming{"vlightx", "_vx"},
                   naming{"threefish", "_tf"}, naming{"chimera", "_vf"}}) {
    const cipher_case& c = case_of(n.id);
    std::string plain = dir.file("doc.txt");
    ward::test::write_bytes(plain, data);
    ASSERT_EQ(encipher_file_block(plain, key512.data(), 512, c.rounds, c.round_param,
                                  c.block_arg, 1, wxString::FromAscii(n.id), 0),
              1)
        << n.id;
    std::string cipher = plain + n.suffix;
    ASSERT_TRUE(ward::test::exists(cipher)) << n.id;
    std::remove(plain.c_str());
    // The stream engines cut their suffix; the others write the path given.
    ASSERT_EQ(decipher_file_block_at(0, cipher, plain, key512.data(), 512, c.rounds,
                                     c.round_param, c.block_arg, 1, wxString::FromAscii(n.id), 0),
              1)
        << n.id;
    EXPECT_TRUE(ward::test::read_bytes(plain) == data) << n.id;
    std::remove(cipher.c_str());
  }
}

TEST(StreamOutputName, CutsCipherEndingsOrRefuses) {
  const ward::cipher_entry& tf = *ward::find_cipher(wxT("threefish"));
  const ward::cipher_entry& vl = *ward::find_cipher(wxT("vlight"));
  struct row {
    const ward::cipher_entry* e;
    const char* in;
    bool ok;
    const char* out;
  };
  const row rows[] = {
      {&tf, "/d/a.txt_ciph", true, "/d/a.txt"}, {&tf, "/d/a.txt.ciph", true, "/d/a.txt"},
      {&tf, "/d/a.txt_tf", true, "/d/a.txt"},   {&tf, "/d/a.txt_vl", false, ""},
      {&vl, "/d/a.txt_vl", true, "/d/a.txt"},   {&vl, "/d/a.txt_ciph", true, "/d/a.txt"},
      {&vl, "/d/a.txtxyz", true, "/d/a.txt"},   {&tf, "/d/_tf", false, ""},
      {&vl, "/d/_vl", false, ""},
  };
  for (const row& r : rows) {
    ward::test::scripted_responder ui;
    std::string out;
    EXPECT_EQ(ward::stream_output_name(r.in, *r.e, out, false), r.ok) << r.in;
    if (r.ok) {
      EXPECT_EQ(out, r.out) << r.in;
    } else {
      EXPECT_TRUE(ui.saw(wxT("unknown filename marker! \n aborting (2)"))) << r.in;
    }
  }
  ward::test::scripted_responder ui;
  std::string out;
  ward::stream_output_name("/d/a.bin", vl, out, false);
  EXPECT_TRUE(ui.saw(wxT("no reasonable file extension found")));
}

TEST_F(FileCipher, RefusalsThatTheUserSees) {
  const bytes& k = key64;
  std::string plain = dir.file("p");
  ward::test::write_bytes(plain, pattern(100, 1));
  {
    ward::test::scripted_responder ui;
    EXPECT_EQ(encipher_file_block(dir.file("missing"), k.data(), 64, 4, 3, 480, 1,
                                  wxT("Vorta_lc"), 0),
              0);
    EXPECT_TRUE(ui.saw(wxT("File does not exist!!\nAborting.")));
  }
  {
    ward::test::scripted_responder ui;
    EXPECT_EQ(encipher_file_block(plain, k.data(), 64, 4, 3, 480, 1, wxT("Vorta_lcx"), 0), 0);
    EXPECT_TRUE(ui.saw(wxT("unknown algorithm")));
  }
  // Half blocks below 26, no rounds, an empty key: refused, nothing written.
  struct bad {
    const char* id;
    int32_t rounds, rp, half, keylen;
  };
  for (bad b : {bad{"Vorta_lc", 4, 3, 25, 64}, bad{"Vorta_lc", 0, 3, 480, 64},
                bad{"Vorta_lc", 4, 0, 480, 64}, bad{"V_cnt_1c", 4, 3, 31, 64},
                bad{"threefish", 0, 1, 128, 0}, bad{"aes", 0, 1, 16, 0}}) {
    ward::test::scripted_responder ui;
    EXPECT_EQ(encipher_file_block(plain, k.data(), b.keylen, b.rounds, b.rp, b.half, 1,
                                  wxString::FromAscii(b.id), 0),
              0)
        << b.id << " " << b.half;
    EXPECT_EQ(ward::test::list_dir(dir.path()), std::vector<std::string>{"p"});
  }
}

TEST_F(FileCipher, PathLimitsOfTheFileEntry) {
  // A folder chain so that the plain path has exactly the wanted length.
  auto path_of_length = [&](std::size_t n) {
    std::string p = dir.path();
    while (p.size() + 1 + 100 < n) {
      p += "/" + std::string(99, 'd');
      std::filesystem::create_directories(p);
    }
    p += "/" + std::string(n - p.size() - 1, 'f');
    ward::test::write_bytes(p, pattern(10, 2));
    return p;
  };
  std::string ok398 = path_of_length(398), long399 = path_of_length(399);
  EXPECT_EQ(encipher_file_block(ok398, key64.data(), 64, 4, 3, 480, 1, wxT("Vorta_lc"), 0), 1);
  EXPECT_EQ(encipher_file_block(long399, key64.data(), 64, 4, 3, 480, 1, wxT("Vorta_lc"), 0), 0);
  EXPECT_FALSE(ward::test::exists(long399 + "_lc"));
  EXPECT_EQ(encipher_file_block(long399, key64.data(), 64, 4, 3, 480, 1, wxT("V_cnt_1c"), 0), 1);
  std::string long599 = path_of_length(599);
  EXPECT_EQ(encipher_file_block(long599, key64.data(), 64, 4, 3, 480, 1, wxT("V_cnt_1c"), 0), 0);
}

// A failed write or rename leaves neither output nor temporary file.
TEST_F(FileCipher, WriteFaultsLeaveNoOutput) {
  std::string plain = dir.file("p");
  ward::test::write_bytes(plain, pattern(300000, 1));
  for (const char* id : {"Vorta_lc", "V_cnt_1c"}) {
    ward::test::scripted_responder ui;
    {
      ward::write_fault_scope fault(50000);
      EXPECT_EQ(encipher_file_block(plain, key64.data(), 64, 4, 3, 480, 1,
                                    wxString::FromAscii(id), 0),
                0);
    }
    {
      ward::rename_fault_scope renames_fail(true);
      EXPECT_EQ(encipher_file_block(plain, key64.data(), 64, 4, 3, 480, 1,
                                    wxString::FromAscii(id), 0),
                0);
    }
    EXPECT_EQ(ward::test::list_dir(dir.path()), std::vector<std::string>{"p"}) << id;
  }
}

// The engines that work on several chunks at once (on four workers each
// reading its own chunk from the file, on one beside a reader thread): a
// full disk (in the first chunk or a later one), a failed rename, a file
// that shrank under the engine and a stopped progress display leave neither
// output nor temporary file.
TEST_F(FileCipher, SpreadEnginesLeaveNoOutputOnFaults) {
  struct stopping_responder : ward::test::scripted_responder {
    struct stopped : ward::progress_notice {
      bool update(int, const wxString&) override { return false; }
    };
    std::unique_ptr<ward::progress_notice> progress(const wxString&, const wxString&, int,
                                                    long) override {
      return std::make_unique<stopped>();
    }
  };
  struct run_case {
    const char* id;
    bool deciphering;
  };
  const run_case runs[] = {{"threefish", false}, {"threefish", true}, {"aes", true}};
  const bytes data = pattern((3 << 20) + 77, 9);
  const std::string plain = dir.file("p"), body = dir.file("b"), out = dir.file("o");
  ward::test::write_bytes(plain, data);
  for (const run_case& r : runs) {
    const cipher_case& c = case_of(r.id);
    ward::test::write_bytes(body, encipher(c, data, key64, 4, "p"));
    std::remove(dir.file("p.c").c_str());
    const std::string in = r.deciphering ? body : plain;
    const bytes whole = ward::test::read_bytes(in);
    for (int workers : {1, 4}) {
      const std::string where = std::string(r.id) + (r.deciphering ? " decipher " : " encipher ") +
                                std::to_string(workers) + ": ";
      engine_params p = params_of(c, workers);
      p.quiet = false;
      auto run = [&](const engine_params& q) {
        return r.deciphering
                   ? ward::decipher_file(0, wxString::FromUTF8(in), wxString::FromUTF8(out),
                                         wxString::FromAscii(r.id), key64.data(), 64, q)
                   : ward::encipher_file(wxString::FromUTF8(in), wxString::FromUTF8(out),
                                         wxString::FromAscii(r.id), key64.data(), 64, q);
      };
      const std::vector<std::string> left = {"b", "p"};
      for (long long budget : {50000ll, (1ll << 20) + 50000}) {
        ward::test::scripted_responder ui;
        ward::write_fault_scope fault(budget);
        EXPECT_EQ(run(p), cipher_status::write_failed) << where << budget;
        EXPECT_TRUE(ui.saw(wxT("Error: could not write the output file"))) << where << budget;
        EXPECT_EQ(ward::test::list_dir(dir.path()), left) << where << budget;
      }
      {
        ward::test::scripted_responder ui;
        ward::rename_fault_scope renames_fail(true);
        EXPECT_EQ(run(p), cipher_status::write_failed) << where;
        EXPECT_TRUE(ui.saw(wxT("Error: could not write the output file"))) << where;
        EXPECT_EQ(ward::test::list_dir(dir.path()), left) << where;
      }
      {
        // The file shrinks between opening and reading (another program
        // cutting it).
        ward::test::scripted_responder ui;
        ward::file_source src(wxString::FromUTF8(in));
        std::filesystem::resize_file(in, (3 << 19) + 5);
        ward::atomic_file af(wxString::FromUTF8(out));
        ASSERT_TRUE(af.ok());
        ward::atomic_sink sink(af);
        const wxString id = wxString::FromAscii(r.id);
        EXPECT_EQ(r.deciphering ? ward::decipher_stream(id, key64.data(), 64, p, src, sink)
                                : ward::encipher_stream(id, key64.data(), 64, p, src, sink),
                  cipher_status::read_failed)
            << where;
        af.discard();
        ward::test::write_bytes(in, whole);
        EXPECT_EQ(ward::test::list_dir(dir.path()), left) << where;
      }
      {
        stopping_responder ui;
        engine_params shown = p;
        shown.progress = true;
        EXPECT_EQ(run(shown), cipher_status::aborted) << where;
        EXPECT_EQ(ward::test::list_dir(dir.path()), left) << where;
      }
    }
  }
}

// A sink that fails part way stops the spread engines with a write failure,
// whether the source is a file (read at its place by the workers) or memory.
TEST_F(FileCipher, FailingSinkStopsTheSpreadEngines) {
  struct failing_sink : ward::byte_sink {
    std::size_t room;
    explicit failing_sink(std::size_t n) : room(n) {}
    bool write(const unsigned char*, std::size_t n) override {
      if (n > room) return false;
      room -= n;
      return true;
    }
  };
  const bytes data = pattern((3 << 20) + 77, 10);
  const std::string plain = dir.file("p");
  ward::test::write_bytes(plain, data);
  for (const char* id : {"threefish", "chimera"})
    for (int workers : {1, 4})
      for (std::size_t room : {std::size_t{100}, std::size_t{(2 << 20) + 5}})
        for (bool from_file : {true, false}) {
          ward::file_source file(wxString::FromUTF8(plain));
          ward::memory_source memory(data.data(), data.size());
          ward::byte_source& src = from_file ? static_cast<ward::byte_source&>(file) : memory;
          failing_sink sink(room);
          EXPECT_EQ(ward::encipher_stream(wxString::FromAscii(id), key64.data(), 64,
                                          params_of(case_of(id), workers), src, sink),
                    cipher_status::write_failed)
              << id << " " << workers << " " << room << " " << from_file;
        }
}

TEST_F(FileCipher, ProgressRunsInWholePercent) {
  ward::test::scripted_responder ui;
  std::string plain = dir.file("p");
  ward::test::write_bytes(plain, pattern(3 << 20, 1));
  ASSERT_EQ(encipher_file_block(plain, key64.data(), 64, 0, 1, 128, 1, wxT("threefish"), 1), 1);
  std::vector<ward::test::shown> log = ui.log();
  std::vector<int> values;
  bool titled = false;
  for (const auto& e : log) {
    if (e.kind != "progress") continue;
    if (!titled) {
      EXPECT_EQ(e.text, wxT("Enciphering Progress"));
      titled = true;
    } else {
      values.push_back(e.seconds);
    }
  }
  ASSERT_TRUE(titled);
  ASSERT_FALSE(values.empty());
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
  EXPECT_EQ(std::adjacent_find(values.begin(), values.end()), values.end());
  EXPECT_EQ(values.back(), 100);
}

}  // namespace
