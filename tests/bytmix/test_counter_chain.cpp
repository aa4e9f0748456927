/*
 * Checks a function that writes counters into n-byte blocks, runs each block through the primitive
 * chosen by name and tallies V * 256 of the resulting bytes in a 256-entry table. With no rounds
 * the expected tallies follow from the counters alone; with rounds they are rebuilt by calling the
 * primitives directly. A scripted responder stands in where messages matter, so a test can require
 * silence or count the refusals.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <numeric>
#include <string>

#include "bytmix/bytmix.h"
#include "bytmix/counter_chain.h"
#include "support/scripted_responder.h"

namespace {

using freq = std::array<int32_t, 256>;

const char* const all_tests[] = {"bytadd_solo", "bytadd_a_solo", "bytmult_solo", "bytmult_a_solo",
                                 "bytperm_solo", "mult_add", "mult_a_add", "mult_a_add_a",
                                 "add_mult", "add_a_mult_a", "int_add", "int_add_combl",
                                 "dev_a_half", "dev_a_full", "dev_e"};

// With no rounds the chained tests leave the counter bytes as they are, so
// the table shows the counter layout: block k = k as n little-endian bytes.
TEST(CounterChain, CountsExactlyVTimes256CounterBytes) {
  ward::test::scripted_responder r;
  freq t;
  // n = 16: blocks 0..15, one non-zero byte each (block 0 has none).
  ASSERT_EQ(counter_chain_freq(t.data(), 1, 16, wxT("mult_add"), 0), 1);
  EXPECT_EQ(t[0], 16 + 15 * 15);
  for (int v = 1; v < 16; ++v) EXPECT_EQ(t[v], 1) << v;
  EXPECT_EQ(std::accumulate(t.begin(), t.end(), 0), 256);
  // n = 100: three blocks, the last counted only up to byte 55.
  ASSERT_EQ(counter_chain_freq(t.data(), 1, 100, wxT("int_add_combl"), -2), 1);
  // 256 bytes make two blocks of 100 and 56 bytes of a third, giving 100, 99 and 55 zeros. A round
  // count of -2 acts as 0 here, and the counts left by the call before must not be added in.
  EXPECT_EQ(t[0], 100 + 99 + 55);
  EXPECT_EQ(t[1], 1);
  EXPECT_EQ(t[2], 1);
  // n = 2, V = 300: counters 0..38399, the high byte running up to 149.
  ASSERT_EQ(counter_chain_freq(t.data(), 300, 2, wxT("add_mult"), 0), 1);
  freq want{};
  for (int k = 0; k < 38400; ++k) {
    ++want[k & 0xff];
    ++want[k >> 8];
  }
  EXPECT_EQ(t, want);
  EXPECT_TRUE(r.log().empty());
}

TEST(CounterChain, AppliesTheNamedPrimitiveToEachBlock) {
  freq t, want{};
  ASSERT_EQ(counter_chain_freq(t.data(), 1, 16, wxT("bytadd_solo"), 3), 1);
  for (int k = 0; k < 16; ++k) {
    unsigned char b[16] = {static_cast<unsigned char>(k)};
    bytadd(16, b, b, 3);
    for (unsigned char v : b) ++want[v];
  }
  EXPECT_EQ(t, want);
  want.fill(0);
  ASSERT_EQ(counter_chain_freq(t.data(), 1, 32, wxT("dev_a_half"), 2), 1);
  for (int k = 0; k < 8; ++k) {
    // The dev form starts its counter at 17, so the eight blocks that make up 256 bytes begin with
    // 17 to 24.
    unsigned char b[32] = {static_cast<unsigned char>(k + 17)};
    int_add(32, b, 3);
    bytmix_a(32, b, b, 2);
    bytrot(32, b, 2);
    for (unsigned char v : b) ++want[v];
  }
  EXPECT_EQ(t, want);
}

TEST(CounterChain, EveryTestNameFillsTheTable) {
  ward::test::scripted_responder r;
  for (const char* name : all_tests) {
    freq t;
    // The filler shows up in the sum unless the table is cleared first: 512 counts on top of it
    // would give -768.
    t.fill(-5);
    ASSERT_EQ(counter_chain_freq(t.data(), 2, 64, wxString::FromAscii(name), 2), 1) << name;
    EXPECT_EQ(std::accumulate(t.begin(), t.end(), 0), 512) << name;
  }
  EXPECT_TRUE(r.log().empty());
}

TEST(CounterChain, RefusesUnknownNamesAndEmptyBlocks) {
  ward::test::scripted_responder r;
  freq t;
  t.fill(-5);
  // Names match whole and by case, and a refusal leaves the table untouched.
  EXPECT_EQ(counter_chain_freq(t.data(), 1, 16, wxT("Bytadd_solo"), 1), 0);
  EXPECT_EQ(counter_chain_freq(t.data(), 1, 16, wxT("bytadd"), 1), 0);
  for (int32_t v : t) ASSERT_EQ(v, -5);
  EXPECT_EQ(counter_chain_freq(t.data(), 1, 0, wxT("mult_add"), 0), 0);
  for (int32_t v : t) ASSERT_EQ(v, -5);
  EXPECT_EQ(r.texts("info").size(), 3u);
  EXPECT_EQ(r.texts("info")[0], wxT("unknown test in counter chain freq"));
}

TEST(CounterChain, OneByteCounterWrapsAround) {
  ward::test::scripted_responder r;
  freq t, want;
  // 512 one-byte blocks count 0 to 511, so each byte value comes up twice.
  want.fill(2);
  ASSERT_EQ(counter_chain_freq(t.data(), 2, 1, wxT("mult_add"), 0), 1);
  EXPECT_EQ(t, want);
  EXPECT_TRUE(r.log().empty());
}

}  // namespace
