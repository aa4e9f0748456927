// The kernels of mont_columns.h, compiled once for every fixed width.
#include "longnumber/mont_columns.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace ward::words64 {

// False until static initialization reaches it; a kernel called before then takes the unsigned
// __int128 path, which gives the same result.
const bool kernels_use_mulx = [] {
#if defined(__x86_64__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("bmi2") != 0;
#else
  return false;
#endif
}();

// Must stay below kernels_use_mulx: initializers in one file run top to bottom, so placed above it
// this would read false and switch the ADX path off.
const bool kernels_use_adx = [] {
#if defined(__x86_64__)
  // leaf 7, EBX bit 19 (the compilers' feature tests do not all know adx)
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  return kernels_use_mulx && (b & (1u << 19)) != 0;
#else
  return false;
#endif
}();

template <size_t N>
void mont_mul_n(u64* r, const u64* a, const u64* b, const u64* m, u64 minv) {
#if defined(__x86_64__)
  // if constexpr is required: redc_adx has a static_assert against other widths, and a plain if
  // would instantiate it for them too.
  if constexpr (N == 4 || N == 9) {
    if (kernels_use_adx) {
      // The product stays apart from r, so r may alias a or b; a, b < m keeps it below m * R, the
      // bound redc_adx needs.
      u64 t[2 * N];
      mul_cols<N, mac_mulx>(t, a, b);
      redc_adx<N>(r, t, m, minv);
      return;
    }
  }
#endif
  if (kernels_use_mulx) {
    mont_mul_cols<N, mac_mulx>(r, a, b, m, minv);
  } else {
    u64 q[N] = {}, t[N] = {};
    mont_mul_loop<mac_int128>(r, a, b, m, minv, N, q, t);
  }
}

template <size_t N>
void mont_sqr_n(u64* r, const u64* a, const u64* m, u64 minv) {
#if defined(__x86_64__)
  if constexpr (N == 4 || N == 9) {
    if (kernels_use_adx) {
      // the square first (no reduction word waits on it), then the rows
      u64 t[2 * N];
      sqr_cols<N, mac_mulx>(t, a);
      redc_adx<N>(r, t, m, minv);
      return;
    }
  }
#endif
  if (kernels_use_mulx) {
    mont_sqr_cols<N, mac_mulx>(r, a, m, minv);
  } else {
    u64 q[N] = {}, t[N] = {};
    mont_sqr_loop<mac_int128>(r, a, m, minv, N, q, t);
  }
}

template <size_t N>
void mul_n(u64* r, const u64* a, const u64* b) {
  // r[k] is stored while later columns still read the operands, so an overlap would corrupt them.
  if (kernels_use_mulx)
    mul_cols<N, mac_mulx>(r, a, b);
  else
    mul_loop<mac_int128>(r, a, b, N);
}

template <size_t N>
void sqr_n(u64* r, const u64* a) {
  if (kernels_use_mulx)
    sqr_cols<N, mac_mulx>(r, a);
  else
    sqr_loop<mac_int128>(r, a, N);
}

#define WORDS64_DEFINE(N)                                                         \
  template void mont_mul_n<N>(u64*, const u64*, const u64*, const u64*, u64);   \
  template void mont_sqr_n<N>(u64*, const u64*, const u64*, u64);               \
  template void mul_n<N>(u64*, const u64*, const u64*);                         \
  template void sqr_n<N>(u64*, const u64*);
// The bodies exist only here, so a width outside this list would not link.
WORDS64_FIXED_WIDTHS(WORDS64_DEFINE)
#undef WORDS64_DEFINE

void mont_mul_any(u64* r, const u64* a, const u64* b, const u64* m, u64 minv, size_t n, u64* q,
                  u64* t) {
  // n = 0 is not allowed: 2 * n - 1 would wrap and the column loop would run off the arrays.
  if (kernels_use_mulx)
    mont_mul_loop<mac_mulx>(r, a, b, m, minv, n, q, t);
  else
    mont_mul_loop<mac_int128>(r, a, b, m, minv, n, q, t);
}

void mont_sqr_any(u64* r, const u64* a, const u64* m, u64 minv, size_t n, u64* q, u64* t) {
  if (kernels_use_mulx)
    mont_sqr_loop<mac_mulx>(r, a, m, minv, n, q, t);
  else
    mont_sqr_loop<mac_int128>(r, a, m, minv, n, q, t);
}

}  // namespace ward::words64
