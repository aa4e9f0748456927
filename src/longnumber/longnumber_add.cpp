// Addition, subtraction (also at byte and bit offsets, times small factors,
// and through the lean tables of a modulus) and shifts.
//
// Sums run eight bytes at a time over the byte buffer; carries and borrows
// run upward only as far as needed.
#include <cstring>
#include <vector>

#include "common/secure.h"
#include "longnumber/longnumber_internal.h"

namespace {

// memcpy lets p sit at any byte offset without an aligned read. The word keeps host byte order, so
// the carry arithmetic below relies on a little-endian host to match the little-endian buffer.
inline u64 ld64(const unsigned char* p) {
  u64 w;
  std::memcpy(&w, p, 8);
  return w;
}
inline void st64(unsigned char* p, u64 w) { std::memcpy(p, &w, 8); }

// d[k..) += s[0..n); the carry runs up to d[len-1].  False when it runs past.
bool add_at(unsigned char* d, uint32_t len, uint32_t k, const unsigned char* s, uint32_t n) {
  uint32_t i = 0;
  u64 c = 0;
  // Whole words run only while both s and d have eight bytes left; the rest goes bytewise, so
  // neither buffer is touched past its end.
  for (; i + 8 <= n && k + i + 8 <= len; i += 8) {
    u128 t = static_cast<u128>(ld64(d + k + i)) + ld64(s + i) + c;
    st64(d + k + i, static_cast<u64>(t));
    c = static_cast<u64>(t >> 64);
  }
  for (; i < n; ++i) {
    if (k + i >= len) {
      // Zero bytes of s above len are accepted while no carry is pending. This lets callers pass
      // the zero-padded result of scaled_bytes even when d is shorter than the padding.
      if (s[i] || c) return false;
      continue;
    }
    unsigned t = d[k + i] + s[i] + static_cast<unsigned>(c);
    d[k + i] = static_cast<unsigned char>(t);
    c = t >> 8;
  }
  for (uint32_t p = k + n; c && p < len; ++p) {
    // A byte that does not wrap to 0 has absorbed the carry. Adding 1 to FF FF 03 gives 00 00 04
    // and stops at the third byte.
    if (++d[p] != 0) c = 0;
  }
  return c == 0;
}

// d[k..) -= s[0..n); the borrow runs up to d[len-1].  False when it runs past
// (d then holds the value wrapped modulo 256^len).
bool sub_at(unsigned char* d, uint32_t len, uint32_t k, const unsigned char* s, uint32_t n) {
  uint32_t i = 0;
  u64 b = 0;
  for (; i + 8 <= n && k + i + 8 <= len; i += 8) {
    u64 x = ld64(d + k + i), y = ld64(s + i);
    u64 r = x - y - b;
    // The word borrows when x < y, or when both are equal and a borrow came in: x = y = 5 with b =
    // 1 gives 2^64 - 1 and b stays 1.
    b = (x < y) | ((x == y) & b);
    st64(d + k + i, r);
  }
  for (; i < n; ++i) {
    if (k + i >= len) {
      if (s[i] || b) return false;
      continue;
    }
    int t = static_cast<int>(d[k + i]) - s[i] - static_cast<int>(b);
    d[k + i] = static_cast<unsigned char>(t);
    b = t < 0;
  }
  for (uint32_t p = k + n; b && p < len; ++p) {
    // The old value decides: a nonzero byte pays the borrow, while a zero byte becomes FF and
    // passes it on.
    if (d[p]-- != 0) b = 0;
  }
  return b == 0;
}

// Little-endian bytes of o*f*2^t (f < 2^16, t < 8): o.used + 4 bytes.
std::vector<unsigned char> scaled_bytes(const longnumber& o, uint32_t f, unsigned t) {
  // f*2^t stays below 2^23, so the product needs at most three bytes above o.used; the fourth is
  // always zero.
  std::vector<unsigned char> out(o.used + 4, 0);
  u64 carry = 0;
  for (uint32_t i = 0; i < o.used; ++i) {
    // For o = 255, f = 3, t = 1 the product is 1530 = 0x5FA: out[0] becomes FA and the carry 5
    // lands in out[1].
    u64 v = static_cast<u64>(o.data[i]) * f * (1u << t) + carry;
    out[i] = static_cast<unsigned char>(v);
    carry = v >> 8;
  }
  for (uint32_t i = o.used; carry; ++i) {
    out[i] = static_cast<unsigned char>(carry);
    carry >>= 8;
  }
  return out;
}

inline void wipe_vec(std::vector<unsigned char>& v) { ward::wipe(v.data(), v.size()); }

// Little-endian bytes of a small value v (below 2^40).
inline uint32_t small_bytes(u64 v, unsigned char* out) {
  uint32_t n = 0;
  while (v) {
    out[n++] = static_cast<unsigned char>(v);
    v >>= 8;
  }
  return n;
}

// Grow rule of the bit shifts: the word holding byte `used` must exist.
inline void grow_for_shift(longnumber& a) {
  // need is at least used + 2 for every used (7 gives 9, 8 gives 13), so data[used] exists to take
  // the bits a left shift pushes out.
  uint32_t need = 4 * (a.used / 4) + 5;
  if (a.alloc < need) a.resize(need, 1);
}

// Runs from the top down so that d[i - 1] is still unshifted when its high bits are taken. Bits
// leaving d[n - 1] are lost, so callers include one spare byte in n.
void shl_bytes_bits(unsigned char* d, uint32_t n, unsigned r) {
  for (uint32_t i = n; i-- > 0;) {
    unsigned lo = i ? d[i - 1] : 0;
    d[i] = static_cast<unsigned char>((d[i] << r) | (lo >> (8 - r)));
  }
}

// Runs from the bottom up, the mirror of the left shift, so that d[i + 1] is still unshifted when
// its low bits are taken.
void shr_bytes_bits(unsigned char* d, uint32_t n, unsigned r) {
  for (uint32_t i = 0; i < n; ++i) {
    unsigned hi = i + 1 < n ? d[i + 1] : 0;
    d[i] = static_cast<unsigned char>((d[i] >> r) | (hi << (8 - r)));
  }
}

}  // namespace

// ---- addition ------------------------------------------------------------------

int32_t longnumber::addnum(const longnumber& o, int flag) {
  if (o.has_lean) return add_rare(o);
  if (flag == 1) {
    count();
    o.count();
    // With flag 1 the shorter work is done on a copy of the larger operand, then copied back. The
    // inner call passes flag 0, so it cannot swap again.
    if (compare(o) < 0) {
      longnumber t(0u);
      t.copy_plain(o);
      int32_t r = t.addnum(*this, 0);
      copy_plain(t);
      return r;
    }
  }
  if (alloc < used + 4 && !resize(used + 4, 1)) {
    info_box("resize-error 1 in addnum");
    return -1;
  }
  o.count();
  if (o.used > alloc && !resize(o.used + 4, 1)) {
    info_box("resize-error 1 in addnum");
    return -1;
  }
  bool ok = add_at(data, alloc, 0, o.data, o.used);
  // The bytes changed, so used and topbit no longer describe them; clearing counted makes the next
  // count() renew them. Each routine here that leaves its counts stale does this, on failure too.
  counted = 0;
  if (!ok) {
    info_box("overflow in add\n care for carry!");
    return -1;
  }
  return 0;
}

int32_t longnumber::addnum_plain(const longnumber& o) {
  count();
  o.count();
  if (alloc == used && !resize(alloc + 2, 1)) {
    info_box("resize-error 1 in addnum");
    return -1;
  }
  if (o.used >= alloc && !resize(o.used + 2, 1)) {
    info_box("resize-error 2in addnum");
    return -1;
  }
  if (o.has_lean) return add_rare(o);
  bool ok = add_at(data, alloc, 0, o.data, o.used);
  counted = 0;
  if (!ok) {
    info_box("overflow in add\n care for carry!");
    // Overflow gives 1 here, unlike the -1 of addnum; the wrapped sum stays in data.
    return 1;
  }
  return 0;
}

// a := a + P - M through m's tables (P first, so nothing goes negative).
int32_t longnumber::add_rare(const longnumber& m) {
  m.count();
  if (m.used + 2 >= alloc) resize(m.used + 3, 1);
  // A table holds its entry count in byte 0, then pairs of byte position and value: {1, 3, 5}
  // stands for 5*256^3.
  const unsigned char* tp = m.lean_plus;
  const unsigned char* tm = m.lean_minus;
  for (unsigned e = 0; e < tp[0]; ++e) {
    unsigned char v = tp[2 + 2 * e];
    if (!add_at(data, alloc, tp[1 + 2 * e], &v, 1)) {
      counted = 0;
      info_box("increment ERROR");
      info_box("error in addrare1");
      return -1;
    }
  }
  for (unsigned e = 0; e < tm[0]; ++e) {
    unsigned char v = tm[2 + 2 * e];
    if (!sub_at(data, alloc, tm[1 + 2 * e], &v, 1)) {
      counted = 0;
      info_box("decrementERROR");
      info_box("error in addrare2");
      return -1;
    }
  }
  counted = 0;
  return 0;
}

namespace {

// n += (f mod 2^16) * o * 2^(8k + t), n grown first when flag is 1; 0, or -1
// after a report (add_error names the routine that failed).
int32_t add_scaled(longnumber& n, const longnumber& o, uint32_t k, unsigned t, uint32_t f,
                   int flag, const char* add_error) {
  f &= 0xFFFF;
  o.count();
  if (flag == 1) {
    n.count();
    // The shifted product spans k + o.used + 4 bytes including its zero top byte, so either
    // allowance holds all of it. Without flag 1 the caller must have provided room for the nonzero
    // part.
    uint32_t need = k + o.used + (f < 2 ? 4 : 6);
    if (n.alloc < need && !n.resize(need, 1)) {
      info_box("resize-error 1 in addnum_om");
      return -1;
    }
  }
  // Tested after the growth, so n may have a larger allocation even when nothing is added.
  if (f == 0 || o.used == 0) return 0;
  std::vector<unsigned char> p = scaled_bytes(o, f, t);
  bool ok = add_at(n.data, n.alloc, k, p.data(), static_cast<uint32_t>(p.size()));
  // The temporary holds a multiple of the operand, so it is wiped before its memory is released,
  // on success and failure alike.
  wipe_vec(p);
  n.counted = 0;
  if (!ok) {
    info_box(add_error);
    return -1;
  }
  return 0;
}

}  // namespace

int32_t longnumber::addnum_om(const longnumber& o, uint32_t k, uint32_t f, int flag) {
  return add_scaled(*this, o, k, 0, f, flag, "error2 in addnum_om");
}

int32_t longnumber::addnum_om_bit(const longnumber& o, uint32_t s, uint32_t f, int flag) {
  // s counts bits: 19 becomes an offset of 2 bytes and a further factor of 2^3.
  return add_scaled(*this, o, s / 8, s % 8, f, flag, "error2 in addnum_om_bit");
}

// ---- subtraction -----------------------------------------------------------------

int32_t longnumber::subtrnum(const longnumber& o, int) {
  // Comparing first guarantees that the subtraction below cannot borrow past the top, which is why
  // its result is not tested. A smaller a is reported and left unchanged.
  int c = compare(o);
  if (c < 0) {
    info_box("wrong call on subtrnum");
    return 0;
  }
  if (c == 0) {
    setzero();
    return 1;
  }
  uint32_t need = 4 * (used / 4) + 5;
  if (alloc < need) resize(need, 1);
  uint32_t old = used;
  sub_at(data, alloc, 0, o.data, o.used);
  counted = 0;
  // The difference is no longer than a was, so the highest bit it can have is 8*old - 1, for
  // example 23 for three bytes.
  recount_from_bit(static_cast<int32_t>(8 * old - 1));
  return 1;
}

int32_t longnumber::subtrnum_q(const longnumber& m, uint32_t k) {
  if (m.has_lean) return subtr_rare(m, k);
  return subtrnum_q_opt(m, k, 1);
}

int32_t longnumber::subtrnum_q_opt(const longnumber& m, uint32_t k, uint8_t flag) {
  if (m.has_lean) return subtr_rare(m, k);
  // flag 0 spares the recount when the counts are still valid; stale counts are renewed either
  // way.
  if (flag || !m.counted) m.count();
  if (flag || !counted) count();
  if (m.used == 0) return 1;
  uint32_t old = used;
  // There is no comparison beforehand: a too small value shows up only as a borrow off the top,
  // and a then keeps the wrapped bytes.
  if (!sub_at(data, alloc, k, m.data, m.used)) {
    show_message("error in subtrnum_q", 1);
    counted = 0;
    return 0;
  }
  counted = 0;
  recount_from_bit(static_cast<int32_t>(8 * (old > k + m.used ? old : k + m.used)) - 1);
  return 1;
}

int32_t longnumber::subtrnum_q_b(const longnumber& m, uint32_t s, uint8_t flag) {
  if (m.used == 0 && m.counted) return 1;
  if (m.has_lean) return subtr_rare_b(m, s);
  // Whole-byte shifts only move the offset, so they need no temporary; other shifts build m*2^(s %
  // 8) first.
  if (s % 8 == 0) return subtrnum_q_opt(m, s / 8, flag);
  m.count();
  count();
  if (m.used == 0) return 1;
  std::vector<unsigned char> p = scaled_bytes(m, 1, s % 8);
  uint32_t old = used;
  bool ok = sub_at(data, alloc, s / 8, p.data(), static_cast<uint32_t>(p.size()));
  wipe_vec(p);
  counted = 0;
  if (!ok) {
    info_box("error in subtrnum_q_b");
    return 0;
  }
  recount_from_bit(static_cast<int32_t>(8 * (old > s / 8 + m.used + 4 ? old : s / 8 + m.used + 4)) - 1);
  return 1;
}

// a := a - m*256^k = a + M*256^k - P*256^k.
int32_t longnumber::subtr_rare(const longnumber& m, uint32_t k) {
  const unsigned char* tp = m.lean_plus;
  const unsigned char* tm = m.lean_minus;
  // M is added before P is taken away so that a >= m*256^k never dips below zero. For 2^521 - 1, 1
  // is added at byte k and 2 subtracted at byte k + 65. Nothing is grown here, so a + M*256^k must
  // fit in alloc; on failure the entries already applied stay applied.
  for (unsigned e = 0; e < tm[0]; ++e) {
    unsigned char v = tm[2 + 2 * e];
    if (!v) continue;
    if (!add_at(data, alloc, k + tm[1 + 2 * e], &v, 1)) {
      info_box("increment ERROR");
      info_box("error in subtr_rare2");
      counted = 0;
      return 0;
    }
  }
  for (unsigned e = 0; e < tp[0]; ++e) {
    unsigned char v = tp[2 + 2 * e];
    if (!v) continue;
    if (!sub_at(data, alloc, k + tp[1 + 2 * e], &v, 1)) {
      info_box("decrementERROR");
      info_box("error in subtr_rare3");
      counted = 0;
      return 0;
    }
  }
  counted = 0;
  return 1;
}

namespace {

// n -= f * m * 2^s through m's lean tables (m = 2^k - minus + plus): the
// minus entries are added, the plus entries subtracted.  False after a
// report (add_error, sub_error) when a carry or borrow runs off the top.
bool sub_lean_scaled(longnumber& n, const longnumber& m, uint32_t s, u64 f, const char* add_error,
                     const char* sub_error) {
  const uint32_t k = s / 8;
  const unsigned t = s % 8;
  const unsigned char* tp = m.lean_plus;
  const unsigned char* tm = m.lean_minus;
  unsigned char b[8];
  // Cleared before the first entry, so the early returns also leave the counts marked stale.
  n.counted = 0;
  for (unsigned e = 0; e < tm[0]; ++e) {
    // The entry value is at most 255, f below 2^16 and t at most 7, so the product stays below
    // 2^31 and fills at most four bytes of b. Value 2 with f = 300 and t = 3 gives 4800 = 0x12C0,
    // stored as C0 12.
    uint32_t c = small_bytes((static_cast<u64>(tm[2 + 2 * e]) * f) << t, b);
    if (!add_at(n.data, n.alloc, k + tm[1 + 2 * e], b, c)) {
      info_box(add_error);
      return false;
    }
  }
  for (unsigned e = 0; e < tp[0]; ++e) {
    uint32_t c = small_bytes((static_cast<u64>(tp[2 + 2 * e]) * f) << t, b);
    if (!sub_at(n.data, n.alloc, k + tp[1 + 2 * e], b, c)) {
      info_box(sub_error);
      return false;
    }
  }
  return true;
}

}  // namespace

int32_t longnumber::subtr_rare_b(const longnumber& m, uint32_t s) {
  if (s % 8 == 0) return subtr_rare(m, s / 8);
  return sub_lean_scaled(*this, m, s, 1, "error in subtr_rare_b2", "error in subtr_rare_b3") ? 1 : 0;
}

bool longnumber::subtrnum_om(const longnumber& o, uint32_t s, uint32_t f, int flag) {
  // s is a bit shift here, whereas subtrnum_om_q takes a byte offset. Numbers with lean tables go
  // to subtr_om_bit_rare, which masks f itself.
  if (o.has_lean) return subtr_om_bit_rare(o, s, f, flag);
  f &= 0xFFFF;
  if (f == 0) return true;
  o.count();
  if (flag == 1) count();
  std::vector<unsigned char> p = scaled_bytes(o, f, s % 8);
  bool ok = sub_at(data, alloc, s / 8, p.data(), static_cast<uint32_t>(p.size()));
  wipe_vec(p);
  counted = 0;
  if (!ok) {
    info_box("decrpos failed!");
    info_box("error1 in subtrnum_om");
    return false;
  }
  return true;
}

bool longnumber::subtr_om_bit_rare(const longnumber& m, uint32_t s, uint32_t f, int flag) {
  // The two routines hand over to each other on opposite states of has_lean, so the call passes
  // across at most once.
  if (!m.has_lean) return subtrnum_om(m, s, f, flag);
  f &= 0xFFFF;
  if (f == 0) return true;
  if (flag == 1) {
    count();
    m.count();
  }
  return sub_lean_scaled(*this, m, s, f, "error in subtr_om_bit rare2",
                         "error in subtr_om_bit_rare3");
}

bool longnumber::subtrnum_om_q(const longnumber& o, uint32_t k, uint32_t f, int flag) {
  f &= 0xFFFF;
  if (f == 0) return true;
  o.count();
  if (flag == 1) count();
  // Works from the full bytes of o even when it has lean tables.
  std::vector<unsigned char> p = scaled_bytes(o, f, 0);
  bool ok = sub_at(data, alloc, k, p.data(), static_cast<uint32_t>(p.size()));
  wipe_vec(p);
  counted = 0;
  if (!ok) {
    info_box("error1 in addnum_om");
    return false;
  }
  return true;
}

// Gives 1 when o was subtracted, 0 when a was smaller and stays as it is. Equality is handled
// apart by clearing the used bytes, which keeps the allocation.
int32_t longnumber::sub_if_not_less(const longnumber& o) {
  int c = compare(o);
  if (c < 0) return 0;
  if (c == 0) {
    std::memset(data, 0, used);
    counted = 0;
    return 1;
  }
  if (!sub_at(data, alloc, 0, o.data, o.used)) {
    info_box("ERROR c");
    counted = 0;
    return 0;
  }
  counted = 0;
  return 1;
}

int32_t longnumber::cheapmod(const longnumber& m) {
  // Settles the cases a < m (0) and a = m (1, a zero). Otherwise m is subtracted exactly once, so
  // the result is reduced only if a was below 2m: with m = 7, 9 becomes 2 but 15 becomes 8.
  const int32_t settled = below_modulus(*this, m);
  if (settled >= 0) return settled;
  int32_t r = m.has_lean ? subtr_rare(m, 0) : subtrnum_q(m, 0);
  if (r) {
    count();
    return 1;
  }
  info_box("cheapmod_alarm!");
  return 0;
}

bool longnumber::add_rare_check() {
  if (!has_lean) return true;
  longnumber t(8);
  // Rebuilds the value from the tables alone and compares it with the stored bytes, so a change to
  // one without the other is noticed. Numbers without tables pass.
  t.add_rare(*this);
  if (t.compare(*this) != 0) {
    info_box("inconsistent number in add_rare!");
    return false;
  }
  return true;
}

// ---- aligned bit ranges ----------------------------------------------------------

int32_t longnumber::compare_shifted(int32_t i, const longnumber& o, int32_t j, int32_t olow) const {
  // Compares the bits of a from i downward with those of o from j downward, as if i and j were
  // lined up. The lowest set bits bound the work, as only zeros lie below them; a caller can pass
  // a known olow to save its search.
  int32_t alow = low_bit();
  if (olow == -1) olow = o.low_bit();
  auto bit = [](const longnumber& x, int32_t p) {
    // Positions outside the buffer read as 0.
    if (p < 0 || static_cast<uint32_t>(p) / 8 >= x.alloc) return 0;
    return (x.data[p / 8] >> (p % 8)) & 1;
  };
  // This test comes first, so when o has no set bit at or below j the result is 0 whatever a
  // holds.
  if (olow < 0 || j < olow) return 0;
  if (alow < 0 || i < alow) return -1;
  int32_t span = (j - olow) < (i - alow) ? (j - olow) : (i - alow);
  for (int32_t d = 0; d <= span; ++d) {
    int x = bit(*this, i - d), y = bit(o, j - d);
    if (x != y) return x ? 1 : -1;
  }
  // All shared positions agree, so the side that has not yet reached its lowest set bit is larger.
  // For a = 1011 from bit 3 and o = 101 from bit 2, span is 2, the bits 1, 0, 1 match, and a still
  // has bit 0: the result is 1.
  if (i - span > alow) return 1;
  if (j - span > olow) return -1;
  return 0;
}

int32_t longnumber::overnum(const longnumber& o, longnumber& out) const {
  int32_t ha = top_bit(), ho = o.top_bit();
  if (ha == ho) {
    out.setzero();
    return 0;
  }
  if (ha < ho) {
    out.setzero();
    info_box("wrong use of overnum");
    return -1;
  }
  out.copy_plain(*this);
  // Keeps the part of a above o's top bit and returns how many bits that is. a = 110101 (top bit
  // 5) and o = 101 (top bit 2) give out = 110 and 3.
  out.shift_right_bits(ho + 1);
  return ha - ho;
}

// ---- shifts -----------------------------------------------------------------------

int32_t longnumber::shift_left1() {
  count();
  if (used == 0) return 0;
  grow_for_shift(*this);
  shl_bytes_bits(data, used + 1, 1);
  // The counts are carried along instead of recounted: the top bit rises by one, and when it goes
  // from 7 to 8 the value enters a new byte.
  ++topbit;
  if (topbit % 8 == 0) ++used;
  counted = 1;
  return topbit;
}

uint32_t longnumber::shift_right1() {
  count();
  grow_for_shift(*this);
  shr_bytes_bits(data, used, 1);
  counted = 0;
  // Recounts after the shift and returns that result, where shift_right1_b adjusts the counts by
  // hand.
  return count();
}

void longnumber::shift_right1_b() {
  count();
  if (used == 0) return;
  grow_for_shift(*this);
  shr_bytes_bits(data, used, 1);
  // The value was 1 and is now 0, which is recorded as used 0 and topbit -1. Otherwise a top bit
  // falling from 8 to 7 frees the highest byte.
  if (topbit == 0) {
    used = 0;
    topbit = -1;
  } else {
    --topbit;
    if (topbit % 8 == 7) --used;
  }
  counted = 1;
}

// Positive n multiplies by 256^n, negative n drops the lowest -n bytes. Gives 0 only for n = 0.
int longnumber::shift_bytes(int32_t n) {
  if (n == 0) return 0;
  count();
  if (n > 0) {
    uint32_t un = static_cast<uint32_t>(n);
    if (alloc - used < un + 2) resize(used + un + 2, 1);
    std::memmove(data + un, data, used);
    std::memset(data, 0, un);
  } else {
    // Negated in 64 bits, since the most negative int32_t has no positive counterpart in 32.
    uint32_t un = static_cast<uint32_t>(-static_cast<int64_t>(n));
    if (un >= used) {
      set_zero_int();
      return 1;
    }
    std::memmove(data, data + un, used - un);
    // The vacated top bytes must become zero, as the additions and left shifts here use the bytes
    // above used as part of the number.
    std::memset(data + used - un, 0, un);
  }
  counted = 0;
  count();
  return 1;
}

void longnumber::shift_bits(int32_t n) {
  if (n == 0) return;
  if (n < 0) {
    shift_right_bits(-n);
    return;
  }
  count();
  // Whole bytes move first, the remaining 1 to 7 bits after: n = 19 is two bytes and three bits.
  // The second step relies on used being fresh, as it sets the range to shift.
  if (n > 7) shift_bytes(n / 8);
  unsigned r = static_cast<unsigned>(n % 8);
  if (r == 0) return;
  count();
  grow_for_shift(*this);
  shl_bytes_bits(data, used + 1, r);
  counted = 0;
  count();
}

void longnumber::shift_right_bits(int32_t n) {
  if (n <= 0) return;
  count();
  if (n > 7) shift_bytes(-(n / 8));
  unsigned r = static_cast<unsigned>(n % 8);
  if (r == 0) return;
  count();
  grow_for_shift(*this);
  shr_bytes_bits(data, used, r);
  counted = 0;
  count();
}

uint32_t longnumber::shift_left_bits(int32_t n) {
  count();
  if (n <= 0) return used;
  // Grows once for both steps, with one byte for bits spilling over the top: used = 2 and n = 12
  // need 4 bytes. Returns the new byte count.
  uint32_t need = used + static_cast<uint32_t>(n) / 8 + 1;
  if (alloc < need) resize(need, 0);
  uint32_t bytes = static_cast<uint32_t>(n) / 8;
  if (bytes) {
    std::memmove(data + bytes, data, used);
    std::memset(data, 0, bytes);
  }
  if (n % 8) shl_bytes_bits(data, used + bytes + 1, static_cast<unsigned>(n % 8));
  counted = 0;
  return count();
}

void longnumber::shift_right_bitwise(int32_t n) {
  count();
  if (n <= 0) return;
  // Catches shifts that remove everything; past this point bytes is below used, so used - bytes
  // cannot wrap around.
  if (static_cast<uint32_t>(n) >= 8 * used) {
    std::memset(data, 0, used);
    counted = 0;
    return;
  }
  uint32_t bytes = static_cast<uint32_t>(n) / 8;
  std::memmove(data, data + bytes, used - bytes);
  std::memset(data + used - bytes, 0, bytes);
  if (n % 8) shr_bytes_bits(data, used - bytes, static_cast<unsigned>(n % 8));
  // The counts are left stale here, unlike in shift_right_bits, so a reader of used or topbit must
  // call count() first.
  counted = 0;
}
