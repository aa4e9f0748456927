// The curve engines: building and caching them, their field helpers, and
// the inverse and order computations on the fixed-width fields.  The point
// arithmetic is in curve_vartime.cpp and curve_ct.cpp (curve_fast_internal.h).
#include "elliptic/curve_fast_internal.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace ward::ell_fast {

template <size_t N>
curve<N>::curve(const u64* p, const u64* a, const u64* b, const u64* gx, const u64* gy) {
  F.init(p);
  F.to_mont(A, a);
  F.to_mont(B, b);
  u64 m3[N];
  F.add(m3, F.one, F.one);
  F.add(m3, m3, F.one);
  F.neg(m3, m3);
  a_m3 = F.eq(A, m3);
  a_zero = F.is_zero(A);
  F.to_mont(G.x, gx);
  F.to_mont(G.y, gy);
  G.inf = false;
  F.copy(gx_plain, gx);
  F.copy(gy_plain, gy);
  size_t pbits = 64 * N;
  while (pbits > 0 && !((p[(pbits - 1) / 64] >> ((pbits - 1) % 64)) & 1)) --pbits;
  pbits_ = pbits;
}

template <size_t N>
void curve<N>::reduce(const u64* a, size_t an, u64* r) const {
  size_t top = an;
  while (top > 0 && a[top - 1] == 0) --top;
  if (top <= N) {
    u64 t[N] = {};
    std::memcpy(t, a, top * sizeof(u64));
    if (cmp(t, F.p) < 0) {
      F.copy(r, t);
      return;
    }
  }
  // Horner over the bits: r = 2r + bit (mod p)
  u64 acc[N] = {};
  u64 one_plain[N] = {};
  one_plain[0] = 1;
  for (size_t w = top; w-- > 0;) {
    for (int bit = 63; bit >= 0; --bit) {
      F.add(acc, acc, acc);
      if ((a[w] >> bit) & 1) F.add(acc, acc, one_plain);
    }
  }
  F.copy(r, acc);
}

#define WARD_CURVE_FAST(K) WARD_CURVE_FAST_MEMBERS(, K)
WARD_ENGINE_WIDTHS(WARD_CURVE_FAST)
#undef WARD_CURVE_FAST

namespace {

template <size_t N>
std::shared_ptr<const engine> make_curve(const u64* p, const u64* a, const u64* b, const u64* gx,
                                         const u64* gy, size_t n) {
  // widen the arguments to N words
  std::vector<u64> w(5 * N, 0);
  const u64* src[5] = {p, a, b, gx, gy};
  for (int k = 0; k < 5; ++k) std::memcpy(&w[k * N], src[k], n * sizeof(u64));
  return std::make_shared<curve<N>>(&w[0], &w[N], &w[2 * N], &w[3 * N], &w[4 * N]);
}

template <size_t N>
uint32_t order_below_n(const u64* m, size_t mn, const u64* q, size_t n, uint32_t limit,
                       const std::function<void(uint32_t)>& tick) {
  u64 qw[N] = {}, mw[N] = {}, one_plain[N] = {};
  std::memcpy(qw, q, n * sizeof(u64));
  field<N> F;
  F.init(qw);
  // mw = m mod q by Horner over the bits of m
  one_plain[0] = 1;
  for (size_t w = mn; w-- > 0;) {
    for (int bit = 63; bit >= 0; --bit) {
      F.add(mw, mw, mw);
      if ((m[w] >> bit) & 1) F.add(mw, mw, one_plain);
    }
  }
  u64 mm[N], x[N];
  F.to_mont(mm, mw);
  F.copy(x, F.one);
  for (uint32_t i = 1; i <= limit; ++i) {
    F.mul(x, x, mm);
    if (F.eq(x, F.one)) return i;
    if (i % 500 == 0 && tick) tick(i);
  }
  return 0;
}

// The field of m (K words), kept per thread for the last modulus asked for:
// signing and verification invert repeatedly modulo one group order.
template <size_t K>
const field<K>& field_of(const u64* m) {
  thread_local field<K> f;
  thread_local bool ready = false;
  if (!ready || !field<K>::eq(f.p, m)) {
    f.init(m);
    ready = true;
  }
  return f;
}

// a^-1 mod m by constant-time division steps (ward::words64::invmod_odd_ct); a
// of K words or fewer is reduced through Montgomery form (x R^2 / R is
// reduced for any x < R), so every a of that length takes the same time.
template <size_t K>
bool inv_mod_n(const u64* a, size_t an, const u64* m, size_t n, u64* r) {
  u64 mw[K] = {}, aw[K] = {}, one_plain[K] = {};
  std::memcpy(mw, m, n * sizeof(u64));
  const field<K>& F = field_of<K>(mw);
  const size_t top = scalar_words(a, an, K);
  if (top <= K) {
    u64 am[K];
    std::copy(a, a + top, aw);
    F.to_mont(am, aw);
    F.from_mont(aw, am);
    ward::wipe(am, sizeof am);
  } else {
    // aw = a mod m by Horner over the bits of a (longer than any secret here)
    one_plain[0] = 1;
    for (size_t w = top; w-- > 0;) {
      for (int bit = 63; bit >= 0; --bit) {
        F.add(aw, aw, aw);
        if ((a[w] >> bit) & 1) F.add(aw, aw, one_plain);
      }
    }
  }
  u64 out[K] = {};
  const bool ok = declassify(ward::words64::invmod_odd_ct(out, aw, mw, K) != 0);
  std::memcpy(r, out, n * sizeof(u64));
  ward::wipe(aw, sizeof aw);
  ward::wipe(out, sizeof out);
  return ok;
}

size_t width_class(size_t n) { return n <= 16 ? n : n <= 24 ? 24 : n <= 32 ? 32 : 0; }

}  // namespace

std::shared_ptr<const engine> get_engine(const u64* p, const u64* a, const u64* b, const u64* gx,
                                         const u64* gy, size_t n) {
  size_t pn = n;
  while (pn > 0 && p[pn - 1] == 0) --pn;
  if (pn == 0 || (p[0] & 1) == 0 || (pn == 1 && p[0] < 3)) return nullptr;
  size_t wc = width_class(pn);
  if (wc == 0) return nullptr;
  std::string key(reinterpret_cast<const char*>(p), pn * 8);
  const u64* rest[4] = {a, b, gx, gy};
  for (const u64* r : rest) key.append(reinterpret_cast<const char*>(r), pn * 8);
  for (size_t i = pn; i < n; ++i) {
    for (const u64* r : rest) {
      if (r[i]) return nullptr;  // not reduced below p
    }
  }

  static std::mutex mu;
  static std::map<std::string, std::shared_ptr<const engine>> cache;
  {
    std::lock_guard<std::mutex> lock(mu);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
  }
  std::shared_ptr<const engine> e;
  switch (wc) {
#define WARD_CURVE_CASE(K) \
  case K:                  \
    e = make_curve<K>(p, a, b, gx, gy, pn); \
    break;
    WARD_ENGINE_WIDTHS(WARD_CURVE_CASE)
#undef WARD_CURVE_CASE
    default:
      return nullptr;
  }
  std::lock_guard<std::mutex> lock(mu);
  if (cache.size() >= 64) cache.clear();
  auto ins = cache.emplace(key, e);
  return ins.first->second;
}

bool inv_mod_prime(const u64* a, size_t an, const u64* m, size_t n, u64* r) {
  size_t mn = n;
  while (mn > 0 && m[mn - 1] == 0) --mn;
  if (mn == 0 || (m[0] & 1) == 0 || (mn == 1 && m[0] < 3)) return false;
  std::memset(r, 0, n * sizeof(u64));
  switch (width_class(mn)) {
#define WARD_INV_CASE(K) \
  case K:                \
    return inv_mod_n<K>(a, an, m, mn, r);
    WARD_ENGINE_WIDTHS(WARD_INV_CASE)
#undef WARD_INV_CASE
    default:
      return false;
  }
}

uint32_t order_below(const u64* m, size_t mn, const u64* q, size_t n, uint32_t limit,
                     const std::function<void(uint32_t)>& tick) {
  size_t qn = n;
  while (qn > 0 && q[qn - 1] == 0) --qn;
  if (qn == 0 || (q[0] & 1) == 0) return 0;
  switch (width_class(qn)) {
#define WARD_ORDER_CASE(K) \
  case K:                  \
    return order_below_n<K>(m, mn, q, qn, limit, tick);
    WARD_ENGINE_WIDTHS(WARD_ORDER_CASE)
#undef WARD_ORDER_CASE
    default:
      return 0;
  }
}

}  // namespace ward::ell_fast

