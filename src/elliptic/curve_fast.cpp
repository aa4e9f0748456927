// Jacobian point arithmetic and scalar multiplication on the fixed-width
// Montgomery field.  A point (X, Y, Z) stands for (X/Z^2, Y/Z^3).
//
// Costs (M multiplication, S squaring in the field):
//   doubling, a = -3:           3M + 5S
//   doubling, general a:        2M + 8S (1M less when a = 0)
//   addition, both Jacobian:    11M + 5S
//   mixed addition (Z2 = 1):    7M + 4S
//
// Two families of routines share the formulas.  The variable-time ones keep
// the neutral point as a flag and branch on the special cases (equal or
// opposite points); they serve public scalars only.  The constant-time ones
// (*_ct) mark the neutral point by Z = 0, compute the general formula and
// the doubling every time and choose by masks, so each step costs the same
// whatever the points are; scalar digits come from a branch-free recoding
// and every table entry is read for each look-up.
#include "elliptic/curve_fast.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#endif

#include "elliptic/field_mont64.h"

namespace ell_fast {

namespace {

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

// Overwrites the stack below the caller, where the field kernels and point
// routines of a secret multiplication kept their temporaries.
__attribute__((noinline)) void burn_stack() {
  unsigned char buf[16384];
  words64::wipe_bytes(buf, sizeof buf);
}

// Words of k a secret multiplication works on: all kw of them, or `limit`
// when every word above it is zero.  The test branches only on that fact.
size_t scalar_words(const u64* k, size_t kw, size_t limit) {
  if (kw <= limit) return kw;
  u64 high = 0;
  for (size_t i = limit; i < kw; ++i) high |= k[i];
  return declassify(high == 0) ? limit : kw;
}

template <size_t N>
class curve final : public engine {
 public:
  using F_t = field<N>;
  // Signed odd digits of kWidth bits: the tables hold the odd multiples
  // 1, 3, ..., 2^kWidth - 1 of their point.
  static constexpr unsigned kWidth = 5;
  static constexpr unsigned kHalf = 1u << (kWidth - 1);  // table entries

  curve(const u64* p, const u64* a, const u64* b, const u64* gx, const u64* gy) {
    F.init(p);
    F.to_mont(A, a);
    F.to_mont(B, b);
    u64 m3[N];
    F.add(m3, F.one, F.one);
    F.add(m3, m3, F.one);
    F.neg(m3, m3);
    a_m3 = F.eq(A, m3);
    a_zero = F.is_zero(A);
    F.to_mont(G.x, gx);
    F.to_mont(G.y, gy);
    G.inf = false;
    F.copy(gx_plain, gx);
    F.copy(gy_plain, gy);
    size_t pbits = 64 * N;
    while (pbits > 0 && !((p[(pbits - 1) / 64] >> ((pbits - 1) % 64)) & 1)) --pbits;
    pbits_ = pbits;
  }

  size_t words() const override { return N; }

  // ---- field helpers ---------------------------------------------------
  void reduce(const u64* a, size_t an, u64* r) const override {
    size_t top = an;
    while (top > 0 && a[top - 1] == 0) --top;
    if (top <= N) {
      u64 t[N] = {};
      std::memcpy(t, a, top * sizeof(u64));
      if (cmp(t, F.p) < 0) {
        F.copy(r, t);
        return;
      }
    }
    // Horner over the bits: r = 2r + bit (mod p)
    u64 acc[N] = {};
    u64 one_plain[N] = {};
    one_plain[0] = 1;
    for (size_t w = top; w-- > 0;) {
      for (int bit = 63; bit >= 0; --bit) {
        F.add(acc, acc, acc);
        if ((a[w] >> bit) & 1) F.add(acc, acc, one_plain);
      }
    }
    F.copy(r, acc);
  }

  static int cmp(const u64* a, const u64* b) {
    for (size_t i = N; i-- > 0;) {
      if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
  }

  // ---- point formulas (Montgomery coordinates) -------------------------
  // The general formulas, without the special cases: a doubling with
  // Y = 0 or Z = 0 gives Z3 = 0; a sum gives Z3 = 0 when H = 0 (equal or
  // opposite points, told apart by R) and is meaningless for a neutral
  // summand.  r may alias the inputs.
  void dbl_raw(jac<N>& r, const jac<N>& P) const {
    u64 t1[N], t2[N], t3[N], t4[N], X3[N], Y3[N], Z3[N];
    if (a_m3) {
      // delta = Z^2, gamma = Y^2, beta = X gamma, alpha = 3 (X - delta)(X + delta)
      u64 delta[N], gamma[N], beta[N], alpha[N];
      F.sqr(delta, P.Z);
      F.sqr(gamma, P.Y);
      F.mul(beta, P.X, gamma);
      F.sub(t1, P.X, delta);
      F.add(t2, P.X, delta);
      F.mul(t3, t1, t2);
      F.add(alpha, t3, t3);
      F.add(alpha, alpha, t3);
      // X3 = alpha^2 - 8 beta
      F.add(t4, beta, beta);
      F.add(t4, t4, t4);  // 4 beta
      F.sqr(X3, alpha);
      F.sub(X3, X3, t4);
      F.sub(X3, X3, t4);
      // Z3 = (Y + Z)^2 - gamma - delta
      F.add(t1, P.Y, P.Z);
      F.sqr(Z3, t1);
      F.sub(Z3, Z3, gamma);
      F.sub(Z3, Z3, delta);
      // Y3 = alpha (4 beta - X3) - 8 gamma^2
      F.sub(t1, t4, X3);
      F.mul(Y3, alpha, t1);
      F.sqr(t2, gamma);
      F.add(t2, t2, t2);
      F.add(t2, t2, t2);
      F.add(t2, t2, t2);
      F.sub(Y3, Y3, t2);
    } else {
      // XX = X^2, YY = Y^2, YYYY = YY^2, ZZ = Z^2
      u64 XX[N], YY[N], YYYY[N], ZZ[N], S[N], M[N];
      F.sqr(XX, P.X);
      F.sqr(YY, P.Y);
      F.sqr(YYYY, YY);
      F.sqr(ZZ, P.Z);
      // S = 2 ((X + YY)^2 - XX - YYYY)
      F.add(t1, P.X, YY);
      F.sqr(t2, t1);
      F.sub(t2, t2, XX);
      F.sub(t2, t2, YYYY);
      F.add(S, t2, t2);
      // M = 3 XX + a ZZ^2
      F.add(M, XX, XX);
      F.add(M, M, XX);
      if (!a_zero) {
        F.sqr(t1, ZZ);
        F.mul(t1, t1, A);
        F.add(M, M, t1);
      }
      // X3 = M^2 - 2S
      F.sqr(X3, M);
      F.sub(X3, X3, S);
      F.sub(X3, X3, S);
      // Y3 = M (S - X3) - 8 YYYY
      F.sub(t1, S, X3);
      F.mul(Y3, M, t1);
      F.add(t3, YYYY, YYYY);
      F.add(t3, t3, t3);
      F.add(t3, t3, t3);
      F.sub(Y3, Y3, t3);
      // Z3 = (Y + Z)^2 - YY - ZZ
      F.add(t1, P.Y, P.Z);
      F.sqr(Z3, t1);
      F.sub(Z3, Z3, YY);
      F.sub(Z3, Z3, ZZ);
    }
    F.copy(r.X, X3);
    F.copy(r.Y, Y3);
    F.copy(r.Z, Z3);
  }

  // P + Q, both Jacobian: H = U2 - U1, R = S2 - S1 out.
  void add_raw(jac<N>& r, const jac<N>& P, const jac<N>& Q, u64* H, u64* R) const {
    u64 Z1Z1[N], Z2Z2[N], U1[N], U2[N], S1[N], S2[N], t[N], Z3[N];
    F.sqr(Z1Z1, P.Z);
    F.sqr(Z2Z2, Q.Z);
    F.mul(U1, P.X, Z2Z2);
    F.mul(U2, Q.X, Z1Z1);
    F.mul(t, Q.Z, Z2Z2);
    F.mul(S1, P.Y, t);
    F.mul(t, P.Z, Z1Z1);
    F.mul(S2, Q.Y, t);
    F.sub(H, U2, U1);
    F.sub(R, S2, S1);
    // Z3 = ((Z1 + Z2)^2 - Z1Z1 - Z2Z2) H
    F.add(t, P.Z, Q.Z);
    F.sqr(Z3, t);
    F.sub(Z3, Z3, Z1Z1);
    F.sub(Z3, Z3, Z2Z2);
    F.mul(Z3, Z3, H);
    add_tail(r, H, R, U1, S1, Z3);
  }

  // P + (x2, y2) with Z2 = 1: H = U2 - X1, R = S2 - Y1 out.
  void madd_raw(jac<N>& r, const jac<N>& P, const u64* x2, const u64* y2, u64* H, u64* R) const {
    u64 Z1Z1[N], U2[N], S2[N], t[N], Z3[N], HH[N];
    F.sqr(Z1Z1, P.Z);
    F.mul(U2, x2, Z1Z1);
    F.mul(t, P.Z, Z1Z1);
    F.mul(S2, y2, t);
    F.sub(H, U2, P.X);
    F.sub(R, S2, P.Y);
    // Z3 = (Z1 + H)^2 - Z1Z1 - H^2
    F.sqr(HH, H);
    F.add(t, P.Z, H);
    F.sqr(Z3, t);
    F.sub(Z3, Z3, Z1Z1);
    F.sub(Z3, Z3, HH);
    add_tail(r, H, R, P.X, P.Y, Z3);
  }

  // Common end of both additions: I = (2H)^2, J = H I, r = 2R, V = U1 I,
  // X3 = r^2 - J - 2V, Y3 = r (V - X3) - 2 S1 J.  Z3 is formed by the caller.
  void add_tail(jac<N>& r, const u64* H, const u64* R, const u64* U1, const u64* S1,
                const u64* Z3) const {
    u64 I[N], J[N], V[N], X3[N], Y3[N], t[N], R2[N];
    F.add(t, H, H);
    F.sqr(I, t);
    F.mul(J, H, I);
    F.add(R2, R, R);
    F.mul(V, U1, I);
    F.sqr(X3, R2);
    F.sub(X3, X3, J);
    F.sub(X3, X3, V);
    F.sub(X3, X3, V);
    F.sub(t, V, X3);
    F.mul(Y3, R2, t);
    F.mul(t, S1, J);
    F.sub(Y3, Y3, t);
    F.sub(Y3, Y3, t);
    F.copy(r.X, X3);
    F.copy(r.Y, Y3);
    F.copy(r.Z, Z3);
  }

  // ---- variable time (public points and scalars) ------------------------
  void dbl(jac<N>& r, const jac<N>& P) const {
    if (P.inf || F.is_zero(P.Y)) {
      r.inf = true;
      return;
    }
    dbl_raw(r, P);
    r.inf = false;
  }

  void add(jac<N>& r, const jac<N>& P, const jac<N>& Q) const {
    if (P.inf) {
      r = Q;
      return;
    }
    if (Q.inf) {
      r = P;
      return;
    }
    u64 H[N], R[N];
    jac<N> S;
    add_raw(S, P, Q, H, R);
    settle(r, P, S, H, R);
  }

  // The sum S unless H = 0: then 2P (R = 0, equal points) or the neutral
  // point (opposite points).
  void settle(jac<N>& r, const jac<N>& P, const jac<N>& S, const u64* H, const u64* R) const {
    if (F.is_zero(H)) {
      if (F.is_zero(R)) {
        dbl(r, P);
      } else {
        r.inf = true;
      }
      return;
    }
    r = S;
    r.inf = false;
  }

  void madd(jac<N>& r, const jac<N>& P, const aff<N>& Q) const {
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

  void negate(jac<N>& r, const jac<N>& P) const {
    r = P;
    if (!P.inf) F.neg(r.Y, P.Y);
  }

  // ---- constant time (secret scalars or points) --------------------------
  static void cmov(jac<N>& r, const jac<N>& a, u64 mask) {
    F_t::cmov(r.X, a.X, mask);
    F_t::cmov(r.Y, a.Y, mask);
    F_t::cmov(r.Z, a.Z, mask);
  }

  // Every case of P + Q: the general sum, replaced by 2P when P = Q, by Q
  // when P is neutral and by P when Q is.  r may alias P or Q.
  void add_ct(jac<N>& r, const jac<N>& P, const jac<N>& Q) const {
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
  template <bool Complete>
  void madd_ct(jac<N>& r, const jac<N>& P, const aff_entry<N>& Q, u64& equal) const {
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

  // Digit i of the regular recoding of k' = k | 1 (n digits, k' < 2^(5n)):
  // b = bits 5i+1 .. 5i+5 of k'; below the top, d = 2b + 1 - 2^5 (odd, never
  // zero), the top digit is 2b + 1.  idx picks the odd multiple |d|, neg is
  // all ones for d < 0.  Pure bit arithmetic on public positions.
  static void digit(const u64* k, size_t kw, size_t i, size_t n, u64& idx, u64& neg) {
    const size_t pos = kWidth * i + 1;
    u64 b = 0;
    if (pos / 64 < kw) {
      b = k[pos / 64] >> (pos % 64);
      if (pos % 64 > 64 - kWidth && pos / 64 + 1 < kw) b |= k[pos / 64 + 1] << (64 - pos % 64);
    }
    b &= (1u << kWidth) - 1;
    if (i + 1 == n) {
      idx = b;
      neg = 0;
      return;
    }
    const u64 pos_sign = b >> (kWidth - 1);  // 1: d > 0
    neg = pos_sign - 1;
    idx = (b ^ neg) & (kHalf - 1);
  }

  // out := T[idx], every entry read.
  static void lookup(jac<N>& out, const jac<N>* T, u64 idx) {
    F_t::zero(out.X);
    F_t::zero(out.Y);
    F_t::zero(out.Z);
    for (u64 j = 0; j < kHalf; ++j) cmov(out, T[j], zero_mask(j ^ idx));
  }
  static void lookup(aff_entry<N>& out, const aff_entry<N>* T, u64 idx) {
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
  void cneg(u64* y, u64 neg) const {
    u64 t[N];
    F.neg(t, y);
    F_t::cmov(y, t, neg);
  }

  // R := k P (k of kw words): fixed windows of signed odd digits, left to
  // right, five doublings and one addition per digit whatever its value;
  // for even k the last step subtracts P (chosen by mask).  Cost for kw words:
  // one doubling and 15 additions for the table, then 64 kw / 5 times five
  // doublings and one addition (each addition also forms a doubling).
  void mult_ct(jac<N>& R, const u64* k, size_t kw, const jac<N>& P) const {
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
    words64::wipe_bytes(kb.data(), kb.size() * sizeof(u64));
    words64::wipe_bytes(T, sizeof T);
    words64::wipe_bytes(&P2, sizeof P2);
    words64::wipe_bytes(&E, sizeof E);
  }

  // Base-point table: row i holds (2j + 1) 2^(5i) G for j < 16, affine.  k G
  // is one mixed addition per digit (no doubling): the entry of digit i
  // from row i, negated by mask.
  void build_table() const {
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
      dbl(B2, Bw);
      for (unsigned j = 1; j < kHalf; ++j) add(e[j], e[j - 1], B2);
      add(Bw, e[kHalf - 1], Bw);  // 31 B + B = 2^5 B
    }
    std::vector<aff<N>> A(J.size());
    batch_to_aff(A.data(), J.data(), J.size());
    table_.resize(A.size());
    for (size_t i = 0; i < A.size(); ++i) {
      F.copy(table_[i].x, A[i].x);
      F.copy(table_[i].y, A[i].y);
      table_[i].inf = A[i].inf ? ~static_cast<u64>(0) : 0;
      if (A[i].inf) {
        F_t::zero(table_[i].x);
        F_t::zero(table_[i].y);
      }
    }
  }
  const aff_entry<N>* table() const {
    std::call_once(table_once_, [this] { build_table(); });
    return table_.data();
  }
  // Scalar bits the table covers (k < 2^base_bits).
  size_t base_bits() const { return kWidth * nrows_; }

  // R := k G; false when k has bits beyond the table.  The partial sum
  // before row i is an odd multiple c G with |c| < 2^(5i), the entry
  // d 2^(5i) G with |d| >= 1: the two meet only when the order of G divides
  // c -+ d 2^(5i), which for a prime order q needs |c -+ d 2^(5i)| >= q, that
  // is the last rows and a chance near 2^-(bits(q) - 10) per scalar.  The
  // additions therefore skip the doubling and report a meeting; only then
  // (a public event for every real key, and the single branch on it) the
  // multiplication runs again with complete additions.
  bool base_mult_ct(jac<N>& R, const u64* k, size_t kw) const {
    table();  // sets nrows_
    const size_t cover = (base_bits() + 63) / 64;
    kw = scalar_words(k, kw, cover);
    if (kw > cover) return false;
    std::vector<u64> kb(cover, 0);
    std::copy(k, k + kw, kb.begin());
    if (base_bits() % 64) {
      const u64 over = kb[cover - 1] >> (base_bits() % 64);
      if (!declassify(over == 0)) {
        words64::wipe_bytes(kb.data(), kb.size() * sizeof(u64));
        return false;
      }
    }
    const u64 even = zero_mask(kb[0] & 1);
    kb[0] |= 1;
    u64 equal = 0;
    base_rows<false>(R, kb.data(), cover, even, equal);
    if (declassify(equal != 0)) base_rows<true>(R, kb.data(), cover, even, equal);
    equal = 0;
    words64::wipe_bytes(kb.data(), kb.size() * sizeof(u64));
    return true;
  }

  // Sum of the entries of every row for the digits of kb (odd), minus G
  // where even is all ones.
  template <bool Complete>
  void base_rows(jac<N>& R, const u64* kb, size_t cover, u64 even, u64& equal) const {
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
    words64::wipe_bytes(&E, sizeof E);
    words64::wipe_bytes(&S, sizeof S);
  }

  // The same digits and table without masks (public scalars).
  bool base_mult_vartime(jac<N>& R, const u64* k, size_t kw) const {
    const aff_entry<N>* tab = table();
    size_t top = kw;
    while (top > 0 && k[top - 1] == 0) --top;
    const size_t cover = (base_bits() + 63) / 64;
    if (top > cover) return false;
    std::vector<u64> kb(cover, 0);
    std::copy(k, k + top, kb.begin());
    if (base_bits() % 64 && (kb[cover - 1] >> (base_bits() % 64)) != 0) return false;
    const bool even = (kb[0] & 1) == 0;
    kb[0] |= 1;
    R.inf = true;
    for (size_t i = 0; i < nrows_; ++i) {
      u64 idx, neg;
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

  void to_aff(aff<N>& r, const jac<N>& P) const {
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
  void batch_to_aff(aff<N>* out, const jac<N>* in, size_t n) const {
    std::vector<u64> prod(n * N);
    u64 acc[N];
    F.copy(acc, F.one);
    for (size_t i = 0; i < n; ++i) {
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
      F.mul(zi, inv, &prod[i * N]);
      F.mul(inv, inv, in[i].Z);
      F.sqr(zi2, zi);
      F.mul(out[i].x, in[i].X, zi2);
      F.mul(t, zi2, zi);
      F.mul(out[i].y, in[i].Y, t);
      out[i].inf = false;
    }
  }

  // ---- conversions between plain words and Montgomery points -----------
  void load(jac<N>& r, const wpoint& P) const {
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
  // A coordinate of N words or fewer goes into Montgomery form directly (the
  // product x R^2 / R is reduced for any x < R); a longer one is reduced
  // first, a branch on its length only.
  void coord_ct(u64* r, const std::vector<u64>& v) const {
    u64 t[N] = {};
    const size_t n = scalar_words(v.data(), v.size(), N);
    if (n <= N)
      std::copy(v.data(), v.data() + n, t);
    else
      reduce(v.data(), v.size(), t);
    F.to_mont(r, t);
    words64::wipe_bytes(t, sizeof t);
  }
  void load_ct(jac<N>& r, const wpoint& P) const {
    coord_ct(r.X, P.x);
    coord_ct(r.Y, P.y);
    F.copy(r.Z, F.one);
    u64 zero[N] = {};
    F_t::cmov(r.Z, zero, 0 - static_cast<u64>(P.inf));
  }
  // Affine plain form; the neutral point (Z = 0) comes out as zeros with the
  // flag set (the inverse of 0 is 0).
  void store_ct(wpoint& out, const jac<N>& P) const {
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
    words64::wipe_bytes(zi, sizeof zi);
    words64::wipe_bytes(zi2, sizeof zi2);
    words64::wipe_bytes(t, sizeof t);
    words64::wipe_bytes(x, sizeof x);
    words64::wipe_bytes(y, sizeof y);
  }
  void load_aff(aff<N>& r, const wpoint& P) const {
    jac<N> j;
    load(j, P);
    r.inf = j.inf;
    if (!j.inf) {
      F.copy(r.x, j.X);
      F.copy(r.y, j.Y);
    }
  }
  void store(wpoint& out, const jac<N>& P) const {
    aff<N> a;
    to_aff(a, P);
    store_aff(out, a);
  }
  void store_aff(wpoint& out, const aff<N>& a) const {
    out.x.assign(N, 0);
    out.y.assign(N, 0);
    out.inf = a.inf;
    if (a.inf) return;
    F.from_mont(out.x.data(), a.x);
    F.from_mont(out.y.data(), a.y);
  }
  void load_jac(jac<N>& r, const wjac& P) const {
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
    r.inf = F.is_zero(r.Z);
  }
  void store_jac(wjac& out, const jac<N>& P) const {
    out.X.assign(N, 0);
    out.Y.assign(N, 0);
    out.Z.assign(N, 0);
    out.inf = P.inf;
    if (P.inf) return;
    F.from_mont(out.X.data(), P.X);
    F.from_mont(out.Y.data(), P.Y);
    F.from_mont(out.Z.data(), P.Z);
  }

  // ---- scalar multiplication -------------------------------------------
  static unsigned window_for(size_t bits) { return bits <= 320 ? 4 : bits <= 800 ? 5 : 6; }

  // Sliding windows over signed-binary digits: a window starts at a non-zero
  // digit and spans at most w digits down to the lowest non-zero one in it;
  // its value v is odd with |v| < 2^w and has the sign of its top digit.
  // Table: the odd multiples P, 3P, ..., (2^w - 1)P.
  void window_mult(jac<N>& R, const int8_t* d, size_t len, const jac<N>& P) const {
    R.inf = true;
    size_t top = len;
    while (top > 0 && d[top - 1] == 0) --top;
    if (top == 0 || P.inf) return;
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
      if (lo < 0) lo = 0;
      while (d[lo] == 0) ++lo;
      long v = 0;
      for (ptrdiff_t t = i; t >= lo; --t) v = 2 * v + d[t];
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

  void mult_digits_vartime(const int8_t* d, size_t len, const wpoint& P,
                           wpoint& out) const override {
    jac<N> J, R;
    load(J, P);
    window_mult(R, d, len, J);
    store(out, R);
  }

  void mult(const u64* k, size_t kw, const wpoint& P, wpoint& out) const override {
    jac<N> J, R;
    load_ct(J, P);
    mult_ct(R, k, scalar_words(k, kw, N + 1), J);
    store_ct(out, R);
    words64::wipe_bytes(&J, sizeof J);
    words64::wipe_bytes(&R, sizeof R);
    burn_stack();
  }

  bool mult_base(const u64* k, size_t kw, wpoint& out) const override {
    jac<N> R;
    bool ok = base_mult_ct(R, k, kw);
    if (ok) store_ct(out, R);
    words64::wipe_bytes(&R, sizeof R);
    burn_stack();
    return ok;
  }

  bool mult_base_vartime(const u64* k, size_t kw, wpoint& out) const override {
    jac<N> R;
    if (!base_mult_vartime(R, k, kw)) return false;
    store(out, R);
    return true;
  }

  static void binary_digits(const u64* k, size_t kw, std::vector<int8_t>& d) {
    d.assign(64 * kw, 0);
    for (size_t i = 0; i < 64 * kw; ++i) d[i] = (int8_t)((k[i / 64] >> (i % 64)) & 1);
  }

  void mult_joint_vartime(const u64* k1, size_t k1w, const u64* k2, size_t k2w, const wpoint& Q,
                          wpoint& out) const override {
    jac<N> R1, R2, JQ;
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

  bool is_base(const wpoint& P) const override {
    if (P.inf || P.x.size() < N || P.y.size() < N) return false;
    u64 high = 0;
    for (size_t i = N; i < P.x.size(); ++i) high |= P.x[i];
    for (size_t i = N; i < P.y.size(); ++i) high |= P.y[i];
    const u64 same = zero_mask(high) & F_t::eq_mask(P.x.data(), gx_plain) &
                     F_t::eq_mask(P.y.data(), gy_plain);
    return declassify(same != 0);
  }

  // ---- single operations in plain words ---------------------------------
  void add(const wpoint& P, const wpoint& Q, wpoint& out) const override {
    jac<N> a, b, r;
    load(a, P);
    load(b, Q);
    add(r, a, b);
    store(out, r);
  }
  void dbl(const wpoint& P, wpoint& out) const override {
    jac<N> a, r;
    load(a, P);
    dbl(r, a);
    store(out, r);
  }
  void jadd(const wjac& P, const wjac& Q, wjac& out) const override {
    jac<N> a, b, r;
    load_jac(a, P);
    load_jac(b, Q);
    add(r, a, b);
    store_jac(out, r);
  }
  void jdbl(const wjac& P, wjac& out) const override {
    jac<N> a, r;
    load_jac(a, P);
    dbl(r, a);
    store_jac(out, r);
  }
  void to_affine(const wjac& P, wpoint& out) const override {
    jac<N> a;
    load_jac(a, P);
    store(out, a);
  }

  void rhs_mont(const u64* xm, u64* r) const {
    u64 t[N];
    F.sqr(t, xm);
    F.add(t, t, A);
    F.mul(t, t, xm);
    F.add(r, t, B);
  }

  bool on_curve(const wpoint& P) const override {
    if (P.inf) return true;
    jac<N> J;
    load(J, P);
    u64 l[N], r[N];
    F.sqr(l, J.Y);
    rhs_mont(J.X, r);
    return F.eq(l, r);
  }

  bool singular() const override {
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

  void rhs(const u64* x, u64* r) const override {
    u64 xm[N], t[N];
    u64 xr[N];
    reduce(x, N, xr);
    F.to_mont(xm, xr);
    rhs_mont(xm, t);
    F.from_mont(r, t);
  }

  bool sqrt(const u64* a, u64* r) const override {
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

template <size_t N>
std::shared_ptr<const engine> make_curve(const u64* p, const u64* a, const u64* b, const u64* gx,
                                         const u64* gy, size_t n) {
  // widen the arguments to N words
  std::vector<u64> w(5 * N, 0);
  const u64* src[5] = {p, a, b, gx, gy};
  for (int k = 0; k < 5; ++k) std::memcpy(&w[k * N], src[k], n * sizeof(u64));
  return std::make_shared<curve<N>>(&w[0], &w[N], &w[2 * N], &w[3 * N], &w[4 * N]);
}

template <size_t N>
uint32_t order_below_n(const u64* m, size_t mn, const u64* q, size_t n, uint32_t limit,
                       const std::function<void(uint32_t)>& tick) {
  u64 qw[N] = {}, mw[N] = {}, one_plain[N] = {};
  std::memcpy(qw, q, n * sizeof(u64));
  field<N> F;
  F.init(qw);
  // mw = m mod q by Horner over the bits of m
  one_plain[0] = 1;
  for (size_t w = mn; w-- > 0;) {
    for (int bit = 63; bit >= 0; --bit) {
      F.add(mw, mw, mw);
      if ((m[w] >> bit) & 1) F.add(mw, mw, one_plain);
    }
  }
  u64 mm[N], x[N];
  F.to_mont(mm, mw);
  F.copy(x, F.one);
  for (uint32_t i = 1; i <= limit; ++i) {
    F.mul(x, x, mm);
    if (F.eq(x, F.one)) return i;
    if (i % 500 == 0 && tick) tick(i);
  }
  return 0;
}

// The field of m (K words), kept per thread for the last modulus asked for:
// signing and verification invert repeatedly modulo one group order.
template <size_t K>
const field<K>& field_of(const u64* m) {
  thread_local field<K> f;
  thread_local bool ready = false;
  if (!ready || !field<K>::eq(f.p, m)) {
    f.init(m);
    ready = true;
  }
  return f;
}

// a^-1 mod m by constant-time division steps (words64::invmod_odd_ct); a
// of K words or fewer is reduced through Montgomery form (x R^2 / R is
// reduced for any x < R), so every a of that length takes the same time.
template <size_t K>
bool inv_mod_n(const u64* a, size_t an, const u64* m, size_t n, u64* r) {
  u64 mw[K] = {}, aw[K] = {}, one_plain[K] = {};
  std::memcpy(mw, m, n * sizeof(u64));
  const field<K>& F = field_of<K>(mw);
  const size_t top = scalar_words(a, an, K);
  if (top <= K) {
    u64 am[K];
    std::copy(a, a + top, aw);
    F.to_mont(am, aw);
    F.from_mont(aw, am);
    words64::wipe_bytes(am, sizeof am);
  } else {
    // aw = a mod m by Horner over the bits of a (longer than any secret here)
    one_plain[0] = 1;
    for (size_t w = top; w-- > 0;) {
      for (int bit = 63; bit >= 0; --bit) {
        F.add(aw, aw, aw);
        if ((a[w] >> bit) & 1) F.add(aw, aw, one_plain);
      }
    }
  }
  u64 out[K] = {};
  const bool ok = declassify(words64::invmod_odd_ct(out, aw, mw, K) != 0);
  std::memcpy(r, out, n * sizeof(u64));
  words64::wipe_bytes(aw, sizeof aw);
  words64::wipe_bytes(out, sizeof out);
  return ok;
}

// The word counts an engine is compiled for (see width_class).
#define WARD_ENGINE_WIDTHS(X) \
  X(1) X(2) X(3) X(4) X(5) X(6) X(7) X(8) X(9) X(10) X(11) X(12) X(13) X(14) X(15) X(16) X(24) X(32)

size_t width_class(size_t n) { return n <= 16 ? n : n <= 24 ? 24 : n <= 32 ? 32 : 0; }

}  // namespace

std::shared_ptr<const engine> get_engine(const u64* p, const u64* a, const u64* b, const u64* gx,
                                         const u64* gy, size_t n) {
  size_t pn = n;
  while (pn > 0 && p[pn - 1] == 0) --pn;
  if (pn == 0 || (p[0] & 1) == 0 || (pn == 1 && p[0] < 3)) return nullptr;
  size_t wc = width_class(pn);
  if (wc == 0) return nullptr;
  std::string key(reinterpret_cast<const char*>(p), pn * 8);
  const u64* rest[4] = {a, b, gx, gy};
  for (const u64* r : rest) key.append(reinterpret_cast<const char*>(r), pn * 8);
  for (size_t i = pn; i < n; ++i) {
    for (const u64* r : rest) {
      if (r[i]) return nullptr;  // not reduced below p
    }
  }

  static std::mutex mu;
  static std::map<std::string, std::shared_ptr<const engine>> cache;
  {
    std::lock_guard<std::mutex> lock(mu);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
  }
  std::shared_ptr<const engine> e;
  switch (wc) {
#define WARD_CURVE_CASE(K) \
  case K:                  \
    e = make_curve<K>(p, a, b, gx, gy, pn); \
    break;
    WARD_ENGINE_WIDTHS(WARD_CURVE_CASE)
#undef WARD_CURVE_CASE
    default:
      return nullptr;
  }
  std::lock_guard<std::mutex> lock(mu);
  if (cache.size() >= 64) cache.clear();
  auto ins = cache.emplace(key, e);
  return ins.first->second;
}

bool inv_mod_prime(const u64* a, size_t an, const u64* m, size_t n, u64* r) {
  size_t mn = n;
  while (mn > 0 && m[mn - 1] == 0) --mn;
  if (mn == 0 || (m[0] & 1) == 0 || (mn == 1 && m[0] < 3)) return false;
  std::memset(r, 0, n * sizeof(u64));
  switch (width_class(mn)) {
#define WARD_INV_CASE(K) \
  case K:                \
    return inv_mod_n<K>(a, an, m, mn, r);
    WARD_ENGINE_WIDTHS(WARD_INV_CASE)
#undef WARD_INV_CASE
    default:
      return false;
  }
}

uint32_t order_below(const u64* m, size_t mn, const u64* q, size_t n, uint32_t limit,
                     const std::function<void(uint32_t)>& tick) {
  size_t qn = n;
  while (qn > 0 && q[qn - 1] == 0) --qn;
  if (qn == 0 || (q[0] & 1) == 0) return 0;
  switch (width_class(qn)) {
#define WARD_ORDER_CASE(K) \
  case K:                  \
    return order_below_n<K>(m, mn, q, qn, limit, tick);
    WARD_ENGINE_WIDTHS(WARD_ORDER_CASE)
#undef WARD_ORDER_CASE
    default:
      return 0;
  }
}

}  // namespace ell_fast
