// The curve engine's variable-time family: points as flags and branches on
// the special cases, sliding windows over signed-binary digits, the
// base-point table and its multiplication without masks, the single point
// operations and the checks.  Public points and scalars only.
#include "elliptic/curve_formulas.h"

namespace ward::ell_fast {

// The special cases leave before dbl_raw, which knows no inf flag: a neutral point doubles to
// itself, and a point with Y = 0 has order two, so its double is neutral. A neutral result sets
// only the flag and leaves X, Y and Z of r as they were, so inf must be read before the
// coordinates.
template <size_t N>
inline void curve<N>::dbl(jac<N>& r, const jac<N>& P) const {
  if (P.inf || F.is_zero(P.Y)) {
    r.inf = true;
    return;
  }
  dbl_raw(r, P);
  r.inf = false;
}

// A neutral summand is answered by copying the other point, because add_raw gives nonsense for it.
// Every other pair goes through the raw formula, and settle then sorts out the equal and opposite
// points.
template <size_t N>
inline void curve<N>::add(jac<N>& r, const jac<N>& P, const jac<N>& Q) const {
  if (P.inf) {
    r = Q;
    return;
  }
  if (Q.inf) {
    r = P;
    return;
  }
  u64 H[N], R[N];
  // The raw sum goes to S and not to r, since settle may still have to double P, and r may be the
  // same object as P, as in add(R, R, E).
  jac<N> S;
  add_raw(S, P, Q, H, R);
  settle(r, P, S, H, R);
}

// The sum S unless H = 0: then 2P (R = 0, equal points) or the neutral
// point (opposite points).
template <size_t N>
inline void curve<N>::settle(jac<N>& r, const jac<N>& P, const jac<N>& S, const u64* H,
                      const u64* R) const {
  if (F.is_zero(H)) {
    if (F.is_zero(R)) {
      dbl(r, P);
    } else {
      // This is how base_mult_vartime ends for k = 0: it computes G, then adds -G, finds H = 0
      // with R not zero, and returns the neutral point.
      r.inf = true;
    }
    return;
  }
  r = S;
  r.inf = false;
}

// Mixed addition for an affine Q, with the same order of cases as add. When P is neutral, Q is
// lifted to Jacobian form with Z = one, the Montgomery form of 1.
template <size_t N>
inline void curve<N>::madd(jac<N>& r, const jac<N>& P, const aff<N>& Q) const {
  if (Q.inf) {
    r = P;
    return;
  }
  if (P.inf) {
    F.copy(r.X, Q.x);
    F.copy(r.Y, Q.y);
    F.copy(r.Z, F.one);
    r.inf = false;
    return;
  }
  u64 H[N], R[N];
  jac<N> S;
  madd_raw(S, P, Q.x, Q.y, H, R);
  settle(r, P, S, H, R);
}

template <size_t N>
inline void curve<N>::negate(jac<N>& r, const jac<N>& P) const {
  r = P;
  if (!P.inf) F.neg(r.Y, P.Y);
}

// Base-point table: row i holds (2j + 1) 2^(5i) G for j < 16, affine.  k G
// is one mixed addition per digit (no doubling): the entry of digit i
// from row i, negated by mask.
template <size_t N>
inline void curve<N>::build_table() const {
  // Rounded up so that the rows span at least pbits_ + 8 bits. With pbits_ = 256 and kWidth = 5
  // this is 268 / 5 = 53 rows, or 848 entries of 16 per row.
  nrows_ = (pbits_ + 8 + kWidth - 1) / kWidth;
  std::vector<jac<N>> J(nrows_ * kHalf);
  jac<N> Bw, B2;
  F.copy(Bw.X, G.x);
  F.copy(Bw.Y, G.y);
  F.copy(Bw.Z, F.one);
  Bw.inf = false;
  for (size_t i = 0; i < nrows_; ++i) {
    jac<N>* e = &J[i * kHalf];
    e[0] = Bw;
    // B2 = 2B is the step between neighbours of a row: starting from B, each addition gives the
    // next odd multiple, B, 3B, 5B up to 31B.
    dbl(B2, Bw);
    for (unsigned j = 1; j < kHalf; ++j) add(e[j], e[j - 1], B2);
    add(Bw, e[kHalf - 1], Bw);  // 31 B + B = 2^5 B
  }
  std::vector<aff<N>> A(J.size());
  // Converting all rows together costs one field inversion instead of one for each entry.
  batch_to_aff(A.data(), J.data(), J.size());
  table_.resize(A.size());
  for (size_t i = 0; i < A.size(); ++i) {
    F.copy(table_[i].x, A[i].x);
    F.copy(table_[i].y, A[i].y);
    // The flag becomes a full word, all ones or zero, so it can serve as a mask; base_mult_vartime
    // just tests it against zero. batch_to_aff leaves the coordinates of a neutral point
    // unwritten, hence the explicit zeros below.
    table_[i].inf = A[i].inf ? ~static_cast<u64>(0) : 0;
    if (A[i].inf) {
      F_t::zero(table_[i].x);
      F_t::zero(table_[i].y);
    }
  }
}

// The table is built on first use, and call_once makes concurrent first callers wait for that one
// build. Since build_table also sets nrows_, code that reads nrows_ has to call table() first.
template <size_t N>
const aff_entry<N>* curve<N>::table() const {
  std::call_once(table_once_, [this] { build_table(); });
  return table_.data();
}

// The same digits and table without masks (public scalars).
template <size_t N>
inline bool curve<N>::base_mult_vartime(jac<N>& R, const u64* k, size_t kw) const {
  const aff_entry<N>* tab = table();
  // High zero words do not count against the table's reach, so a short scalar in a wide buffer is
  // still accepted. Both refusals come before R is written, which leaves the caller free to take
  // another route.
  size_t top = kw;
  while (top > 0 && k[top - 1] == 0) --top;
  const size_t cover = (base_bits() + 63) / 64;
  if (top > cover) return false;
  std::vector<u64> kb(cover, 0);
  std::copy(k, k + top, kb.begin());
  if (base_bits() % 64 && (kb[cover - 1] >> (base_bits() % 64)) != 0) return false;
  // The recoding needs an odd scalar. For an even k, setting bit 0 makes k + 1, and the surplus G
  // is taken off after the loop.
  const bool even = (kb[0] & 1) == 0;
  kb[0] |= 1;
  R.inf = true;
  for (size_t i = 0; i < nrows_; ++i) {
    u64 idx, neg;
    // Example with k = 5 and two rows: digit 0 has b = 2, so d = 5 - 32 = -27, giving idx 13 and
    // neg set; the top digit has b = 0 and stands for 1. The sum is -27 + 32 = 5.
    digit(kb.data(), cover, i, nrows_, idx, neg);
    const aff_entry<N>& e = tab[i * kHalf + idx];
    aff<N> a;
    F.copy(a.x, e.x);
    a.inf = e.inf != 0;
    if (neg && !a.inf)
      F.neg(a.y, e.y);
    else
      F.copy(a.y, e.y);
    madd(R, R, a);
  }
  if (even) {
    aff<N> g;
    F.copy(g.x, G.x);
    F.neg(g.y, G.y);
    g.inf = false;
    madd(R, R, g);
  }
  return true;
}

// Jacobian (X, Y, Z) stands for x = X / Z^2 and y = Y / Z^3. Z = 0 counts as neutral even when the
// flag is not set, since it has no inverse.
template <size_t N>
inline void curve<N>::to_aff(aff<N>& r, const jac<N>& P) const {
  if (P.inf || F.is_zero(P.Z)) {
    r.inf = true;
    return;
  }
  u64 zi[N], zi2[N], t[N];
  F.inv(zi, P.Z);
  F.sqr(zi2, zi);
  F.mul(r.x, P.X, zi2);
  F.mul(t, zi2, zi);
  F.mul(r.y, P.Y, t);
  r.inf = false;
}

// Affine forms of n Jacobian points with one inversion (Montgomery's trick).
template <size_t N>
inline void curve<N>::batch_to_aff(aff<N>* out, const jac<N>* in, size_t n) const {
  std::vector<u64> prod(n * N);
  u64 acc[N];
  F.copy(acc, F.one);
  for (size_t i = 0; i < n; ++i) {
    // prod[i] holds the product of the usable Z values before i. Neutral points are left out of
    // the product, as a single zero factor would spoil the inverse for all points.
    F.copy(&prod[i * N], acc);
    if (!in[i].inf && !F.is_zero(in[i].Z)) F.mul(acc, acc, in[i].Z);
  }
  u64 inv[N];
  F.inv(inv, acc);
  for (size_t i = n; i-- > 0;) {
    if (in[i].inf || F.is_zero(in[i].Z)) {
      out[i].inf = true;
      continue;
    }
    u64 zi[N], zi2[N], t[N];
    // At this point inv is the inverse of the product up to and including Z of point i, so
    // multiplying by prod[i] leaves 1 / Z_i. The next line removes Z_i from inv for the points
    // below. The skip test must therefore match the one in the first loop exactly.
    F.mul(zi, inv, &prod[i * N]);
    F.mul(inv, inv, in[i].Z);
    F.sqr(zi2, zi);
    F.mul(out[i].x, in[i].X, zi2);
    F.mul(t, zi2, zi);
    F.mul(out[i].y, in[i].Y, t);
    out[i].inf = false;
  }
}

// Outside coordinates are plain words of any length; they are reduced first and then put into
// Montgomery form, in which the field operations here work. store and store_aff go the other way.
template <size_t N>
inline void curve<N>::load(jac<N>& r, const wpoint& P) const {
  if (P.inf) {
    r.inf = true;
    return;
  }
  u64 t[N];
  reduce(P.x.data(), P.x.size(), t);
  F.to_mont(r.X, t);
  reduce(P.y.data(), P.y.size(), t);
  F.to_mont(r.Y, t);
  F.copy(r.Z, F.one);
  r.inf = false;
}

template <size_t N>
inline void curve<N>::store(wpoint& out, const jac<N>& P) const {
  aff<N> a;
  to_aff(a, P);
  store_aff(out, a);
}

// The output has N words for each coordinate, and a neutral point comes out with zero coordinates
// rather than old contents.
template <size_t N>
inline void curve<N>::store_aff(wpoint& out, const aff<N>& a) const {
  out.x.assign(N, 0);
  out.y.assign(N, 0);
  out.inf = a.inf;
  if (a.inf) return;
  F.from_mont(out.x.data(), a.x);
  F.from_mont(out.y.data(), a.y);
}

template <size_t N>
inline void curve<N>::load_jac(jac<N>& r, const wjac& P) const {
  if (P.inf) {
    r.inf = true;
    return;
  }
  u64 t[N];
  reduce(P.X.data(), P.X.size(), t);
  F.to_mont(r.X, t);
  reduce(P.Y.data(), P.Y.size(), t);
  F.to_mont(r.Y, t);
  reduce(P.Z.data(), P.Z.size(), t);
  F.to_mont(r.Z, t);
  // The test runs on the reduced value, so a Z that is a non-zero multiple of p also marks the
  // point as neutral.
  r.inf = F.is_zero(r.Z);
}

template <size_t N>
inline void curve<N>::store_jac(wjac& out, const jac<N>& P) const {
  out.X.assign(N, 0);
  out.Y.assign(N, 0);
  out.Z.assign(N, 0);
  out.inf = P.inf;
  if (P.inf) return;
  F.from_mont(out.X.data(), P.X);
  F.from_mont(out.Y.data(), P.Y);
  F.from_mont(out.Z.data(), P.Z);
}

// Sliding windows over signed-binary digits: a window starts at a non-zero
// digit and spans at most w digits down to the lowest non-zero one in it;
// its value v is odd with |v| < 2^w and has the sign of its top digit.
// Table: the odd multiples P, 3P, ..., (2^w - 1)P.
template <size_t N>
inline void curve<N>::window_mult(jac<N>& R, const int8_t* d, size_t len, const jac<N>& P) const {
  R.inf = true;
  size_t top = len;
  while (top > 0 && d[top - 1] == 0) --top;
  if (top == 0 || P.inf) return;
  // The window width follows the length without leading zeros, and the table holds 2^(w-1) odd
  // multiples, entry j being (2j + 1)P.
  const unsigned w = window_for(top);
  const size_t nt = size_t(1) << (w - 1);
  std::vector<jac<N>> T(nt);
  T[0] = P;
  jac<N> P2;
  dbl(P2, P);
  for (size_t j = 1; j < nt; ++j) add(T[j], T[j - 1], P2);
  ptrdiff_t i = (ptrdiff_t)top - 1;
  while (i >= 0) {
    if (d[i] == 0) {
      dbl(R, R);
      --i;
      continue;
    }
    ptrdiff_t lo = i - (ptrdiff_t)w + 1;
    // The window is cut at digit 0, then shortened until its lowest digit is non-zero. The search
    // ends at i at the latest, as d[i] is not zero.
    if (lo < 0) lo = 0;
    while (d[lo] == 0) ++lo;
    long v = 0;
    for (ptrdiff_t t = i; t >= lo; --t) v = 2 * v + d[t];
    // One doubling for each digit of the window, then one addition. Example: digits 1, 0, -1 from
    // the top give v = 3, so R is doubled three times and T[1] = 3P is added. For v = -3 the same
    // entry is negated.
    for (ptrdiff_t t = i; t >= lo; --t) dbl(R, R);
    jac<N> E;
    if (v > 0) {
      add(R, R, T[(size_t)(v - 1) / 2]);
    } else {
      negate(E, T[(size_t)(-v - 1) / 2]);
      add(R, R, E);
    }
    i = lo - 1;
  }
}

template <size_t N>
void curve<N>::mult_digits_vartime(const int8_t* d, size_t len, const wpoint& P,
                                   wpoint& out) const {
  jac<N> J, R;
  load(J, P);
  window_mult(R, d, len, J);
  store(out, R);
}

template <size_t N>
bool curve<N>::mult_base_vartime(const u64* k, size_t kw, wpoint& out) const {
  jac<N> R;
  if (!base_mult_vartime(R, k, kw)) return false;
  store(out, R);
  return true;
}

// Plain bits, lowest first. Digits 0 and 1 are a valid case of the signed digits window_mult
// takes, so no recoding is needed.
template <size_t N>
inline void curve<N>::binary_digits(const u64* k, size_t kw, std::vector<int8_t>& d) {
  d.assign(64 * kw, 0);
  for (size_t i = 0; i < 64 * kw; ++i) d[i] = (int8_t)((k[i / 64] >> (i % 64)) & 1);
}

template <size_t N>
void curve<N>::mult_joint_vartime(const u64* k1, size_t k1w, const u64* k2, size_t k2w,
                                  const wpoint& Q, wpoint& out) const {
  jac<N> R1, R2, JQ;
  // k1 G + k2 Q. A k1 too wide for the base table takes the window method on G instead; R1 is
  // still unwritten then. The two products are computed apart and joined by add, which also covers
  // equal, opposite and neutral results.
  if (!base_mult_vartime(R1, k1, k1w)) {
    std::vector<int8_t> d;
    binary_digits(k1, k1w, d);
    jac<N> JG;
    F.copy(JG.X, G.x);
    F.copy(JG.Y, G.y);
    F.copy(JG.Z, F.one);
    JG.inf = false;
    window_mult(R1, d.data(), d.size(), JG);
  }
  std::vector<int8_t> d;
  binary_digits(k2, k2w, d);
  load(JQ, Q);
  window_mult(R2, d.data(), d.size(), JQ);
  add(R1, R1, R2);
  store(out, R1);
}

template <size_t N>
void curve<N>::add(const wpoint& P, const wpoint& Q, wpoint& out) const {
  jac<N> a, b, r;
  load(a, P);
  load(b, Q);
  add(r, a, b);
  store(out, r);
}

template <size_t N>
void curve<N>::dbl(const wpoint& P, wpoint& out) const {
  jac<N> a, r;
  load(a, P);
  dbl(r, a);
  store(out, r);
}

template <size_t N>
void curve<N>::jadd(const wjac& P, const wjac& Q, wjac& out) const {
  jac<N> a, b, r;
  load_jac(a, P);
  load_jac(b, Q);
  add(r, a, b);
  store_jac(out, r);
}

template <size_t N>
void curve<N>::jdbl(const wjac& P, wjac& out) const {
  jac<N> a, r;
  load_jac(a, P);
  dbl(r, a);
  store_jac(out, r);
}

template <size_t N>
void curve<N>::to_affine(const wjac& P, wpoint& out) const {
  jac<N> a;
  load_jac(a, P);
  store(out, a);
}

// Horner form (x^2 + a) x + b, with input and output in Montgomery form.
template <size_t N>
inline void curve<N>::rhs_mont(const u64* xm, u64* r) const {
  u64 t[N];
  F.sqr(t, xm);
  F.add(t, t, A);
  F.mul(t, t, xm);
  F.add(r, t, B);
}

// The neutral point counts as on the curve. Coordinates are reduced by load, so x and x + p get
// the same answer.
template <size_t N>
bool curve<N>::on_curve(const wpoint& P) const {
  if (P.inf) return true;
  jac<N> J;
  load(J, P);
  u64 l[N], r[N];
  F.sqr(l, J.Y);
  rhs_mont(J.X, r);
  return F.eq(l, r);
}

template <size_t N>
bool curve<N>::singular() const {
  // 4 a^3 + 27 b^2 (Montgomery form; zero stays zero)
  u64 a3[N], b2[N], s[N], acc[N] = {};
  F.sqr(a3, A);
  F.mul(a3, a3, A);
  F.add(s, a3, a3);
  F.add(s, s, s);
  F.sqr(b2, B);
  for (int i = 0; i < 27; ++i) F.add(acc, acc, b2);
  F.add(s, s, acc);
  return F.is_zero(s);
}

template <size_t N>
void curve<N>::rhs(const u64* x, u64* r) const {
  u64 xm[N], t[N];
  u64 xr[N];
  reduce(x, N, xr);
  F.to_mont(xm, xr);
  rhs_mont(xm, t);
  F.from_mont(r, t);
}

// The exponent gives a root only for p = 3 mod 4, which the caller must ensure. Example p = 11,
// exponent 3: a = 3 gives 5, and 25 mod 11 = 3, so true; a = 2 gives 8, whose square is 9, so
// false. r is written in both cases, so it counts only when true is returned.
template <size_t N>
bool curve<N>::sqrt(const u64* a, u64* r) const {
  // e = (p + 1) / 4
  u64 e[N];
  u64 c = 1;
  for (size_t i = 0; i < N; ++i) {
    u128 s = (u128)F.p[i] + c;
    e[i] = (u64)s;
    c = (u64)(s >> 64);
  }
  // shift right by two, the carry word c above e
  for (size_t i = 0; i < N; ++i) {
    u64 hi = i + 1 < N ? e[i + 1] : c;
    e[i] = (e[i] >> 2) | (hi << 62);
  }
  u64 am[N], rm[N], chk[N], ar[N];
  reduce(a, N, ar);
  F.to_mont(am, ar);
  F.pow(rm, am, e, N);
  F.sqr(chk, rm);
  F.from_mont(r, rm);
  return F.eq(chk, am);
}

#define WARD_CURVE_VARTIME(K) WARD_CURVE_VARTIME_MEMBERS(, K)
WARD_ENGINE_WIDTHS(WARD_CURVE_VARTIME)
#undef WARD_CURVE_VARTIME

}  // namespace ward::ell_fast
