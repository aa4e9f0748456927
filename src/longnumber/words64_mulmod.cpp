// Products modulo m at the fixed widths 2-16: the product by columns, then
// its remainder by division steps that keep the words in registers.
#include "longnumber/words64_internal.h"

#include <utility>

namespace ward::words64 {

namespace {

// r := a << s and a >> s over a fixed N words (0 < s < 64).
template <size_t N>
WORDS64_INLINE void lshift_n(u64* r, const u64* a, unsigned s) {
  for (size_t i = N - 1; i > 0; --i) r[i] = (a[i] << s) | (a[i - 1] >> (64 - s));
  r[0] = a[0] << s;
}
template <size_t N>
WORDS64_INLINE void rshift_n(u64* r, const u64* a, unsigned s) {
  for (size_t i = 0; i + 1 < N; ++i) r[i] = (a[i] >> s) | (a[i + 1] << (64 - s));
  r[N - 1] = a[N - 1] >> s;
}

// r := a*b mod m at a fixed width; w: 3N + 1 words of scratch.  The division
// wants m's top bit set: m and the product go up by m's leading zeros (a
// before the product when it has room for them, a shorter shift).
template <size_t N>
void mulmod_n(u64* r, const u64* a, const u64* b, const u64* m, u64* w) {
  u64* d = w;
  u64* u = w + N;
  const unsigned s = static_cast<unsigned>(__builtin_clzll(m[N - 1]));
  if (s && a != b && (a[N - 1] >> (64 - s)) == 0) {
    lshift_n<N>(d, m, s);
    lshift_n<N>(r, a, s);  // r is free until the end
    mul_n<N>(u, r, b);
    u[2 * N] = 0;
  } else {
    if (a == b)
      sqr_n<N>(u, a);
    else
      mul_n<N>(u, a, b);
    if (s) {
      lshift_n<N>(d, m, s);
      u[2 * N] = lshift(u, u, 2 * N, s);
    } else {
      for (size_t i = 0; i < N; ++i) d[i] = m[i];
      u[2 * N] = 0;
    }
  }
  if constexpr (N > kRegisterDivision) {
    divrem_normalized<N>(nullptr, u, 2 * N, d, N);
    if (s)
      rshift_n<N>(r, u, s);
    else  // word by word: a wide load of words just stored singly would stall
      for (size_t i = 0; i < N; ++i) r[i] = value_barrier(u[i]);
    return;
  }
  const u64 dinv = invert_pi1(d[N - 1], d[N - 2]);  // no copy kept: m may be secret
  // the remainder of u (2N + 1 words) by d, one word of u at a time from the
  // top; the first step is left out when the top N words already lie below d
  // (as for a product of two reduced numbers)
  u64 rem[N];
  if (u[2 * N] == 0 && cmp(u + N, d, N) < 0) {
    for (size_t j = 0; j < N; ++j) rem[j] = u[N + j];
  } else {
    for (size_t j = 0; j < N; ++j) rem[j] = u[N + 1 + j];
    fixed_division<N>::step(rem, u[N], d, dinv, std::make_index_sequence<N>());
  }
  fixed_division<N>::template steps<N>(rem, u, d, dinv, std::make_index_sequence<N>());
  fixed_division<N>::unshift(r, rem, s, std::make_index_sequence<N>());
}

}  // namespace

template <size_t N>
bool mulmod_fixed_width(u64* r, const u64* a, const u64* b, const u64* m, u64* scratch) {
  unsigned k;
  u64 c;
  if (m[N - 1] == 0 || lean_form(m, N, k, c)) return false;
  mulmod_n<N>(r, a, b, m, scratch);
  return true;
}
#define WORDS64_MULMOD_WIDTH(N)                                                              \
  template bool mulmod_fixed_width<N>(u64*, const u64*, const u64*, const u64*, u64*);
WORDS64_MULMOD_WIDTH(2) WORDS64_MULMOD_WIDTH(3) WORDS64_MULMOD_WIDTH(4) WORDS64_MULMOD_WIDTH(5)
WORDS64_MULMOD_WIDTH(6) WORDS64_MULMOD_WIDTH(7) WORDS64_MULMOD_WIDTH(8) WORDS64_MULMOD_WIDTH(9)
WORDS64_MULMOD_WIDTH(10) WORDS64_MULMOD_WIDTH(11) WORDS64_MULMOD_WIDTH(12) WORDS64_MULMOD_WIDTH(13)
WORDS64_MULMOD_WIDTH(14) WORDS64_MULMOD_WIDTH(15) WORDS64_MULMOD_WIDTH(16)
#undef WORDS64_MULMOD_WIDTH

bool mulmod_fixed_size(u64* r, const u64* a, const u64* b, const u64* m, size_t n, u64* scratch) {
  bool done = false;
  with_fixed_size(n, [&](auto w) { done = mulmod_fixed_width<decltype(w)::value>(r, a, b, m, scratch); });
  return done;
}

}  // namespace ward::words64
