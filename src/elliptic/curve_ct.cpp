// The curve engine's constant-time family, for secret scalars and points:
// the neutral point marked by Z = 0, the general sum and the doubling formed
// at every step and chosen by masks, fixed windows of signed odd digits and
// every table entry read for each look-up.
#include "elliptic/curve_formulas.h"

#include <algorithm>

namespace ward::ell_fast {

namespace {

// Overwrites the stack below the caller, where the field kernels and point
// routines of a secret multiplication kept their temporaries.
__attribute__((noinline)) void burn_stack() {
  unsigned char buf[16384];
  ward::wipe(buf, sizeof buf);
}

}  // namespace

size_t scalar_words(const u64* k, size_t kw, size_t limit) {
  if (kw <= limit) return kw;
  u64 high = 0;
  for (size_t i = limit; i < kw; ++i) high |= k[i];
  return declassify(high == 0) ? limit : kw;
}

template <size_t N>
inline void curve<N>::cmov(jac<N>& r, const jac<N>& a, u64 mask) {
  F_t::cmov(r.X, a.X, mask);
  F_t::cmov(r.Y, a.Y, mask);
  F_t::cmov(r.Z, a.Z, mask);
}

// Every case of P + Q: the general sum, replaced by 2P when P = Q, by Q
// when P is neutral and by P when Q is.  r may alias P or Q.
template <size_t N>
inline void curve<N>::add_ct(jac<N>& r, const jac<N>& P, const jac<N>& Q) const {
  u64 H[N], R[N];
  jac<N> S, D;
  add_raw(S, P, Q, H, R);
  dbl_raw(D, P);
  const u64 pinf = F_t::is_zero_mask(P.Z), qinf = F_t::is_zero_mask(Q.Z);
  const u64 same = F_t::is_zero_mask(H) & F_t::is_zero_mask(R) & ~pinf & ~qinf;
  cmov(S, D, same);
  cmov(S, Q, pinf);
  cmov(S, P, qinf);
  F.copy(r.X, S.X);
  F.copy(r.Y, S.Y);
  F.copy(r.Z, S.Z);
}

// P + Q for a table entry Q (affine, with its neutral mask).  Complete:
// the doubling is formed and chosen when P = Q.  Otherwise that case only
// raises `equal` (all ones) and leaves a wrong sum; the base-point
// multiplication, whose partial sums never meet their next entry unless
// the order of G is tiny, then starts over with the complete form.
template <size_t N>
template <bool Complete>
inline void curve<N>::madd_ct(jac<N>& r, const jac<N>& P, const aff_entry<N>& Q, u64& equal) const {
  u64 H[N], R[N];
  jac<N> S, Qj;
  F.copy(Qj.X, Q.x);
  F.copy(Qj.Y, Q.y);
  F.copy(Qj.Z, F.one);
  madd_raw(S, P, Q.x, Q.y, H, R);
  const u64 pinf = F_t::is_zero_mask(P.Z);
  const u64 same = F_t::is_zero_mask(H) & F_t::is_zero_mask(R) & ~pinf & ~Q.inf;
  if constexpr (Complete) {
    jac<N> D;
    dbl_raw(D, Qj);
    cmov(S, D, same);
  } else {
    equal |= same;
  }
  cmov(S, Qj, pinf);
  cmov(S, P, Q.inf);
  F.copy(r.X, S.X);
  F.copy(r.Y, S.Y);
  F.copy(r.Z, S.Z);
}

// out := T[idx], every entry read.
template <size_t N>
inline void curve<N>::lookup(jac<N>& out, const jac<N>* T, u64 idx) {
  F_t::zero(out.X);
  F_t::zero(out.Y);
  F_t::zero(out.Z);
  for (u64 j = 0; j < kHalf; ++j) cmov(out, T[j], zero_mask(j ^ idx));
}

template <size_t N>
inline void curve<N>::lookup(aff_entry<N>& out, const aff_entry<N>* T, u64 idx) {
  F_t::zero(out.x);
  F_t::zero(out.y);
  out.inf = 0;
  for (u64 j = 0; j < kHalf; ++j) {
    const u64 m = zero_mask(j ^ idx);
    F_t::cmov(out.x, T[j].x, m);
    F_t::cmov(out.y, T[j].y, m);
    out.inf ^= (out.inf ^ T[j].inf) & m;
  }
}

// y := -y where neg is all ones.
template <size_t N>
inline void curve<N>::cneg(u64* y, u64 neg) const {
  u64 t[N];
  F.neg(t, y);
  F_t::cmov(y, t, neg);
}

// R := k P (k of kw words): fixed windows of signed odd digits, left to
// right, five doublings and one addition per digit whatever its value;
// for even k the last step subtracts P (chosen by mask).  Cost for kw words:
// one doubling and 15 additions for the table, then 64 kw / 5 times five
// doublings and one addition (each addition also forms a doubling).
template <size_t N>
inline void curve<N>::mult_ct(jac<N>& R, const u64* k, size_t kw, const jac<N>& P) const {
  if (kw == 0) {
    F_t::zero(R.X);
    F_t::zero(R.Y);
    F_t::zero(R.Z);
    return;
  }
  jac<N> T[kHalf], P2, E;
  T[0] = P;
  dbl_raw(P2, P);
  for (unsigned j = 1; j < kHalf; ++j) add_ct(T[j], T[j - 1], P2);
  std::vector<u64> kb(k, k + kw);
  const u64 even = zero_mask(kb[0] & 1);
  kb[0] |= 1;
  const size_t n = (64 * kw + kWidth - 1) / kWidth;
  u64 idx, neg;
  digit(kb.data(), kw, n - 1, n, idx, neg);
  lookup(R, T, idx);
  for (size_t i = n - 1; i-- > 0;) {
    for (unsigned t = 0; t < kWidth; ++t) dbl_raw(R, R);
    digit(kb.data(), kw, i, n, idx, neg);
    lookup(E, T, idx);
    cneg(E.Y, neg);
    add_ct(R, R, E);
  }
  E = P;
  cneg(E.Y, ~static_cast<u64>(0));
  add_ct(P2, R, E);
  cmov(R, P2, even);
  idx = neg = 0;
  ward::wipe(kb.data(), kb.size() * sizeof(u64));
  ward::wipe(T, sizeof T);
  ward::wipe(&P2, sizeof P2);
  ward::wipe(&E, sizeof E);
}

// R := k G; false when k has bits beyond the table.  The partial sum
// before row i is an odd multiple c G with |c| < 2^(5i), the entry
// d 2^(5i) G with |d| >= 1: the two meet only when the order of G divides
// c -+ d 2^(5i), which for a prime order q needs |c -+ d 2^(5i)| >= q, that
// is the last rows and a chance near 2^-(bits(q) - 10) per scalar.  The
// additions therefore skip the doubling and report a meeting; only then
// (a public event for every real key, and the single branch on it) the
// multiplication runs again with complete additions.
template <size_t N>
inline bool curve<N>::base_mult_ct(jac<N>& R, const u64* k, size_t kw) const {
  table();  // sets nrows_
  const size_t cover = (base_bits() + 63) / 64;
  kw = scalar_words(k, kw, cover);
  if (kw > cover) return false;
  std::vector<u64> kb(cover, 0);
  std::copy(k, k + kw, kb.begin());
  if (base_bits() % 64) {
    const u64 over = kb[cover - 1] >> (base_bits() % 64);
    if (!declassify(over == 0)) {
      ward::wipe(kb.data(), kb.size() * sizeof(u64));
      return false;
    }
  }
  const u64 even = zero_mask(kb[0] & 1);
  kb[0] |= 1;
  u64 equal = 0;
  base_rows<false>(R, kb.data(), cover, even, equal);
  if (declassify(equal != 0)) base_rows<true>(R, kb.data(), cover, even, equal);
  equal = 0;
  ward::wipe(kb.data(), kb.size() * sizeof(u64));
  return true;
}

// Sum of the entries of every row for the digits of kb (odd), minus G
// where even is all ones.
template <size_t N>
template <bool Complete>
inline void curve<N>::base_rows(jac<N>& R, const u64* kb, size_t cover, u64 even, u64& equal) const {
  const aff_entry<N>* tab = table();
  F_t::zero(R.X);
  F_t::zero(R.Y);
  F_t::zero(R.Z);
  aff_entry<N> E;
  u64 idx, neg;
  for (size_t i = 0; i < nrows_; ++i) {
    digit(kb, cover, i, nrows_, idx, neg);
    lookup(E, tab + i * kHalf, idx);
    cneg(E.y, neg);
    madd_ct<Complete>(R, R, E, equal);
  }
  jac<N> S;
  E = tab[0];
  cneg(E.y, ~static_cast<u64>(0));
  madd_ct<Complete>(S, R, E, equal);
  cmov(R, S, even);
  idx = neg = 0;
  ward::wipe(&E, sizeof E);
  ward::wipe(&S, sizeof S);
}

// A coordinate of N words or fewer goes into Montgomery form directly (the
// product x R^2 / R is reduced for any x < R); a longer one is reduced
// first, a branch on its length only.
template <size_t N>
inline void curve<N>::coord_ct(u64* r, const std::vector<u64>& v) const {
  u64 t[N] = {};
  const size_t n = scalar_words(v.data(), v.size(), N);
  if (n <= N)
    std::copy(v.data(), v.data() + n, t);
  else
    reduce(v.data(), v.size(), t);
  F.to_mont(r, t);
  ward::wipe(t, sizeof t);
}

template <size_t N>
inline void curve<N>::load_ct(jac<N>& r, const wpoint& P) const {
  coord_ct(r.X, P.x);
  coord_ct(r.Y, P.y);
  F.copy(r.Z, F.one);
  u64 zero[N] = {};
  F_t::cmov(r.Z, zero, 0 - static_cast<u64>(P.inf));
}

// Affine plain form; the neutral point (Z = 0) comes out as zeros with the
// flag set (the inverse of 0 is 0).
template <size_t N>
inline void curve<N>::store_ct(wpoint& out, const jac<N>& P) const {
  u64 zi[N], zi2[N], t[N], x[N], y[N];
  F.inv(zi, P.Z);
  F.sqr(zi2, zi);
  F.mul(x, P.X, zi2);
  F.mul(t, zi2, zi);
  F.mul(y, P.Y, t);
  out.x.assign(N, 0);
  out.y.assign(N, 0);
  F.from_mont(out.x.data(), x);
  F.from_mont(out.y.data(), y);
  out.inf = F_t::is_zero_mask(P.Z) != 0;
  ward::wipe(zi, sizeof zi);
  ward::wipe(zi2, sizeof zi2);
  ward::wipe(t, sizeof t);
  ward::wipe(x, sizeof x);
  ward::wipe(y, sizeof y);
}

template <size_t N>
void curve<N>::mult(const u64* k, size_t kw, const wpoint& P, wpoint& out) const {
  jac<N> J, R;
  load_ct(J, P);
  mult_ct(R, k, scalar_words(k, kw, N + 1), J);
  store_ct(out, R);
  ward::wipe(&J, sizeof J);
  ward::wipe(&R, sizeof R);
  burn_stack();
}

template <size_t N>
bool curve<N>::mult_base(const u64* k, size_t kw, wpoint& out) const {
  jac<N> R;
  bool ok = base_mult_ct(R, k, kw);
  if (ok) store_ct(out, R);
  ward::wipe(&R, sizeof R);
  burn_stack();
  return ok;
}

template <size_t N>
bool curve<N>::is_base(const wpoint& P) const {
  if (P.inf || P.x.size() < N || P.y.size() < N) return false;
  u64 high = 0;
  for (size_t i = N; i < P.x.size(); ++i) high |= P.x[i];
  for (size_t i = N; i < P.y.size(); ++i) high |= P.y[i];
  const u64 same = zero_mask(high) & F_t::eq_mask(P.x.data(), gx_plain) &
                   F_t::eq_mask(P.y.data(), gy_plain);
  return declassify(same != 0);
}

#define WARD_CURVE_CT(K) WARD_CURVE_CT_MEMBERS(, K)
WARD_ENGINE_WIDTHS(WARD_CURVE_CT)
#undef WARD_CURVE_CT

}  // namespace ward::ell_fast
