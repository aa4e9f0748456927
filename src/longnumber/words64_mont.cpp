// Montgomery products of any width and the modular power by sliding
// windows.
#include "longnumber/words64_internal.h"

namespace ward::words64 {

// r := t/R mod m for t of 2n words below m R, by rows: row i adds q*m at
// word i (clearing it) and leaves its carry word there, to be added to the
// high half at the end.  t is overwritten; r may be t + n.
void redc_rows(u64* r, u64* t, const u64* m, u64 minv, size_t n) {
  for (size_t i = 0; i < n; ++i) t[i] = addmul_1_fast(t + i, m, n, t[i] * minv);
  const u64 top = add_n(t + n, t + n, t, n);
  final_sub_masked(r, t + n, top, m, n);
}

void mont::init(const u64* mod, size_t nwords) {
  m = mod;
  n = nwords;
  // Newton iteration for m^-1 mod 2^64.
  u64 inv = m[0];
  for (int i = 0; i < 6; ++i) inv *= 2 - m[0] * inv;
  minv = ~inv + 1;
}


// Above the fixed widths: the Karatsuba product, then the reduction by
// rows (t: 2n + 2 words).
void mont::mul(u64* r, const u64* a, const u64* b, u64* t) const {
  if (n > kFixedWidths) {
    kmul(t, a, b, n, false);
    redc_rows(r, t, m, minv, n);
    return;
  }
  mont_mul_any(r, a, b, m, minv, n, t, t + n);
}

void mont::sqr(u64* r, const u64* a, u64* t) const {
  if (n > kFixedWidths) {
    kmul(t, a, a, n, true);
    redc_rows(r, t, m, minv, n);
    return;
  }
  mont_sqr_any(r, a, m, minv, n, t, t + n);
}

namespace {

// Products modulo m for the power: Montgomery (fixed or any size) for odd m,
// plain product and reduction for even m.
struct mont_any {
  const mont& M;
  u64* t;
  void mul(u64* r, const u64* a, const u64* b) const { M.mul(r, a, b, t); }
  void sqr(u64* r, const u64* a) const { M.sqr(r, a, t); }
};
template <size_t N>
struct mont_n {
  const mont& M;
  void mul(u64* r, const u64* a, const u64* b) const { mont_mul_n<N>(r, a, b, M.m, M.minv); }
  void sqr(u64* r, const u64* a) const { mont_sqr_n<N>(r, a, M.m, M.minv); }
};
struct plain_mod {
  const u64* m;
  size_t mn;
  u64* t;
  void mul(u64* r, const u64* a, const u64* b) const {
    ward::words64::mul(t, a, mn, b, mn);
    ward::words64::mod(r, t, 2 * mn, m, mn);
  }
  void sqr(u64* r, const u64* a) const {
    ward::words64::sqr(t, a, mn);
    ward::words64::mod(r, t, 2 * mn, m, mn);
  }
};

// acc := x^e by sliding windows from the top of e: each window ends in a one
// bit and spans at most w bits, so the table holds only the odd powers x,
// x^3, ..., x^(2^w - 1) (entries 0 .. 2^(w-1) - 1; table[0] = x on entry),
// and the slot after them x^2.  ebits >= 1 (e's top bit is set).
template <class Ops>
void window_power(const Ops& ops, u64* acc, u64* table, size_t mn, const u64* e, unsigned ebits,
                  unsigned w) {
  const size_t odd = static_cast<size_t>(1) << (w - 1);
  auto entry = [&](size_t i) { return table + i * mn; };
  if (odd > 1) {
    u64* x2 = entry(odd);
    ops.sqr(x2, entry(0));
    for (size_t i = 1; i < odd; ++i) ops.mul(entry(i), entry(i - 1), x2);
  }
  auto bit = [&](int i) { return static_cast<unsigned>((e[i / 64] >> (i % 64)) & 1); };
  // the window from bit pos down to its lowest one bit; pos := below it
  auto window = [&](int& pos, int& len) {
    int low = pos - static_cast<int>(w) + 1;
    if (low < 0) low = 0;
    while (!bit(low)) ++low;
    unsigned v = 0;
    for (int i = pos; i >= low; --i) v = (v << 1) | bit(i);
    len = pos - low + 1;
    pos = low - 1;
    return v;
  };
  int pos = static_cast<int>(ebits) - 1, len = 0;
  std::memcpy(acc, entry(window(pos, len) >> 1), mn * 8);
  while (pos >= 0) {
    if (!bit(pos)) {
      ops.sqr(acc, acc);
      --pos;
      continue;
    }
    const unsigned v = window(pos, len);
    for (int i = 0; i < len; ++i) ops.sqr(acc, acc);
    ops.mul(acc, acc, entry(v >> 1));
  }
}

}  // namespace

bool mont_mul_fixed_size(u64* r, const u64* a, const u64* b, const mont& M) {
  return with_fixed_size(M.n, [&](auto k) { mont_mul_n<decltype(k)::value>(r, a, b, M.m, M.minv); });
}

bool mont_sqr_fixed_size(u64* r, const u64* a, const mont& M) {
  return with_fixed_size(M.n, [&](auto k) { mont_sqr_n<decltype(k)::value>(r, a, M.m, M.minv); });
}

void powmod(u64* r, const u64* x, const u64* e, size_t en, const u64* m, size_t mn) {
  en = normalized(e, en);
  if (mn == 1 && m[0] == 1) {
    r[0] = 0;
    return;
  }
  if (en == 0) {
    r[0] = 1;
    for (size_t i = 1; i < mn; ++i) r[i] = 0;
    return;
  }
  unsigned ebits = static_cast<unsigned>((en - 1) * 64) + bitlen(e[en - 1]);
  unsigned w = ebits > 1536 ? 6 : ebits > 768 ? 5 : (ebits > 96 ? 4 : (ebits > 24 ? 3 : 1));
  size_t tsize = static_cast<size_t>(1) << w;
  // the odd powers and x^2 (each written before it is read), no zeroing
  wbuf table((tsize / 2 + 1) * mn, false), acc(mn, false), t(2 * mn + 2, false),
      tmp(2 * mn + 2);
  u64* entry0 = table.p();
  const bool odd = (m[0] & 1) != 0;
  if (!odd) {
    std::memcpy(entry0, x, mn * 8);
    window_power(plain_mod{m, mn, t.p()}, acc.p(), table.p(), mn, e, ebits, w);
    std::memcpy(r, acc.p(), mn * 8);
    return;
  }
  mont M;
  M.init(m, mn);
  // x*R mod m
  {
    wbuf xr(2 * mn);
    std::memcpy(xr.p() + mn, x, mn * 8);
    mod(entry0, xr.p(), 2 * mn, m, mn);
  }
  auto fixed = [&](auto k) {
    window_power(mont_n<decltype(k)::value>{M}, acc.p(), table.p(), mn, e, ebits, w);
  };
  if (!with_fixed_size(mn, fixed)) window_power(mont_any{M, t.p()}, acc.p(), table.p(), mn, e, ebits, w);
  // out of Montgomery form: acc/R
  tmp.reset(2 * mn + 2);
  std::memcpy(tmp.p(), acc.p(), mn * 8);
  redc_rows(r, tmp.p(), M.m, M.minv, mn);
}

}  // namespace ward::words64
