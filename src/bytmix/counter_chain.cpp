/*
 * Measures how evenly a named mixing chain spreads byte values when it is fed consecutive counter
 * values. counter_chain_freq turns the name into a chain kind once; then, for each counter value,
 * it copies the n bytes into a work buffer, lets apply mix that copy in place and tallies the
 * result. The counter itself is not mixed, so the inputs stay consecutive. Name and block size are
 * tested before the table is cleared, so a refused call leaves the caller's counts as they were.
 */
#include "bytmix/counter_chain.h"

#include <algorithm>
#include <vector>

#include "bytmix/bytmix.h"
#include "common/messages.h"
#include "longnumber/longnumber.h"

namespace {

enum class chain {
  bytadd_solo, bytadd_a_solo, bytmult_solo, bytmult_a_solo, bytperm_solo, mult_add, mult_a_add,
  mult_a_add_a, add_mult, add_a_mult_a, int_add, int_add_combl, dev_a_half, dev_a_full, dev_e,
  unknown
};

chain chain_named(const wxString& name) {
  static const struct {
    const char* name;
    chain kind;
  } names[] = {{"bytadd_solo", chain::bytadd_solo},   {"bytadd_a_solo", chain::bytadd_a_solo},
               {"bytmult_solo", chain::bytmult_solo}, {"bytmult_a_solo", chain::bytmult_a_solo},
               {"bytperm_solo", chain::bytperm_solo}, {"mult_add", chain::mult_add},
               {"mult_a_add", chain::mult_a_add},     {"mult_a_add_a", chain::mult_a_add_a},
               {"add_mult", chain::add_mult},         {"add_a_mult_a", chain::add_a_mult_a},
               {"int_add", chain::int_add},           {"int_add_combl", chain::int_add_combl},
               {"dev_a_half", chain::dev_a_half},     {"dev_a_full", chain::dev_a_full},
               {"dev_e", chain::dev_e}};
  for (const auto& n : names)
    if (name == tr(wxString::FromAscii(n.name))) return n.kind;
  return chain::unknown;
}

// Byte 0 += 17, then the running-sum diffusion with increment 3.
void seed_sums(unsigned char* w, int32_t n) {
  // A one-byte block has no neighbour to sum with, so it passes unchanged.
  if (n < 2) return;
  // Adding 17 here and then calling int_add matches int_add_offset with start 17 and step 3, the
  // pre-mix develop_a gives its block.
  w[0] = static_cast<unsigned char>(w[0] + 17);
  int_add(n, w, 3);
}

// The results of the primitives are not looked at: a primitive that refuses
// the block leaves it as it is.
bool apply(chain kind, unsigned char* w, int32_t n, int32_t c) {
  switch (kind) {
    case chain::bytadd_solo: bytadd(n, w, w, c); break;
    case chain::bytadd_a_solo: bytadd_a(n, w, w, c, 1, 3); break;
    case chain::bytmult_solo: bytmult(n, w, w, c); break;
    case chain::bytmult_a_solo: bytmult_a(n, w, w, c, 1, 3); break;
    case chain::bytperm_solo: bytperm(n, w, w, c); break;
    // The block branch of develop_a alone, without the XOR with the copy's branch.
    case chain::dev_a_half:
      seed_sums(w, n);
      bytmix_a(n, w, w, c);
      bytrot(n, w, c);
      break;
    case chain::dev_a_full: develop_a(w, n, c); break;
    case chain::dev_e: develop_e(w, n, c); break;
    case chain::unknown: return false;
    // Compound chains alternate their primitives c times with one round each: for c = 2, mult_add
    // runs mult, add, mult, add, not two mult rounds and then two add rounds. A count of zero or
    // less leaves the block as it is.
    default:
      for (int32_t i = 0; i < c; ++i) {
        switch (kind) {
          case chain::mult_add:
            bytmult(n, w, w, 1);
            bytadd(n, w, w, 1);
            break;
          case chain::mult_a_add:
            bytmult_a(n, w, w, 1, 5, 3);
            bytadd(n, w, w, 1);
            break;
          case chain::mult_a_add_a:
            bytmult_a(n, w, w, 1, 5, 3);
            bytadd_a(n, w, w, 1, 1, 3);
            break;
          case chain::add_mult:
            bytadd(n, w, w, 1);
            bytmult(n, w, w, 1);
            break;
          case chain::add_a_mult_a:
            bytadd_a(n, w, w, 1, 1, 3);
            bytmult_a(n, w, w, 1, 1, 3);
            break;
          case chain::int_add:
            seed_sums(w, n);
            bytadd(n, w, w, 1);
            break;
          case chain::int_add_combl:
            seed_sums(w, n);
            bytadd(n, w, w, 1);
            bytrot(n, w, 1);
            break;
          default: return false;
        }
      }
  }
  return true;
}

}  // namespace

int counter_chain_freq(int32_t* table, int32_t samples, int32_t block, const wxString& test,
                       int32_t rounds) {
  const chain kind = chain_named(test);
  if (kind == chain::unknown) {
    info_box(tr("unknown test in counter chain freq"));
    return 0;
  }
  if (block < 1) {
    info_box(tr("block size for counter chain freq must be at least 1"));
    return 0;
  }
  std::fill(table, table + 256, 0);
  // Needs 64 bits: 8388608 samples already give 2^31, one more than int32_t holds.
  const int64_t wanted = static_cast<int64_t>(samples) * 256;
  if (wanted <= 0) return 1;
  // The extra block covers the remainder of the division: samples 1 and block 3 give 256 / 3 + 1 =
  // 86 blocks, and the first byte of the 86th is the 256th counted.
  const int64_t max_blocks = wanted / block + 1;
  const uint32_t n = static_cast<uint32_t>(block);
  longnumber counter(n);
  counter.setzero();
  std::vector<unsigned char> work(n);
  int64_t counted = 0;
  for (int64_t k = 0; k < max_blocks; ++k) {
    std::copy(counter.data, counter.data + n, work.begin());
    if (!apply(kind, work.data(), block, rounds)) {
      info_box(tr("unknown type"));
      return 0;
    }
    for (unsigned char b : work) {
      ++table[b];
      // Counting may stop inside a block, so the table's sum is exactly wanted.
      if (++counted == wanted) return 1;
    }
    // The counter wraps to zero past 256^n - 1.
    if (std::all_of(counter.data, counter.data + n, [](unsigned char b) { return b == 0xFF; }))
      counter.setzero();
    else
      counter.increment();
    // The next copy reads exactly n bytes from counter.data, so the length is set to n again after
    // each step.
    counter.resize_nowarn(n);
  }
  info_box(tr("should not run into this message ?!"));
  return 0;
}
