// Known answers, structural rules and mended faults of the byte-mixing family.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

#include "bytmix/bytmix.h"
#include "bytmix/bytmix_internal.h"
#include "cases.h"
#include "support/scripted_responder.h"

using bytmix_test::bytes;

namespace {

// The generator is seeded with a fixed number and its sequence is set by the C++ standard, so
// equal n and seed give the same bytes on every run. Tests rely on this to rebuild a block that a
// call has already changed. Each byte is the low 8 bits of one 32-bit draw.
bytes random_bytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  bytes b(n);
  for (auto& c : b) c = static_cast<unsigned char>(gen());
  return b;
}

// Gives consecutive, distinct bytes: letters(4) is 0x61 0x62 0x63 0x64. A byte that moves or
// changes is then easy to spot in a failure report.
bytes letters(size_t n) {
  bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>('a' + i);
  return b;
}

// Each case line holds the case text, a colon and the expected block in hex. parse_case splits the
// text, run_case changes the block in place, and the changed block is compared with the expected
// one. A line that cannot be parsed or run ends the test, while a wrong answer lets the later
// lines run.
TEST(BytmixVectors, KnownAnswers) {
  std::ifstream in(WARD_TEST_DATA "/bytmix_vectors.txt");
  ASSERT_TRUE(in.good());
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // The last colon is the separator, so a colon inside the case text stays with the case.
    size_t last = line.rfind(':');
    std::string name;
    std::vector<long> args;
    bytes block, key;
    ASSERT_TRUE(bytmix_test::parse_case(line.substr(0, last), name, args, block, key)) << line;
    int rc = 0;
    ASSERT_TRUE(bytmix_test::run_case(name, args, block, key, rc)) << line;
    EXPECT_EQ(rc, 1) << line;
    // The expected text is decoded and encoded again, so both sides carry the spelling of hex()
    // and differ only where the bytes differ.
    EXPECT_EQ(bytmix_test::hex(block), bytmix_test::hex(bytmix_test::unhex(line.substr(last + 1))))
        << line;
    ++count;
  }
  // Without this, a file holding only blank lines and # lines would pass with nothing checked.
  EXPECT_GT(count, 0);
}

// ---- primitives

typedef int (*mix_fn)(int32_t, const unsigned char*, unsigned char*, int32_t);

TEST(BytmixPrimitives, PowerOfTwoFormsEqualGeneralForms) {
  struct pair {
    mix_fn gen, pow2;
  } pairs[] = {{bytmix_a_gen, bytmix_a_pow2}, {bytadd_gen, bytadd_pow2},
               {bytmult_gen, bytmult_pow2},   {bytperm_gen, bytperm_pow2}};
  // Doubling from 2 to 2048 gives eleven lengths, each a power of two, which the _pow2 forms are
  // compared on. The length also serves as the seed, so each has its own block.
  for (int32_t L = 2; L <= 2048; L *= 2) {
    bytes src = random_bytes(static_cast<size_t>(L), static_cast<unsigned>(L));
    for (const pair& p : pairs) {
      bytes a(src.size()), b(src.size());
      p.gen(L, src.data(), a.data(), 2);
      p.pow2(L, src.data(), b.data(), 2);
      EXPECT_EQ(a, b) << "L " << L;
    }
    // bytrot has no separate output and works in place, so each form gets its own copy of the
    // source.
    bytes a = src, b = src;
    bytrot(L, a.data(), 2);  // dispatches to the power-of-two form
    bytrot_pow2(L, b.data(), 2);
    EXPECT_EQ(a, b);
    bytes c(src.size()), d(src.size());
    bytadd_a(L, src.data(), c.data(), 1, 77, 2);
    bytadd_a_pow2(L, src.data(), d.data(), 1, 77, 2);
    EXPECT_EQ(c, d);
    bytmult_a(L, src.data(), c.data(), 1, 77, 2);
    bytmult_a_pow2(L, src.data(), d.data(), 1, 77, 2);
    EXPECT_EQ(c, d);
    oneway_k(L, src.data(), c.data(), 1);
    oneway_k_pow2(L, src.data(), d.data(), 1);
    EXPECT_EQ(c, d);
    oneway_m(L, src.data(), c.data(), 1);
    oneway_m_pow2(L, src.data(), d.data(), 1);
    EXPECT_EQ(c, d);
  }
}

// The return value for a one-byte block differs between functions: int_add and oneway_m_keyed
// report 1, the others report 0. In each case the bytes stay as they were, which the marker values
// 7 and 9 show.
TEST(BytmixPrimitives, ShortBlocksAndZeroRounds) {
  unsigned char one[1] = {7}, out[1] = {9};
  EXPECT_EQ(int_add(1, one, 3), 1);
  EXPECT_EQ(one[0], 7);
  for (mix_fn f : {bytmix_a, bytadd, bytmult, bytperm, oneway_k, oneway_m}) {
    EXPECT_EQ(f(1, one, out, 1), 0);
    EXPECT_EQ(out[0], 9);
  }
  EXPECT_EQ(bytrot(1, one, 1), 0);
  EXPECT_EQ(bytadd_a(1, one, out, 1, 1, 2), 0);
  EXPECT_EQ(bytmult_a(1, one, out, 1, 1, 2), 0);
  EXPECT_EQ(oneway_m_keyed(1, one, out, 1, one, 1), 1);
  EXPECT_EQ(oneway_k_keyed(1, one, out, 1, one, 1), 0);
  EXPECT_EQ(out[0], 9);
  bytes src = letters(10), dst(10);
  // Zero rounds counts as success and still writes the output: dst becomes a plain copy of src.
  EXPECT_EQ(bytmult(10, src.data(), dst.data(), 0), 1);
  EXPECT_EQ(dst, src);
}

// Each pair runs one argument outside the accepted range and the value it must act as: sub-rounds
// 261 as 5 in bytadd_a, sub-rounds 11 as 3 in bytmult_a, and the factors 10.5 and -1.0 as 3.0.
TEST(BytmixPrimitives, SubRoundsAndFactorsOutOfRange) {
  bytes src = random_bytes(100, 3), a(100), b(100);
  bytadd_a(100, src.data(), a.data(), 1, 5, 261);
  bytadd_a(100, src.data(), b.data(), 1, 5, 5);
  EXPECT_EQ(a, b);
  bytmult_a(100, src.data(), a.data(), 1, 5, 11);
  bytmult_a(100, src.data(), b.data(), 1, 5, 3);
  EXPECT_EQ(a, b);
  bytadd_f(100, src.data(), a.data(), 1, 5, 10.5);
  bytadd_f(100, src.data(), b.data(), 1, 5, 3.0);
  EXPECT_EQ(a, b);
  longblock_mix(100, src.data(), a.data(), 1, 5, -1.0);
  longblock_mix(100, src.data(), b.data(), 1, 5, 3.0);
  EXPECT_EQ(a, b);
  // A walk of factor 3 equals sub-rounds 3.
  bytadd_a(100, src.data(), b.data(), 1, 5, 3);
  EXPECT_EQ(a.size(), b.size());
  bytadd_f(100, src.data(), a.data(), 1, 5, 3.0);
  EXPECT_EQ(a, b);
}

// Bits are numbered from the lowest bit of byte 0 upward through the block, so bit 8 is the lowest
// bit of b[1]. That is why inverting bit 8 turns b[1] from 0 to 1.
TEST(BytmixPrimitives, BitOperations) {
  unsigned char b[2] = {0x0f, 0x00};
  EXPECT_EQ(bit_get(b, 3), 1);
  EXPECT_EQ(bit_get(b, 4), 0);
  bit_invert(b, 8);
  EXPECT_EQ(b[1], 1);
  bit_set(b, 0, 0);
  EXPECT_EQ(b[0], 0x0e);
  // The first bit gathered becomes the lowest bit of the result: 1 + 2 + 4 + 128 = 0x87.
  EXPECT_EQ(bits_gather(b, 2, 1, 8), 0x87u);  // bits 1..8: 1,1,1,0,0,0,0,1
  EXPECT_EQ(bits_gather(b, 2, 17, 3), 0x7u);  // start 17 mod 16 = 1
  EXPECT_EQ(bits_gather(b, 2, 0, 0), 0u);
  // Runs broken against the old bits: 0000 -> bits 1..3 inverted, then bit 0
  // (old bit 3 = 0 equals bit 0) inverted too.
  unsigned char r[1] = {0x00};
  // The second argument is the index of the last bit, not a count: 3 covers bits 0 to 3, which
  // gives 0x0f.
  bits_break_runs(r, 3);
  EXPECT_EQ(r[0], 0x0f);
  unsigned char z[1] = {0x01};
  // With a last index of 0 the single bit is its own neighbour around the ring. It always equals
  // itself, so it is always inverted, here from 1 to 0.
  bits_break_runs(z, 0);
  EXPECT_EQ(z[0], 0x00);
}

// Fixes the order inside a round: offsets first, then oneway_m_round, then oneway_k_round, each
// working in place on the output of the step before. Swapping the two mixes would change the
// result. The state is loaded and compared as 65 raw bytes.
TEST(BytmixPrimitives, State65DevelopIsTwoRoundsOfPremixAndMixes) {
  state65 s, out, manual;
  bytes src = random_bytes(65, 65);
  std::memcpy(&s, src.data(), 65);
  ASSERT_EQ(s.develop(out), 1);
  bytes m = src;
  for (int i = 0; i < 2; ++i) {
    int_add_offset(65, m.data(), 127, 1);
    oneway_m_round(65, m.data(), m.data());
    oneway_k_round(65, m.data(), m.data());
  }
  std::memcpy(&manual, m.data(), 65);
  EXPECT_EQ(std::memcmp(&out, &manual, 65), 0);
}

// ---- develop functions: failures and argument forms

TEST(BytmixDevelop, RefusalsShowTheirMessages) {
  // Records the messages shown while it is in scope, so that the test can look them up by text or
  // count them.
  ward::test::scripted_responder ui;
  unsigned char one[1] = {5};
  EXPECT_EQ(develop_a(one, 1, 1), 0);
  EXPECT_TRUE(ui.saw("error 2 in develop_a!"));
  // develop_e2 reports its failure under the name develop_e, so a search for the message must use
  // the shorter name.
  EXPECT_EQ(develop_e2(one, 1, 1), 0);
  EXPECT_TRUE(ui.saw("error 2 in develop_e!"));
  EXPECT_EQ(develop_o(one, 1, 1, 2, 0), 0);
  EXPECT_TRUE(ui.saw("error 1 in develop_o!"));
  EXPECT_EQ(develop_l(one, 1, 1, 2, 1, 1), 0);
  EXPECT_TRUE(ui.saw("error add in develop_l!"));
  EXPECT_EQ(one[0], 5);
  bytes b = letters(8), keep = b;
  // Emptying the record first makes the count of two below cover just the two refused path values,
  // 1 and 129.
  ui.clear();
  EXPECT_EQ(develop_x(b.data(), 8, 1, 1), 0);
  EXPECT_EQ(develop_x5(b.data(), 8, 1, 129), 0);
  EXPECT_EQ(ui.texts("info").size(), 2u);
  EXPECT_TRUE(ui.saw("path parameter in develop_x\ndoes not make sense"));
  EXPECT_EQ(b, keep);
  // 128 is accepted, so together with the refused 129 it marks the upper edge of the path range.
  EXPECT_EQ(develop_x(b.data(), 8, 1, 128), 1);
}

TEST(BytmixDevelop, ModeUsesLowByteAndPathsTwoAndThreeAgree) {
  bytes a = letters(10), b = a;
  // The last argument is the mode. 256 has a low byte of 0 and must act as mode 0, and 255 must
  // act as mode 2 in the next pair.
  develop_o(a.data(), 10, 1, 3, 256);
  develop_o(b.data(), 10, 1, 3, 0);
  EXPECT_EQ(a, b);
  a = letters(10);
  b = a;
  develop_o(a.data(), 10, 1, 3, 255);
  develop_o(b.data(), 10, 1, 3, 2);
  EXPECT_EQ(a, b);
  a = random_bytes(300, 1);
  b = a;
  // The fourth argument is the path count: 2 and 1 must give the same block here.
  develop_ln(a.data(), 300, 1, 2, 1, 1);
  develop_ln(b.data(), 300, 1, 1, 1, 1);
  EXPECT_EQ(a, b);
}

TEST(BytmixDevelop, MemoBlockFormEqualsAllocatingForm) {
  memblo table;
  // The table is set up before the call with four blocks of 512 bytes, the same length as the
  // block to be developed.
  table.assign(512, 4);
  bytes a = random_bytes(512, 9), b = a;
  ASSERT_EQ(develop_l_memblo(a.data(), 512, 2, &table), 1);
  ASSERT_EQ(develop_l2(b.data(), 512, 2), 1);
  EXPECT_EQ(a, b);
}

// ---- block table

TEST(BytmixMemblo, AssignAccessAndRefusals) {
  ward::test::scripted_responder ui;
  memblo t;
  // Before assign there are no blocks, so a request returns null and shows a message.
  EXPECT_EQ(t.block(0), nullptr);
  EXPECT_TRUE(ui.saw("illegal request in memblo"));
  t.assign(512, 4);
  ASSERT_TRUE(t.ready());
  std::vector<unsigned char*> seen;
  for (int i = 0; i < 4; ++i) {
    unsigned char* p = t.block(i);
    ASSERT_NE(p, nullptr);
    // Each block is filled over its full 512 bytes with its own index, and the last bytes are read
    // only after all four fills. If two blocks overlapped, a later fill would overwrite an earlier
    // block's value.
    std::memset(p, i, 512);
    seen.push_back(p);
  }
  for (int i = 0; i < 4; ++i) EXPECT_EQ(seen[static_cast<size_t>(i)][511], i);
  ui.clear();
  EXPECT_EQ(t.block(4), nullptr);
  EXPECT_EQ(t.block(-1), nullptr);
  EXPECT_EQ(ui.texts("info").size(), 2u);
  // reassign changes the number of blocks and keeps the block size: index 1 is still valid, index
  // 2 no longer is.
  EXPECT_EQ(t.reassign(2), 1);
  EXPECT_EQ(t.count(), 2);
  EXPECT_EQ(t.size(), 512);
  EXPECT_NE(t.block(1), nullptr);
  EXPECT_EQ(t.block(2), nullptr);
  memblo empty;
  // A table of zero blocks counts as ready although it has no block to hand out, so ready() does
  // not promise that block(0) is usable.
  empty.assign(512, 0);
  EXPECT_TRUE(empty.ready());
  EXPECT_EQ(empty.block(0), nullptr);
}

// ---- identifiers

TEST(BytmixAlgo, IdentifierTable) {
  // Names must match exactly. A small first letter, a trailing space or an empty name gives 1001,
  // the number for an unknown name. The other numbers are those k_develop_v4 and dofeistel take as
  // their last argument: "Vorta_lc" is 9 here and in the Feistel tests.
  const struct {
    const char* id;
    uint32_t number;
  } table[] = {{"Nzjab_6_2", 18}, {"Vorta_3", 19},  {"Vorta_4", 0},    {"Vorta_5", 1},
               {"Vorta_x2", 2},   {"Vorta_x5", 3},  {"Vorta_o2", 4},   {"Vorta_o5", 5},
               {"Vorta_l", 6},    {"Vorta_ls", 7},  {"Qespi_y7", 8},   {"Vorta_lc", 9},
               {"Vorta_ld", 10},  {"Vorta_lb", 11}, {"vlight", 15},    {"vlightx", 16},
               {"threefish", 17}, {"chimera", 20},  {"vorta_lc", 1001}, {"Vorta_lc ", 1001},
               {"Vorta_c", 1001}, {"", 1001},       {"aes", 1001},     {"sha2", 1001}};
  for (const auto& e : table) EXPECT_EQ(algo_number(wxString::FromUTF8(e.id)), e.number) << e.id;
}

// ---- lanes and workers

TEST(BytmixLanes, ThreadedLanesEqualSerialLanes) {
  // The lengths cover the smallest block, an even length, odd primes (13 and 2011) and a power of
  // two. The lane counts start at 1 because the two forms differ at zero lanes, as the next test
  // shows.
  for (int32_t L : {2, 10, 13, 512, 2011}) {
    for (int32_t k = 1; k <= 4; ++k) {
      for (int32_t a : {1, 13, 249}) {
        bytes s = random_bytes(static_cast<size_t>(L), static_cast<unsigned>(L * k + a)), t = s;
        ASSERT_EQ(develop_ln2(s.data(), L, 2, k, a, 1), 1);
        ASSERT_EQ(develop_ln2_thr(t.data(), L, 2, k, a, 1), 1);
        EXPECT_EQ(s, t) << "L " << L << " k " << k << " a " << a;
      }
    }
  }
}

TEST(BytmixLanes, OneLaneIsTheMultiplicativeMixAndZeroLanes) {
  bytes s = random_bytes(100, 4), t = s;
  develop_ln2(s.data(), 100, 1, 1, 3, 2);
  // With one lane the whole function reduces to an offset pass followed by one multiplicative mix.
  // For a = 3 the key of that mix is 9.
  int_add_offset(100, t.data(), 3, 2);
  bytmult_a(100, t.data(), t.data(), 1, 9, 2);
  EXPECT_EQ(s, t);
  // Zero lanes separate the two forms. The serial one leaves the buffer all zero, whatever it
  // held, while the threaded one leaves the buffer with just the offset pass applied.
  develop_ln2(s.data(), 100, 1, 0, 3, 2);
  EXPECT_EQ(s, bytes(100, 0));
  s = random_bytes(100, 5);
  t = s;
  develop_ln2_thr(s.data(), 100, 1, 0, 3, 2);
  int_add_offset(100, t.data(), 3, 2);
  EXPECT_EQ(s, t);
}

TEST(BytmixLanes, OneByteBlockFailsInTheFirstLane) {
  // The first lane refuses a one-byte block, so the call returns 0 and the caller's byte must be
  // unchanged.
  ward::test::scripted_responder ui;
  unsigned char one[1] = {1};
  EXPECT_EQ(develop_ln2(one, 1, 1, 2, 1, 1), 0);
  EXPECT_TRUE(ui.saw("bytadd error in develop_ln2"));
  EXPECT_EQ(one[0], 1);
}

TEST(BytmixLanes, WorkerThatCannotStartLeavesTheBufferAlone) {
  ward::test::scripted_responder ui;
  bytes s = random_bytes(512, 6), keep = s;
  ward::bytmix_detail::set_thread_start_fault(2);  // workers 0 and 1 start, 2 does not
  // Workers already running when a later one fails to start must not have written to the caller's
  // buffer, so the block is compared with its copy afterwards.
  EXPECT_EQ(develop_ln2_thr(s.data(), 512, 1, 4, 1, 1), 0);
  // The fault setting outlives the call, so it is switched off with -1 before anything else starts
  // threads.
  ward::bytmix_detail::set_thread_start_fault(-1);
  EXPECT_EQ(s, keep);
  EXPECT_TRUE(ui.saw("Can't create the thread!"));
  ward::bytmix_detail::set_thread_start_fault(1);
  EXPECT_EQ(develop_l_thr(s.data(), 512, 1, 2, 1, 1), 0);
  ward::bytmix_detail::set_thread_start_fault(-1);
  EXPECT_EQ(s, keep);
}

// Jobs too short to hand over run on the calling thread.
TEST(BytmixLanePool, ShortJobsStayOnTheCallingThread) {
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<std::thread::id> ran(3);
  // One step below the threshold, so this is the largest job size that must stay on the calling
  // thread.
  ward::bytmix_detail::lane_group g(ward::bytmix_detail::lane_pool_min_steps - 1);
  // Each job writes its own slot of a vector sized beforehand, so the jobs share no element and
  // need no lock.
  for (size_t i = 0; i < ran.size(); ++i)
    ASSERT_TRUE(g.run([&ran, i] { ran[i] = std::this_thread::get_id(); }));
  g.wait();
  EXPECT_FALSE(g.on_workers());
  for (const auto& id : ran) EXPECT_EQ(id, caller);
}

// While every worker is held by another caller's jobs, a group still ends:
// its caller runs the jobs no worker has begun.
TEST(BytmixLanePool, BusyWorkersLeaveTheCallerItsOwnJobs) {
  // One mutex guards both the release flag and the done counter.
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  auto hold = [&] {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return release; });
  };
  // Eight jobs block inside hold until release is set. The lambda uses locals of this test by
  // reference, so the thread is joined before they go out of scope.
  std::thread other([&] {
    ward::bytmix_detail::lane_group busy;
    for (int i = 0; i < 8; ++i) busy.run(hold);
    busy.wait();
  });
  int done = 0;
  {
    ward::bytmix_detail::lane_group mine;
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(mine.run([&done, &m] {
      std::lock_guard<std::mutex> lock(m);
      ++done;
    }));
    // This wait must return while release is still false. If the group depended on a held worker,
    // the test would hang here rather than report a failure.
    mine.wait();
  }
  EXPECT_EQ(done, 4);
  {
    // The flag is set under the mutex, so a waiter cannot check it, miss the notification and then
    // sleep for good.
    std::lock_guard<std::mutex> lock(m);
    release = true;
  }
  cv.notify_all();
  other.join();
}

TEST(BytmixLanes, LongBlockThreadsKeyBothLanesWithA) {
  for (int32_t p : {2, 3, 4, 5}) {
    bytes s = random_bytes(200, static_cast<unsigned>(p)), t = s;
    ASSERT_EQ(develop_l_thr(s.data(), 200, 1, p, 1, 1), 1);
    // First pair: additive and multiplicative both keyed 1.
    bytes A = t;
    // The first pair is chained: B starts from the already offset A and gets the same offsets a
    // second time. A then takes the additive mix and B the multiplicative one.
    int_add_offset(200, A.data(), 1, 1);
    bytes B = A;
    int_add_offset(200, B.data(), 1, 1);
    bytadd_a(200, A.data(), A.data(), 1, 1, 2);
    bytmult_a(200, B.data(), B.data(), 1, 1, 2);
    bytes R(200);
    for (size_t i = 0; i < 200; ++i) R[i] = A[i] ^ B[i];
    // Later pairs start again from the original block, with offsets 1 + i. There are (p + 1) / 2 -
    // 1 of them: none for p = 2, one for 3 and 4, two for 5.
    for (int32_t i = 1; i < (p + 1) / 2; ++i) {
      bytes X = t;
      int_add_offset(200, X.data(), 1 + i, 1 + i);
      bytes Y = X;
      bytadd_a(200, X.data(), X.data(), 1, 1 + i, 2);
      for (size_t j = 0; j < 200; ++j) R[j] ^= X[j];
      // The multiplicative half of a later pair exists only for an even p, with key 7 + i, so 8
      // for i = 1. For p = 5 both later pairs add just their additive lane, which makes four lanes
      // in the XOR.
      if (p % 2 == 0) {
        int_add_offset(200, Y.data(), 1 + i, 1 + i);
        bytmult_a(200, Y.data(), Y.data(), 1, 7 + i, 2);
        for (size_t j = 0; j < 200; ++j) R[j] ^= Y[j];
      }
    }
    EXPECT_EQ(s, R) << "paths " << p;
  }
}

TEST(BytmixKdev, FourWorkersEqualSerialDevelopment) {
  const bytes tail = random_bytes(64, 77);
  for (uint32_t number : {6u, 9u, 10u, 16u}) {
    std::vector<bytes> serial, threaded;
    for (int i = 0; i < 4; ++i) serial.push_back(random_bytes(480, 100 + static_cast<unsigned>(i)));
    threaded = serial;
    for (auto& b : serial)
      ASSERT_EQ(k_develop_v4(480, b.data(), 0, nullptr, 64, tail.data(), 3, number), 1);
    // Starting at 0 means a worker that does not store its result shows up as a failure. Each
    // worker has its own slot and its own block, and they share only the constant tail.
    unsigned char results[4] = {0, 0, 0, 0};
    std::vector<std::unique_ptr<kdev_thr>> workers;
    for (int i = 0; i < 4; ++i) {
      workers.emplace_back(new kdev_thr(480, threaded[static_cast<size_t>(i)].data(), 0, nullptr,
                                        64, tail.data(), 3, number, &results[i]));
      ASSERT_EQ(workers.back()->Create(), wxTHREAD_NO_ERROR);
      ASSERT_EQ(workers.back()->Run(), wxTHREAD_NO_ERROR);
    }
    // The results and blocks may be read only after Wait has returned for every worker. The worker
    // objects and the buffers they point to have to live until then.
    for (auto& w : workers) w->Wait();
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(results[i], 1);
      EXPECT_EQ(threaded[static_cast<size_t>(i)], serial[static_cast<size_t>(i)]) << number;
    }
  }
}

// ---- key development

TEST(BytmixKdev, SpansAndOutputWindow) {
  const bytes block = random_bytes(512, 11), chain = random_bytes(512, 12);
  // Numbers 0..3 develop only the first L bytes: the output ends with the
  // first T/2 tail bytes unchanged.
  bytes b = block;
  // The work area is block XOR chain followed by the 512-byte tail, and the output is 512 bytes
  // starting at T/2 = 256. Its first half comes from developed bytes 256 to 511, its second half
  // from the untouched tail bytes 0 to 255.
  ASSERT_EQ(k_develop_v4(512, b.data(), 512, chain.data(), 512, chain.data(), 1, 0), 1);
  bytes w(512);
  for (size_t i = 0; i < 512; ++i) w[i] = block[i] ^ chain[i];
  develop_e(w.data(), 512, 1);
  EXPECT_TRUE(std::equal(b.begin(), b.begin() + 256, w.begin() + 256));
  EXPECT_TRUE(std::equal(b.begin() + 256, b.end(), chain.begin()));
  // Numbers 4..6 with L = 512, T = 64: windows W[0..512) then W[64..576).
  const bytes tail = random_bytes(64, 13);
  b = block;
  ASSERT_EQ(k_develop_v4(512, b.data(), 0, nullptr, 64, tail.data(), 2, 6), 1);
  bytes W(block);
  W.insert(W.end(), tail.begin(), tail.end());
  // The work area is 512 + 64 = 576 bytes, so the second window starts at 576 - 512 = 64. The
  // windows overlap and the second works on the output of the first, so their order matters. The
  // result is read from T/2 = 32.
  develop_l2(W.data(), 512, 2);
  develop_l2(W.data() + 64, 512, 2);
  EXPECT_TRUE(std::equal(b.begin(), b.end(), W.begin() + 32));
  // L = 480, T = 32: N = 512 is developed at once.
  b.assign(block.begin(), block.begin() + 480);
  ASSERT_EQ(k_develop_v4(480, b.data(), 0, nullptr, 32, tail.data(), 1, 4), 1);
  W.assign(block.begin(), block.begin() + 480);
  W.insert(W.end(), tail.begin(), tail.begin() + 32);
  develop_o(W.data(), 512, 1, 2, 0);
  EXPECT_TRUE(std::equal(b.begin(), b.end(), W.begin() + 16));
  // Odd tail: the window starts at W[2].
  b.assign(block.begin(), block.begin() + 100);
  // T/2 is a whole-number division: 5 / 2 = 2. All 100 + 5 bytes are developed together, and bytes
  // 2 to 101 are returned.
  ASSERT_EQ(k_develop_v4(100, b.data(), 0, nullptr, 5, tail.data(), 1, 9), 1);
  W.assign(block.begin(), block.begin() + 100);
  W.insert(W.end(), tail.begin(), tail.begin() + 5);
  develop_ln(W.data(), 105, 1, 3, 1, 1);
  EXPECT_TRUE(std::equal(b.begin(), b.end(), W.begin() + 2));
}

TEST(BytmixKdev, UnknownNumberIsRefused) {
  ward::test::scripted_responder ui;
  bytes b = letters(10), keep = b;
  // 17 has a name in the identifier table, yet key development refuses it. The refusal must leave
  // the block alone.
  EXPECT_EQ(k_develop_v4(10, b.data(), 0, nullptr, 0, nullptr, 1, 17), 0);
  EXPECT_TRUE(ui.saw("unknown algorithm in k_develop_v4"));
  EXPECT_EQ(b, keep);
}

TEST(BytmixKdev, KeyedMixesAndPreparedKey) {
  bytes out(8, 0xaa);
  bytes src = letters(8);
  // Zero rounds here fills the output with zeros, unlike bytmult, where zero rounds copies the
  // input.
  ASSERT_EQ(kbytmixx(8, src.data(), out.data(), 0), 1);
  EXPECT_EQ(out, bytes(8, 0));
  unsigned char one[1] = {3};
  EXPECT_EQ(kbytmix1(1, one, one), 0);
  // K = 3, S = 8: P = k0 k1 k2 (3^k0) (4^k1) (5^k2) (6^k0) (7^k1), XOR block.
  const unsigned char key[3] = {0x10, 0x20, 0x30};
  bytes block = letters(8), P = {0x10, 0x20, 0x30, 3 ^ 0x10, 4 ^ 0x20, 5 ^ 0x30, 6 ^ 0x10, 7 ^ 0x20};
  // The block is XORed in after the key has been stretched. For example P[3] is 3 ^ 0x10 = 0x13,
  // and with the letter 0x64 it becomes 0x77.
  for (size_t i = 0; i < 8; ++i) P[i] ^= block[i];
  ASSERT_EQ(k_develop_b(block.data(), 8, key, 3, 1), 1);
  develop_b(P.data(), 8, 1);
  EXPECT_EQ(block, P);
}

// ---- expansion and co-development

TEST(BytmixExpand, CyclicFillAndCut) {
  const bytes key = random_bytes(16, 21);
  // The 16 key bytes are repeated to fill 144 bytes, nine copies, and then developed as one block.
  // The result belongs to the caller and is released with free.
  unsigned char* p = bytmixmalloc_o(16, key.data(), 2, 2, 144, 0);
  ASSERT_NE(p, nullptr);
  bytes w;
  for (int i = 0; i < 9; ++i) w.insert(w.end(), key.begin(), key.end());
  develop_o(w.data(), 144, 2, 2, 0);
  EXPECT_EQ(bytes(p, p + 144), w);
  std::free(p);
  const bytes big = random_bytes(512, 22);
  // When the output is shorter than the input, the full 512 bytes are developed first and then cut
  // to 48. Cutting first would give other bytes.
  p = develop_l_malloc(512, big.data(), 1, 48);
  ASSERT_NE(p, nullptr);
  w = big;
  develop_l2(w.data(), 512, 1);
  EXPECT_EQ(bytes(p, p + 48), bytes(w.begin(), w.begin() + 48));
  std::free(p);
}

TEST(BytmixExpand, CoDevelopmentCapsAt32000Bytes) {
  const bytes data = random_bytes(40000, 23);
  bytes s1 = random_bytes(512, 24), s2 = s1, s3 = s1;
  ASSERT_EQ(co_develop_l2(s1.data(), 512, data.data(), 40000, 1), 1);
  // The state counts toward the cap: 32000 - 512 = 31488 data bytes are used, so any data beyond
  // that has no effect.
  ASSERT_EQ(co_develop_l2(s2.data(), 512, data.data(), 31488, 1), 1);
  EXPECT_EQ(s1, s2);
  ASSERT_EQ(co_develop_ln2(s3.data(), 512, data.data(), 0, 1, 2, 1), 1);
  bytes alone = s2;
  // s2 has been changed by its own call, so the starting state is rebuilt from its seed. With no
  // data, co-development must equal developing the state alone.
  alone = random_bytes(512, 24);
  develop_ln2_thr(alone.data(), 512, 1, 2, 1, 1);
  EXPECT_EQ(s3, alone);
  EXPECT_EQ(co_develop_ln2_b(s3.data(), 0, data.data(), 10, 1, 2, 1), 0);
}

// ---- Feistel network

TEST(BytmixFeistel, RoundTripsOverLengthsAndNumbers) {
  // Round key of 16 bytes: numbers 0..3 return the undeveloped tail in the
  // last K/2 bytes of the round value, so a key of 2h bytes or more would
  // make the round value constant.
  const bytes key = random_bytes(16, 31), mask = random_bytes(24, 32);
  for (uint32_t number : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 13u, 15u, 16u, 18u, 19u, 20u}) {
    for (int32_t n : {34, 64, 100}) {
      bytes plain = random_bytes(static_cast<size_t>(n), number * 100 + static_cast<unsigned>(n));
      bytes c(plain.size()), d(plain.size());
      ASSERT_EQ(dofeistel(n, 16, plain.data(), c.data(), key.data(), 4, 1, 24, mask.data(), number), 1);
      EXPECT_NE(c, plain) << number << " " << n;
      // A negative round count runs the network backwards. 252 acts as -4 and 260 as 4, as if the
      // count were read as a signed byte, so 252 undoes 4 and -4 undoes 260.
      ASSERT_EQ(dofeistel(n, 16, c.data(), d.data(), key.data(), 252, 1, 24, mask.data(), number), 1);
      EXPECT_EQ(d, plain) << number << " " << n;
      ASSERT_EQ(dofeistel(n, 16, plain.data(), d.data(), key.data(), 260, 1, 0, nullptr, number), 1);
      // Input and output are the same buffer here, so the network must also work in place.
      ASSERT_EQ(dofeistel(n, 16, d.data(), d.data(), key.data(), -4, 1, 0, nullptr, number), 1);
      EXPECT_EQ(d, plain) << number << " " << n << " (no mask)";
    }
  }
}

// One round puts the old right half on the left, and the old left half XOR the round value on the
// right. The round value is made from the right half by roundfun, which overwrites its argument,
// hence the copy F.
TEST(BytmixFeistel, OneRoundLayout) {
  const bytes key = random_bytes(16, 41);
  bytes in = letters(8), out(8);
  ASSERT_EQ(dofeistel(8, 16, in.data(), out.data(), key.data(), 1, 1, 0, nullptr, 9), 1);
  bytes F(in.begin() + 4, in.end());
  roundfun(4, 16, F.data(), key.data(), 1, 0, nullptr, 9);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(out[i], in[4 + i]);
    EXPECT_EQ(out[4 + i], in[i] ^ F[i]);
  }
  bytes untouched(8, 0x55);
  // Zero rounds reports success but writes nothing, so the output keeps its old content and is not
  // a copy of the input.
  EXPECT_EQ(dofeistel(8, 16, in.data(), untouched.data(), key.data(), 0, 1, 0, nullptr, 9), 1);
  EXPECT_EQ(untouched, bytes(8, 0x55));
}

TEST(BytmixFeistel, RefusalsAndMessages) {
  ward::test::scripted_responder ui;
  const bytes key = random_bytes(16, 42);
  bytes in = letters(10), out(10, 0x55);
  EXPECT_EQ(dofeistel(1, 16, in.data(), out.data(), key.data(), 1, 1, 0, nullptr, 9), 0);
  EXPECT_TRUE(ui.saw("block too small"));
  ui.clear();
  EXPECT_EQ(dofeistel(8, 16, in.data(), out.data(), key.data(), 1, 1, 0, nullptr, 17), 0);
  auto shown = ui.texts("info");
  // Two messages are expected in this order: first from the round function, then from the network
  // that called it. The size is asserted first because the next lines index into the list.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], "Error: unknown algorithm number in roundfun!");
  EXPECT_EQ(shown[1], "roundfun ERROR!");
  ui.clear();
  EXPECT_EQ(dofeistel_named(8, 16, in.data(), out.data(), key.data(), 1, 1, "Vorta_lz"), 0);
  // An unknown name is refused silently, so a caller has only the return value to go by.
  EXPECT_TRUE(ui.texts("info").empty());
  EXPECT_EQ(out, bytes(10, 0x55));
  EXPECT_EQ(dofeistel_named(8, 16, in.data(), out.data(), key.data(), 1, 1, "Vorta_lc"), 1);
  bytes direct(10, 0x55);
  dofeistel(8, 16, in.data(), direct.data(), key.data(), 1, 1, 0, nullptr, 9);
  // Both outputs are 10 bytes for a block of 8, so the comparison also shows that the last two
  // bytes keep their 0x55 filling.
  EXPECT_EQ(out, direct);
}

// Mended: an odd block length used to leave the last byte in clear while the
// call reported success.
TEST(BytmixFeistel, OddLengthIsRefused) {
  ward::test::scripted_responder ui;
  const bytes key = random_bytes(16, 43);
  bytes in = letters(9), out(9, 0x55);
  EXPECT_EQ(dofeistel(9, 16, in.data(), out.data(), key.data(), 4, 1, 0, nullptr, 9), 0);
  EXPECT_TRUE(ui.saw("blocklen must be even"));
  // The refusal comes before any output is written, so no partly processed block reaches the
  // caller.
  EXPECT_EQ(out, bytes(9, 0x55));
}

// Mended: number 6 without a mask used to ignore the round key, so the
// cipher did not depend on the key at all.
TEST(BytmixFeistel, VortaLRoundWithoutMaskDependsOnTheKey) {
  ward::test::scripted_responder ui;
  const bytes k1 = random_bytes(16, 44), k2 = random_bytes(16, 45);
  bytes in = random_bytes(64, 46), c1(64), c2(64);
  ASSERT_EQ(dofeistel_named(64, 16, in.data(), c1.data(), k1.data(), 4, 2, "Vorta_l"), 1);
  ASSERT_EQ(dofeistel_named(64, 16, in.data(), c2.data(), k2.data(), 4, 2, "Vorta_l"), 1);
  EXPECT_NE(c1, c2);
  // With a mask the round stays as it was: half XOR mask, developed alone.
  const bytes mask = random_bytes(32, 47);
  bytes half(in.begin(), in.begin() + 32), manual = half;
  // The mask is as long as the half. The hand-made value uses no byte of k1, so with a mask
  // present number 6 does not depend on the round key.
  ASSERT_EQ(roundfun(32, 16, half.data(), k1.data(), 2, 32, mask.data(), 6), 1);
  for (size_t i = 0; i < 32; ++i) manual[i] ^= mask[i];
  develop_l2(manual.data(), 32, 2);
  EXPECT_EQ(half, manual);
  // No key material at all is refused.
  EXPECT_EQ(roundfun(32, 0, half.data(), nullptr, 2, 0, nullptr, 6), 0);
  EXPECT_EQ(dofeistel(64, 0, in.data(), c1.data(), nullptr, 4, 2, 0, nullptr, 9), 0);
}

TEST(BytmixFeistel, NzjabRoundWorkArea) {
  // h = 4, K = 8: W = half, key, bytes 12..19; the round value is D[4..8).
  const bytes key = random_bytes(8, 48);
  bytes half = letters(4), out(4);
  ASSERT_EQ(kbytmixx_feistel(4, half.data(), out.data(), 8, key.data(), 1, 20, 0, nullptr), 1);
  bytes W = half;
  W.insert(W.end(), key.begin(), key.end());
  // The filling bytes hold their own index in the work area, 12 to 19, which brings 4 + 8 bytes up
  // to the requested 20.
  for (int i = 12; i < 20; ++i) W.push_back(static_cast<unsigned char>(i));
  bytes D(20);
  kbytmixx(20, W.data(), D.data(), 1);
  EXPECT_EQ(out, bytes(D.begin() + 4, D.begin() + 8));
}

}  // namespace
