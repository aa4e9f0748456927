// Products modulo m at the fixed widths 2-16: the product by columns, then
// its remainder by division steps that keep the words in registers.
#include "longnumber/words64_internal.h"

#include <utility>

namespace words64 {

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

// Widths up to this one divide in registers; wider ones would spill.
constexpr size_t kRegisterDivision = 5;

// Division steps at a fixed width, every index known when compiled so that
// the words stay in registers (the loop over words wrote each one back and
// read it again in the next step, waiting for every store).  d: N words
// with its top bit set, dinv = invert_pi1 of its top two words.
template <size_t N>
struct fixed_division {
  // c: borrow in and out; x -= q*dj.
  static WORDS64_INLINE void sub_term(u64& x, u64 q, u64 dj, u64& c) {
    const u128 p = static_cast<u128>(q) * dj + c;
    const u64 lo = static_cast<u64>(p);
    c = static_cast<u64>(p >> 64) + (x < lo);
    x -= lo;
  }
  static WORDS64_INLINE void add_term(u64& x, u64 dj, u64& c) {
    const u128 t = static_cast<u128>(x) + dj + c;
    x = static_cast<u64>(t);
    c = static_cast<u64>(t >> 64);
  }
  // The N + 1 words (rem, in), below d B, become their remainder by d.
  template <size_t... J>
  static WORDS64_INLINE void step(u64 (&rem)[N], u64 in, const u64* d, u64 dinv,
                                  std::index_sequence<J...>) {
    u64 w[N + 1];  // the window, least significant first
    w[0] = in;
    ((w[J + 1] = rem[J]), ...);
    const u64 d1 = d[N - 1], d0 = d[N - 2];
    const u64 n2 = w[N], n1 = w[N - 1], n0 = w[N - 2];
    if (__builtin_expect(n2 == d1 && n1 == d0, 0)) {
      // quotient word B - 1 or less: subtract (B-1) d, add d back while
      // the top word is not zero
      u64 t[N];
      ((t[J] = w[J]), ...);
      const u64 cy = submul_1(t, d, N, ~static_cast<u64>(0));
      u64 top = n2 - cy;
      while (top != 0) top += add_n(t, t, d, N);
      ((w[J] = t[J]), ...);
      wipe_bytes(t, sizeof t);
    } else {
      u64 q, r1, r0;
      udiv_qr_3by2(q, r1, r0, n2, n1, n0, d1, d0, dinv);
      // the low N - 2 words less q*d[0 .. N-2), the borrow taken from r1:r0
      u64 cy = 0;
      ((J + 2 < N ? sub_term(w[J], q, d[J], cy) : void()), ...);
      const u64 b1 = r0 < cy;
      r0 -= cy;
      const u64 b2 = r1 < b1;
      r1 -= b1;
      w[N - 2] = r0;
      w[N - 1] = r1;
      if (b2) {  // one too many: add d back, the carry out dropped
        u64 c = 0;
        (add_term(w[J], d[J], c), ...);
      }
    }
    ((rem[J] = w[J]), ...);
  }
  // r := rem >> s (0 <= s < 64).
  template <size_t... J>
  static WORDS64_INLINE void unshift(u64* r, const u64 (&rem)[N], unsigned s,
                                     std::index_sequence<J...>) {
    if (s == 0) {
      ((r[J] = rem[J]), ...);
      return;
    }
    ((r[J] = (rem[J] >> s) | (J + 1 < N ? rem[J + 1 < N ? J + 1 : J] << (64 - s) : 0)), ...);
  }
  // rem := (rem, u[K-1], ..., u[0]) mod d.
  template <size_t K, size_t... I>
  static WORDS64_INLINE void steps(u64 (&rem)[N], const u64* u, const u64* d, u64 dinv,
                                   std::index_sequence<I...>) {
    (step(rem, u[K - 1 - I], d, dinv, std::make_index_sequence<N>()), ...);
  }
};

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

}  // namespace words64
