// Private: the point formulas and the digit recoding both families of the
// curve engine use (curve_vartime.cpp, curve_ct.cpp).
//
// The general formulas, without the special cases: a doubling with Y = 0 or
// Z = 0 gives Z3 = 0; a sum gives Z3 = 0 when H = 0 (equal or opposite
// points, told apart by R) and is meaningless for a neutral summand.  r may
// alias the inputs.
#pragma once

#include "elliptic/curve_fast_internal.h"

namespace ward::ell_fast {

// The general formulas, without the special cases: a doubling with
// Y = 0 or Z = 0 gives Z3 = 0; a sum gives Z3 = 0 when H = 0 (equal or
// opposite points, told apart by R) and is meaningless for a neutral
// summand.  r may alias the inputs.
template <size_t N>
inline void curve<N>::dbl_raw(jac<N>& r, const jac<N>& P) const {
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
template <size_t N>
inline void curve<N>::add_raw(jac<N>& r, const jac<N>& P, const jac<N>& Q, u64* H,
                              u64* R) const {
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
template <size_t N>
inline void curve<N>::madd_raw(jac<N>& r, const jac<N>& P, const u64* x2, const u64* y2, u64* H,
                               u64* R) const {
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
template <size_t N>
inline void curve<N>::add_tail(jac<N>& r, const u64* H, const u64* R, const u64* U1,
                               const u64* S1, const u64* Z3) const {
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

// Digit i of the regular recoding of k' = k | 1 (n digits, k' < 2^(5n)):
// b = bits 5i+1 .. 5i+5 of k'; below the top, d = 2b + 1 - 2^5 (odd, never
// zero), the top digit is 2b + 1.  idx picks the odd multiple |d|, neg is
// all ones for d < 0.  Pure bit arithmetic on public positions.
template <size_t N>
inline void curve<N>::digit(const u64* k, size_t kw, size_t i, size_t n, u64& idx, u64& neg) {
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

}  // namespace ward::ell_fast
