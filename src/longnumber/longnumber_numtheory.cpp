// Inverses, gcd and Bezout, square roots, primality and random numbers.
#include <cmath>
#include <cstring>
#include <vector>

#include "common/random_source.h"
#include "longnumber/invmod_lehmer.h"
#include "longnumber/longnumber_internal.h"

// ---- inverse -----------------------------------------------------------------------

namespace {

// Extended Euclid with coefficients modulo m: s*a = gcd (mod m).  Used when
// the fast inverse finds no inverse (gcd above 1) and for m = 1.
void euclid_inverse(const longnumber& a, longnumber& out, const longnumber& m) {
  // At each step sp*a = rp and s*a = r (mod m), starting from 0*a = m and 1*a = a. When the
  // remainder rn becomes 0, r is the gcd and s its coefficient. For a = 3, m = 7: q = 2, rn = 1, s
  // = 0 - 2 = 5, and 3*5 = 15 = 1 mod 7.
  longnumber rp(0u), r(0u), rn(0u), q(0u), sp(m.alloc + 8), s(m.alloc + 8), sn(0u), t(0u);
  rp.copy_plain(m);
  r.copy_plain(a);
  sp.setzero();
  s.set_uint(1);
  q.copy_plain(rp);
  // The division overwrites its dividend with the quotient, so q is loaded with a copy of rp each
  // time and rp itself survives for the next step.
  q.divnum_qqq_e(r, rn);  // q := m div a, rn := m mod a
  rn.count();
  while (rn.used != 0) {
    t.copy_plain(q);
    t.multmod_fast_b(s, m);
    sn.copy_plain(sp);
    sn.submod(t, m);
    // The swaps shift both sequences by one place without copying. What lands in rn and sn is
    // stale; the next division clears rn, and sn is overwritten before it is read.
    rp.swap(r);
    r.swap(rn);
    sp.swap(s);
    s.swap(sn);
    q.copy_plain(rp);
    q.divnum_qqq_e(r, rn);
    rn.count();
  }
  out.copy_plain(s);
}

// out := r (zn words), with the allocation a copy from m + 8 bytes leaves.
void store_inverse(longnumber& out, const u64* r, size_t zn, const longnumber& m) {
  // The allocation is adjusted before the words are stored, and only when it differs from the
  // target.
  uint32_t target = copy_alloc(out.alloc, m.alloc + 8);
  if (out.alloc != target) out.resize(target, 0);
  out.free_lean();
  store_words(out, r, zn);
}

// a's words into x (zn words at least), reduced below z when it is not.
void load_reduced(const longnumber& a, wbuf& x, const wbuf& z, size_t zn, wbuf& r) {
  const size_t xn = to_words(a, x, zn);
  if (ward::words64::cmp_any(x.p(), xn, z.p(), zn) >= 0) {
    ward::words64::mod(r.p(), x.p(), xn, z.p(), zn);
    // Only the low zn words are replaced. x may be longer and keep old words above them, so
    // callers must read no more than zn words.
    std::memcpy(x.p(), r.p(), zn * 8);
  }
}

// Needs a counted, non-zero m, as it reads the lowest byte and the length directly.
inline bool odd_above_one(const longnumber& m) {
  return (m.data[0] & 1) && !(m.used == 1 && m.data[0] == 1);
}

}  // namespace

// A result of 1 does not prove that an inverse exists: with a common factor, out times the number
// gives the gcd. For 4 mod 6 out becomes 5, and 4*5 = 20 = 2 mod 6. A zero number gives 0 with out
// = 0, a zero modulus 0 with out = 1.
int32_t longnumber::invmod(longnumber& out, const longnumber& m) const {
  count();
  if (used == 0) {
    out.set_zero_int();
    return 0;
  }
  m.count();
  if (m.used == 0) {
    out.set_uint(1);
    return 0;
  }
  if (!(m.used == 1 && m.data[0] == 1)) {
    wbuf x, z;
    const size_t zn = to_words(m, z);
    wbuf r(zn);
    load_reduced(*this, x, z, zn, r);
    // A multiple of m reduces to zero and skips the fast inverse; the general Euclid below then
    // handles it.
    if (ward::words64::normalized(x.p(), zn) && ward::words64::invmod_lehmer(r.p(), x.p(), zn, z.p(), zn)) {
      store_inverse(out, r.p(), zn, m);
      return 1;
    }
  }
  euclid_inverse(*this, out, m);
  return 1;
}

// Unlike invmod, an odd modulus above 1 without an inverse gives 0 and clears out. Even moduli, 1
// and 0 are passed to invmod and follow its rules for the result.
int32_t longnumber::invmod_secret(longnumber& out, const longnumber& m) const {
  m.count();
  // The length is tested first because odd_above_one reads the lowest byte of m.
  if (m.used == 0 || !odd_above_one(m)) return invmod(out, m);
  wbuf x, z;
  const size_t zn = to_words(m, z);
  wbuf r(zn);
  load_reduced(*this, x, z, zn, r);  // a key is below m: no reduction
  if (ward::words64::invmod_odd_ct(r.p(), x.p(), z.p(), zn) == 0) {
    out.set_zero_int();
    return 0;
  }
  store_inverse(out, r.p(), zn, m);
  return 1;
}

int32_t longnumber::invmod(const longnumber& a, longnumber& out, const longnumber& m) {
  return a.invmod(out, m);
}

// ---- gcd and Bezout ------------------------------------------------------------------

namespace {

// Extended Euclid with x, y kept modulo M = a*b.
int32_t bezout_impl(const longnumber& a, const longnumber& b, longnumber& g, longnumber& x,
                    longnumber& y) {
  // Keeps xp*a + yp*b = A and x*a + y*b = B (mod M), so g = x*a + y*b (mod M) at the end.
  // Coefficients that would be negative appear as M minus their size: a = 3, b = 5 gives M = 15, x
  // = 2, y = 14, and 6 + 70 = 76 = 1 mod 15.
  a.count();
  b.count();
  // With a zero operand the other one is the gcd with coefficient 1; the result 0 marks this case.
  if (a.used == 0) {
    g.copy_plain(b);
    x.set_zero_int();
    y.set_uint(1);
    return 0;
  }
  if (b.used == 0) {
    g.copy_plain(a);
    x.set_uint(1);
    y.set_zero_int();
    return 0;
  }
  longnumber M(0u);
  M.copy_plain(a);
  M.multnum_pushlong(b);
  longnumber xp(M.alloc), yp(M.alloc), A(0u), B(0u), q(0u), s(0u), t(0u), xn(0u), yn(0u);
  xp.set_uint(1);
  // x and y are written before a and b are copied into A and B, so neither of them may be the same
  // object as an operand.
  x.set_zero_int();
  yp.set_zero_int();
  y.set_uint(1);
  A.copy_plain(a);
  B.copy_plain(b);
  q.copy_plain(A);
  q.divnum_qqq_e(B, s);
  s.count();
  while (s.used != 0) {
    // t holds the full product, which may exceed M; submod reduces it while subtracting.
    t.copy_plain(q);
    t.multnum_pushlong(x);
    xn.copy_plain(xp);
    xn.submod(t, M);
    t.copy_plain(q);
    t.multnum_pushlong(y);
    yn.copy_plain(yp);
    yn.submod(t, M);
    // Each triple moves on by one step, as in euclid_inverse; A and B must move along with the
    // coefficients or the two relations no longer hold.
    xp.swap(x);
    x.swap(xn);
    yp.swap(y);
    y.swap(yn);
    A.swap(B);
    B.swap(s);
    q.copy_plain(A);
    q.divnum_qqq_e(B, s);
    s.count();
  }
  g.copy_plain(B);
  return 1;
}

}  // namespace

int32_t longnumber::bezout(const longnumber& b, longnumber& g, longnumber& x, longnumber& y) const {
  return bezout_impl(*this, b, g, x, y);
}
int32_t longnumber::bezout(const longnumber& a, const longnumber& b, longnumber& g, longnumber& x,
                           longnumber& y) {
  return bezout_impl(a, b, g, x, y);
}
int32_t longnumber::bezout_b(const longnumber& b, longnumber& g, longnumber& x,
                             longnumber& y) const {
  return bezout_impl(*this, b, g, x, y);
}
int32_t longnumber::bezout_b(const longnumber& a, const longnumber& b, longnumber& g,
                             longnumber& x, longnumber& y) {
  return bezout_impl(a, b, g, x, y);
}

// out comes from bezout and is kept modulo a*m, so it is congruent to the inverse but need not lie
// below m. For a = 2, m = 5 it is 8, and 2*8 = 16 = 1 mod 5.
int32_t get_mod_inv(const longnumber& a, longnumber& out, const longnumber& m) {
  longnumber g(0u), y(0u);
  int32_t r = longnumber::bezout(a, m, g, out, y);
  g.count();
  if (!(g.used == 1 && g.data[0] == 1)) {
    info_box("this and modul not relative prime in get_mod_inv,\n invalid result!");
    return 0;
  }
  // bezout returns 0 only for a zero operand, so this point is reached when one operand is 0 and
  // the other 1.
  if (r == 0) {
    info_box("Error in Bezout");
    return 0;
  }
  return 1;
}

// When either number is zero, out gets the other and the result is 0, else 1.
int32_t longnumber::gcd(const longnumber& b, longnumber& out) const {
  count();
  b.count();
  if (used == 0 || b.used == 0) {
    out.copy_plain(used == 0 ? b : *this);
    return 0;
  }
  longnumber q(0u), r(0u);
  q.copy_plain(*this);
  r.copy_plain(b);
  // Only a non-zero q is swapped into r, so mod_core never sees a zero modulus. For 12 and 18: 18
  // mod 12 = 6, then 12 mod 6 = 0, and r = 6 is the gcd.
  for (;;) {
    if (q.compare(r) >= 0) q.mod_core(r);
    q.count();
    if (q.used == 0) break;
    q.swap(r);
  }
  out.copy_plain(r);
  return 1;
}

int32_t longnumber::gcd(const longnumber& a, const longnumber& b, longnumber& out) {
  return a.gcd(b, out);
}

// ---- square roots --------------------------------------------------------------------

// For p = 3 mod 4: out := a^((p+1)/4) mod p, the root chosen by low; true
// when out^2 = a (mod p).
bool longnumber::sqrtmod(const longnumber& p, longnumber& out, uint8_t low) const {
  // If a is a square mod p, then a^((p+1)/2) = a * a^((p-1)/2) = a, so the power with half that
  // exponent is a root. For other values the power still exists but its square differs from a,
  // which the check at the end finds.
  if (!p.is_3_mod_4()) return false;
  // e = (p + 1)/4 = (p >> 2) + 1 and h = (p - 1)/2 = p >> 1, on words
  wbuf z;
  const size_t zn = to_words(p, z);
  wbuf e(zn, false), h(zn, false);
  // Writing p = 4k + 3, the shift gives k and adding 1 gives (p+1)/4; for p = 7 that is 2.
  ward::words64::rshift(e.p(), z.p(), zn, 2);
  ward::words64::add_1(e.p(), e.p(), zn, 1);
  ward::words64::rshift(h.p(), z.p(), zn, 1);
  out.copy_plain(*this);
  if (ward::lonu_detail::reduce_base(out, p)) powmod_words(out, e.p(), zn, p);
  wbuf o;
  size_t on = to_words(out, o, zn);
  const int c = ward::words64::cmp_any(o.p(), on, h.p(), zn);
  // The two roots add up to p, so exactly one of a non-zero pair is at most h. A non-zero low asks
  // for that one: for a = 2, p = 7 the power is 4, above h = 3, and becomes 3.
  if ((c > 0 && low) || (c <= 0 && !low)) {
    // out := p - out, with the allocation a copy of p leaves
    ward::words64::sub_n(o.p(), z.p(), o.p(), zn);
    if (out.alloc < p.alloc || out.alloc > p.alloc + 8) out.resize(p.alloc, 0);
    out.free_lean();
    store_words(out, o.p(), zn);
    on = ward::words64::normalized(o.p(), zn);
  }
  // out^2 = a (mod p); out has at most zn words (o is zero above them)
  wbuf root(zn), x, scratch(3 * zn + 1, false);
  // When mulmod_fixed_size declines with false, the square is formed in full and reduced by
  // division.
  if (!ward::words64::mulmod_fixed_size(root.p(), o.p(), o.p(), z.p(), zn, scratch.p())) {
    wbuf sq(2 * on);
    ward::words64::sqr(sq.p(), o.p(), on);
    ward::words64::mod(root.p(), sq.p(), 2 * on, z.p(), zn);
  }
  // The original number is read again here, after out was written, so out must be a different
  // object.
  const size_t xn = to_words(*this, x);
  wbuf ar(zn);
  ward::words64::mod(ar.p(), x.p(), xn, z.p(), zn);
  return ward::words64::cmp(root.p(), ar.p(), zn) == 0;
}

bool longnumber::sqrtmod(const longnumber& a, const longnumber& p, longnumber& out, uint8_t low) {
  return a.sqrtmod(p, out, low);
}

// n := floor(sqrt(n)) by Newton steps x := (x + n/x)/2 from above.
int32_t longnumber::int_sqrt(const longnumber*) {
  // Returns 1 for a perfect square and 0 otherwise; zero counts as exact. The estimate argument is
  // not used.
  count();
  if (used == 0) return 1;
  longnumber x(0u), y(0u), q(0u), r(0u), sq(0u);
  // start above the root: 2^ceil(bits/2)
  x.set_uint(1);
  // The bit length is topbit + 1, so this shift is half of it rounded up. For n = 10 the top bit
  // is 3 and x starts at 4.
  x.shift_bits((topbit + 2) / 2);
  for (;;) {
    q.copy_plain(*this);
    q.divnum_qqq_e(x, r);
    y.copy_plain(x);
    y.addnum(q, 1);
    y.shift_right1();
    // From above, the steps fall strictly until the floor of the root is reached, so the first one
    // that does not fall ends the loop. A start below the root would stop at once. For n = 10: 4,
    // 3, then 3 again.
    if (y.compare(x) >= 0) break;
    x.swap(y);
  }
  // The square is compared while the object still holds n; the copy below overwrites it.
  sq.copy_plain(x);
  sq.multnum_pushlong(x);
  int exact = sq.compare(*this) == 0;
  copy_plain(x);
  grow_by(4);
  return exact;
}

int32_t longnumber::int_sqrt(longnumber& n, const longnumber* estimate) { return n.int_sqrt(estimate); }

// Five squarings raise the start value to its 32nd power; the square of that must give it back
// from int_sqrt. The return value tells only whether the root was exact, while the second message
// compares the root itself.
int32_t trueroot_test(longnumber& x) {
  x.set_uint(876543210);
  for (int i = 0; i < 5; ++i) {
    longnumber t(x);
    x.multnum_pushlong(t);
  }
  longnumber c(x), t(x);
  x.multnum_pushlong(t);
  int32_t r = x.int_sqrt(nullptr);
  info_box(r ? "trueroot found :-))  " : "trueroot not found :-(  ");
  info_box(x.compare(c) == 0 ? "calculated correctly" : "falsely calculated !!");
  return r;
}

// ---- primality -------------------------------------------------------------------------

namespace {

bool small_prime(uint32_t v) {
  if (v < 2) return false;
  if (v < 4) return true;
  if (v % 2 == 0) return false;
  // The test includes d * d == v, without which squares such as 25 would pass as primes.
  for (uint32_t d = 3; d * d <= v; d += 2)
    if (v % d == 0) return false;
  return true;
}

// n mod d for d below 2^32, four bytes per step.
uint32_t mod_small(const longnumber& n, uint32_t d) {
  u64 r = 0;
  uint32_t i = n.used;
  // Takes the top bytes one by one until a multiple of 4 remains: with 6 bytes, bytes 5 and 4
  // singly, then 3 to 0 in one step.
  for (; i % 4 != 0; --i) r = ((r << 8) | n.data[i - 1]) % d;
  for (; i > 0; i -= 4) {
    uint32_t v = static_cast<uint32_t>(n.data[i - 4]) | (static_cast<uint32_t>(n.data[i - 3]) << 8) |
                 (static_cast<uint32_t>(n.data[i - 2]) << 16) |
                 (static_cast<uint32_t>(n.data[i - 1]) << 24);
    // r is below d and so below 2^32, which lets the shifted remainder and the next 32 bits fit in
    // one 64-bit word.
    r = ((r << 32) | v) % d;
  }
  return static_cast<uint32_t>(r);
}

// The primes below kPrimeTable, in order.
constexpr uint32_t kPrimeTable = 1024;
// Built on the first call and then shared. The ascending order matters, as trial_division stops at
// the first prime that reaches its limit.
const std::vector<uint32_t>& table_primes() {
  static const std::vector<uint32_t> primes = [] {
    std::vector<uint32_t> v;
    for (uint32_t d = 2; d < kPrimeTable; ++d)
      if (small_prime(d)) v.push_back(d);
    return v;
  }();
  return primes;
}

}  // namespace

// Returns 0 when a prime below limit divides the number.  Primes from the
// table go in groups whose product stays below 2^32: one pass over the
// number per group, then one small remainder per prime.
int32_t longnumber::trial_division(uint32_t limit) const {
  count();
  if (used <= 3) {
    uint32_t v = 0;
    for (uint32_t k = used; k-- > 0;) v = (v << 8) | data[k];
    if (v < 2) return 0;
    // Small values are decided outright, or a prime such as 7 would be rejected for being
    // divisible by itself.
    if (v < 1000) return small_prime(v) ? 1 : 0;
    while (static_cast<u64>(limit) * limit > v) --limit;
  }
  uint32_t d = 2;
  if (limit <= kPrimeTable) {
    const auto& primes = table_primes();
    size_t i = 0;
    while (i < primes.size() && primes[i] < limit) {
      size_t j = i;
      u64 prod = 1;
      while (j < primes.size() && primes[j] < limit && prod * primes[j] < (static_cast<u64>(1) << 32))
        prod *= primes[j++];
      // Each prime of the group divides prod, so the remainder modulo prod keeps the remainder for
      // each of them. The first group is 2 to 23 with product 223092870; a factor 29 would take it
      // past 2^32.
      uint32_t r = mod_small(*this, static_cast<uint32_t>(prod));
      for (; i < j; ++i)
        if (r % primes[i] == 0) return 0;
    }
    return 1;
  }
  // Above the table's range every d is first tested for being prime, then divided into the number
  // on its own.
  for (; d < limit; ++d)
    if (small_prime(d) && mod_small(*this, d) == 0) return 0;
  return 1;
}

int32_t longnumber::trial_division(const longnumber& n, uint32_t limit) {
  return n.trial_division(limit);
}

// One Miller-Rabin round with a fresh random base in [1, n).
int32_t longnumber::isp() const {
  recount_always();
  if (used == 0) return 0;
  if ((data[0] & 1) == 0) return (used == 1 && data[0] == 2) ? 1 : 0;
  if (used == 1 && data[0] == 1) return 0;
  longnumber nm1(0u), d(0u), base(0u), x(0u);
  nm1.copy_plain(*this);
  nm1.decrement();
  nm1.count();
  // Splits n - 1 into d * 2^s with d odd; for n = 13 that is 3 * 2^2.
  int32_t s = nm1.low_bit();
  d.copy_plain(nm1);
  d.shift_right_bits(s);
  // A base one byte shorter than n is always below it, so longer numbers do not need a second draw
  // on that account. For a one-byte n a full byte is drawn and repeated until it is below n.
  int nb = used == 1 ? 1 : static_cast<int>(used) - 1;
  for (;;) {
    base.makerandom(nb);
    base.count();
    if (base.used != 0 && base.compare(*this) < 0) break;
  }
  x.copy_plain(base);
  x.powmod(d, *this);
  x.count();
  if ((x.used == 1 && x.data[0] == 1) || x.compare(nm1) == 0) return 1;
  // At most s - 1 squarings. Reaching n - 1 passes the round; reaching 1 first means a square root
  // of 1 other than 1 and n - 1, which a prime does not have. For n = 13 and base 2: 2^3 = 8, then
  // 64 = 12 mod 13, which passes.
  for (int32_t i = 0; i + 1 < s; ++i) {
    x.quadmod_fast(*this);
    x.count();
    if (x.used == 1 && x.data[0] == 1) return 0;
    if (x.compare(nm1) == 0) return 1;
  }
  return 0;
}

int32_t longnumber::isp(const longnumber& n) { return n.isp(); }

// The cheap divisions come first, so most composites never reach the costly rounds, and one failed
// round settles the answer. With rounds at 0 or below only the trial division decides.
int32_t longnumber::isprime(int rounds) const {
  if (!trial_division(200)) return 0;
  for (int i = 0; i < rounds; ++i)
    if (!isp()) return 0;
  return 1;
}

int32_t longnumber::isprime(const longnumber& n, int rounds) { return n.isprime(rounds); }

// ---- signed-binary split ------------------------------------------------------------------

int32_t longnumber::naf_split(longnumber& add, longnumber& sub) {
  // Afterwards the number equals add - sub. Runs of three or more 1 bits are replaced by one bit
  // above the run and one subtracted bit at its start: 7 becomes 8 - 1. Shorter runs starting
  // outside such a replacement stay as they are.
  count();
  if (used + 1 >= alloc) resize(alloc + 2, 1);
  add.copy_plain(*this);
  add.resize(alloc + 1, 1);
  sub.setzero();
  if (sub.alloc != alloc + 1) sub.resize(alloc + 1, 1);
  sub.setzero();
  int32_t i = low_bit();
  // A negative low bit means the number is zero; add and sub are then both zero already.
  if (i < 0) return -1;
  int32_t top = topbit;
  bool run = false;
  // The look-ahead goes up to three places beyond the top bit, so positions above it are answered
  // as 0 without reading them.
  auto bit = [&](int32_t k) { return k <= top && testbit(k); };
  // One place beyond the top bit is visited so that a run reaching the top can still set its
  // closing bit.
  for (; i <= top + 1; ++i) {
    bool b0 = bit(i), b1 = bit(i + 1), b2 = bit(i + 2);
    if (!run) {
      if (b0 && b1 && b2) {
        sub.setbit(i, 1);
        add.clearbit(i);
        run = true;
      }
    } else {
      if (b0) {
        add.clearbit(i);
      } else if (b1 && b2) {
        // A single 0 between 1 bits does not end the run when two more follow; it is covered by a
        // subtracted bit. 55, binary 110111, becomes 64 - 9.
        sub.setbit(i, 1);
      } else {
        add.setbit(i, 1);
        run = false;
      }
    }
  }
  // Bits were changed one at a time, so the counts are reset before they are taken anew.
  add.counted = 0;
  sub.counted = 0;
  add.count();
  sub.count();
  return 0;
}

int32_t longnumber::naf_split(longnumber& k, longnumber& add, longnumber& sub) {
  return k.naf_split(add, sub);
}

// ---- random numbers -------------------------------------------------------------------------

void longnumber::makerandom(int n) {
  // Draws n bytes, the top ones possibly zero, so the number can be shorter than n bytes. It is
  // never zero: an all-zero draw, or n = 0, becomes 1.
  if (n < 0) {
    show_message("negative bytenumber does not\nmake sense\nAborting makerandom!", 3);
    return;
  }
  if (!resize(static_cast<uint32_t>(n) + 2, 0)) {
    info_box("err in makerand");
    return;
  }
  free_lean();
  unsigned char any = 0;
  for (int i = 0; i < n; ++i) {
    data[i] = ward::random_byte();
    any |= data[i];
  }
  for (uint32_t i = static_cast<uint32_t>(n); i < alloc; ++i) data[i] = 0;
  if (!any) data[0] = 1;
  counted = 0;
  recount_always();
}

void longnumber::makerandom(longnumber& x, int n) { x.makerandom(n); }

namespace {

// Draws L bytes, the top byte masked to the bound's bit length, until the
// value lies below the bound (and, with nonzero, above 0).  Uniform; fewer
// than 2 draws on average.
void draw_below(longnumber& x, const longnumber& bound, bool nonzero) {
  bound.count();
  uint32_t L = bound.used;
  // Refuses ranges that hold no value, for which the loop below could not end: below 0, or above 0
  // and below 1.
  if (L == 0 || (nonzero && L == 1 && bound.data[0] == 1)) {
    info_box("err in makerand");
    x.set_zero_int();
    return;
  }
  if (!x.resize(L + 1, 0)) {
    info_box("err in makerand");
    return;
  }
  x.free_lean();
  // For a bound of 0x500 the top bit is 10, so 3 bits of the upper byte are kept and draws range
  // up to 0x7FF.
  unsigned topbits = static_cast<unsigned>(bound.topbit % 8) + 1;
  unsigned char mask = static_cast<unsigned char>((1u << topbits) - 1);
  for (;;) {
    for (uint32_t i = 0; i < L; ++i) x.data[i] = ward::random_byte();
    x.data[L - 1] &= mask;
    for (uint32_t i = L; i < x.alloc; ++i) x.data[i] = 0;
    x.counted = 0;
    x.recount_always();
    // Values that are too large are drawn again rather than reduced, since reducing would favour
    // the small ones.
    if (x.compare(bound) >= 0) continue;
    if (nonzero && x.used == 0) continue;
    return;
  }
}

}  // namespace

void longnumber::makerandom_below(const longnumber& bound) { draw_below(*this, bound, false); }
void longnumber::makerandom_below(longnumber& x, const longnumber& bound) {
  draw_below(x, bound, false);
}
void longnumber::makerandom_below_nonzero(const longnumber& bound) { draw_below(*this, bound, true); }
void longnumber::makerandom_below_nonzero(longnumber& x, const longnumber& bound) {
  draw_below(x, bound, true);
}
