#include "longnumber/crt_number.h"

#include "common/messages.h"

namespace {

bool is_zero(const longnumber& x) { return x.highest_bit() < 0; }

bool is_one(const longnumber& x) {
  longnumber one;
  one.set_uint(1);
  return x.compare(one) == 0;
}

// out := x mod m (m > 0).
void reduced(longnumber& out, const longnumber& x, const longnumber& m) {
  out.copy_plain(x);
  out.mod(m);
}

}  // namespace

crt_number::crt_number(const longnumber& x, const longnumber& f1, const longnumber& f2) {
  const bool first_smaller = f1.compare(f2) < 0;
  p.copy_plain(first_smaller ? f1 : f2);
  q.copy_plain(first_smaller ? f2 : f1);
  n.copy_plain(p);
  n.multnum_pushlong(q);
  longnumber q_less(q);
  phi.copy_plain(p);
  phi.decrement();
  q_less.decrement();
  phi.multnum_pushlong(q_less);
  // y*q = gcd(p, q) (mod p*q), so y mod p is q^-1 mod p for coprime factors.
  longnumber g, x_coef, y_coef;
  longnumber::bezout(p, q, g, x_coef, y_coef);
  if (is_zero(p)) {
    info_box(tr("error in determining modular inverse"));
    return;
  }
  reduced(q_inv, y_coef, p);
  longnumber check(q_inv);
  check.multmod_fast_b(q, p);
  if (!is_one(check)) info_box(tr("error in determining modular inverse"));
  set(x);
}

int crt_number::set(const longnumber& x) {
  if (is_zero(p)) return 1;
  longnumber t;
  reduced(t, x, n);
  reduced(r_p, t, p);
  reduced(r_q, t, q);
  return 1;
}

int crt_number::addmod(const crt_number& other) {
  longnumber b(other.r_p);
  r_p.addmod(b, p, 1);
  b.copy_plain(other.r_q);
  r_q.addmod(b, q, 1);
  return 1;
}

int crt_number::submod(const crt_number& other) {
  r_p.submod(other.r_p, p);
  r_q.submod(other.r_q, q);
  return 1;
}

int crt_number::multmod(const crt_number& other) {
  r_p.multmod_fast_b(other.r_p, p);
  r_q.multmod_fast_b(other.r_q, q);
  return 1;
}

// r := r^e mod f with the exponent reduced mod f - 1 (Fermat, f prime).  A
// reduced exponent of 0 for e > 0 becomes f - 1, so that a residue of 0
// still gives 0 (x^0 would give 1).
static void raise_residue(longnumber& r, const longnumber& e, const longnumber& f) {
  longnumber f_less(f), d(e);
  f_less.decrement();
  if (!is_zero(f_less)) d.mod(f_less);
  if (is_zero(d) && !is_zero(e)) d.copy_plain(f_less);
  r.powmod(d, f);
}

int crt_number::powmod_residues(const longnumber& e) {
  if (is_zero(p)) return 1;
  raise_residue(r_p, e, p);
  raise_residue(r_q, e, q);
  return 1;
}

int crt_number::combine(longnumber& out) const {
  if (is_zero(p)) {
    out.setzero();
    return 1;
  }
  longnumber t(r_p);
  t.submod(r_q, p);
  out.copy_plain(q_inv);
  out.multmod_fast_b(t, p);
  out.multnum_pushlong(q);
  out.addnum(r_q, 1);
  out.mod(n);
  return 1;
}

bool crt_number::modulus_equals(const longnumber& x) const { return n.compare(x) == 0; }

int crt_powmod(longnumber& x, const longnumber& e, const longnumber& f1, const longnumber& f2) {
  crt_number t(x, f1, f2);
  t.powmod_residues(e);
  t.combine(x);
  return 1;
}

int crt_combine_residues(longnumber& out, const longnumber& m1, const longnumber& r1,
                         const longnumber& m2, const longnumber& r2, longnumber& mm) {
  // The larger modulus goes first into Bezout.
  const bool exchange = m1.compare(m2) < 0;
  const longnumber& a = exchange ? m2 : m1;
  const longnumber& ra = exchange ? r2 : r1;
  const longnumber& b = exchange ? m1 : m2;
  const longnumber& rb = exchange ? r1 : r2;
  longnumber g, x, y;
  if (longnumber::bezout(a, b, g, x, y) == 0) {
    info_box(tr("error in bezout"));
    return 0;
  }
  if (!is_one(g)) {
    info_box(tr("error, submodules are not relative prime!"));
    return 0;
  }
  // x*a + y*b = 1 (mod a*b): a*x*rb is rb mod b and 0 mod a; b*y*ra the reverse.
  mm.copy_plain(a);
  mm.multnum_pushlong(b);
  out.copy_plain(a);
  out.multnum_pushlong(x);
  out.multnum_pushlong(rb);
  longnumber s(b);
  s.multnum_pushlong(y);
  s.multnum_pushlong(ra);
  out.addmod(s, mm, 1);
  return 1;
}
