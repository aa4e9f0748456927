// Points: conversions to the fixed-width engine and the point operations.
#include <cstring>

#include "common/messages.h"
#include "elliptic/elliptic.h"
#include "elliptic/elliptic_internal.h"

namespace ward::ell_detail {

// Carries curve points between the longnumber byte fields and vectors of 64-bit words, least
// significant first, on which a per-domain engine computes. An operation fetches the engine,
// converts its operands, lets the engine fill a separate result and writes that back last, so an
// operand may be the same object as the target. Conversion to words pads up to n but never cuts,
// so coordinates and scalars can arrive longer than the modulus; the domain's own fields are
// reduced before the engine is requested. A neutral point travels as its flag alone, with no
// coordinate words filled in.
std::vector<u64> to_words(const longnumber& v, size_t n) {
  size_t nw = (v.alloc + 7) / 8;
  std::vector<u64> w(nw > n ? nw : n, 0);
  for (uint32_t i = 0; i < v.alloc; ++i) w[i / 8] |= (u64)v.data[i] << (8 * (i % 8));
  return w;
}

void from_words(longnumber& v, const std::vector<u64>& w) {
  // The four extra bytes stay zero and lie above the top word, so they do not change the value.
  std::vector<unsigned char> b(w.size() * 8 + 4, 0);
  for (size_t i = 0; i < w.size() * 8; ++i) b[i] = (unsigned char)(w[i / 8] >> (8 * (i % 8)));
  v.set_bytes(b.data(), (uint32_t)b.size());
  ward::wipe(b);
}

// Spare zero bytes at the top of alloc do not count: the result reaches up to the highest non-zero
// word, and is 0 for the number zero.
size_t word_count(const longnumber& v) {
  size_t n = (v.alloc + 7) / 8;
  std::vector<u64> w = to_words(v);
  while (n > 0 && w[n - 1] == 0) --n;
  return n;
}

namespace {
// v mod p for a v that may exceed p (shift-and-subtract; domain fields only).
void reduce_slow(std::vector<u64>& v, const std::vector<u64>& p, size_t n) {
  // Compares from the top word down, reading p as zero above word n, so r may have n or n + 1
  // words. Equality counts as true, which makes p itself reduce to 0.
  auto ge = [&](const std::vector<u64>& r) {
    for (size_t i = r.size(); i-- > 0;) {
      u64 pi = i < n ? p[i] : 0;
      if (r[i] != pi) return r[i] > pi;
    }
    return true;
  };
  bool small = true;
  for (size_t i = n; i < v.size(); ++i) small = small && v[i] == 0;
  // A value already below p only loses its zero upper words; the bitwise division is left to the
  // rest.
  if (small) {
    std::vector<u64> head(v.begin(), v.begin() + (long)n);
    if (!ge(head)) {
      v.resize(n);
      return;
    }
  }
  // Long division by bits, from the top: r doubles, takes the next bit and drops p once if it can.
  // Since r < p before each step, 2r + 1 < 2p, so one subtraction is enough and the extra word
  // holds the doubled value. With v = 13 and p = 5, r runs 1, 3, 6 - 5 = 1, 3.
  std::vector<u64> r(n + 1, 0);
  for (size_t w = v.size(); w-- > 0;) {
    for (int bit = 63; bit >= 0; --bit) {
      u64 c = 0;
      for (size_t i = 0; i <= n; ++i) {
        u64 nc = r[i] >> 63;
        r[i] = (r[i] << 1) | c;
        c = nc;
      }
      r[0] |= (v[w] >> bit) & 1;
      if (ge(r)) {
        u64 borrow = 0;
        for (size_t i = 0; i <= n; ++i) {
          u64 pi = i < n ? p[i] : 0;
          unsigned __int128 d = (unsigned __int128)r[i] - pi - borrow;
          r[i] = (u64)d;
          // A negative difference wraps in 128 bits and sets the whole upper half, so its lowest
          // bit is the borrow.
          borrow = (u64)(d >> 64) & 1;
        }
      }
    }
  }
  r.resize(n);
  v = r;
}
}  // namespace

std::shared_ptr<const ward::ell_fast::engine> engine_for(const ell_domain& d) {
  size_t n = word_count(d.p);
  // 32 words of 64 bits make 2048 bits. The test for 0 also keeps a zero modulus out of
  // reduce_slow.
  if (n == 0 || n > 32) return nullptr;  // before the fields are reduced
  std::vector<u64> p = to_words(d.p, n);
  // p may carry zero words above n when alloc is larger than the value needs; the engine is given
  // exactly n words per field.
  p.resize(n);
  std::vector<u64> f[4] = {to_words(d.a, n), to_words(d.b, n), to_words(d.g.x, n),
                           to_words(d.g.y, n)};
  for (auto& v : f) reduce_slow(v, p, n);
  return ward::ell_fast::get_engine(p.data(), f[0].data(), f[1].data(), f[2].data(), f[3].data(), n);
}

std::shared_ptr<const ward::ell_fast::engine> engine_or_report(const ell_domain& d) {
  auto e = engine_for(d);
  if (!e) {
    show_message(tr("curve domain not usable:\nmodulus p must be an odd prime\n"
                                  "of at most 2048 bits"),
                 5);
  }
  return e;
}

ward::ell_fast::wpoint to_wpoint(const ell_point& pt, size_t n) {
  ward::ell_fast::wpoint w;
  w.inf = pt.neutral != 0;
  if (!w.inf) {
    w.x = to_words(pt.x, n);
    w.y = to_words(pt.y, n);
  }
  return w;
}

void from_wpoint(ell_point& pt, const ward::ell_fast::wpoint& w) {
  if (w.inf) {
    pt.neutral = 1;
    pt.x.setzero();
    pt.y.setzero();
    return;
  }
  pt.neutral = 0;
  from_words(pt.x, w.x);
  from_words(pt.y, w.y);
}

}  // namespace ward::ell_detail

using namespace ward::ell_detail;

ell_point::ell_point() : neutral(1) {}

ell_point::ell_point(const longnumber& px, const longnumber& py) : neutral(0) {
  x.copy_plain(px);
  y.copy_plain(py);
}

ell_point ell_point::ell_point_xy(const longnumber& px, const longnumber& py) {
  return ell_point(px, py);
}

bool ell_point::assign(const ell_point& other) {
  if (&other == this) return true;
  if (!x.copy_plain(other.x) || !y.copy_plain(other.y)) return false;
  neutral = other.neutral;
  return true;
}

// Uses the silent lookup, so a domain without an engine gives false and no message.
bool ell_point::is_on_curve(const ell_domain& d) const {
  if (neutral) return true;
  auto e = engine_for(d);
  if (!e) return false;
  return e->on_curve(to_wpoint(*this, e->words()));
}

// Constant time in k and in the point (the engine's mult and mult_base);
// threaded asks for nothing more: one thread is as fast.
void ell_point::mult(const longnumber& k, const ell_domain& d, int) {
  if (neutral) return;
  auto e = engine_or_report(d);
  if (!e) {
    // Without an engine the point is overwritten, unlike add, dbl and negate, which leave it as it
    // was.
    from_wpoint(*this, ward::ell_fast::wpoint());
    return;
  }
  size_t n = e->words();
  ward::ell_fast::wpoint P = to_wpoint(*this, n), R;
  std::vector<u64> kw = to_words(k);
  // The table of base multiples serves only the base point; when mult_base returns false, the
  // general multiplication still produces R.
  if (!e->is_base(P) || !e->mult_base(kw.data(), kw.size(), R))
    e->mult(kw.data(), kw.size(), P, R);
  from_wpoint(*this, R);
  // The scalar may be a key, and R may be a shared secret derived from it, so the working words
  // are cleared before their memory is released.
  for (auto* v : {&kw, &P.x, &P.y, &R.x, &R.y}) wipe_words(*v);
}

void ell_point::add(const ell_point& other, const ell_domain& d) {
  auto e = engine_or_report(d);
  if (!e) return;
  ward::ell_fast::wpoint R;
  e->add(to_wpoint(*this, e->words()), to_wpoint(other, e->words()), R);
  from_wpoint(*this, R);
}

void ell_point::dbl(const ell_domain& d) {
  auto e = engine_or_report(d);
  if (!e) return;
  ward::ell_fast::wpoint R;
  e->dbl(to_wpoint(*this, e->words()), R);
  from_wpoint(*this, R);
}

void ell_point::negate(const ell_domain& d) {
  if (neutral) return;
  auto e = engine_or_report(d);
  if (!e) return;
  // -(x, y) = (x, p - y); y = 0 stays 0
  ward::ell_fast::wpoint P = to_wpoint(*this, e->words()), R;
  std::vector<u64> p = to_words(d.p, e->words());
  std::vector<u64> yr(e->words());
  // y may be longer than the modulus or not below it; reducing first brings it to the engine's
  // word count, so that p - y does not go negative. With p = 23 and y = 28, yr is 5 and the result
  // 18.
  e->reduce(P.y.data(), P.y.size(), yr.data());
  bool zero = true;
  for (u64 w : yr) zero = zero && w == 0;
  if (!zero) {
    u64 borrow = 0;
    for (size_t i = 0; i < yr.size(); ++i) {
      unsigned __int128 t = (unsigned __int128)p[i] - yr[i] - borrow;
      yr[i] = (u64)t;
      borrow = (u64)(t >> 64) & 1;
    }
  }
  from_words(y, yr);
}

bool ell_point::equals(const ell_point& other) const {
  // A neutral point's coordinates mean nothing, so they are not compared: two neutral points are
  // equal, and one neutral point equals no other.
  if (neutral || other.neutral) return neutral && other.neutral;
  // No domain is at hand to reduce by, so x and x + p count as different; compare points whose
  // coordinates are reduced.
  return x.compare(other.x) == 0 && y.compare(other.y) == 0;
}

ell_point_proj::ell_point_proj() : neutral(1) {}

void ell_point_proj::from_affine(const ell_point& p) {
  neutral = p.neutral;
  X.copy_plain(p.x);
  Y.copy_plain(p.y);
  // Z = 0 matches the neutral point, but the conversions below go by the flag and not by Z.
  Z.set_uint(p.neutral ? 0 : 1);
}

namespace {
ward::ell_fast::wjac to_wjac(const ell_point_proj& P, size_t n) {
  ward::ell_fast::wjac j;
  j.inf = P.neutral != 0;
  if (!j.inf) {
    j.X = to_words(P.X, n);
    j.Y = to_words(P.Y, n);
    j.Z = to_words(P.Z, n);
  }
  return j;
}
void from_wjac(ell_point_proj& P, const ward::ell_fast::wjac& j) {
  P.neutral = j.inf ? 1 : 0;
  if (j.inf) {
    P.X.setzero();
    P.Y.setzero();
    P.Z.setzero();
    return;
  }
  from_words(P.X, j.X);
  from_words(P.Y, j.Y);
  from_words(P.Z, j.Z);
}
}  // namespace

bool ell_point_proj::to_affine(ell_point& out, const ell_domain& d) const {
  auto e = engine_or_report(d);
  // out is untouched when this returns false.
  if (!e) return false;
  ward::ell_fast::wpoint R;
  e->to_affine(to_wjac(*this, e->words()), R);
  from_wpoint(out, R);
  return true;
}

void ell_point_proj::add(const ell_point_proj& other, const ell_domain& d) {
  auto e = engine_or_report(d);
  if (!e) return;
  ward::ell_fast::wjac R;
  e->jadd(to_wjac(*this, e->words()), to_wjac(other, e->words()), R);
  from_wjac(*this, R);
}

void ell_point_proj::dbl(const ell_domain& d) {
  auto e = engine_or_report(d);
  if (!e) return;
  ward::ell_fast::wjac R;
  e->jdbl(to_wjac(*this, e->words()), R);
  from_wjac(*this, R);
}

void ell_mult_joint(const longnumber& k1, const longnumber& k2, const ell_point& Q,
                    const ell_domain& d, ell_point& out) {
  auto e = engine_or_report(d);
  if (!e) {
    // Callers get no status, so out is replaced here too and does not keep an earlier result.
    from_wpoint(out, ward::ell_fast::wpoint());
    return;
  }
  std::vector<u64> a = to_words(k1), b = to_words(k2);
  ward::ell_fast::wpoint R;
  e->mult_joint_vartime(a.data(), a.size(), b.data(), b.size(), to_wpoint(Q, e->words()), R);
  from_wpoint(out, R);
}
