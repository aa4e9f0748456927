// Jacobian point arithmetic and scalar multiplication on the fixed-width
// Montgomery field.  A point (X, Y, Z) stands for (X/Z^2, Y/Z^3).
//
// Costs (M multiplication, S squaring in the field):
//   doubling, a = -3:           3M + 5S
//   doubling, general a:        2M + 8S (1M less when a = 0)
//   addition, both Jacobian:    11M + 5S
//   mixed addition (Z2 = 1):    7M + 4S
#include "elliptic/curve_fast.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <wx/thread.h>

#include "common/secret_memory.h"
#include "elliptic/field_mont64.h"

namespace ell_fast {

namespace {

template <size_t N>
struct jac {
  u64 X[N], Y[N], Z[N];
  bool inf;
};

template <size_t N>
struct aff {
  u64 x[N], y[N];
  bool inf;
};

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

template <size_t N>
class curve;

// Forms D[i] = 2^i P for i < count while the creator adds them up; publishes
// the number of finished entries through `done`.
template <size_t N>
class doubling_worker : public wxThread {
 public:
  doubling_worker(const curve<N>& c, jac<N>* d, size_t count, std::atomic<size_t>& done)
      : wxThread(wxTHREAD_JOINABLE), c_(c), d_(d), count_(count), done_(done) {}
  ExitCode Entry() override {
    for (size_t i = 1; i < count_; ++i) {
      c_.dbl(d_[i], d_[i - 1]);
      done_.store(i + 1, std::memory_order_release);
    }
    return nullptr;
  }

 private:
  const curve<N>& c_;
  jac<N>* d_;
  size_t count_;
  std::atomic<size_t>& done_;
};

template <size_t N>
class curve final : public engine {
 public:
  using F_t = field<N>;
  static constexpr unsigned kBaseWidth = 5;  // signed windows of the base table
  static constexpr unsigned kBaseHalf = 1u << (kBaseWidth - 1);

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
  void dbl(jac<N>& r, const jac<N>& P) const {
    if (P.inf || F.is_zero(P.Y)) {
      r.inf = true;
      return;
    }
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
    u64 Z1Z1[N], Z2Z2[N], U1[N], U2[N], S1[N], S2[N], H[N], R[N], t[N];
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
    if (F.is_zero(H)) {
      if (F.is_zero(R)) {
        dbl(r, P);
      } else {
        r.inf = true;
      }
      return;
    }
    u64 Z3[N];
    F.add(t, P.Z, Q.Z);
    F.sqr(Z3, t);
    F.sub(Z3, Z3, Z1Z1);
    F.sub(Z3, Z3, Z2Z2);
    F.mul(Z3, Z3, H);
    add_tail(r, H, R, U1, S1, Z3);
  }

  // Common end of both additions: I = (2H)^2, J = H I, r = 2R, V = U1 I,
  // X3 = r^2 - J - 2V, Y3 = r (V - X3) - 2 S1 J.  Z3 is formed by the caller.
  void add_tail(jac<N>& r, const u64* H, u64* R, const u64* U1, const u64* S1,
                const u64* Z3) const {
    u64 I[N], J[N], V[N], X3[N], Y3[N], t[N];
    F.add(t, H, H);
    F.sqr(I, t);
    F.mul(J, H, I);
    F.add(R, R, R);
    F.mul(V, U1, I);
    F.sqr(X3, R);
    F.sub(X3, X3, J);
    F.sub(X3, X3, V);
    F.sub(X3, X3, V);
    F.sub(t, V, X3);
    F.mul(Y3, R, t);
    F.mul(t, S1, J);
    F.sub(Y3, Y3, t);
    F.sub(Y3, Y3, t);
    F.copy(r.X, X3);
    F.copy(r.Y, Y3);
    F.copy(r.Z, Z3);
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
    u64 Z1Z1[N], U2[N], S2[N], H[N], R[N], t[N];
    F.sqr(Z1Z1, P.Z);
    F.mul(U2, Q.x, Z1Z1);
    F.mul(t, P.Z, Z1Z1);
    F.mul(S2, Q.y, t);
    F.sub(H, U2, P.X);
    F.sub(R, S2, P.Y);
    if (F.is_zero(H)) {
      if (F.is_zero(R)) {
        dbl(r, P);
      } else {
        r.inf = true;
      }
      return;
    }
    // Z3 = (Z1 + H)^2 - Z1Z1 - H^2
    u64 Z3[N], HH[N];
    F.sqr(HH, H);
    F.add(t, P.Z, H);
    F.sqr(Z3, t);
    F.sub(Z3, Z3, Z1Z1);
    F.sub(Z3, Z3, HH);
    add_tail(r, H, R, P.X, P.Y, Z3);
  }

  void negate(jac<N>& r, const jac<N>& P) const {
    r = P;
    if (!P.inf) F.neg(r.Y, P.Y);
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

  // Right-to-left: the worker forms 2^i P, the caller adds or subtracts the
  // entries whose digit is non-zero as soon as they are ready.
  void threaded_mult(jac<N>& R, const int8_t* d, size_t len, const jac<N>& P) const {
    R.inf = true;
    size_t top = len;
    while (top > 0 && d[top - 1] == 0) --top;
    if (top == 0 || P.inf) return;
    std::vector<jac<N>> D(top);
    D[0] = P;
    std::atomic<size_t> done{1};
    doubling_worker<N> worker(*this, D.data(), top, done);
    bool running = top > 1 && worker.Run() == wxTHREAD_NO_ERROR;
    for (size_t i = 0; i < top; ++i) {
      if (running) {
        while (done.load(std::memory_order_acquire) <= i) cpu_relax();
      } else if (i > 0) {
        dbl(D[i], D[i - 1]);
      }
      if (d[i] > 0) {
        add(R, R, D[i]);
      } else if (d[i] < 0) {
        jac<N> E;
        negate(E, D[i]);
        add(R, R, E);
      }
    }
    if (running) worker.Wait();
  }

  void mult_digits(const int8_t* d, size_t len, const wpoint& P, wpoint& out,
                   bool threaded) const override {
    jac<N> J, R;
    load(J, P);
    if (threaded) {
      threaded_mult(R, d, len, J);
    } else {
      window_mult(R, d, len, J);
    }
    store(out, R);
  }

  // ---- base-point table ------------------------------------------------
  // Window i holds j * 2^(5i) G for j = 1..16 (affine).  A scalar is recoded
  // into signed base-32 digits in [-15, 16]; k G is then one mixed addition
  // per non-zero digit and no doubling at all.
  void build_table() const {
    size_t bits = pbits_ + 8;
    nwin_ = (bits + kBaseWidth - 1) / kBaseWidth + 1;
    std::vector<jac<N>> J(nwin_ * kBaseHalf);
    jac<N> Bw;
    F.copy(Bw.X, G.x);
    F.copy(Bw.Y, G.y);
    F.copy(Bw.Z, F.one);
    Bw.inf = false;
    for (size_t i = 0; i < nwin_; ++i) {
      jac<N>* e = &J[i * kBaseHalf];
      e[0] = Bw;
      dbl(e[1], Bw);
      for (unsigned j = 2; j < kBaseHalf; ++j) add(e[j], e[j - 1], Bw);
      dbl(Bw, e[kBaseHalf - 1]);  // 2 * 16 B = 2^5 B
    }
    table_.resize(J.size());
    batch_to_aff(table_.data(), J.data(), J.size());
  }

  // Signed base-2^5 digits of k; false when more than nwin digits are needed.
  bool recode_base(const u64* k, size_t kw, std::vector<int>& dig) const {
    size_t kbits = 64 * kw;
    while (kbits > 0 && !((k[(kbits - 1) / 64] >> ((kbits - 1) % 64)) & 1)) --kbits;
    size_t nd = (kbits + kBaseWidth - 1) / kBaseWidth + 1;
    if (nd > nwin_) return false;
    dig.assign(nwin_, 0);
    int carry = 0;
    for (size_t i = 0; i < nd; ++i) {
      size_t bit = i * kBaseWidth;
      unsigned v = 0;
      for (unsigned t = 0; t < kBaseWidth; ++t) {
        size_t b = bit + t;
        if (b < 64 * kw && ((k[b / 64] >> (b % 64)) & 1)) v |= 1u << t;
      }
      int s = (int)v + carry;
      if (s > (int)kBaseHalf) {
        s -= 2 * (int)kBaseHalf;
        carry = 1;
      } else {
        carry = 0;
      }
      dig[i] = s;
    }
    return carry == 0;
  }

  bool base_mult(jac<N>& R, const u64* k, size_t kw) const {
    std::call_once(table_once_, [this] { build_table(); });
    std::vector<int> dig;
    if (!recode_base(k, kw, dig)) return false;
    R.inf = true;
    for (size_t i = 0; i < nwin_; ++i) {
      int s = dig[i];
      if (s == 0) continue;
      const aff<N>& e = table_[i * kBaseHalf + (size_t)(s > 0 ? s : -s) - 1];
      if (s > 0) {
        madd(R, R, e);
      } else {
        aff<N> ne = e;
        if (!ne.inf) F.neg(ne.y, e.y);
        madd(R, R, ne);
      }
    }
    return true;
  }

  bool mult_base(const u64* k, size_t kw, wpoint& out) const override {
    jac<N> R;
    if (!base_mult(R, k, kw)) return false;
    store(out, R);
    return true;
  }

  static void binary_digits(const u64* k, size_t kw, std::vector<int8_t>& d) {
    d.assign(64 * kw, 0);
    for (size_t i = 0; i < 64 * kw; ++i) d[i] = (int8_t)((k[i / 64] >> (i % 64)) & 1);
  }

  void mult_joint(const u64* k1, size_t k1w, const u64* k2, size_t k2w, const wpoint& Q,
                  wpoint& out) const override {
    jac<N> R1, R2, JQ;
    if (!base_mult(R1, k1, k1w)) {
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
    for (size_t i = N; i < P.x.size(); ++i)
      if (P.x[i]) return false;
    for (size_t i = N; i < P.y.size(); ++i)
      if (P.y[i]) return false;
    return F.eq(P.x.data(), gx_plain) && F.eq(P.y.data(), gy_plain);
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
  mutable std::vector<aff<N>> table_;
  mutable size_t nwin_ = 0;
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

template <size_t K>
bool inv_mod_n(const u64* a, size_t an, const u64* m, size_t n, u64* r) {
  u64 mw[K] = {}, aw[K] = {}, one_plain[K] = {};
  std::memcpy(mw, m, n * sizeof(u64));
  const field<K>& F = field_of<K>(mw);
  size_t top = an;
  while (top > 0 && a[top - 1] == 0) --top;
  bool small = top <= K;
  if (small) {
    std::memcpy(aw, a, top * sizeof(u64));
    for (size_t i = K; i-- > 0;) {
      if (aw[i] != mw[i]) {
        small = aw[i] < mw[i];
        break;
      }
      if (i == 0) small = false;  // a == m
    }
  }
  if (!small) {
    // aw = a mod m by Horner over the bits of a
    std::memset(aw, 0, sizeof aw);
    one_plain[0] = 1;
    for (size_t w = top; w-- > 0;) {
      for (int bit = 63; bit >= 0; --bit) {
        F.add(aw, aw, aw);
        if ((a[w] >> bit) & 1) F.add(aw, aw, one_plain);
      }
    }
  }
  u64 am[K], im[K], chk[K];
  F.to_mont(am, aw);
  F.inv(im, am);
  F.mul(chk, am, im);
  bool ok = F.eq(chk, F.one);
  u64 out[K];
  F.from_mont(out, im);
  std::memcpy(r, out, n * sizeof(u64));
  ward::wipe(aw, sizeof aw);
  ward::wipe(am, sizeof am);
  ward::wipe(im, sizeof im);
  ward::wipe(out, sizeof out);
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
