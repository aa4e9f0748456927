// Word rows: loads and stores, comparisons, sums and differences, rows of
// products by one word, shifts.
#include "longnumber/words64.h"

namespace ward::words64 {

// Copies whole words with memcpy, which relies on a little-endian host, and builds the last
// partial word byte by byte so that nothing past b + nbytes is read. With nbytes = 11 and nw = 3,
// w[0] is copied, b[8..10] fill the low 24 bits of w[1], and w[2] becomes 0. Bytes beyond nw words
// are dropped.
void load(u64* w, size_t nw, const unsigned char* b, size_t nbytes) {
  size_t full = nbytes / 8;
  if (full > nw) full = nw;
  if (full) std::memcpy(w, b, full * 8);
  size_t i = full;
  if (i < nw) {
    u64 last = 0;
    size_t rest = nbytes - full * 8;
    if (rest > 8) rest = 8;
    for (size_t k = 0; k < rest; ++k) last |= static_cast<u64>(b[full * 8 + k]) << (8 * k);
    w[i++] = last;
  }
  for (; i < nw; ++i) w[i] = 0;
}

void store(unsigned char* b, size_t nbytes, const u64* w, size_t nw) {
  size_t full = nbytes / 8;
  size_t take = full < nw ? full : nw;
  if (take) std::memcpy(b, w, take * 8);
  size_t pos = take * 8;
  // Here take equals nbytes / 8, so fewer than 8 bytes remain. They come from the next word, low
  // byte first, and its higher bytes are dropped.
  if (take < nw && pos < nbytes) {
    u64 last = w[take];
    for (; pos < nbytes && pos < take * 8 + 8; ++pos) {
      b[pos] = static_cast<unsigned char>(last);
      last >>= 8;
    }
  }
  if (pos < nbytes) std::memset(b + pos, 0, nbytes - pos);
}

int cmp(const u64* a, const u64* b, size_t n) {
  while (n > 0) {
    --n;
    if (a[n] != b[n]) return a[n] > b[n] ? 1 : -1;
  }
  return 0;
}

// Leading zero words are stripped first, so the longer number is the larger and words need
// comparing only at equal lengths.
int cmp_any(const u64* a, size_t an, const u64* b, size_t bn) {
  an = normalized(a, an);
  bn = normalized(b, bn);
  if (an != bn) return an > bn ? 1 : -1;
  return cmp(a, b, an);
}

// Sums and differences along the carry flag, four words a step (lea and dec
// leave it alone), on x86-64; by 128-bit sums elsewhere and for the last
// words.  r may be a or b.
#if defined(__x86_64__)
#define WORDS64_CARRY_ROWS(OP)                                                             \
  "xor %k[c], %k[c]\n\t"                                                                    \
  "1:\n\t"                                                                                  \
  "mov (%[a]), %[t]\n\t" OP " (%[b]), %[t]\n\t"                                            \
  "mov %[t], (%[r])\n\t"                                                                    \
  "mov 8(%[a]), %[t]\n\t" OP " 8(%[b]), %[t]\n\t"                                          \
  "mov %[t], 8(%[r])\n\t"                                                                   \
  "mov 16(%[a]), %[t]\n\t" OP " 16(%[b]), %[t]\n\t"                                        \
  "mov %[t], 16(%[r])\n\t"                                                                  \
  "mov 24(%[a]), %[t]\n\t" OP " 24(%[b]), %[t]\n\t"                                        \
  "mov %[t], 24(%[r])\n\t"                                                                  \
  "lea 32(%[a]), %[a]\n\t"                                                                  \
  "lea 32(%[b]), %[b]\n\t"                                                                  \
  "lea 32(%[r]), %[r]\n\t"                                                                  \
  "dec %[k]\n\t"                                                                            \
  "jnz 1b\n\t"                                                                              \
  "setc %b[c]"                                                                              \
  : [a] "+r"(a), [b] "+r"(b), [r] "+r"(r), [k] "+r"(k), [c] "=&r"(c), [t] "=&r"(t)          \
  :                                                                                         \
  : "cc", "memory"
#endif

u64 add_n(u64* r, const u64* a, const u64* b, size_t n) {
  u64 c = 0;
#if defined(__x86_64__)
  // The assembly loop tests its count at the bottom, so k must not be 0. It also advances a, b and
  // r, which is why the loop below restarts at index 0: for n = 10, two rounds take 8 words and 2
  // are left.
  if (size_t k = n / 4) {
    u64 t;
    // The opening xor clears the carry flag for the first adc and also the upper bits of c, since
    // setc writes only its low byte.
    __asm__ volatile(WORDS64_CARRY_ROWS("adc"));
    n %= 4;
  }
#endif
  for (size_t i = 0; i < n; ++i) {
    u128 s = static_cast<u128>(a[i]) + b[i] + c;
    r[i] = static_cast<u64>(s);
    c = static_cast<u64>(s >> 64);
  }
  return c;
}

u64 sub_n(u64* r, const u64* a, const u64* b, size_t n) {
  u64 bw = 0;
#if defined(__x86_64__)
  if (size_t k = n / 4) {
    u64 t, c;
    __asm__ volatile(WORDS64_CARRY_ROWS("sbb"));
    bw = c;
    n %= 4;
  }
#endif
  for (size_t i = 0; i < n; ++i) {
    u64 ai = a[i], bi = b[i];
    u64 d = ai - bi - bw;
    // A borrow leaves when ai < bi, or when they are equal and one came in: 5 - 5 - 1 gives 2^64 -
    // 1 and borrow 1.
    bw = (ai < bi) | ((ai == bi) & bw);
    r[i] = d;
  }
  return bw;
}
#undef WORDS64_CARRY_ROWS

// b may be a full word; after the first step it is only a carry of 0 or 1. With n = 0 it comes
// back unchanged, which add needs when an equals bn.
u64 add_1(u64* r, const u64* a, size_t n, u64 b) {
  for (size_t i = 0; i < n; ++i) {
    u64 s = a[i] + b;
    b = s < b;
    r[i] = s;
  }
  return b;
}

u64 sub_1(u64* r, const u64* a, size_t n, u64 b) {
  for (size_t i = 0; i < n; ++i) {
    u64 ai = a[i];
    r[i] = ai - b;
    b = ai < b;
  }
  return b;
}

// Needs bn <= an, or an - bn wraps to a huge count.
u64 add(u64* r, const u64* a, size_t an, const u64* b, size_t bn) {
  u64 c = add_n(r, a, b, bn);
  return add_1(r + bn, a + bn, an - bn, c);
}

u64 sub(u64* r, const u64* a, size_t an, const u64* b, size_t bn) {
  u64 c = sub_n(r, a, b, bn);
  return sub_1(r + bn, a + bn, an - bn, c);
}

u64 mul_1(u64* r, const u64* a, size_t n, u64 b) {
  u64 c = 0;
  for (size_t i = 0; i < n; ++i) {
    u128 p = static_cast<u128>(a[i]) * b + c;
    r[i] = static_cast<u64>(p);
    c = static_cast<u64>(p >> 64);
  }
  return c;
}

u64 addmul_1(u64* r, const u64* a, size_t n, u64 b) {
  u64 c = 0;
  for (size_t i = 0; i < n; ++i) {
    // Cannot overflow: (2^64-1)^2 + 2(2^64-1) is exactly 2^128 - 1.
    u128 p = static_cast<u128>(a[i]) * b + r[i] + c;
    r[i] = static_cast<u64>(p);
    c = static_cast<u64>(p >> 64);
  }
  return c;
}

u64 submul_1(u64* r, const u64* a, size_t n, u64 b) {
  u64 c = 0;
  for (size_t i = 0; i < n; ++i) {
    u128 p = static_cast<u128>(a[i]) * b + c;
    u64 lo = static_cast<u64>(p);
    c = static_cast<u64>(p >> 64);
    u64 ri = r[i];
    r[i] = ri - lo;
    // Cannot wrap: p is at most 2^64(2^64-1), so a high word of 2^64 - 1 comes with lo = 0 and
    // then no borrow is added.
    c += ri < lo;
  }
  return c;
}

// Runs from the top word down so that r may be a, as a[i - 1] is still unshifted when read. n must
// be at least 1, and s = 0 would shift by 64, which is undefined, so divrem_in_place skips the
// call then.
u64 lshift(u64* r, const u64* a, size_t n, unsigned s) {
  u64 out = a[n - 1] >> (64 - s);
  for (size_t i = n - 1; i > 0; --i) r[i] = (a[i] << s) | (a[i - 1] >> (64 - s));
  r[0] = a[0] << s;
  return out;
}

// Runs upward, again so that r may be a. The bits shifted out return at the top of the word: a
// single word 5 with s = 1 leaves 2 and returns 2^63.
u64 rshift(u64* r, const u64* a, size_t n, unsigned s) {
  u64 out = a[0] << (64 - s);
  for (size_t i = 0; i + 1 < n; ++i) r[i] = (a[i] >> s) | (a[i + 1] << (64 - s));
  r[n - 1] = a[n - 1] >> s;
  return out;
}

}  // namespace ward::words64
