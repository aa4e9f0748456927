// Key development: block XOR key, tail appended, developed by the one-way
// function of the algorithm number; and the keyed two-branch mixes.

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bytmix/bytmix.h"
#include "common/secret_memory.h"
#include "bytmix/bytmix_internal.h"

namespace {

// Mixes a key into a block and develops the result, along two paths. k_develop_core XORs the
// repeated key into the block, appends the tail and runs the function chosen by number.
// k_develop_a to k_develop_d and the _keyed mixes instead XOR the block with a key brought to its
// length by prepared_key. For keys at least as long as the block that step itself uses kbytmix1,
// through bytmixmalloc_k1. The k_develop functions replace the block in place; the kbytmix ones
// write to out.
typedef unsigned char u8;

// One-way function of number `number` over len bytes at w.
int develop_by_number(uint32_t number, u8* w, int32_t len, int32_t r, memblo* table) {
  // Numbers 9 and 12 are the same function, and 15 and 16 ignore r. The table matters for number 6
  // only; without one, develop_l2 does the work. An unlisted number gives 0.
  switch (number) {
    case 0: return develop_e(w, len, r);
    case 1: return develop_x5(w, len, r, 5);
    case 2: return develop_x(w, len, r, 2);
    case 3: return develop_x(w, len, r, 5);
    case 4: return develop_o(w, len, r, 2, 0);
    case 5: return develop_o(w, len, r, 5, 2);
    case 6: return table ? develop_l_memblo(w, len, r, table) : develop_l2(w, len, r);
    case 7: return develop_l(w, len, r, 2, 1, 1);
    case 8: return develop_l(w, len, r, 3, 1, 1);
    case 9:
    case 12: return develop_ln(w, len, r, 3, 1, 1);
    case 10: return develop_ln2_thr(w, len, r, 4, 1, 1);
    case 11: return develop_ln2(w, len, r, 2, 1, 1);
    case 13: return develop_ln2(w, len, r, 4, 1, 1);
    case 14: return develop_ln2_thr(w, len, r, 2, 1, 1);
    case 15: return dev_vlight(w, static_cast<uint32_t>(len), 1);
    case 16: return dev_vlight_x(w, static_cast<uint32_t>(len), 1, 1.5f);
  }
  return 0;
}

// Which part of block plus tail is developed: the first L bytes, possibly two overlapping windows
// of L bytes, or all N bytes.
enum span_kind { FIRST_L, WINDOWS, WHOLE };

span_kind span_of(uint32_t number) {
  if (number <= 3) return FIRST_L;
  if (number <= 6) return WINDOWS;
  return WHOLE;
}

int k_develop_core(int32_t L, u8* block, int32_t K, const u8* key, int32_t T, const u8* tail,
                   int32_t r, uint32_t number, memblo* table) {
  if (number > 16) {
    info_box("unknown algorithm in k_develop_v4");
    return 0;
  }
  if (L < 0) L = 0;
  if (T < 0 || !tail) T = 0;
  const int32_t N = L + T;
  // N + (N mod 4) bytes, zero from N on.
  ward::wiped_bytes W(static_cast<size_t>(N) + static_cast<size_t>(N % 4) + 4);
  if (K > 0 && key) {
    for (int32_t i = 0, j = 0; i < L; ++i) {
      W[static_cast<size_t>(i)] = static_cast<u8>(block[i] ^ key[j]);
      if (++j == K) j = 0;
    }
  } else if (L) {
    std::memcpy(W.data(), block, static_cast<size_t>(L));
  }
  if (T) std::memcpy(W.data() + L, tail, static_cast<size_t>(T));
  int ok;
  switch (span_of(number)) {
    case FIRST_L: ok = develop_by_number(number, W.data(), L, r, table); break;
    case WINDOWS:
      // Two windows are used only if L is a power of two, N is not, and the tail is shorter than
      // the block. L = 16 with T = 8 (N = 24) develops bytes 0 to 15, then 8 to 23; L = T = 16
      // makes N = 32 and is developed in one piece.
      if (ispowof2(N) || !ispowof2(L) || L <= T) {
        ok = develop_by_number(number, W.data(), N, r, table);
      } else {
        int first = develop_by_number(number, W.data(), L, r, table);
        // The second window starts at T and ends exactly at N. It reworks the last L - T bytes of
        // the first, so the order of the two calls affects the result.
        int second = develop_by_number(number, W.data() + T, L, r, table);
        ok = first && second;
      }
      break;
    default: ok = develop_by_number(number, W.data(), N, r, table); break;
  }
  // The block is read back from T / 2 on: bytes 4 to 19 for L = 16 and T = 8. The copy comes
  // before the check of ok, so a failed call changes the block as well.
  if (L) std::memcpy(block, W.data() + T / 2, static_cast<size_t>(L));
  if (!ok) {
    info_box("error in applying oneway-fn in k_develop_v4");
    return 0;
  }
  return 1;
}

// Prepared key for a block of S bytes: the key extended by (i mod 256) XOR
// key[i mod K] when shorter than S, else the key developed by kbytmix1 and cut
// to S bytes; then XORed with the block.  Null on failure.
u8* prepared_key(int32_t S, const u8* block, int32_t K, const u8* key) {
  if (S < 1 || K < 1 || !key) return nullptr;
  u8* P;
  // For K = 4 and S = 6 the added bytes are P[4] = 4 XOR key[0] and P[5] = 5 XOR key[1]. The
  // position keeps the extension from being a plain repeat of the key.
  if (K < S) {
    P = static_cast<u8*>(std::malloc(static_cast<size_t>(S)));
    if (!P) return nullptr;
    std::memcpy(P, key, static_cast<size_t>(K));
    for (int32_t i = K, j = 0; i < S; ++i) {
      P[i] = static_cast<u8>((i & 0xff) ^ key[j]);
      if (++j == K) j = 0;
    }
  } else {
    // K is at least S here, so the whole key is developed before the cut and its bytes beyond S
    // still count.
    P = bytmixmalloc_k1(K, key, S);
    if (!P) return nullptr;
  }
  xor_into(P, block, static_cast<size_t>(S));
  // The caller owns P and must wipe S bytes when freeing it.
  return P;
}

int k_develop_with(int (*dev)(u8*, int32_t, int32_t), const char* message, u8* block, int32_t S,
                   const u8* key, int32_t K, int32_t rounds) {
  u8* P = prepared_key(S, block, K, key);
  // Covers both a missing key and a failed development. The block is written only after success,
  // so here it still has its old content.
  if (!P || !dev(P, S, rounds)) {
    if (P) ward::wipe_and_free(P, static_cast<size_t>(S));
    info_box(message);
    return 0;
  }
  std::memcpy(block, P, static_cast<size_t>(S));
  ward::wipe_and_free(P, static_cast<size_t>(S));
  return 1;
}

}  // namespace

int k_develop_v4(int32_t L, unsigned char* block, int32_t K, const unsigned char* key, int32_t T,
                 const unsigned char* tail, int32_t rounds, uint32_t number) {
  return k_develop_core(L, block, K, key, T, tail, rounds, number, nullptr);
}

int k_develop_v4_memblo(int32_t L, unsigned char* block, int32_t K, const unsigned char* key,
                        int32_t T, const unsigned char* tail, int32_t rounds, uint32_t number,
                        memblo* table) {
  return k_develop_core(L, block, K, key, T, tail, rounds, number, table);
}

// A: 127 into byte 0, int_add 1, oneway_m, oneway_k (count times); B: 63,
// int_add 7, oneway_k, oneway_m (count times); output A XOR B.
int kbytmixx(int32_t L, const unsigned char* src, unsigned char* out, int32_t count) {
  // An empty input is an error only if rounds were asked for. Nothing is written to out in either
  // case.
  if (L <= 0) return count > 0 ? 0 : 1;
  const size_t n = static_cast<size_t>(L);
  // Both branches start from the same bytes. The different constants and the reversed order of the
  // two passes drive them apart; two equal branches would cancel to zero in the final XOR.
  ward::wiped_bytes A(src, n), B(src, n);
  if (count > 0) {
    if (L < 2) return 0;
    for (int32_t i = 0; i < count; ++i) {
      A[0] = static_cast<u8>(A[0] + 127);
      int_add(L, A.data(), 1);
      if (!oneway_m_round(L, A.data(), A.data()) || !oneway_k_round(L, A.data(), A.data())) return 0;
    }
    for (int32_t i = 0; i < count; ++i) {
      B[0] = static_cast<u8>(B[0] + 63);
      int_add(L, B.data(), 7);
      if (!oneway_k_round(L, B.data(), B.data()) || !oneway_m_round(L, B.data(), B.data())) return 0;
    }
  }
  xor_into(A.data(), B.data(), n);
  // out is written last, so it may be the same buffer as src and is left alone on failure.
  std::memcpy(out, A.data(), n);
  return 1;
}

int kbytmix1(int32_t L, const unsigned char* src, unsigned char* out) {
  if (L <= 1) return 0;
  return kbytmixx(L, src, out, 1);
}

int kbytmix_n(int32_t L, const unsigned char* src, unsigned char* out, int32_t count) {
  if (L <= 0) return 0;
  // Only the first branch of kbytmixx is run, directly in out and without a final XOR. memmove
  // allows src and out to overlap. If a round fails, out keeps the partly mixed bytes.
  if (src != out) std::memmove(out, src, static_cast<size_t>(L));
  for (int32_t i = 0; i < count; ++i) {
    if (L > 1) {
      out[0] = static_cast<u8>(out[0] + 127);
      int_add(L, out, 1);
    }
    if (!oneway_m_round(L, out, out) || !oneway_k_round(L, out, out)) return 0;
  }
  return 1;
}

int kbytmixx_keyed(int32_t S, const unsigned char* block, unsigned char* out, int32_t K,
                   const unsigned char* key, int32_t count) {
  u8* P = prepared_key(S, block, K, key);
  // A null P skips the mix, so a bad key and a failed mix share one message. The block has been
  // read into P by now, so out may overlap it.
  int ok = P && kbytmixx(S, P, out, count);
  if (P) ward::wipe_and_free(P, static_cast<size_t>(S));
  if (!ok) info_box("warning, something wrong in kbytmixx");
  return ok;
}

int kbytmix1_keyed(int32_t S, const unsigned char* block, unsigned char* out, int32_t K,
                   const unsigned char* key) {
  u8* P = prepared_key(S, block, K, key);
  int ok = P && kbytmix1(S, P, out);
  if (P) ward::wipe_and_free(P, static_cast<size_t>(S));
  if (!ok) info_box("warning, something wrong in kbytmixx");
  return ok;
}

int k_develop_a(unsigned char* b, int32_t S, const unsigned char* key, int32_t K, int32_t r) {
  return k_develop_with(develop_a, "error in k_develop_a", b, S, key, K, r);
}
int k_develop_b(unsigned char* b, int32_t S, const unsigned char* key, int32_t K, int32_t r) {
  return k_develop_with(develop_b, "error in k_develop_b", b, S, key, K, r);
}
int k_develop_c(unsigned char* b, int32_t S, const unsigned char* key, int32_t K, int32_t r) {
  return k_develop_with(develop_c, "error in k_develop_c", b, S, key, K, r);
}
int k_develop_d(unsigned char* b, int32_t S, const unsigned char* key, int32_t K, int32_t r) {
  return k_develop_with(develop_ad, "error in k_develop_d", b, S, key, K, r);
}

// Only the pointers are stored: block, key, tail and result must stay valid until the thread has
// been joined.
kdev_thr::kdev_thr(int32_t L, unsigned char* block, int32_t K, const unsigned char* key,
                   int32_t T, const unsigned char* tail, int32_t rounds, uint32_t number,
                   unsigned char* result)
    : wxThread(wxTHREAD_JOINABLE), L_(L), block_(block), K_(K), key_(key), T_(T), tail_(tail),
      rounds_(rounds), number_(number), result_(result) {}
kdev_thr::~kdev_thr() = default;
// Runs k_develop_v4 on the worker thread and leaves its 0 or 1 in *result_, to be read after the
// join, since the exit code is always null.
wxThread::ExitCode kdev_thr::Entry() {
  *result_ = static_cast<unsigned char>(k_develop_v4(L_, block_, K_, key_, T_, tail_, rounds_, number_));
  return nullptr;
}
