// Products and squares of any width: the fixed-width columns at 2-16
// words, Karatsuba above them, rows for unequal lengths.
#include "longnumber/words64_internal.h"

namespace ward::words64 {

namespace {

// Schoolbook product by rows.
void mul_rows(u64* r, const u64* a, size_t an, const u64* b, size_t bn) {
  if (an == 0 || bn == 0) {
    for (size_t i = 0; i < an + bn; ++i) r[i] = 0;
    return;
  }
  r[an] = mul_1(r, a, an, b[0]);
  for (size_t j = 1; j < bn; ++j) r[an + j] = addmul_1_fast(r + j, a, an, b[j]);
}

// Square by rows: cross products once, doubled, plus the diagonal.
void sqr_rows(u64* r, const u64* a, size_t n) {
  if (n == 0) return;
  if (n == 1) {
    u128 p = static_cast<u128>(a[0]) * a[0];
    r[0] = static_cast<u64>(p);
    r[1] = static_cast<u64>(p >> 64);
    return;
  }
  r[0] = 0;
  r[n] = mul_1(r + 1, a + 1, n - 1, a[0]);
  for (size_t i = 1; i + 1 < n; ++i) r[n + i] = addmul_1(r + 2 * i + 1, a + i + 1, n - i - 1, a[i]);
  r[2 * n - 1] = 0;
  r[2 * n - 1] = lshift(r + 1, r + 1, 2 * n - 2, 1);
  u64 c = 0;
  for (size_t i = 0; i < n; ++i) {
    u128 p = static_cast<u128>(a[i]) * a[i];
    u128 s = static_cast<u128>(r[2 * i]) + static_cast<u64>(p) + c;
    r[2 * i] = static_cast<u64>(s);
    s = static_cast<u128>(r[2 * i + 1]) + static_cast<u64>(p >> 64) + static_cast<u64>(s >> 64);
    r[2 * i + 1] = static_cast<u64>(s);
    c = static_cast<u64>(s >> 64);
  }
}

// |x - y| into d (n words; y of yn <= n words), and whether x < y.
bool abs_diff(u64* d, const u64* x, const u64* y, size_t yn, size_t n) {
  const int c = cmp_any(x, n, y, yn);
  if (c >= 0) {
    sub(d, x, n, y, yn);
    return false;
  }
  // y > x: y has n words here (it is larger), pad x
  for (size_t i = 0; i < n; ++i) d[i] = i < yn ? y[i] : 0;
  sub_n(d, d, x, n);
  return true;
}

}  // namespace

namespace {

// Scratch of the products up to this many words lives on the stack.
constexpr size_t kStackScratch = 320;

// Scratch words kmul_into needs for n words: per level the two differences,
// their product and the middle sum (6H + 1 for H = n - n/2), then the level
// below.
size_t kmul_scratch(size_t n) {
  static_assert(kStackScratch >= 6 * 32 + 1 + 6 * 16 + 1, "64-word products on the stack");
  size_t words = 0;
  while (n > kFixedWidths) {
    const size_t H = n - n / 2;
    words += 6 * H + 1;
    n = H;
  }
  return words;
}

// Karatsuba for n words above the fixed widths: x = x1 B^h + x0 with h =
// n/2, z0 = a0 b0, z2 = a1 b1, and a0 b1 + a1 b0 = z0 + z2 - (a1 - a0)(b1 - b0)
// from one more product of differences (no carries).  sq: b = a.  w:
// kmul_scratch(n) words, the levels below using the words after this one's.
void kmul_into(u64* r, const u64* a, const u64* b, size_t n, bool sq, u64* w) {
  if (n <= kFixedWidths) {
    if (sq)
      sqr(r, a, n);
    else
      mul(r, a, n, b, n);
    return;
  }
  const size_t h = n / 2, H = n - h;
  u64* da = w;
  u64* db = da + H;
  u64* m = db + H;
  u64* t = m + 2 * H;
  u64* below = t + 2 * H + 1;
  // differences before r is written (r may not overlap a or b)
  bool neg = abs_diff(da, a + h, a, h, H);
  if (!sq) neg ^= abs_diff(db, b + h, b, h, H);
  kmul_into(r, a, b, h, sq, below);
  kmul_into(r + 2 * h, a + h, b + h, H, sq, below);
  kmul_into(m, da, sq ? da : db, H, sq, below);
  // t := z0 + z2 -+ m (2H + 1 words)
  std::memcpy(t, r + 2 * h, 2 * H * 8);
  t[2 * H] = add(t, t, 2 * H, r, 2 * h);
  if (sq || !neg)
    sub(t, t, 2 * H + 1, m, 2 * H);
  else
    add(t, t, 2 * H + 1, m, 2 * H);
  add(r + h, r + h, 2 * n - h, t, 2 * H + 1 <= 2 * n - h ? 2 * H + 1 : 2 * n - h);
}

}  // namespace

void kmul(u64* r, const u64* a, const u64* b, size_t n, bool sq) {
  // one buffer for every level, wiped once: on the stack up to 4096 bits
  const size_t words = kmul_scratch(n);
  if (words <= kStackScratch) {
    u64 w[kStackScratch];
    kmul_into(r, a, b, n, sq, w);
    ward::wipe(w, words * 8);
    return;
  }
  wbuf w(words, false);
  kmul_into(r, a, b, n, sq, w.p());
}

// Equal lengths of 2-16 words go by columns, fully unrolled.
// Equal lengths above go by the column loops.
void mul(u64* r, const u64* a, size_t an, const u64* b, size_t bn) {
  if (an == bn && with_fixed_size(an, [&](auto k) { mul_n<decltype(k)::value>(r, a, b); }))
    return;
  if (an == bn && an > kFixedWidths) {
    kmul(r, a, b, an, false);
    return;
  }
  mul_rows(r, a, an, b, bn);
}

void sqr(u64* r, const u64* a, size_t n) {
  if (with_fixed_size(n, [&](auto k) { sqr_n<decltype(k)::value>(r, a); })) return;
  if (n > kFixedWidths) {
    kmul(r, a, a, n, true);
    return;
  }
  sqr_rows(r, a, n);
}

}  // namespace ward::words64
