// Products, division with remainder, and the reductions and modular sums.
//
// Values are computed on 64-bit words (schoolbook products, division by
// 3-by-2 quotient estimates with a precomputed reciprocal, folding for moduli
// 2^k - c); each routine then leaves the allocation its byte-wise form leaves.
#include <cstring>

#include "longnumber/longnumber_internal.h"

namespace {

// a := a*b into an allocation that copy_plain from a product of `pbytes`
// bytes leaves, after a has been grown to at least `grown` bytes.
void product_into(longnumber& a, const longnumber& b, uint32_t grown, uint32_t pbytes) {
  // Both factors are copied into word buffers and the product is formed in r, so a is not touched
  // before its new size is set and b may be the same object as a.
  wbuf x, y;
  size_t xn = to_words(a, x), yn = to_words(b, y);
  wbuf r(xn + yn + 1);
  ward::words64::mul(r.p(), x.p(), xn, y.p(), yn);
  // cur is the allocation the growing step would have left; copy_alloc then works out what a copy
  // from pbytes bytes makes of it. With grown = 0 the present allocation counts.
  uint32_t cur = a.alloc > grown ? a.alloc : grown;
  set_size(a, copy_alloc(cur, pbytes));
  a.free_lean();
  store_words(a, r.p(), xn + yn);
}

}  // namespace

// ---- remainder ---------------------------------------------------------------

int32_t longnumber::mod(const longnumber& m) {
  // A zero modulus can never be the larger operand, so it passes this test and is reported by
  // mod_core. A result of 0 means the value was already below m and stays as it is.
  if (compare(m) < 0) return 0;
  return mod_core(m);
}

// Gives -1 for a zero modulus and 1 in all other cases, even when the value was already below m
// and nothing was divided; mod tells these two cases apart.
int32_t longnumber::mod_core(const longnumber& m) {
  count();
  m.count();
  if (m.used == 0) {
    info_box("Division by 0 in lonumodulo_qqq");
    return -1;
  }
  if (used == 0 || compare(m) < 0) return 1;
  // the dividend with its overflow word, then the modulus: shifted and
  // divided in place, wiped once
  const size_t xn = ward::words64::words_for(used), yn = ward::words64::words_for(m.used);
  // Layout: xn dividend words, one overflow word, yn modulus words. A dividend of 20 bytes and a
  // modulus of 9 give xn = 3 and yn = 2, so the modulus starts at word 4 of 6.
  wbuf w(xn + 1 + yn, false);
  ward::words64::load(w.p(), xn, data, used);
  ward::words64::load(w.p() + xn + 1, yn, m.data, m.used);
  ward::words64::mod_in_place(w.p(), xn, w.p() + xn + 1, yn);
  store_words(*this, w.p(), yn);
  return 1;
}

// The object becomes the quotient and r the remainder. r is cleared before anything is read, so it
// must be neither the dividend nor the divisor. The result is -1 for a zero divisor, with the
// dividend kept, and 0 when the dividend is smaller than the divisor.
int32_t longnumber::divnum_qqq_e(const longnumber& d, longnumber& r) {
  r.setzero();
  int c = compare(d);
  if (d.used == 0) {
    show_message("ERROR!\ndivision by zero in divnum_qqq_e", 1);
    return -1;
  }
  // Dividing by 1 leaves the number as its own quotient, and r is already zero.
  if (d.used == 1 && d.data[0] == 1) return 1;
  if (c < 0) {
    r.copy_plain(*this);
    setzero();
    return 0;
  }
  if (c == 0) {
    set_uint(1);
    return 1;
  }
  // dividend and its overflow word, divisor, quotient: one buffer, wiped once
  count();
  d.count();
  const size_t xn = ward::words64::words_for(used), yn = ward::words64::words_for(d.used);
  // The dividend is larger than the divisor here, so xn >= yn and the unsigned difference cannot
  // wrap. With xn = 3 and yn = 2 the buffer holds 3 + 1 + 2 + 3 = 9 words.
  wbuf w(xn + 1 + yn + (xn - yn + 2), false);
  u64* u = w.p();
  u64* dw = u + xn + 1;
  u64* q = dw + yn;
  ward::words64::load(u, xn, data, used);
  ward::words64::load(dw, yn, d.data, d.used);
  ward::words64::divrem_in_place(q, u, xn, dw, yn);
  // The quotient goes into r and the remainder into this object; the swap below then puts each in
  // its place, together with its allocation.
  if (r.alloc < used + 2) r.resize(used + 2, 1);
  store_words(r, q, xn - yn + 1);
  store_words(*this, u, yn);
  swap(r);
  return 1;
}

// ---- products -------------------------------------------------------------------

int32_t longnumber::multnum_binary(const longnumber& b) {
  // Returns the bit length of b, or 0 when a factor is zero or b is 1. For b = 5 the top bit is 2
  // and the result is 3.
  count();
  b.count();
  uint32_t acc = b.used + used + 2;
  if (acc < 8) acc = 8;
  if (b.used == 0 || used == 0) {
    setzero();
    return 0;
  }
  int32_t h = b.topbit;
  // A top bit of 0 means b is 1, so the product is the number as it stands.
  if (h == 0) return 0;
  product_into(*this, b, 0, acc);
  return h + 1;
}

int32_t longnumber::multnum_b(const longnumber& b) { return multnum_binary(b); }

int32_t longnumber::multnum_pushlong(const longnumber& b) {
  count();
  b.count();
  uint32_t grown = used + 4;
  // Rounds the length sum plus 2 down to a multiple of 4 and adds 4, which always leaves at least
  // 3 bytes above the product. Lengths 5 and 6 give 13, then 12, then 16.
  uint32_t p = ((used + b.used + 2) & ~3u) + 4;
  if (grown < p) grown = p;
  if (alloc < grown && !resize(grown, 1)) {
    info_box("ERROR");
    return -1;
  }
  product_into(*this, b, grown, p);
  return 0;
}

int32_t longnumber::multnum_l(const longnumber& b) { return multnum_pushlong(b); }

// The second argument is ignored; the product and the allocation are those of multnum_pushlong.
int32_t longnumber::multnum_karatsuba(const longnumber& b, uint32_t) { return multnum_pushlong(b); }

// Adds the low byte of carry at pos and ripples upwards; last is inclusive. Carry 1 on the bytes
// FF FF 03 gives 00 00 04. When a carry is left beyond last the result is false, but the bytes
// have already been changed.
bool sqeeze(unsigned int carry, unsigned char* buffer, uint32_t pos, uint32_t last) {
  carry &= 0xFF;
  while (carry && pos <= last) {
    unsigned t = buffer[pos] + carry;
    buffer[pos] = static_cast<unsigned char>(t);
    carry = t >> 8;
    ++pos;
  }
  if (carry) {
    info_box("ERROR in sqeeze");
    return false;
  }
  return true;
}

bool sqeeze_b(uint64_t, unsigned int carry, unsigned char* buffer, uint32_t pos, uint32_t last) {
  return sqeeze(carry, buffer, pos, last);
}

// ---- reductions -------------------------------------------------------------------

namespace {

// Shared entry of the two shift-and-subtract reductions: 1 when a reduction
// is still needed, else the routine's result in *res.
bool reduce_entry(longnumber& a, const longnumber& m, int32_t* res) {
  m.recount_always();
  a.recount_always();
  if (m.used == 0) {
    info_box("Division by 0 in lonumodulo_qqq");
    a.set_zero_int();
    *res = -1;
    return false;
  }
  int c = a.compare(m);
  if (c < 0) {
    *res = 0;
    return false;
  }
  // Equal operands and a modulus of 1 both leave remainder 0, so the division is skipped; the
  // result is 0 as well, without a count of quotient bits.
  if (c == 0 || m.topbit == 0) {
    a.set_zero_int();
    *res = 0;
    return false;
  }
  return true;
}

}  // namespace

// Remainder by restoring division; the result counts the quotient's 1 bits.
int32_t longnumber::lonumodulo_qqq(const longnumber& m) {
  int32_t res;
  if (!reduce_entry(*this, m, &res)) return res;
  uint32_t need = 4 * (used / 4) + 5;
  if (alloc < need) resize(need, 1);
  wbuf x, y;
  size_t xn = to_words(*this, x), yn = to_words(m, y);
  wbuf q(xn + 1), r(yn);
  ward::words64::divrem(q.p(), r.p(), x.p(), xn, y.p(), yn);
  // 100 mod 7 has the quotient 14, binary 1110, so the function returns 3 and leaves 2.
  int32_t ones = 0;
  for (size_t i = 0; i < xn + 1; ++i) ones += __builtin_popcountll(q[i]);
  store_words(*this, r.p(), yn);
  return ones;
}

int32_t longnumber::lonumodulo_qqq_b(const longnumber& m) {
  int32_t res;
  if (!reduce_entry(*this, m, &res)) return res;
  // The result can be ignored, since reduce_entry has already turned a zero modulus away.
  mod_core(m);
  return 1;
}

int32_t longnumber::lonumodulo(const longnumber& m) {
  count();
  m.count();
  if (m.used == 0) {
    info_box("div by 0 rejected");
    return -1;
  }
  // A result of 0 or more is final and handed on; a negative one means that a division is still
  // needed.
  const int32_t settled = below_modulus(*this, m);
  if (settled >= 0) return settled;
  mod_core(m);
  return 1;
}

// ---- modular sums ----------------------------------------------------------------

int32_t longnumber::addmod(longnumber& b, const longnumber& m, int reduce_inputs) {
  // With reduce_inputs = 1 both operands are reduced, b in place, so the caller's b changes.
  // Otherwise both must already be below m, because a single subtraction follows: for m = 7, 5 + 6
  // = 11 becomes 4, but 13 + 6 = 19 would stay at 12.
  if (reduce_inputs == 1) {
    count();
    b.count();
    mod(m);
    b.mod(m);
    // The larger operand becomes the accumulator. The inner call passes 0, so the recursion goes
    // one level deep.
    if (compare(b) < 0) {
      longnumber t(0u);
      t.copy_plain(b);
      int32_t r = t.addmod(*this, m, 0);
      copy_plain(t);
      return r;
    }
  }
  count();
  if (alloc < used + 4 && !resize(used + 4, 1)) {
    info_box("resize-error 1 in addnum");
    return -1;
  }
  b.count();
  m.count();
  size_t n = ward::words64::words_for(alloc);
  size_t bn = ward::words64::words_for(b.used);
  size_t mn = ward::words64::words_for(m.used);
  size_t w = n > bn ? n : bn;
  if (w < mn) w = mn;
  // One word more than the widest operand, so the carry of the addition is kept and can be tested.
  wbuf x(w + 1), y(w + 1), z(w + 1);
  ward::words64::load(x.p(), w + 1, data, used);
  ward::words64::load(y.p(), w + 1, b.data, b.used);
  ward::words64::load(z.p(), w + 1, m.data, m.used);
  ward::words64::add_n(x.p(), x.p(), y.p(), w + 1);
  // overflow past the allocation: the sum lost its top bytes
  size_t sn = ward::words64::normalized(x.p(), w + 1);
  size_t sbytes = sn ? (sn - 1) * 8 + (ward::words64::bitlen(x[sn - 1]) + 7) / 8 : 0;
  bool overflow = sbytes > alloc;
  if (overflow) {
    info_box("overflow in add\n care for carry!");
    // Only the low alloc bytes are kept and reduced; the -1 tells the caller that the value is not
    // the true sum.
    ward::words64::store(data, alloc, x.p(), w + 1);
    counted = 0;
    cheapmod(m);
    return -1;
  }
  if (ward::words64::cmp(x.p(), z.p(), w + 1) >= 0) ward::words64::sub_n(x.p(), x.p(), z.p(), w + 1);
  store_words(*this, x.p(), w + 1);
  return 0;
}

// Neither operand has to be below m. A larger minuend is subtracted first and reduced once;
// otherwise both are reduced first, so that no negative number arises.
int32_t longnumber::submod(const longnumber& b, const longnumber& m) {
  int c = compare(b);
  if (c == 0) {
    setzero();
    return 1;
  }
  wbuf x, y, z;
  size_t zn = to_words(m, z);
  if (c > 0) {
    size_t xn = to_words(*this, x);
    // b is padded to xn words because sub_n works on operands of equal length.
    to_words(b, y, xn);
    ward::words64::sub_n(x.p(), x.p(), y.p(), xn);
    wbuf r(zn);
    ward::words64::mod(r.p(), x.p(), xn, z.p(), zn);
    store_words(*this, r.p(), zn);
    return 1;
  }
  size_t xn = to_words(*this, x), yn = to_words(b, y);
  wbuf ra(zn + 1), rb(zn + 1);
  ward::words64::mod(ra.p(), x.p(), xn, z.p(), zn);
  ward::words64::mod(rb.p(), y.p(), yn, z.p(), zn);
  int d = ward::words64::cmp(ra.p(), rb.p(), zn);
  if (d == 0) {
    setzero();
    return 1;
  }
  if (d > 0) {
    ward::words64::sub_n(ra.p(), ra.p(), rb.p(), zn);
    store_words(*this, ra.p(), zn);
    return 1;
  }
  // a mod m + m - b mod m; the sum is formed in a copy of m
  ra[zn] = ward::words64::add_n(ra.p(), ra.p(), z.p(), zn);
  // Adding m first keeps the value from going negative, and word zn holds the carry of that sum.
  // For 2 - 10 mod 7 the residues are 2 and 3, and 2 + 7 - 3 = 6.
  ward::words64::sub(ra.p(), ra.p(), zn + 1, rb.p(), zn);
  uint32_t t = m.alloc > m.used + 4 ? m.alloc : m.used + 4;
  set_size(*this, copy_alloc(alloc, t));
  free_lean();
  store_words(*this, ra.p(), zn + 1);
  return 1;
}

int32_t longnumber::times3mod(const longnumber& m) {
  count();
  if (alloc < used + 6) resize(used + 6, 1);
  wbuf x;
  size_t xn = to_words(*this, x, 0);
  wbuf t(xn + 1);
  u64 c = ward::words64::mul_1(t.p(), x.p(), xn, 3);
  // Tripling a number carries out at most 2, so one extra word is enough.
  t[xn] = c;
  store_words(*this, t.p(), xn + 1);
  if (compare(m) >= 0) mod_core(m);
  return 1;
}
