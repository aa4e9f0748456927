// Private: the fixed-width curve engine's class, shared by its files.
//
// Jacobian point arithmetic and scalar multiplication on the fixed-width
// Montgomery field.  A point (X, Y, Z) stands for (X/Z^2, Y/Z^3).
//
// Costs (M multiplication, S squaring in the field):
//   doubling, a = -3:           3M + 5S
//   doubling, general a:        2M + 8S (1M less when a = 0)
//   addition, both Jacobian:    11M + 5S
//   mixed addition (Z2 = 1):    7M + 4S
//
// Two families of routines share the formulas (curve_formulas.h).  The
// variable-time ones (curve_vartime.cpp) keep the neutral point as a flag
// and branch on the special cases (equal or opposite points); they serve
// public scalars only.  The constant-time ones (curve_ct.cpp, *_ct) mark the
// neutral point by Z = 0, compute the general formula and the doubling every
// time and choose by masks, so each step costs the same whatever the points
// are; scalar digits come from a branch-free recoding and every table entry
// is read for each look-up.  curve_fast.cpp builds the engines and holds the
// field helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#endif

#include "elliptic/curve_fast.h"
#include "elliptic/field_mont64.h"

namespace ward::ell_fast {

template <size_t N>
struct jac {
  u64 X[N], Y[N], Z[N];
  bool inf;  // variable-time routines only; the *_ct ones read Z = 0
};

template <size_t N>
struct aff {
  u64 x[N], y[N];
  bool inf;
};

// Entry of the base-point table: affine, inf all ones for the neutral point.
template <size_t N>
struct aff_entry {
  u64 x[N], y[N];
  u64 inf;
};

// Marks a value derived from secrets as public for the constant-time probe
// (valgrind memcheck): only for facts every caller may know, such as "the
// scalar has no words beyond the field's width".  No effect otherwise.
inline bool declassify(bool v) {
#ifdef VALGRIND_MAKE_MEM_DEFINED
  VALGRIND_MAKE_MEM_DEFINED(&v, sizeof v);
#endif
  return v;
}

// Words of k a secret multiplication works on: all kw of them, or `limit`
// when every word above it is zero.  The test branches only on that fact.
size_t scalar_words(const u64* k, size_t kw, size_t limit);

template <size_t N>
class curve final : public engine {
 public:
  using F_t = field<N>;
  // Signed odd digits of kWidth bits: the tables hold the odd multiples
  // 1, 3, ..., 2^kWidth - 1 of their point.
  static constexpr unsigned kWidth = 5;
  static constexpr unsigned kHalf = 1u << (kWidth - 1);  // table entries

  // ---- field helpers (curve_fast.cpp) -------------------------------------
  curve(const u64* p, const u64* a, const u64* b, const u64* gx, const u64* gy);
  size_t words() const override { return N; }
  void reduce(const u64* a, size_t an, u64* r) const override;
  static int cmp(const u64* a, const u64* b) {
    for (size_t i = N; i-- > 0;) {
      if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
  }

  // ---- point formulas and the digit recoding (curve_formulas.h) -----------
  void dbl_raw(jac<N>& r, const jac<N>& P) const;
  void add_raw(jac<N>& r, const jac<N>& P, const jac<N>& Q, u64* H, u64* R) const;
  void madd_raw(jac<N>& r, const jac<N>& P, const u64* x2, const u64* y2, u64* H, u64* R) const;
  void add_tail(jac<N>& r, const u64* H, const u64* R, const u64* U1, const u64* S1,
                const u64* Z3) const;
  static void digit(const u64* k, size_t kw, size_t i, size_t n, u64& idx, u64& neg);

  // ---- variable time: public points and scalars (curve_vartime.cpp) -------
  void dbl(jac<N>& r, const jac<N>& P) const;
  void add(jac<N>& r, const jac<N>& P, const jac<N>& Q) const;
  void settle(jac<N>& r, const jac<N>& P, const jac<N>& S, const u64* H, const u64* R) const;
  void madd(jac<N>& r, const jac<N>& P, const aff<N>& Q) const;
  void negate(jac<N>& r, const jac<N>& P) const;
  void to_aff(aff<N>& r, const jac<N>& P) const;
  void batch_to_aff(aff<N>* out, const jac<N>* in, size_t n) const;
  // The base-point table, built on first use (both families read it).
  void build_table() const;
  const aff_entry<N>* table() const;
  // Scalar bits the table covers (k < 2^base_bits).
  size_t base_bits() const { return kWidth * nrows_; }
  bool base_mult_vartime(jac<N>& R, const u64* k, size_t kw) const;
  static unsigned window_for(size_t bits) { return bits <= 320 ? 4 : bits <= 800 ? 5 : 6; }
  void window_mult(jac<N>& R, const int8_t* d, size_t len, const jac<N>& P) const;
  static void binary_digits(const u64* k, size_t kw, std::vector<int8_t>& d);
  void load(jac<N>& r, const wpoint& P) const;
  void store(wpoint& out, const jac<N>& P) const;
  void store_aff(wpoint& out, const aff<N>& a) const;
  void load_jac(jac<N>& r, const wjac& P) const;
  void store_jac(wjac& out, const jac<N>& P) const;
  void rhs_mont(const u64* xm, u64* r) const;

  void mult_digits_vartime(const int8_t* d, size_t len, const wpoint& P,
                           wpoint& out) const override;
  bool mult_base_vartime(const u64* k, size_t kw, wpoint& out) const override;
  void mult_joint_vartime(const u64* k1, size_t k1w, const u64* k2, size_t k2w, const wpoint& Q,
                          wpoint& out) const override;
  void add(const wpoint& P, const wpoint& Q, wpoint& out) const override;
  void dbl(const wpoint& P, wpoint& out) const override;
  void jadd(const wjac& P, const wjac& Q, wjac& out) const override;
  void jdbl(const wjac& P, wjac& out) const override;
  void to_affine(const wjac& P, wpoint& out) const override;
  bool on_curve(const wpoint& P) const override;
  bool singular() const override;
  void rhs(const u64* x, u64* r) const override;
  bool sqrt(const u64* a, u64* r) const override;

  // ---- constant time: secret scalars or points (curve_ct.cpp) -------------
  static void cmov(jac<N>& r, const jac<N>& a, u64 mask);
  void add_ct(jac<N>& r, const jac<N>& P, const jac<N>& Q) const;
  template <bool Complete>
  void madd_ct(jac<N>& r, const jac<N>& P, const aff_entry<N>& Q, u64& equal) const;
  static void lookup(jac<N>& out, const jac<N>* T, u64 idx);
  static void lookup(aff_entry<N>& out, const aff_entry<N>* T, u64 idx);
  void cneg(u64* y, u64 neg) const;
  void mult_ct(jac<N>& R, const u64* k, size_t kw, const jac<N>& P) const;
  bool base_mult_ct(jac<N>& R, const u64* k, size_t kw) const;
  template <bool Complete>
  void base_rows(jac<N>& R, const u64* kb, size_t cover, u64 even, u64& equal) const;
  void coord_ct(u64* r, const std::vector<u64>& v) const;
  void load_ct(jac<N>& r, const wpoint& P) const;
  void store_ct(wpoint& out, const jac<N>& P) const;

  void mult(const u64* k, size_t kw, const wpoint& P, wpoint& out) const override;
  bool mult_base(const u64* k, size_t kw, wpoint& out) const override;
  bool is_base(const wpoint& P) const override;

  F_t F;
  u64 A[N], B[N];
  bool a_m3 = false, a_zero = false;
  aff<N> G;
  u64 gx_plain[N], gy_plain[N];
  size_t pbits_ = 0;
  mutable std::once_flag table_once_;
  mutable std::vector<aff_entry<N>> table_;
  mutable size_t nrows_ = 0;
};

// The word counts an engine is compiled for (see width_class).
#define WARD_ENGINE_WIDTHS(X) \
  X(1) X(2) X(3) X(4) X(5) X(6) X(7) X(8) X(9) X(10) X(11) X(12) X(13) X(14) X(15) X(16) X(24) X(32)

// The members one file of the engine calls in another, instantiated where
// they are defined (P: extern here, empty there).
#define WARD_CURVE_FAST_MEMBERS(P, K) \
  P template void curve<K>::reduce(const u64*, size_t, u64*) const;
#define WARD_CURVE_VARTIME_MEMBERS(P, K)                                                  \
  P template const aff_entry<K>* curve<K>::table() const;                                 \
  P template void curve<K>::mult_digits_vartime(const int8_t*, size_t, const wpoint&,      \
                                                wpoint&) const;                           \
  P template bool curve<K>::mult_base_vartime(const u64*, size_t, wpoint&) const;          \
  P template void curve<K>::mult_joint_vartime(const u64*, size_t, const u64*, size_t,     \
                                               const wpoint&, wpoint&) const;             \
  P template void curve<K>::add(const wpoint&, const wpoint&, wpoint&) const;              \
  P template void curve<K>::dbl(const wpoint&, wpoint&) const;                             \
  P template void curve<K>::jadd(const wjac&, const wjac&, wjac&) const;                   \
  P template void curve<K>::jdbl(const wjac&, wjac&) const;                                \
  P template void curve<K>::to_affine(const wjac&, wpoint&) const;                         \
  P template bool curve<K>::on_curve(const wpoint&) const;                                 \
  P template bool curve<K>::singular() const;                                              \
  P template void curve<K>::rhs(const u64*, u64*) const;                                   \
  P template bool curve<K>::sqrt(const u64*, u64*) const;
#define WARD_CURVE_CT_MEMBERS(P, K)                                                      \
  P template void curve<K>::mult(const u64*, size_t, const wpoint&, wpoint&) const;       \
  P template bool curve<K>::mult_base(const u64*, size_t, wpoint&) const;                 \
  P template bool curve<K>::is_base(const wpoint&) const;

#define WARD_CURVE_EXTERN(K)                \
  WARD_CURVE_FAST_MEMBERS(extern, K)        \
  WARD_CURVE_VARTIME_MEMBERS(extern, K)     \
  WARD_CURVE_CT_MEMBERS(extern, K)
WARD_ENGINE_WIDTHS(WARD_CURVE_EXTERN)
#undef WARD_CURVE_EXTERN

}  // namespace ward::ell_fast
