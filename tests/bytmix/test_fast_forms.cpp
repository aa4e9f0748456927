// The branch-free mixes with their running remainders against the mixes as
// first built (reference_mixes.cpp): identical bytes over lengths that take
// every reducer form (general below 257, wide, powers of two), keys that keep
// the running remainders valid and keys that make them wrap, rounds and
// sub-rounds.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bytmix/bytmix.h"
#include "bytmix/bytmix_internal.h"
#include "bytmix/reference_mixes.h"

namespace {

typedef std::vector<unsigned char> bytes;
namespace ref = bytmix_reference;

bytes random_bytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  bytes b(n);
  for (auto& c : b) c = static_cast<unsigned char>(gen());
  return b;
}

const int32_t lengths[] = {2, 3, 255, 256, 257, 511, 512, 2011, 4096, 32000};
// Small keys keep the running sums far from 2^32; the large ones make them
// wrap within a pass or from one round to the next.
const uint32_t keys[] = {0, 6, 261, 0x10000, 0xfffe0000u, 0xffffffffu};
struct rounds_case {
  int32_t rounds, sub;
};
const rounds_case round_cases[] = {{0, 2}, {1, 0}, {1, 1}, {2, 2}, {3, 3}, {1, 10}, {1, 200}};

typedef int (*plain_mix)(int32_t, const unsigned char*, unsigned char*, int32_t);
typedef int (*keyed_mix)(int32_t, const unsigned char*, unsigned char*, int32_t, uint32_t, int32_t);
typedef int (*factor_mix)(int32_t, const unsigned char*, unsigned char*, int32_t, uint32_t, double);

int rot_fast(int32_t L, const unsigned char* s, unsigned char* d, int32_t r) {
  if (s != d) std::copy(s, s + L, d);
  return bytrot(L, d, r);
}
int rot_ref(int32_t L, const unsigned char* s, unsigned char* d, int32_t r) {
  if (s != d) std::copy(s, s + L, d);
  return ref::bytrot(L, d, r);
}
int swapped_fast(int32_t L, const unsigned char* s, unsigned char* d, int32_t r, uint32_t k,
                 double f) {
  return vlight_mult_swapped(static_cast<uint32_t>(L), s, d, r, k, f);
}

struct plain_pair {
  const char* name;
  plain_mix fast, reference;
} const plain_mixes[] = {
    {"bytmix_a", bytmix_a, ref::bytmix_a}, {"bytadd", bytadd, ref::bytadd},
    {"bytmult", bytmult, ref::bytmult},    {"bytperm", bytperm, ref::bytperm},
    {"bytrot", rot_fast, rot_ref},         {"oneway_k", oneway_k, ref::oneway_k},
    {"oneway_m", oneway_m, ref::oneway_m},
};
struct keyed_pair {
  const char* name;
  keyed_mix fast, reference;
} const keyed_mixes[] = {
    {"bytadd_a", bytadd_a, ref::bytadd_a},
    {"bytmult_a", bytmult_a, ref::bytmult_a},
};
struct factor_pair {
  const char* name;
  factor_mix fast, reference;
} const factor_mixes[] = {
    {"bytadd_f", bytadd_f, ref::bytadd_f},
    {"vlight_mult_swapped", swapped_fast,
     [](int32_t L, const unsigned char* s, unsigned char* d, int32_t r, uint32_t k, double f) {
       return ref::vlight_mult_swapped(static_cast<uint32_t>(L), s, d, r, k, f);
     }},
    {"longblock_mix", longblock_mix, ref::longblock_mix},
};

std::string where(const char* name, int32_t L, long long key, int32_t rounds, double sub) {
  return std::string(name) + " L " + std::to_string(L) + " key " + std::to_string(key) +
         " rounds " + std::to_string(rounds) + " sub " + std::to_string(sub);
}

TEST(BytmixFastForms, UnkeyedMixesEqualTheReference) {
  for (int32_t L : lengths) {
    const bytes src = random_bytes(static_cast<size_t>(L), static_cast<unsigned>(L) + 1);
    for (const plain_pair& m : plain_mixes)
      for (int32_t rounds : {0, 1, 2, 3}) {
        bytes a(src.size()), b(src.size());
        ASSERT_EQ(m.fast(L, src.data(), a.data(), rounds),
                  m.reference(L, src.data(), b.data(), rounds));
        ASSERT_EQ(a, b) << where(m.name, L, -1, rounds, 0);
      }
  }
}

TEST(BytmixFastForms, KeyedMixesEqualTheReference) {
  for (int32_t L : lengths) {
    const bytes src = random_bytes(static_cast<size_t>(L), static_cast<unsigned>(L) + 2);
    for (uint32_t key : keys)
      for (const rounds_case& rc : round_cases) {
        for (const keyed_pair& m : keyed_mixes) {
          bytes a(src.size()), b(src.size());
          ASSERT_EQ(m.fast(L, src.data(), a.data(), rc.rounds, key, rc.sub),
                    m.reference(L, src.data(), b.data(), rc.rounds, key, rc.sub));
          ASSERT_EQ(a, b) << where(m.name, L, key, rc.rounds, rc.sub);
        }
        const double factor = rc.sub > 10 ? 2.5 : rc.sub;
        for (const factor_pair& m : factor_mixes) {
          bytes a(src.size()), b(src.size());
          ASSERT_EQ(m.fast(L, src.data(), a.data(), rc.rounds, key, factor),
                    m.reference(L, src.data(), b.data(), rc.rounds, key, factor));
          ASSERT_EQ(a, b) << where(m.name, L, key, rc.rounds, factor);
        }
      }
  }
}

// Every length up to 600 (the general form, 256, the first wide lengths,
// 512) with one round and a short walk, in place.
TEST(BytmixFastForms, EveryShortLengthInPlace) {
  for (int32_t L = 2; L <= 600; ++L) {
    const bytes src = random_bytes(static_cast<size_t>(L), static_cast<unsigned>(L) + 3);
    for (const plain_pair& m : plain_mixes) {
      bytes a = src, b = src;
      m.fast(L, a.data(), a.data(), 1);
      m.reference(L, b.data(), b.data(), 1);
      ASSERT_EQ(a, b) << where(m.name, L, -1, 1, 0);
    }
    for (const keyed_pair& m : keyed_mixes) {
      bytes a = src, b = src;
      m.fast(L, a.data(), a.data(), 1, 6, 2);
      m.reference(L, b.data(), b.data(), 1, 6, 2);
      ASSERT_EQ(a, b) << where(m.name, L, 6, 1, 2);
    }
  }
}

// The unkeyed running sums grow by about 128 per step and wrap at 2^32 only
// after some 2^25 steps: long runs on a short block cross that point.
TEST(BytmixFastForms, RunningSumsPastTwoToThe32) {
  const int32_t L = 257;
  const bytes src = random_bytes(L, 9);
  struct {
    plain_mix fast, reference;
    int32_t rounds;
  } const runs[] = {{bytmult, ref::bytmult, 70000}, {bytadd, ref::bytadd, 140000}};
  for (const auto& run : runs) {
    bytes a(src.size()), b(src.size());
    run.fast(L, src.data(), a.data(), run.rounds);
    run.reference(L, src.data(), b.data(), run.rounds);
    EXPECT_EQ(a, b) << run.rounds;
  }
}

// The pre-mix runs sixteen bytes at a time: lengths around those blocks,
// starts and steps past a byte.
TEST(BytmixFastForms, PremixEqualsTheReference) {
  const struct {
    uint32_t start, step;
  } cases[] = {{0, 0}, {17, 3}, {255, 255}, {0x12345, 0x1ff}};
  for (int32_t L : {2, 3, 15, 16, 17, 18, 31, 32, 33, 48, 255, 512, 2011, 4096})
    for (const auto& c : cases) {
      const bytes src = random_bytes(static_cast<size_t>(L), static_cast<unsigned>(L) + c.step);
      bytes a = src, b = src;
      ASSERT_EQ(int_add_offset(L, a.data(), c.start, c.step), 1);
      ref::premix(L, b.data(), c.start, c.step);
      EXPECT_EQ(a, b) << "L " << L << " start " << c.start << " step " << c.step;
    }
}

TEST(BytmixFastForms, DevelopLn2EqualsTheReference) {
  for (int32_t L : {2, 255, 512, 2011}) {
    const bytes src = random_bytes(static_cast<size_t>(L), static_cast<unsigned>(L) + 4);
    for (int32_t lanes : {1, 2, 4})
      for (int32_t a : {1, 13, 249}) {
        bytes x = src, y = src;
        ASSERT_EQ(develop_ln2(x.data(), L, 2, lanes, a, 3), 1);
        ASSERT_EQ(ref::develop_ln2(y.data(), L, 2, lanes, a, 3), 1);
        EXPECT_EQ(x, y) << "L " << L << " lanes " << lanes << " a " << a;
      }
  }
}

}  // namespace
