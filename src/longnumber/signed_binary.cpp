/*
 * Multiplies and squares longnumbers modulo m by writing the multiplier as a difference of two bit
 * masks. Each product walks the masks from the low end while p holds a times the current power of
 * two, gathers the added multiples in q and the subtracted ones in r, and leaves q - r mod m in a.
 * The three products differ in step size and in how often q and r are reduced. Operands may be
 * changed in place, and -1 reports a failed split.
 */
#include "longnumber/signed_binary.h"

#include <algorithm>

#include "common/messages.h"

namespace {

// Bytes past the allocation read as zero, so masks of different sizes can be scanned to one common
// end.
unsigned byte_of(const longnumber& x, uint32_t j) { return j < x.alloc ? x.data[j] : 0u; }

bool bit_of(const longnumber& x, int32_t i) {
  return (byte_of(x, static_cast<uint32_t>(i) / 8) >> (i % 8)) & 1u;
}

// 16-bit little-endian digit at byte i.
uint32_t digit_of(const longnumber& x, uint32_t i) { return byte_of(x, i) | byte_of(x, i + 1) << 8; }

// The common start of the signed-binary products.  False when the product is
// already settled (zero operand, unit or small multiplier, failed split), the
// routine's result then in *result; true with the masks add - sub = b.
bool split_multiplier(longnumber& a, longnumber& b, const longnumber& m, uint8_t small_reduce,
                      const wxString& error, longnumber& add, longnumber& sub, int32_t* result) {
  *result = 0;
  if (b.highest_bit() < 0 || a.highest_bit() < 0) {
    a.setzero();
    return false;
  }
  const int32_t h = b.highest_bit();
  // b is 1, so a already holds the product.
  if (h == 0) return false;
  if (h < 16) {
    *result = longnumber::multmod(a, b, m, small_reduce);
    return false;
  }
  // In non-adjacent form 0xFFFFF is 2^20 - 1: two terms in place of twenty, with the top bit one
  // above b's own.
  b.naf_split(add, sub);
  // b is known to be nonzero here, so two empty masks can only mean failure.
  if (add.highest_bit() < 0 && sub.highest_bit() < 0) {
    show_message(error, 10);
    *result = -1;
    return false;
  }
  return true;
}

// Accumulator of m's allocation + 4 bytes, zero.
longnumber accumulator(const longnumber& m) { return longnumber(m.alloc + 4); }

// a := q - r mod m, the product of the added and the subtracted digits;
// returns steps.
int32_t settle(longnumber& a, longnumber& q, const longnumber& r, const longnumber& m,
               int32_t steps) {
  q.submod(r, m);
  a.copy_plain(q);
  return steps;
}

}  // namespace

int32_t multnum_qqq(longnumber& a, longnumber& b, const longnumber& m, uint8_t reduce) {
  if (reduce) {
    a.lonumodulo_qqq_b(m);
    b.lonumodulo_qqq_b(m);
  }
  longnumber add, sub;
  int32_t result;
  if (!split_multiplier(a, b, m, 1, tr("Error in multnum_qqq()"), add, sub, &result)) return result;
  // For b = 0xFFFFF, r takes a at bit 0 and q takes a * 2^20 at bit 20; the return value is 21.
  longnumber q = accumulator(m), r = accumulator(m), p(a);
  const int32_t top = std::max(add.highest_bit(), sub.highest_bit());
  for (int32_t i = 0; i <= top; ++i) {
    if (bit_of(add, i)) {
      q.addnum(p, 1);
      q.cheapmod(m);
    }
    if (bit_of(sub, i)) {
      r.addnum(p, 1);
      r.cheapmod(m);
    }
    if (i < top) {
      p.shift_left1();
      p.cheapmod(m);
    }
  }
  return settle(a, q, r, m, top + 1);
}

int32_t multnum_qqq_f(longnumber& a, longnumber& b, const longnumber& m, uint8_t reduce) {
  if (reduce) {
    a.mod(m);
    b.mod(m);
  }
  longnumber add, sub;
  int32_t result;
  if (!split_multiplier(a, b, m, 1, tr("Error in multnum_qqq_f()"), add, sub, &result)) return result;
  m.count();
  // q and r are not reduced in the loop. With p < m a term is below 2^16 * m, so 6 spare bytes
  // hold 2^32 terms, more than len / 2 can reach.
  longnumber p(a), q(m.used + 6), r(m.used + 6);
  add.count();
  sub.count();
  const uint32_t len = std::max(add.used, sub.used);
  uint32_t i = 0;
  // i counts bytes, and so does the result: len = 5 ends with i = 6, the last digit's high byte
  // being zero.
  for (; i < len; i += 2) {
    const uint32_t d_add = digit_of(add, i), d_sub = digit_of(sub, i);
    if (d_add) q.addnum_om(p, 0, d_add, 1);
    if (d_sub) r.addnum_om(p, 0, d_sub, 1);
    // p := p * 2^16 mod m
    p.shift_bytes(2);
    if (p.compare(m) >= 0) p.mod_core(m);
  }
  return settle(a, q, r, m, static_cast<int32_t>(i));
}

int32_t lazy_reduce(longnumber& a, longnumber& b, const longnumber& m, uint8_t reduce_first) {
  if (reduce_first) {
    a.mod(m);
    b.mod(m);
  }
  longnumber add, sub;
  int32_t result;
  if (!split_multiplier(a, b, m, reduce_first, tr("Error in multnum_qqqq()"), add, sub, &result))
    return result;
  longnumber q = accumulator(m), r = accumulator(m), p(a);
  const int32_t top = std::max(add.highest_bit(), sub.highest_bit());
  for (int32_t i = 0; i <= top; ++i) {
    if (bit_of(add, i)) q.addnum(p, 1);
    if (bit_of(sub, i)) r.addnum(p, 1);
    if (i < top) {
      p.shift_left1();
      p.cheapmod(m);
    }
    // With p < m, 64 additions add less than 64 * m, about 6 bits, well inside the accumulator's 4
    // spare bytes.
    if (i % 64 == 63) {
      if (lazy_reduce_step(q, m) == 0) show_message(tr("error in lazy_reduce(1)"), 3);
      if (lazy_reduce_step(r, m) == 0) show_message(tr("error in lazy_reduce(2)"), 3);
    }
  }
  return settle(a, q, r, m, top + 1);
}

int32_t lazy_reduce_step(longnumber& x, const longnumber& m) {
  x.count();
  m.count();
  if (x.used == 0 || m.used == 0 || m.used >= x.used) return 1;
  uint32_t k = x.used - m.used;
  // k is a byte offset at which m surely does not exceed x. With 6 and 4 bytes used, top bytes
  // 0x90 and 0x80 give k = 2, but 0x05 and 0x80 give k = 1.
  if (m.data[m.used - 1] >= x.data[x.used - 1]) --k;
  return k >= 1 ? x.subtrnum_q(m, k) : 1;
}

int32_t quadmodul_qqqq(longnumber& a, const longnumber& m, uint8_t reduce) {
  int32_t first = 0;
  if (reduce) first = a.lonumodulo_qqq_b(m);
  // multnum_qqq overwrites a and may reduce its second operand, so the square needs a separate
  // copy.
  longnumber copy(a.alloc);
  copy.copy_plain(a);
  if (multnum_qqq(a, copy, m, reduce) == -1) {
    info_box(tr("Error1 in quadmodul_qqqq"));
    return -1;
  }
  return first;
}
