// Expansion functions (input repeated cyclically to max(L, S) bytes,
// developed as a whole, cut to S) and co-development (state and data
// developed together; the state takes its first N bytes back).

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "bytmix/bytmix.h"
#include "common/secret_memory.h"
#include "bytmix/bytmix_internal.h"

namespace {

// Turns a byte string into one of another length through a development function, and mixes a state
// with data. Each malloc wrapper binds its own parameters in a lambda and hands it to expand,
// which does the repeating, the buffers, the wiping and the error box. The co_develop wrappers
// reach co_develop in the same way; it joins state and data in one buffer and keeps just the
// state's part. A buffer returned by expand belongs to the caller, who must free it.
typedef unsigned char u8;
// Returns 0 on failure. In-place functions develop work and ignore out, which is then the same
// buffer.
typedef std::function<int(u8* work, u8* out, int32_t M)> develop_fn;

// out_separate: the one-way function writes into a second buffer.
u8* expand(int32_t L, const u8* input, int32_t S, bool out_separate, const develop_fn& dev,
           const char* message) {
  if (L < 1 || S < 1 || !input) {
    info_box(message);
    return nullptr;
  }
  // The whole input always takes part, even when S is smaller. With L = 3 and S = 8, bytes a b c
  // become a b c a b c a b; with L = 5 and S = 3 all five are developed and the last two wiped
  // afterwards.
  const int32_t M = L > S ? L : S;
  u8* work = static_cast<u8*>(std::malloc(static_cast<size_t>(M)));
  u8* out = out_separate ? static_cast<u8*>(std::malloc(static_cast<size_t>(M))) : work;
  // When out is an alias of work it must not be freed a second time, hence the test on
  // out_separate here and again after dev.
  if (!work || !out) {
    std::free(work);
    if (out_separate) std::free(out);
    info_box(message);
    return nullptr;
  }
  std::memcpy(work, input, static_cast<size_t>(L));
  for (int32_t i = L, j = 0; i < M; ++i) {
    work[i] = input[j];
    if (++j == L) j = 0;
  }
  int ok = dev(work, out, M);
  // With a separate output, work still holds the repeated input, so it is wiped whether dev
  // succeeded or not. In the in-place case it is the result and has to stay.
  if (out_separate) ward::wipe_and_free(work, static_cast<size_t>(M));
  if (!ok) {
    ward::wipe_and_free(out, static_cast<size_t>(M));
    info_box(message);
    return nullptr;
  }
  // Cut to S bytes: the rest is wiped in place (the caller wipes S bytes).
  if (S < M) ward::wipe(out + S, static_cast<size_t>(M - S));
  return out;
}

}  // namespace

// Since kbytmix1 refuses lengths below 2, L = S = 1 ends in the error box and a null result; L = 1
// with S = 2 works.
unsigned char* bytmixmalloc_k1(int32_t L, const unsigned char* input, int32_t S) {
  return expand(L, input, S, true, [](u8* w, u8* o, int32_t M) { return kbytmix1(M, w, o); },
                "error in bytmixmalloc");
}
unsigned char* bytmixmalloc_kx(int32_t L, const unsigned char* input, int32_t rounds, int32_t S) {
  return expand(L, input, S, true,
                [rounds](u8* w, u8* o, int32_t M) { return kbytmixx(M, w, o, rounds); },
                "error in bytmixmalloc");
}
unsigned char* bytmixmalloc_b(int32_t L, const unsigned char* input, int32_t rounds, int32_t S) {
  return expand(L, input, S, false,
                [rounds](u8* w, u8*, int32_t M) { return develop_b(w, M, rounds); },
                "error in bytmixmalloc");
}
unsigned char* bytmixmalloc_x(int32_t L, const unsigned char* input, int32_t rounds,
                              uint32_t paths, int32_t S) {
  return expand(L, input, S, false,
                [rounds, paths](u8* w, u8*, int32_t M) { return develop_x(w, M, rounds, paths); },
                "error in bytmixmalloc");
}
unsigned char* bytmixmalloc_o(int32_t L, const unsigned char* input, int32_t rounds,
                              uint32_t paths, int32_t S, int32_t mode) {
  return expand(L, input, S, false,
                [rounds, paths, mode](u8* w, u8*, int32_t M) {
                  return develop_o(w, M, rounds, paths, mode);
                },
                "error in bytmixmalloc");
}
unsigned char* develop_l_malloc(int32_t L, const unsigned char* input, int32_t rounds, int32_t S) {
  return expand(L, input, S, false,
                [rounds](u8* w, u8*, int32_t M) { return develop_l2(w, M, rounds); },
                "error in develop_l_malloc");
}

namespace {

typedef std::function<int(u8* buf, int32_t len)> state_fn;

// At most 32000 bytes are developed together (N + D compared as unsigned).
int co_develop(u8* state, int32_t N, const u8* data, int32_t D, const state_fn& dev) {
  // The data gives way, not the state: N = 64 with D = 40000 sums to 40064, so D becomes 31936 and
  // the total is exactly 32000. With N of 32000 or more nothing is left for the data.
  if (static_cast<uint32_t>(static_cast<int64_t>(N) + D) >= 32001u) D = 32000 - N;
  // Without data the state is developed directly in the caller's buffer, with no copy.
  if (D <= 0 || !data) return dev(state, N);
  const size_t total = static_cast<size_t>(N) + static_cast<size_t>(D);
  u8* buf = static_cast<u8*>(std::malloc(total + 2));
  if (!buf) return 0;
  std::memcpy(buf, state, static_cast<size_t>(N));
  std::memcpy(buf + N, data, static_cast<size_t>(D));
  int ok = dev(buf, static_cast<int32_t>(total));
  // The state is taken back before ok is returned, so after a failure it holds whatever dev left
  // in the buffer, not its old value.
  std::memcpy(state, buf, static_cast<size_t>(N));
  ward::wipe_and_free(buf, total + 2);
  return ok;
}

}  // namespace

int co_develop_l(unsigned char* state, int32_t N, const unsigned char* data, int32_t D,
                 int32_t rounds, int32_t paths, uint32_t keybyte) {
  // Only the low byte of keybyte reaches develop_l: 0x1ff acts like 0xff.
  return co_develop(state, N, data, D, [=](u8* b, int32_t len) {
    return develop_l(b, len, rounds, paths, keybyte & 0xff, 1);
  });
}
int co_develop_l_alt(unsigned char* state, int32_t N, const unsigned char* data, int32_t D,
                     int32_t rounds, int32_t paths, uint32_t keybyte) {
  return co_develop_l(state, N, data, D, rounds, paths, keybyte);
}
int co_develop_l2(unsigned char* state, int32_t N, const unsigned char* data, int32_t D,
                  int32_t rounds) {
  return co_develop(state, N, data, D,
                    [=](u8* b, int32_t len) { return develop_l2(b, len, rounds); });
}
int co_develop_ln2(unsigned char* state, int32_t N, const unsigned char* data, int32_t D,
                   int32_t rounds, int32_t lanes, int32_t keybyte) {
  return co_develop(state, N, data, D, [=](u8* b, int32_t len) {
    return develop_ln2_thr(b, len, rounds, lanes, keybyte, 1);
  });
}
int co_develop_ln2_b(unsigned char* state, int32_t N, const unsigned char* data, int32_t D,
                     int32_t rounds, int32_t lanes, int32_t keybyte) {
  // Stricter than co_develop_ln2: an empty state or a negative D is refused at once. D = 0 is
  // allowed and develops the state alone.
  if (N <= 0 || D < 0) return 0;
  return co_develop_ln2(state, N, data, D, rounds, lanes, keybyte);
}
