// Private: products, squares and Montgomery products by product scanning,
// shared by longnumber's words64 layer and the curve fields.
//
// Column k of a product (and of the reduction q*m) is summed into one
// three-word accumulator that stays in registers; in a Montgomery product
// q[k] = acc * minv clears column k < N.  For a width fixed at compile time
// every column is unrolled (index sequences, no loop); other widths run the
// same columns in loops.  Word products: a Montgomery product of N words
// costs 2N^2 + N, a Montgomery square (3N^2 + 3N)/2 (cross products once,
// doubled), a plain product N^2 and a plain square (N^2 + N)/2.
//
// Two forms of the 64x64 -> 128 product give the same results: mulx (BMI2;
// it leaves the flags alone, so the add-with-carry chain follows it
// directly) and unsigned __int128 for processors without it.  The form is
// chosen once per process (kernels_use_mulx).  At 4 and 9 words, with ADX,
// the Montgomery forms take the plain product or square first and then
// reduce by rows with two carry chains (redc_adx).
//
// Nothing here branches on or indexes by operand values; the final
// subtraction is a masked select.  Montgomery forms: r := a*b/R mod m for
// a, b < m, odd m, R = 2^(64N), minv = -m^-1 mod 2^64; r may alias a or b.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace ward::words64 {

using u64 = uint64_t;
using u128 = unsigned __int128;

// True when the processor has BMI2 (decided once, before main).
extern const bool kernels_use_mulx;
// True when it also has ADX (adcx, adox: two carry chains side by side).
extern const bool kernels_use_adx;

// Column helpers must inline into one straight-line kernel: a call would
// move the accumulator through memory.
#define WORDS64_INLINE inline __attribute__((always_inline))

// Keeps the compiler from turning a mask into a branch.
WORDS64_INLINE u64 value_barrier(u64 x) {
  __asm__("" : "+r"(x));
  return x;
}

// Word products through unsigned __int128.
struct mac_int128 {
  // (c2:c1:c0) += x*y.
  static WORDS64_INLINE void mac(u64& c0, u64& c1, u64& c2, u64 x, u64 y) {
    u128 p = static_cast<u128>(x) * y;
    u128 s = static_cast<u128>(c0) + static_cast<u64>(p);
    c0 = static_cast<u64>(s);
    s = static_cast<u128>(c1) + static_cast<u64>(p >> 64) + static_cast<u64>(s >> 64);
    c1 = static_cast<u64>(s);
    c2 += static_cast<u64>(s >> 64);
  }
  // (c2:c1:c0) += x.
  static WORDS64_INLINE void add1(u64& c0, u64& c1, u64& c2, u64 x) {
    u128 s = static_cast<u128>(c0) + x;
    c0 = static_cast<u64>(s);
    s = static_cast<u128>(c1) + static_cast<u64>(s >> 64);
    c1 = static_cast<u64>(s);
    c2 += static_cast<u64>(s >> 64);
  }
  // (d1:d0) := x*y.
  static WORDS64_INLINE void mul(u64& d0, u64& d1, u64 x, u64 y) {
    u128 p = static_cast<u128>(x) * y;
    d0 = static_cast<u64>(p);
    d1 = static_cast<u64>(p >> 64);
  }
  // (c2:c1:c0) += 2*(d2:d1:d0).
  static WORDS64_INLINE void add_doubled(u64& c0, u64& c1, u64& c2, u64 d0, u64 d1, u64 d2) {
    d2 = (d2 << 1) | (d1 >> 63);
    d1 = (d1 << 1) | (d0 >> 63);
    d0 <<= 1;
    u128 s = static_cast<u128>(c0) + d0;
    c0 = static_cast<u64>(s);
    s = static_cast<u128>(c1) + d1 + static_cast<u64>(s >> 64);
    c1 = static_cast<u64>(s);
    c2 += d2 + static_cast<u64>(s >> 64);
  }
};

#if defined(__x86_64__)
// Word products through mulx (the assembler takes the instruction; it runs
// only where kernels_use_mulx holds).
struct mac_mulx {
  static WORDS64_INLINE void mac(u64& c0, u64& c1, u64& c2, u64 x, u64 y) {
    u64 lo, hi;
    __asm__(
        "mulx %[y], %[lo], %[hi]\n\t"
        "add %[lo], %[c0]\n\t"
        "adc %[hi], %[c1]\n\t"
        "adc $0, %[c2]"
        : [c0] "+r"(c0), [c1] "+r"(c1), [c2] "+r"(c2), [lo] "=&r"(lo), [hi] "=&r"(hi)
        : [y] "rm"(y), "d"(x)
        : "cc");
  }
  static WORDS64_INLINE void add1(u64& c0, u64& c1, u64& c2, u64 x) {
    __asm__(
        "add %[x], %[c0]\n\t"
        "adc $0, %[c1]\n\t"
        "adc $0, %[c2]"
        : [c0] "+r"(c0), [c1] "+r"(c1), [c2] "+r"(c2)
        : [x] "rm"(x)
        : "cc");
  }
  static WORDS64_INLINE void mul(u64& d0, u64& d1, u64 x, u64 y) {
    __asm__("mulx %[y], %[lo], %[hi]" : [lo] "=r"(d0), [hi] "=r"(d1) : [y] "rm"(y), "d"(x));
  }
  static WORDS64_INLINE void add_doubled(u64& c0, u64& c1, u64& c2, u64 d0, u64 d1, u64 d2) {
    __asm__(
        "add %[d0], %[d0]\n\t"
        "adc %[d1], %[d1]\n\t"
        "adc %[d2], %[d2]\n\t"
        "add %[d0], %[c0]\n\t"
        "adc %[d1], %[c1]\n\t"
        "adc %[d2], %[c2]"
        : [c0] "+r"(c0), [c1] "+r"(c1), [c2] "+r"(c2), [d0] "+r"(d0), [d1] "+r"(d1),
          [d2] "+r"(d2)
        :
        : "cc");
  }
};
#else
using mac_mulx = mac_int128;
#endif

// r := t - m when top:t >= m, else t (masked; n words).
WORDS64_INLINE void final_sub_masked(u64* r, const u64* t, u64 top, const u64* m, size_t n) {
  u64 bw = 0;
  for (size_t j = 0; j < n; ++j) {
    u128 s = static_cast<u128>(t[j]) - m[j] - bw;
    r[j] = static_cast<u64>(s);  // r may be t: t[j] is read first
    bw = static_cast<u64>(s >> 64) & 1;
  }
  // the subtraction stands unless it borrowed past the top word: then add m
  // back, masked
  const u64 back = value_barrier(0 - (bw & (top ^ 1)));
  u64 c = 0;
  for (size_t j = 0; j < n; ++j) {
    u128 s = static_cast<u128>(r[j]) + (m[j] & back) + c;
    r[j] = static_cast<u64>(s);
    c = static_cast<u64>(s >> 64);
  }
}

// The last column c0 into t's top word, then r := t reduced below m with the
// carry c1 above it.
WORDS64_INLINE void close_columns(u64* r, u64* t, u64 c0, u64 c1, const u64* m, size_t n) {
  t[n - 1] = c0;
  final_sub_masked(r, t, c1, m, n);
}

#if defined(__x86_64__)
// The reduction by rows at 4 and 9 words (ADX), on a window of N words in
// registers.  A row: q := a*minv clears the window's low word a (a := 0 and
// a carry); q*m goes into the window with the low product words on the
// carry chain (adcx) and the high words on the overflow chain (adox); the
// row's top word lands in a, so the window moves on by one register.  test
// clears both flags; mov leaves them alone.
#define WORDS64_REDC_HEAD(A) \
  "mov %[" A "], %%rdx\n\t"  \
  "imul %[minv], %%rdx\n\t"  \
  "test %%rdx, %%rdx\n\t"
#define WORDS64_REDC_TERM(OFF, X, Y)           \
  "mulx " OFF "(%[m]), %[lo], %[hi]\n\t"       \
  "adcx %[lo], %[" X "]\n\t"                   \
  "adox %[hi], %[" Y "]\n\t"
#define WORDS64_REDC_TAIL(A) \
  "mov $0, %[lo]\n\t"        \
  "adcx %[lo], %[" A "]\n\t"
// At 4 words there are registers to spare for a zero word: xor clears the
// flags without waiting for q (measured faster than test).
#define WORDS64_REDC4_ROW(A, B, C, D)                                                     \
  "mov %[" A "], %%rdx\n\t"                                                                \
  "imul %[minv], %%rdx\n\t"                                                                \
  "xor %k[zero], %k[zero]\n\t"                                                             \
  WORDS64_REDC_TERM("0", A, B) WORDS64_REDC_TERM("8", B, C) WORDS64_REDC_TERM("16", C, D) \
  WORDS64_REDC_TERM("24", D, A) "adcx %[zero], %[" A "]\n\t"
#define WORDS64_REDC9_ROW(A, B, C, D, E, F, G, H, I)                                      \
  WORDS64_REDC_HEAD(A)                                                                    \
  WORDS64_REDC_TERM("0", A, B) WORDS64_REDC_TERM("8", B, C) WORDS64_REDC_TERM("16", C, D) \
  WORDS64_REDC_TERM("24", D, E) WORDS64_REDC_TERM("32", E, F)                             \
  WORDS64_REDC_TERM("40", F, G) WORDS64_REDC_TERM("48", G, H)                             \
  WORDS64_REDC_TERM("56", H, I) WORDS64_REDC_TERM("64", I, A) WORDS64_REDC_TAIL(A)

// r := t/R mod m for t of 2N words below m R, N = 4 or 9 (ADX): N rows on
// the low half in registers, then the high half added and one masked
// subtraction.
template <size_t N>
WORDS64_INLINE void redc_adx(u64* r, const u64* t, const u64* m, u64 minv) {
  static_assert(N == 4 || N == 9, "rows written out for 4 and 9 words");
  u64 w[N];
  for (size_t i = 0; i < N; ++i) w[i] = t[i];
  u64 lo, hi, zero;
  if constexpr (N == 4) {
    // the rows, then the high half added in the same chain
    __asm__(WORDS64_REDC4_ROW("x0", "x1", "x2", "x3")
            WORDS64_REDC4_ROW("x1", "x2", "x3", "x0")
            WORDS64_REDC4_ROW("x2", "x3", "x0", "x1")
            WORDS64_REDC4_ROW("x3", "x0", "x1", "x2")
            "xor %k[zero], %k[zero]\n\t"
            "add 32(%[t]), %[x0]\n\t"
            "adc 40(%[t]), %[x1]\n\t"
            "adc 48(%[t]), %[x2]\n\t"
            "adc 56(%[t]), %[x3]\n\t"
            "adc $0, %[zero]"
            : [x0] "+r"(w[0]), [x1] "+r"(w[1]), [x2] "+r"(w[2]), [x3] "+r"(w[3]),
              [lo] "=&r"(lo), [hi] "=&r"(hi), [zero] "=&r"(zero)
            : [m] "r"(m), [t] "r"(t), [minv] "r"(minv)
            : "rdx", "cc", "memory");
    final_sub_masked(r, w, zero, m, N);
  } else {
    __asm__(WORDS64_REDC9_ROW("x0", "x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8")
            WORDS64_REDC9_ROW("x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8", "x0")
            WORDS64_REDC9_ROW("x2", "x3", "x4", "x5", "x6", "x7", "x8", "x0", "x1")
            WORDS64_REDC9_ROW("x3", "x4", "x5", "x6", "x7", "x8", "x0", "x1", "x2")
            WORDS64_REDC9_ROW("x4", "x5", "x6", "x7", "x8", "x0", "x1", "x2", "x3")
            WORDS64_REDC9_ROW("x5", "x6", "x7", "x8", "x0", "x1", "x2", "x3", "x4")
            WORDS64_REDC9_ROW("x6", "x7", "x8", "x0", "x1", "x2", "x3", "x4", "x5")
            WORDS64_REDC9_ROW("x7", "x8", "x0", "x1", "x2", "x3", "x4", "x5", "x6")
            WORDS64_REDC9_ROW("x8", "x0", "x1", "x2", "x3", "x4", "x5", "x6", "x7")
            : [x0] "+r"(w[0]), [x1] "+r"(w[1]), [x2] "+r"(w[2]), [x3] "+r"(w[3]),
              [x4] "+r"(w[4]), [x5] "+r"(w[5]), [x6] "+r"(w[6]), [x7] "+r"(w[7]),
              [x8] "+r"(w[8]), [lo] "=&r"(lo), [hi] "=&r"(hi)
            : [m] "r"(m), [minv] "m"(minv)
            : "rdx", "cc", "memory");
    // the high half: w + t[N .. 2N), the carry out for the subtraction
    u64 c = 0;
    for (size_t i = 0; i < N; ++i) {
      const u128 sum = static_cast<u128>(w[i]) + t[N + i] + c;
      w[i] = static_cast<u64>(sum);
      c = static_cast<u64>(sum >> 64);
    }
    final_sub_masked(r, w, c, m, N);
  }
}
#undef WORDS64_REDC9_ROW
#undef WORDS64_REDC4_ROW
#undef WORDS64_REDC_TAIL
#undef WORDS64_REDC_TERM
#undef WORDS64_REDC_HEAD
#endif

// ---- fixed widths -------------------------------------------------------------

// The accumulator words are locals passed down by reference (a struct
// holding them beside arrays would live in memory).
template <size_t N, class Mac>
struct columns {
  static constexpr size_t low(size_t k) { return k >= N ? k - N + 1 : 0; }

  // Products a[i]*b[k-i] of column k.
  template <size_t K, size_t... I>
  static WORDS64_INLINE void mul_terms(u64& c0, u64& c1, u64& c2, const u64* a, const u64* b,
                                       std::index_sequence<I...>) {
    (Mac::mac(c0, c1, c2, a[low(K) + I], b[K - low(K) - I]), ...);
  }
  template <size_t K>
  static WORDS64_INLINE void mul_column(u64& c0, u64& c1, u64& c2, const u64* a, const u64* b) {
    constexpr size_t hi = K < N ? K : N - 1;
    mul_terms<K>(c0, c1, c2, a, b, std::make_index_sequence<hi - low(K) + 1>());
  }

  // Column k of a^2: cross products a[i]*a[k-i] (i < k-i) once, doubled,
  // plus a[k/2]^2 for even k.
  template <size_t K, size_t... I>
  static WORDS64_INLINE void sqr_cross(u64& d0, u64& d1, u64& d2, const u64* a,
                                       std::index_sequence<I...>) {
    constexpr size_t lo = low(K) + 1;
    (Mac::mac(d0, d1, d2, a[lo + I], a[K - lo - I]), ...);
  }
  template <size_t K>
  static WORDS64_INLINE void sqr_column(u64& c0, u64& c1, u64& c2, const u64* a) {
    constexpr size_t cross = (K + 1) / 2 > low(K) ? (K + 1) / 2 - low(K) : 0;
    if constexpr (cross > 0) {
      u64 d0, d1, d2 = 0;
      Mac::mul(d0, d1, a[low(K)], a[K - low(K)]);
      sqr_cross<K>(d0, d1, d2, a, std::make_index_sequence<cross - 1>());
      Mac::add_doubled(c0, c1, c2, d0, d1, d2);
    }
    if constexpr (K % 2 == 0) Mac::mac(c0, c1, c2, a[K / 2], a[K / 2]);
  }

  // Reduction terms q[i]*m[k-i] of column k (i < k for k < N); then q[k]
  // (k < N) or the result word t[k-N]; the accumulator moves one word.
  template <size_t K, size_t... I>
  static WORDS64_INLINE void red_terms(u64& c0, u64& c1, u64& c2, const u64* q, const u64* m,
                                       std::index_sequence<I...>) {
    (Mac::mac(c0, c1, c2, q[low(K) + I], m[K - low(K) - I]), ...);
  }
  template <size_t K>
  static WORDS64_INLINE void red_column(u64& c0, u64& c1, u64& c2, u64* q, u64* t, const u64* m,
                                        u64 minv) {
    if constexpr (K < N) {
      red_terms<K>(c0, c1, c2, q, m, std::make_index_sequence<K>());
      q[K] = c0 * minv;
      Mac::mac(c0, c1, c2, q[K], m[0]);
    } else {
      red_terms<K>(c0, c1, c2, q, m, std::make_index_sequence<N - low(K)>());
      t[K - N] = c0;
    }
    c0 = c1;
    c1 = c2;
    c2 = 0;
  }
  static WORDS64_INLINE void next(u64& c0, u64& c1, u64& c2) {
    c0 = c1;
    c1 = c2;
    c2 = 0;
  }

  template <size_t... K>
  static WORDS64_INLINE void mont_mul(u64* r, const u64* a, const u64* b, const u64* m, u64 minv,
                                      std::index_sequence<K...>) {
    u64 c0 = 0, c1 = 0, c2 = 0;
    u64 q[N], t[N];
    ((mul_column<K>(c0, c1, c2, a, b), red_column<K>(c0, c1, c2, q, t, m, minv)), ...);
    close_columns(r, t, c0, c1, m, N);
  }
  template <size_t... K>
  static WORDS64_INLINE void mont_sqr(u64* r, const u64* a, const u64* m, u64 minv,
                                      std::index_sequence<K...>) {
    u64 c0 = 0, c1 = 0, c2 = 0;
    u64 q[N], t[N];
    ((sqr_column<K>(c0, c1, c2, a), red_column<K>(c0, c1, c2, q, t, m, minv)), ...);
    close_columns(r, t, c0, c1, m, N);
  }
  // Plain 2N-word product and square (r must not overlap a or b).
  template <size_t... K>
  static WORDS64_INLINE void mul(u64* r, const u64* a, const u64* b, std::index_sequence<K...>) {
    u64 c0 = 0, c1 = 0, c2 = 0;
    ((mul_column<K>(c0, c1, c2, a, b), r[K] = c0, next(c0, c1, c2)), ...);
    r[2 * N - 1] = c0;
  }
  template <size_t... K>
  static WORDS64_INLINE void sqr(u64* r, const u64* a, std::index_sequence<K...>) {
    u64 c0 = 0, c1 = 0, c2 = 0;
    ((sqr_column<K>(c0, c1, c2, a), r[K] = c0, next(c0, c1, c2)), ...);
    r[2 * N - 1] = c0;
  }
};

template <size_t N, class Mac>
WORDS64_INLINE void mont_mul_cols(u64* r, const u64* a, const u64* b, const u64* m, u64 minv) {
  columns<N, Mac>::mont_mul(r, a, b, m, minv, std::make_index_sequence<2 * N - 1>());
}
template <size_t N, class Mac>
WORDS64_INLINE void mont_sqr_cols(u64* r, const u64* a, const u64* m, u64 minv) {
  columns<N, Mac>::mont_sqr(r, a, m, minv, std::make_index_sequence<2 * N - 1>());
}
template <size_t N, class Mac>
WORDS64_INLINE void mul_cols(u64* r, const u64* a, const u64* b) {
  columns<N, Mac>::mul(r, a, b, std::make_index_sequence<2 * N - 1>());
}
template <size_t N, class Mac>
WORDS64_INLINE void sqr_cols(u64* r, const u64* a) {
  columns<N, Mac>::sqr(r, a, std::make_index_sequence<2 * N - 1>());
}

// ---- any width (loops over the same columns) ---------------------------------

// q and t: n words of scratch each.
template <class Mac>
inline void mont_mul_loop(u64* r, const u64* a, const u64* b, const u64* m, u64 minv, size_t n,
                          u64* q, u64* t) {
  u64 c0 = 0, c1 = 0, c2 = 0;
  for (size_t k = 0; k < n; ++k) {
    for (size_t i = 0; i < k; ++i) {
      Mac::mac(c0, c1, c2, a[i], b[k - i]);
      Mac::mac(c0, c1, c2, q[i], m[k - i]);
    }
    Mac::mac(c0, c1, c2, a[k], b[0]);
    q[k] = c0 * minv;
    Mac::mac(c0, c1, c2, q[k], m[0]);
    c0 = c1, c1 = c2, c2 = 0;
  }
  for (size_t k = n; k < 2 * n - 1; ++k) {
    for (size_t i = k - n + 1; i < n; ++i) {
      Mac::mac(c0, c1, c2, a[i], b[k - i]);
      Mac::mac(c0, c1, c2, q[i], m[k - i]);
    }
    t[k - n] = c0;
    c0 = c1, c1 = c2, c2 = 0;
  }
  close_columns(r, t, c0, c1, m, n);
}

template <class Mac>
inline void mont_sqr_loop(u64* r, const u64* a, const u64* m, u64 minv, size_t n, u64* q,
                          u64* t) {
  u64 c0 = 0, c1 = 0, c2 = 0;
  for (size_t k = 0; k < 2 * n - 1; ++k) {
    const size_t lo = k >= n ? k - n + 1 : 0;
    u64 d0 = 0, d1 = 0, d2 = 0;
    for (size_t i = lo; i < k - i; ++i) Mac::mac(d0, d1, d2, a[i], a[k - i]);
    Mac::add_doubled(c0, c1, c2, d0, d1, d2);
    if (k % 2 == 0) Mac::mac(c0, c1, c2, a[k / 2], a[k / 2]);
    if (k < n) {
      for (size_t i = 0; i < k; ++i) Mac::mac(c0, c1, c2, q[i], m[k - i]);
      q[k] = c0 * minv;
      Mac::mac(c0, c1, c2, q[k], m[0]);
    } else {
      for (size_t i = lo; i < n; ++i) Mac::mac(c0, c1, c2, q[i], m[k - i]);
      t[k - n] = c0;
    }
    c0 = c1, c1 = c2, c2 = 0;
  }
  close_columns(r, t, c0, c1, m, n);
}

// Plain products in loops: r[0..2n) := a*b, a^2 (r must not overlap a, b).
template <class Mac>
inline void mul_loop(u64* r, const u64* a, const u64* b, size_t n) {
  u64 c0 = 0, c1 = 0, c2 = 0;
  for (size_t k = 0; k < 2 * n - 1; ++k) {
    for (size_t i = k >= n ? k - n + 1 : 0; i <= k && i < n; ++i) Mac::mac(c0, c1, c2, a[i], b[k - i]);
    r[k] = c0;
    c0 = c1, c1 = c2, c2 = 0;
  }
  r[2 * n - 1] = c0;
}
template <class Mac>
inline void sqr_loop(u64* r, const u64* a, size_t n) {
  u64 c0 = 0, c1 = 0, c2 = 0;
  for (size_t k = 0; k < 2 * n - 1; ++k) {
    u64 d0 = 0, d1 = 0, d2 = 0;
    for (size_t i = k >= n ? k - n + 1 : 0; i < k - i; ++i) Mac::mac(d0, d1, d2, a[i], a[k - i]);
    Mac::add_doubled(c0, c1, c2, d0, d1, d2);
    if (k % 2 == 0) Mac::mac(c0, c1, c2, a[k / 2], a[k / 2]);
    r[k] = c0;
    c0 = c1, c1 = c2, c2 = 0;
  }
  r[2 * n - 1] = c0;
}

// ---- entry points (the form this processor runs best) -----------------------
//
// Fixed widths 1-16 run the unrolled columns with mulx, else the column
// loops with unsigned __int128 (processors without BMI2).  The entry points
// are compiled once, in mont_columns.cpp.

constexpr size_t kFixedWidths = 16;

template <size_t N>
void mont_mul_n(u64* r, const u64* a, const u64* b, const u64* m, u64 minv);
template <size_t N>
void mont_sqr_n(u64* r, const u64* a, const u64* m, u64 minv);
// Plain 2N-word product and square (r must not overlap a or b).
template <size_t N>
void mul_n(u64* r, const u64* a, const u64* b);
template <size_t N>
void sqr_n(u64* r, const u64* a);

// Any width n >= 1; q, t: n words of scratch each.
void mont_mul_any(u64* r, const u64* a, const u64* b, const u64* m, u64 minv, size_t n, u64* q,
                  u64* t);
void mont_sqr_any(u64* r, const u64* a, const u64* m, u64 minv, size_t n, u64* q, u64* t);

// f(std::integral_constant<size_t, n>) for n in [K, kFixedWidths]; false for
// other n.
template <size_t K = 2, class F>
bool with_fixed_size(size_t n, F&& f) {
  if (n == K) {
    f(std::integral_constant<size_t, K>());
    return true;
  }
  if constexpr (K < kFixedWidths) return with_fixed_size<K + 1>(n, f);
  return false;
}

#define WORDS64_FIXED_WIDTHS(X) \
  X(1) X(2) X(3) X(4) X(5) X(6) X(7) X(8) X(9) X(10) X(11) X(12) X(13) X(14) X(15) X(16)
#define WORDS64_DECLARE(N)                                                              \
  extern template void mont_mul_n<N>(u64*, const u64*, const u64*, const u64*, u64);   \
  extern template void mont_sqr_n<N>(u64*, const u64*, const u64*, u64);               \
  extern template void mul_n<N>(u64*, const u64*, const u64*);                         \
  extern template void sqr_n<N>(u64*, const u64*);
WORDS64_FIXED_WIDTHS(WORDS64_DECLARE)
#undef WORDS64_DECLARE

}  // namespace ward::words64
