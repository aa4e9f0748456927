/*
 * Tests the random pool from seeding to drawing: priming from a file and typed text, saving and
 * loading, the dialogs that ask for a seed file, and draws from two threads. Where streams have to
 * repeat, a scripted source replaces the system's random bytes for as long as its scope object
 * lives. The fixture supplies a temporary folder with a seed file and a responder that answers
 * dialogs from a queue and records their texts. The last test covers the installed global pool
 * without the fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <wx/init.h>

#include "common/clock.h"
#include "common/messages.h"
#include "common/random_source.h"
#include "longnumber/longnumber.h"
#include "randpool/randpool.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"

struct randpool_test_access {
  // The pointer leads into the pool's own buffer, whose contents change when the pool develops new
  // output, so a caller that compares later must copy the bytes first.
  static const unsigned char* output(randpool& p) { return p.out_; }
  static int32_t position(randpool& p) { return p.pos_; }
};

namespace {

using ward::test::temp_dir;

// A fixed stand-in for the operating system's random bytes.
struct scripted_os {
  explicit scripted_os(unsigned char seed)
      : in_force([seed](unsigned char* out, std::size_t n) {
          // Byte i is seed + 31 * i modulo 256, so seed 7 gives 7, 38, 69. Each request starts
          // again at i = 0, so requests of equal length get equal bytes.
          for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(seed + 31 * i);
        }) {}
  ward::os_random_source_scope in_force;
};

std::vector<unsigned char> draw(randpool& p, std::size_t n) {
  std::vector<unsigned char> v(n);
  for (auto& b : v) b = randpool::get_byte(p);
  return v;
}

class RandpoolTest : public testing::Test {
 protected:
  // wxWidgets is started once for the whole suite and shut down after its last test.
  static void SetUpTestSuite() { wxInitialize(); }
  static void TearDownTestSuite() { wxUninitialize(); }
  void SetUp() override {
    ward::test::write_text(dir.file("seed.txt"), "a file the user picked to seed the pool\n");
  }
  std::unique_ptr<randpool> primed(const wxString& text) {
    auto p = std::make_unique<randpool>();
    // EXPECT is used because ASSERT returns without a value, which does not compile in a function
    // that returns one.
    EXPECT_TRUE(p->prime(dir.wxfile("seed.txt"), text));
    EXPECT_EQ(p->not_loaded, 0);
    return p;
  }
  ward::manual_clock clock;
  // Holds the address of clock, so it must be declared after it: members are built in order and
  // destroyed in reverse.
  ward::clock_scope clock_in_force{&clock};
  temp_dir dir;
  ward::test::scripted_responder responder;
};

TEST_F(RandpoolTest, ScriptedSeedsGiveReproducibleStreams) {
  scripted_os os(7);
  auto a = primed(wxT("typed text"));
  auto b = primed(wxT("typed text"));
  // Only the typed text differs, so a different stream shows that the text enters the seed.
  auto c = primed(wxT("other text"));
  auto sa = draw(*a, 5000);
  EXPECT_EQ(sa, draw(*b, 5000));
  EXPECT_NE(sa, draw(*c, 5000));
}

TEST_F(RandpoolTest, LastThreeBytesOfEachBufferAreNeverHandedOut) {
  scripted_os os(9);
  auto p = primed(wxT("x"));
  for (int round = 0; round < 3; ++round) {
    std::vector<unsigned char> buffer(randpool_test_access::output(*p),
                                      randpool_test_access::output(*p) + randpool::pool_size);
    ASSERT_EQ(randpool_test_access::position(*p), 0);
    auto got = draw(*p, randpool::pool_size - 3);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), buffer.begin()));
    // The position is already back at 0 after the last usable byte: new output is developed by
    // that draw itself, not by the next one.
    EXPECT_EQ(randpool_test_access::position(*p), 0);  // developed anew
    EXPECT_FALSE(std::equal(buffer.begin(), buffer.end(), randpool_test_access::output(*p)));
  }
}

TEST_F(RandpoolTest, SaveThenLoadReproducesUnderScriptedSystemBytes) {
  const wxString file = dir.wxfile("randpool.rnpl");
  {
    scripted_os os(3);
    auto p = primed(wxT("y"));
    ASSERT_TRUE(p->save(file));
  }
  EXPECT_EQ(ward::test::read_bytes(dir.file("randpool.rnpl")).size(),
            static_cast<size_t>(randpool::file_size));
  std::vector<unsigned char> first, second;
  {
    // The seed differs from the one used for saving, but both loads see the same system bytes and
    // must agree.
    scripted_os os(4);
    randpool a, b;
    ASSERT_TRUE(a.load(file));
    ASSERT_TRUE(b.load(file));
    first = draw(a, 3000);
    second = draw(b, 3000);
  }
  EXPECT_EQ(first, second);
  // With the real system source two loads of one file differ.
  randpool c, d;
  ASSERT_TRUE(c.load(file));
  ASSERT_TRUE(d.load(file));
  EXPECT_NE(draw(c, 64), draw(d, 64));
}

TEST_F(RandpoolTest, BadPoolFilesAreNotLoaded) {
  randpool p;
  ward::test::write_text(dir.file("empty.rnpl"), "");
  // One byte short of the required size is enough for a refusal.
  ward::test::write_text(dir.file("short.rnpl"), std::string(randpool::file_size - 1, 'x'));
  for (const char* name : {"missing.rnpl", "empty.rnpl", "short.rnpl"}) {
    EXPECT_FALSE(p.load(dir.wxfile(name))) << name;
    EXPECT_EQ(p.not_loaded, 1) << name;
  }
}

TEST_F(RandpoolTest, FourCancelledChoicesGiveUp) {
  ward::secrets_dir_scope secrets(dir.wx());  // holds no randpool.rnpl
  // An empty file name stands for a cancelled dialog; one is queued for each of the four attempts.
  for (int i = 0; i < 4; ++i) responder.answer_file(wxString());
  randpool p;
  EXPECT_FALSE(p.ensure_ready());
  EXPECT_EQ(p.not_loaded, 1);
  EXPECT_EQ(responder.texts("file").size(), 4u);
  auto messages = responder.texts("message");
  // Guards the index size() - 2 below, which would wrap with fewer than two messages.
  ASSERT_GE(messages.size(), 2u);
  EXPECT_TRUE(messages[0].StartsWith(wxT("Random Pool needs secure initialisation for proper hatching!")));
  EXPECT_EQ(messages[messages.size() - 2], wxT("you didn't select a file!\nWardlight will be closing down"));
  EXPECT_EQ(messages.back(), wxT("no success after four attempts\nWardlight will be closing down"));
}

TEST_F(RandpoolTest, EnsureReadyPrimesFromChosenFileAndTypedText) {
  ward::secrets_dir_scope secrets(dir.wx());
  responder.answer_file(wxString());  // first choice cancelled
  responder.answer_file(dir.wxfile("seed.txt"));
  responder.answer_input(wxT("some typing"));
  randpool p;
  EXPECT_TRUE(p.ensure_ready());
  EXPECT_EQ(p.not_loaded, 0);
  // Nothing left in the queue means that both file choices and the typed text were actually asked
  // for.
  EXPECT_EQ(responder.pending(), 0u);
  longnumber n;
  EXPECT_TRUE(p.fill_longnumber(n, 40));
  EXPECT_GE(n.alloc, 40u);
}

TEST_F(RandpoolTest, ConcurrentDrawsLoseAndRepeatNothing) {
  scripted_os os(5);
  auto serial = primed(wxT("t"));
  auto shared = primed(wxT("t"));
  const std::size_t per_thread = 20000;
  auto expected = draw(*serial, 2 * per_thread);
  std::vector<unsigned char> got1, got2;
  std::thread t1([&] { got1 = draw(*shared, per_thread); });
  std::thread t2([&] { got2 = draw(*shared, per_thread); });
  t1.join();
  t2.join();
  // How the bytes are split between the threads depends on scheduling, so only the sorted contents
  // are compared with one serial draw of 40000 bytes. The vectors are read after both joins.
  got1.insert(got1.end(), got2.begin(), got2.end());
  std::sort(got1.begin(), got1.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got1, expected);
}

// Once start-up has installed the pool, the engines' draws come from it and
// not straight from the system (the pool asks the system only to seed).
TEST(RandpoolSeam, InstalledPoolServesTheEnginesDraws) {
  std::vector<std::size_t> asked;
  ward::os_random_source_scope counted([&asked](unsigned char* out, std::size_t n) {
    // Records the length of each request, so the 16-byte draw can be told apart from the pool's
    // own seeding. The count below relies on seeding never asking for exactly 16 bytes.
    asked.push_back(n);
    std::memset(out, 0x5a, n);
  });
  unsigned char drawn[16];
  {
    // The scope ends with this block, so the later draw goes straight to the counted system source
    // and yields sixteen 0x5a bytes.
    ward::installed_random_source_scope kept(nullptr);
    ward::install_global_pool();
    ward::random_bytes(drawn, sizeof drawn);
  }
  unsigned char direct[16];
  ward::random_bytes(direct, sizeof direct);
  EXPECT_EQ(std::count(asked.begin(), asked.end(), sizeof drawn), 1) << "only the direct draw";
  EXPECT_NE(std::memcmp(drawn, direct, sizeof drawn), 0);
}

}  // namespace
