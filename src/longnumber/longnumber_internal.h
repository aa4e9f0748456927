// Private helpers shared by the longnumber sources.
#pragma once

#include "common/messages.h"
#include "longnumber/longnumber.h"
#include "longnumber/words64.h"

namespace ward::lonu_detail {

// Significant value of n as words (counts n first); w gets max(words, min_words).
inline size_t to_words(const longnumber& n, ward::words64::wbuf& w, size_t min_words = 0) {
  n.count();
  size_t nw = ward::words64::words_for(n.used);
  w.reset(nw > min_words ? nw : min_words, false);
  ward::words64::load(w.p(), w.size(), n.data, n.used);
  return nw;
}

// Writes a value of nw words into a's own buffer, which must hold it (high
// bytes zeroed); a is recounted.
void store_words(longnumber& a, const ward::words64::u64* w, size_t nw);
// The counts of a once its buffer holds w (nw words, normalized).
void count_stored(longnumber& a, const ward::words64::u64* w, size_t nw);

// Allocation a product copied with copy_plain leaves behind: the target keeps
// its allocation when it lies between src and src + 8 bytes.
inline uint32_t copy_alloc(uint32_t target, uint32_t src) {
  return (target < src || target > src + 8) ? src : target;
}

// Sets a to the value w (nw words) with the allocation copy_plain from a
// product number of `product_alloc` bytes would leave; a's bytes beyond the
// value are zero.  When the allocation does not change, no reallocation.
void assign_product(longnumber& a, const ward::words64::u64* w, size_t nw, uint32_t product_alloc);

// Sets a's allocation to n bytes when it differs (value kept below n bytes).
inline void set_size(longnumber& a, uint32_t n) {
  if (a.alloc != n) a.resize(n, 0);
}

// The remainders' first step, a against m: 1 when a = m (a set to zero), 0
// when a < m (a kept), -1 when a > m is still to be reduced.
inline int32_t below_modulus(longnumber& a, const longnumber& m) {
  const int c = a.compare(m);
  if (c == 0) {
    a.setzero();
    return 1;
  }
  return c < 0 ? 0 : -1;
}

// The powers' first step: a := a mod m; false (a set to zero) when that is 0.
bool reduce_base(longnumber& a, const longnumber& m);
// Then a := a^e mod m for an exponent of en words (e != 0) and a reduced
// base a != 0, with the allocation longnumber::powmod leaves.
void powmod_words(longnumber& a, const ward::words64::u64* e, size_t en, const longnumber& m);

}  // namespace ward::lonu_detail

// The short names the number type's sources use.
using ward::lonu_detail::assign_product;
using ward::lonu_detail::below_modulus;
using ward::lonu_detail::copy_alloc;
using ward::lonu_detail::count_stored;
using ward::lonu_detail::powmod_words;
using ward::lonu_detail::set_size;
using ward::lonu_detail::store_words;
using ward::lonu_detail::to_words;
using ward::words64::u128;
using ward::words64::u64;
using ward::words64::wbuf;
