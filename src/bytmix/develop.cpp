// Lane one-way functions: the two-branch functions (block and copy pre-mixed
// differently, run through different chains, XORed) and the path functions
// (paths pre-mixed copies of the block, each through one chain, XORed).

#include <cstdio>
#include <cstring>
#include <vector>

#include "bytmix/bytmix.h"
#include "common/secret_memory.h"
#include "bytmix/bytmix_internal.h"

namespace {

enum step_kind { PRE, MIXA, ADD, MULT, PERM, ROT };

// Only PRE reads s and k; the other kinds take the round count given to run_step.
struct step {
  step_kind kind;
  int message;  // number in "error N in develop_x!"
  uint32_t s = 0, k = 0;  // pre-mix arguments
};

// Works in place and passes on the primitive's result, so a chain can stop at the first refusal.
// PRE ignores rounds: its pre-mix runs once however many are asked for.
int run_step(const step& st, unsigned char* b, int32_t L, int32_t rounds) {
  switch (st.kind) {
    case PRE: return int_add_offset(L, b, st.s, st.k);
    case MIXA: return bytmix_a(L, b, b, rounds);
    case ADD: return bytadd(L, b, b, rounds);
    case MULT: return bytmult(L, b, b, rounds);
    case PERM: return bytperm(L, b, b, rounds);
    case ROT: return bytrot(L, b, rounds);
  }
  return 0;
}

void report(const char* name, int number) {
  char text[64];
  std::snprintf(text, sizeof text, "error %d in %s!", number, name);
  info_box(text);
}

// block_chain leaves out the opening pre-mix, which develop_two_branch runs itself with start 17.
// The copy's pre-mix is an ordinary step, so it can stand at either end of copy_chain.
struct two_branch {
  const char* name;  // name in the messages
  uint32_t k;        // step of the block's pre-mix (17, k)
  std::vector<step> block_chain;
  std::vector<step> copy_chain;
};

// B := (pre-mix (17, k), chain of the block)(B) XOR (treatment of the copy)(B).
int develop_two_branch(const two_branch& f, unsigned char* block, int32_t L, int32_t rounds) {
  // The copy is taken before the block is touched, so both branches start from the same input. The
  // L > 0 guard keeps a negative length from becoming a huge size_t before the test below rejects
  // it.
  ward::wiped_bytes copy;
  if (L > 0) copy.assign(block, static_cast<size_t>(L));
  if (L < 2) {
    report(f.name, 2);
    return 0;
  }
  int_add_offset(L, block, 17, f.k);
  // The block is mixed in place, so a failure in either chain leaves it partly developed.
  for (const step& st : f.block_chain)
    if (!run_step(st, block, L, rounds)) {
      report(f.name, st.message);
      return 0;
    }
  for (const step& st : f.copy_chain)
    if (!run_step(st, copy.data(), L, rounds)) {
      report(f.name, st.message);
      return 0;
    }
  xor_into(block, copy.data(), static_cast<size_t>(L));
  return 1;
}

step pre(int message, uint32_t s, uint32_t k) { return step{PRE, message, s, k}; }

// The copy runs the block's three steps in reverse: bytrot, bytmix_a, then the pre-mix (17, 3).
// Message 2 belongs to the length test, so the steps count from 3 to 7.
const two_branch fn_a{"develop_a", 3, {{MIXA, 3}, {ROT, 4}}, {{ROT, 5}, {MIXA, 6}, pre(7, 17, 3)}};
const two_branch fn_b{"develop_b", 5, {{PERM, 3}, {ROT, 4}}, {{ROT, 5}, {MIXA, 6}, pre(7, 17, 5)}};
const two_branch fn_c{"develop_c", 7, {{MIXA, 3}, {ROT, 4}}, {{ROT, 5}, {PERM, 6}, pre(7, 17, 7)}};
const two_branch fn_ad{"develop_a", 11, {{PERM, 3}, {ROT, 4}}, {{ROT, 5}, {PERM, 6}, pre(7, 17, 11)}};
// Here the copy is pre-mixed first, with (19, 7) against the block's (17, 11), and takes MIXA and
// PERM in the opposite order.
const two_branch fn_e{"develop_e", 11, {{PERM, 4}, {MIXA, 5}, {ROT, 6}},
                      {pre(8, 19, 7), {MIXA, 9}, {PERM, 10}, {ROT, 11}}};
// Follows fn_e with MULT for PERM and ADD for MIXA, and reports under the same name and numbers.
const two_branch fn_e2{"develop_e", 11, {{MULT, 4}, {ADD, 5}, {ROT, 6}},
                       {pre(8, 19, 7), {ADD, 9}, {MULT, 10}, {ROT, 11}}};

// The chains of the path functions.
enum path_chain { CHAIN_X, CHAIN_X5, CHAIN_O };

// Every path starts from the unchanged input, and block is written only after the last path has
// succeeded, so a failure leaves it as it was.
int develop_paths(path_chain chain, unsigned char* block, int32_t L, int32_t rounds,
                  uint32_t paths, int32_t mode) {
  const char* name = chain == CHAIN_O ? "develop_o" : "develop_x";
  if (paths < 2 || paths > 128) {
    info_box("path parameter in develop_x\ndoes not make sense");
    return 0;
  }
  if (L < 2) {
    report(name, 1);
    return 0;
  }
  const size_t n = static_cast<size_t>(L);
  ward::wiped_bytes P(n), R(n);
  // Only the low byte selects the mode, so 256 acts as 0.
  const unsigned m = static_cast<unsigned char>(mode);
  for (uint32_t i = 0; i < paths; ++i) {
    std::memcpy(P.data(), block, n);
    unsigned char* p = P.data();
    // Path 0 gets (3, 1), path 1 (4, 2), and path 127 would get (130, 128), all within a byte.
    // Without this, the paths of CHAIN_X and CHAIN_X5 would be identical, and an even number of
    // them would XOR to zero.
    int_add_offset(L, p, i + 3, i + 1);
    int failed = 0;
    switch (chain) {
      case CHAIN_X:
        if (!bytadd(L, p, p, rounds)) failed = 2;
        else if (!bytmult(L, p, p, rounds)) failed = 3;
        else if (!bytrot(L, p, rounds)) failed = 4;
        break;
      case CHAIN_X5:
        if (!bytmix_a(L, p, p, rounds)) failed = 2;
        else if (!bytperm(L, p, p, rounds)) failed = 3;
        else if (!bytrot(L, p, rounds)) failed = 4;
        break;
      case CHAIN_O:
        // Mode 0 skips bytmult_a, mode 1 skips bytadd_a, and other values run both. A skipped mix
        // counts as passed and falls through to the next test. The path number i is the key, so
        // the paths also differ in their mixes.
        if (m != 1 && !bytadd_a(L, p, p, rounds, i, 3)) failed = 2;
        else if (m != 0 && !bytmult_a(L, p, p, rounds, i, 3)) failed = 3;
        else if (!bytrot(L, p, rounds)) failed = 4;
        break;
    }
    if (failed) {
      report(name, failed);
      return 0;
    }
    xor_into(R.data(), p, n);
  }
  std::memcpy(block, R.data(), n);
  return 1;
}

}  // namespace

int develop_a(unsigned char* b, int32_t L, int32_t r) { return develop_two_branch(fn_a, b, L, r); }
int develop_b(unsigned char* b, int32_t L, int32_t r) { return develop_two_branch(fn_b, b, L, r); }
int develop_c(unsigned char* b, int32_t L, int32_t r) { return develop_two_branch(fn_c, b, L, r); }
int develop_ad(unsigned char* b, int32_t L, int32_t r) { return develop_two_branch(fn_ad, b, L, r); }
int develop_e(unsigned char* b, int32_t L, int32_t r) { return develop_two_branch(fn_e, b, L, r); }
int develop_e2(unsigned char* b, int32_t L, int32_t r) { return develop_two_branch(fn_e2, b, L, r); }

// The mode argument is 0 here because only CHAIN_O reads it.
int develop_x(unsigned char* b, int32_t L, int32_t r, uint32_t paths) {
  return develop_paths(CHAIN_X, b, L, r, paths, 0);
}
int develop_x5(unsigned char* b, int32_t L, int32_t r, uint32_t paths) {
  return develop_paths(CHAIN_X5, b, L, r, paths, 0);
}
int develop_o(unsigned char* b, int32_t L, int32_t r, uint32_t paths, int32_t mode) {
  return develop_paths(CHAIN_O, b, L, r, paths, mode);
}
