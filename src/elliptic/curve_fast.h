// Private: the fixed-width curve engine under ell_point and ell_domain.
//
// A domain's field is compiled into an engine for its word count (1..16,
// 24 or 32 words of 64 bits; Montgomery form, field_mont64.h).  Coordinates
// cross this interface in plain (not Montgomery) form as little-endian
// 64-bit words, `words()` of them.  Engines are shared and immutable apart
// from the base-point table, which is built once on first use under a lock.
//
// Timing: mult and mult_base serve secret scalars and run in constant time;
// the *_vartime multiplications and the single point operations (add, dbl,
// jadd, jdbl, to_affine, on_curve, sqrt) branch on their values and serve
// public data only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ward::ell_fast {

using u64 = uint64_t;

struct wpoint {  // affine; inf = neutral point
  std::vector<u64> x, y;
  bool inf = true;
};

struct wjac {  // Jacobian (X/Z^2, Y/Z^3); inf = neutral point
  std::vector<u64> X, Y, Z;
  bool inf = true;
};

class engine {
 public:
  virtual ~engine() = default;
  virtual size_t words() const = 0;
  // Reduces a value of any length modulo p into words() words.
  virtual void reduce(const u64* a, size_t an, u64* r) const = 0;

  // ---- secret scalars: constant time --------------------------------------
  // Time and memory accesses depend only on the word counts (kw, the
  // engine's width), never on the values of k or of P's coordinates: fixed
  // windows of signed odd digits from a branch-free recoding (no digit is
  // skipped), every table entry read and chosen by mask, negation by mask,
  // additions that compute the general sum and the doubling and select by
  // mask, field arithmetic with masked corrections.  Words of k beyond the
  // routine's reach (the field's width and one word, or the table's) are
  // dropped when they are zero: that single fact is the one branch on the
  // scalar (every secret scalar here lies below q).  Each call wipes its
  // digits, tables, temporaries and the stack below it.
  //
  // k*P (signing with another point, key agreement, caps, stretching).
  virtual void mult(const u64* k, size_t kw, const wpoint& P, wpoint& out) const = 0;
  // k*G from the precomputed table of base-point multiples (signing, key
  // making); false (out untouched) when k has bits beyond the table (about
  // bits(p) + 8).
  virtual bool mult_base(const u64* k, size_t kw, wpoint& out) const = 0;

  // ---- public scalars: variable time (verification, checks) ---------------
  // They branch on the digits and skip zero ones; never give them a secret.
  //
  // k*P from signed-binary digits d[0..len) (d[i] in {-1, 0, 1}, weight 2^i),
  // by sliding windows over the digits.
  virtual void mult_digits_vartime(const int8_t* d, size_t len, const wpoint& P,
                                   wpoint& out) const = 0;
  // k*G from the table; false when k is longer than the table covers.
  virtual bool mult_base_vartime(const u64* k, size_t kw, wpoint& out) const = 0;
  // k1*G + k2*Q (verification).
  virtual void mult_joint_vartime(const u64* k1, size_t k1w, const u64* k2, size_t k2w,
                                  const wpoint& Q, wpoint& out) const = 0;
  // P == G (compared in full; the verdict is public).
  virtual bool is_base(const wpoint& P) const = 0;

  virtual void add(const wpoint& P, const wpoint& Q, wpoint& out) const = 0;
  virtual void dbl(const wpoint& P, wpoint& out) const = 0;
  virtual void jadd(const wjac& P, const wjac& Q, wjac& out) const = 0;
  virtual void jdbl(const wjac& P, wjac& out) const = 0;
  virtual void to_affine(const wjac& P, wpoint& out) const = 0;

  // y^2 == x^3 + a x + b (the neutral point counts as on the curve).
  virtual bool on_curve(const wpoint& P) const = 0;
  // 4a^3 + 27b^2 == 0 mod p.
  virtual bool singular() const = 0;
  // r := x^3 + a x + b mod p (x reduced).
  virtual void rhs(const u64* x, u64* r) const = 0;
  // r := a^((p+1)/4); true when r^2 == a (a square root for p = 3 mod 4).
  virtual bool sqrt(const u64* a, u64* r) const = 0;
};

// Engine for y^2 = x^3 + a x + b over p with base point (gx, gy); every
// argument n words (plain form, a, b, gx, gy reduced below p).  Cached by
// value.  nullptr when p is even, below 3, or longer than 32 words.
std::shared_ptr<const engine> get_engine(const u64* p, const u64* a, const u64* b, const u64* gx,
                                         const u64* gy, size_t n);

// r := a^-1 mod m with a of an words and m, r of n words (m odd, above 2,
// at most 32 words); false (r undefined) when gcd(a, m) != 1 (a = 0 mod m)
// or m is unusable.  Constant time in a: a fixed number of masked division
// steps for the length of m (a of more words than m has is reduced first).
bool inv_mod_prime(const u64* a, size_t an, const u64* m, size_t n, u64* r);

// Smallest i in [1, limit] with m^i == 1 (mod q), 0 when there is none
// (also for an even q); m of mn words, q of n words.  tick(i) runs after
// every 500th exponent.
uint32_t order_below(const u64* m, size_t mn, const u64* q, size_t n, uint32_t limit,
                     const std::function<void(uint32_t)>& tick);

}  // namespace ward::ell_fast
