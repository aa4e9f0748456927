// Private: 64-bit word kernels under longnumber.  Numbers are arrays of
// little-endian 64-bit words (least significant first), like the byte buffer
// read eight bytes at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/secret_memory.h"

namespace ward::words64 {

using u64 = uint64_t;
using u128 = unsigned __int128;

// Word buffer with room on the stack for small numbers; wiped on release
// (never locked: these are the kernels' short-lived work words).
struct wbuf : ward::secret_buffer<u64, 72, false> {
  using secret_buffer::secret_buffer;
  u64* p() { return data(); }
  const u64* p() const { return data(); }
};

// Words needed for nbytes bytes.
inline size_t words_for(size_t nbytes) { return (nbytes + 7) / 8; }
// Loads nbytes little-endian bytes into w (nw words, zero padded).
void load(u64* w, size_t nw, const unsigned char* b, size_t nbytes);
// Stores the low nbytes bytes of w (nw words; beyond them zero).
void store(unsigned char* b, size_t nbytes, const u64* w, size_t nw);
// Significant words (0 for zero).
inline size_t normalized(const u64* a, size_t n) {
  while (n > 0 && a[n - 1] == 0) --n;
  return n;
}
int cmp(const u64* a, const u64* b, size_t n);
// a (an words) against b (bn words), both normalized or not.
int cmp_any(const u64* a, size_t an, const u64* b, size_t bn);

u64 add_n(u64* r, const u64* a, const u64* b, size_t n);
u64 sub_n(u64* r, const u64* a, const u64* b, size_t n);
// r[0..an) = a + b (bn <= an); carry out.
u64 add(u64* r, const u64* a, size_t an, const u64* b, size_t bn);
u64 sub(u64* r, const u64* a, size_t an, const u64* b, size_t bn);
u64 add_1(u64* r, const u64* a, size_t n, u64 b);
u64 sub_1(u64* r, const u64* a, size_t n, u64 b);
u64 mul_1(u64* r, const u64* a, size_t n, u64 b);
u64 addmul_1(u64* r, const u64* a, size_t n, u64 b);
u64 submul_1(u64* r, const u64* a, size_t n, u64 b);
u64 lshift(u64* r, const u64* a, size_t n, unsigned s);  // 0 < s < 64
u64 rshift(u64* r, const u64* a, size_t n, unsigned s);  // 0 < s < 64
// r[0..an+bn) = a*b; r must not overlap a or b.
void mul(u64* r, const u64* a, size_t an, const u64* b, size_t bn);
// r[0..2n) = a^2.
void sqr(u64* r, const u64* a, size_t n);

// Divides u (un words) by d (dn words, d[dn-1] != 0, un >= dn): remainder
// into r (dn words), quotient into q (un-dn+1 words) when q is not null.
void divrem(u64* q, u64* r, const u64* u, size_t un, const u64* d, size_t dn);

// a mod m for a of an words, m of mn words (normalized), into r (mn words);
// takes the fast path for moduli 2^k - c with c below 2^64.  r may be a.
void mod(u64* r, const u64* a, size_t an, const u64* m, size_t mn);

// divrem and mod on the caller's words, without copies: u (un words and one
// word of room above them) by d (dn words, d[dn-1] != 0, un >= dn), both
// overwritten (d shifted to its top bit); the remainder is left in
// u[0..dn), the quotient (un - dn + 2 words, the top one 0) goes to q when q
// is not null.  Up to 5 words the division runs in registers, up to 16 at
// a width fixed when compiled, above on rows of two carry chains.
void divrem_in_place(u64* q, u64* u, size_t un, u64* d, size_t dn);
void mod_in_place(u64* u, size_t un, u64* d, size_t dn);

// r := a*b mod m (a square when b is a) for a, b and m of n words with
// m[n-1] != 0, at the fixed widths 2..16; false (nothing written) for other
// n and for moduli 2^k - c, which mod folds.  r must not overlap a or b.
// scratch: 3n + 1 words, left for the caller to wipe.
bool mulmod_fixed_size(u64* r, const u64* a, const u64* b, const u64* m, size_t n, u64* scratch);
// The same for n = N (2..16) fixed by the caller.
template <size_t N>
bool mulmod_fixed_width(u64* r, const u64* a, const u64* b, const u64* m, u64* scratch);

// Montgomery arithmetic modulo odd m (n words): R = 2^(64n).
struct mont {
  const u64* m;
  size_t n;
  u64 minv;  // -m^-1 mod 2^64
  void init(const u64* mod, size_t nwords);
  // r := a*b/R mod m, inputs below m; r may alias a or b; t: 2n+2 words.
  // Any width, by the column loops of mont_columns.h.
  void mul(u64* r, const u64* a, const u64* b, u64* t) const;
  void sqr(u64* r, const u64* a, u64* t) const;
};

// Fixed-size kernels (2..16 words, mont_columns.h) with the results of
// mont::mul and mont::sqr; false when M.n has none.  r may alias a or b.
bool mont_mul_fixed_size(u64* r, const u64* a, const u64* b, const mont& M);
bool mont_sqr_fixed_size(u64* r, const u64* a, const mont& M);

// r := x^e mod m (m of mn words, non-zero; x below m); e of en words.
void powmod(u64* r, const u64* x, const u64* e, size_t en, const u64* m, size_t mn);

// For odd m (a < m, mn words), in constant time (a secret a; m public):
// r := a^-1 mod m and all ones when gcd(a, m) = 1, else zero (r then
// meaningless; 0 for a = 0).  Public values: invmod_lehmer.
u64 invmod_odd_ct(u64* r, const u64* a, const u64* m, size_t mn);

inline unsigned bitlen(u64 x) { return x ? 64u - static_cast<unsigned>(__builtin_clzll(x)) : 0u; }

}  // namespace ward::words64
