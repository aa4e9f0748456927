// Long-block one-way functions: pre-mixed lanes developed by the keyed lane
// mixes with their own key bytes and XORed.  The block is written only after
// every lane is done, so a failure leaves it unchanged.

#include <cstring>
#include <vector>

#include "bytmix/bytmix.h"
#include "common/secret_memory.h"
#include "bytmix/bytmix_internal.h"

namespace {
typedef ward::wiped_bytes bytes;

inline void premix(int32_t L, unsigned char* lane, uint32_t s, uint32_t k) {
  if (L >= 2) int_add_offset(L, lane, s, k);
}
}  // namespace

// Lanes: the pair (additive, multiplicative) with key c and c + 6, then for
// i = 1 .. paths/2 - 1 one more additive lane (odd paths) or pair (even paths)
// with key c + i (not reduced to a byte).
int develop_l(unsigned char* block, int32_t L, int32_t rounds, int32_t paths, uint32_t c,
              int32_t d) {
  const size_t n = L > 0 ? static_cast<size_t>(L) : 0;
  const uint32_t c8 = c & 0xff;
  bytes A(block, n), M, R;
  premix(L, A.data(), c, static_cast<uint32_t>(d));
  M.assign(A.data(), n);
  premix(L, M.data(), c, static_cast<uint32_t>(d));
  if (!bytadd_a(L, A.data(), A.data(), rounds, c8, 2)) {
    info_box("error add in develop_l!");
    return 0;
  }
  if (!bytmult_a(L, M.data(), M.data(), rounds, c8 + 6, 2)) {
    info_box("error mult in develop_l!");
    return 0;
  }
  R.assign(A.data(), n);
  xor_into(R.data(), M.data(), n);
  for (int32_t i = 1; i < paths / 2; ++i) {
    const uint32_t e = c8 + static_cast<uint32_t>(i);
    const uint32_t f = static_cast<uint32_t>(d + i) & 0xff;
    std::memcpy(A.data(), block, n);
    premix(L, A.data(), e, f);
    std::memcpy(M.data(), A.data(), n);
    if (!bytadd_a(L, A.data(), A.data(), rounds, e, 2)) {
      info_box("error add in develop_l!");
      return 0;
    }
    xor_into(R.data(), A.data(), n);
    if (paths % 2 == 0) {
      premix(L, M.data(), e, f);
      if (!bytmult_a(L, M.data(), M.data(), rounds, e + 6, 2)) {
        info_box("error mult in develop_l!");
        return 0;
      }
      xor_into(R.data(), M.data(), n);
    }
  }
  std::memcpy(block, R.data(), n);
  return 1;
}

// The pair as develop_l, then lanes 3 .. count from a chain block P whose
// pre-mixes (b + i, c + i) accumulate; odd lanes multiplicative, even additive.
int develop_ln(unsigned char* block, int32_t L, int32_t rounds, int32_t count, uint32_t b,
               int32_t c) {
  const size_t n = L > 0 ? static_cast<size_t>(L) : 0;
  const uint32_t b8 = b & 0xff;
  bytes A(block, n), M, P, R;
  premix(L, A.data(), b, static_cast<uint32_t>(c));
  M.assign(A.data(), n);
  premix(L, M.data(), b, static_cast<uint32_t>(c));
  if (count > 2) P.assign(M.data(), n);
  if (!bytadd_a(L, A.data(), A.data(), rounds, b8, 2)) {
    info_box("error add in develop_l!");
    return 0;
  }
  if (!bytmult_a(L, M.data(), M.data(), rounds, b8 + 6, 2)) {
    info_box("error mult in develop_l!");
    return 0;
  }
  R.assign(A.data(), n);
  xor_into(R.data(), M.data(), n);
  for (int32_t i = 3; i <= count; ++i) {
    premix(L, P.data(), b + static_cast<uint32_t>(i), static_cast<uint32_t>(c + i));
    std::memcpy(A.data(), P.data(), n);
    const uint32_t key = b8 + static_cast<uint32_t>(i);
    int ok = (i & 1) ? bytmult_a(L, A.data(), A.data(), rounds, key, 2)
                     : bytadd_a(L, A.data(), A.data(), rounds, key, 2);
    if (!ok) {
      info_box("error add in develop_l!");
      return 0;
    }
    xor_into(R.data(), A.data(), n);
  }
  std::memcpy(block, R.data(), n);
  return 1;
}

namespace {
// block := bytadd_a(pre-mixed, key 1) XOR bytmult_a(pre-mixed, key 7), with
// the lanes in A and M (at least L bytes each).
int develop_l2_lanes(unsigned char* block, int32_t L, int32_t rounds, unsigned char* A,
                     unsigned char* M) {
  const size_t n = L > 0 ? static_cast<size_t>(L) : 0;
  std::memcpy(A, block, n);
  premix(L, A, 3, 1);
  std::memcpy(M, A, n);
  if (!bytadd_a(L, A, A, rounds, 1, 2)) {
    info_box("error add in develop_l!");
    return 0;
  }
  if (!bytmult_a(L, M, M, rounds, 7, 2)) {
    info_box("error mult in develop_l!");
    return 0;
  }
  xor_into(A, M, n);
  std::memcpy(block, A, n);
  return 1;
}
}  // namespace

int develop_l2(unsigned char* block, int32_t L, int32_t rounds) {
  bytes A(L > 0 ? static_cast<size_t>(L) : 1), M(A.size());
  return develop_l2_lanes(block, L, rounds, A.data(), M.data());
}

int develop_l_plain(unsigned char* block, int32_t L, int32_t rounds) {
  return develop_l2(block, L, rounds);
}

int develop_l_memblo(unsigned char* block, int32_t L, int32_t rounds, memblo* table) {
  if (!table) return develop_l2(block, L, rounds);
  unsigned char* A = table->block(0);
  unsigned char* M = A ? table->block(1) : nullptr;
  if (!A || !M || table->size() < L) {
    info_box("error1 in develop_l!");
    return 0;
  }
  return develop_l2_lanes(block, L, rounds, A, M);
}

// Two longblock_mix passes (keys a and a + 1, factor 1.5), XORed.
int dev_longblock(unsigned char* block, uint32_t L, uint32_t a) {
  if (L < 2 || L > 0x7fffffffu) return 0;
  bytes C(block, L);
  const int32_t n = static_cast<int32_t>(L);
  if (!longblock_mix(n, C.data(), C.data(), 1, a & 0xff, 1.5)) return 0;
  if (!longblock_mix(n, block, block, 1, (a & 0xff) + 1, 1.5)) return 0;
  xor_into(block, C.data(), L);
  return 1;
}
