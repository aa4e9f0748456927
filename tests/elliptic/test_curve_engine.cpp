// The fixed-width engine against brute force on tiny curves: every point,
// every scalar, every sum.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "elliptic/curve_fast.h"
#include "hex_words.h"

using ward::ell_fast::u64;
using ward::ell_fast::wpoint;

namespace {

// The curve is y^2 = x^3 + a x + b mod p. p must be prime, because inv relies on it; a may be
// negative, since make reduces it for the engine.
struct tiny_curve {
  int64_t p, a, b;
};

struct ref_point {
  int64_t x, y;
  bool inf;
  bool operator==(const ref_point& o) const {
    return inf == o.inf && (inf || (x == o.x && y == o.y));
  }
};

// C++ gives v % p the sign of v, so adding p lifts a negative remainder into 0..p-1: md(-3, 67) =
// 64.
int64_t md(int64_t v, int64_t p) { return ((v % p) + p) % p; }
// Fermat inverse v^(p-2) by square-and-multiply. For v = 0 it returns 0, which is no inverse, so
// ref_add has to sort out vertical lines first.
int64_t inv(int64_t v, int64_t p) {
  int64_t r = 1, e = p - 2, b = md(v, p);
  while (e) {
    if (e & 1) r = r * b % p;
    b = b * b % p;
    e >>= 1;
  }
  return r;
}

// Affine chord-and-tangent law.
ref_point ref_add(const tiny_curve& c, ref_point P, ref_point Q) {
  if (P.inf) return Q;
  if (Q.inf) return P;
  int64_t l;
  if (P.x == Q.x) {
    // Equal x leaves only Q = P or Q = -P. The zero test takes the second, and with it the
    // doubling of a point with y = 0, whose tangent would divide by 2y = 0.
    if (md(P.y + Q.y, c.p) == 0) return {0, 0, true};
    l = md((3 * P.x * P.x + c.a) % c.p * inv(2 * P.y, c.p), c.p);
  } else {
    l = md(md(Q.y - P.y, c.p) * inv(Q.x - P.x, c.p), c.p);
  }
  int64_t x = md(l * l - P.x - Q.x, c.p);
  int64_t y = md(l * (P.x - x) - P.y, c.p);
  return {x, y, false};
}

// The neutral point goes in first, so pts[1] is the first affine point and can serve as base
// point. The size of the list is the group order.
std::vector<ref_point> all_points(const tiny_curve& c) {
  std::vector<ref_point> pts{{0, 0, true}};
  for (int64_t x = 0; x < c.p; ++x)
    for (int64_t y = 0; y < c.p; ++y)
      if (md(y * y - (x * x * x + c.a * x + c.b), c.p) == 0) pts.push_back({x, y, false});
  return pts;
}

wpoint to_w(const ref_point& r) {
  wpoint w;
  w.inf = r.inf;
  if (!r.inf) {
    w.x = {(u64)r.x};
    w.y = {(u64)r.y};
  }
  return w;
}
ref_point from_w(const wpoint& w) {
  if (w.inf) return {0, 0, true};
  return {(int64_t)w.x[0], (int64_t)w.y[0], false};
}

std::shared_ptr<const ward::ell_fast::engine> make(const tiny_curve& c, const ref_point& g) {
  u64 p = (u64)c.p, a = (u64)md(c.a, c.p), b = (u64)md(c.b, c.p), gx = (u64)g.x, gy = (u64)g.y;
  return ward::ell_fast::get_engine(&p, &a, &b, &gx, &gy, 1);
}

// Signed-binary digits: runs of three or more ones become +1 above, -1 below.
std::vector<int8_t> signed_digits(u64 k) {
  // Room for 64 bits, a carry out of bit 63, and a zero above it that ends the look-ahead.
  std::vector<int8_t> d(66, 0);
  for (int i = 0; i < 64; ++i) d[i] = (int8_t)((k >> i) & 1);
  for (int i = 0; i < 65; ++i) {
    if (d[i] == 1 && d[i + 1] == 1 && d[i + 2] == 1) {
      int j = i;
      while (d[j] == 1) d[j++] = 0;
      // The ones from i to j - 1 add up to 2^j - 2^i. The new +1 at j can start another run: 55 =
      // 110111 becomes -1 + 8 + 16 + 32, then -1 - 8 + 64.
      d[i] = -1;
      d[j] = 1;
    }
  }
  return d;
}

// a = -3 (the shortcut doubling), a general a, and a = 0; p = 3 mod 4.
const tiny_curve kCurves[] = {{67, -3, 5}, {67, 2, 3}, {71, 0, 7}, {83, 5, 1}};

class tiny : public ::testing::TestWithParam<tiny_curve> {};

TEST_P(tiny, sums_of_every_pair_match_the_affine_law) {
  const tiny_curve c = GetParam();
  auto pts = all_points(c);
  auto e = make(c, pts[1]);
  ASSERT_TRUE(e);
  for (const auto& P : pts) {
    EXPECT_TRUE(e->on_curve(to_w(P)));
    wpoint r;
    e->dbl(to_w(P), r);
    EXPECT_EQ(from_w(r), ref_add(c, P, P));
    // Running over all ordered pairs includes P + P, P + (-P) and the neutral point on either
    // side, where the plain chord formula does not apply.
    for (const auto& Q : pts) {
      e->add(to_w(P), to_w(Q), r);
      ASSERT_EQ(from_w(r), ref_add(c, P, Q)) << P.x << "," << P.y << " + " << Q.x << "," << Q.y;
    }
  }
}

TEST_P(tiny, every_scalar_times_every_point_matches_repeated_addition) {
  const tiny_curve c = GetParam();
  auto pts = all_points(c);
  const int64_t n = (int64_t)pts.size();
  for (const auto& P : pts) {
    // P itself is the base point, so mult_base can be held against the same running sum. For the
    // neutral point pts[1] stands in and the base checks are skipped.
    auto e = make(c, P.inf ? pts[1] : P);
    ref_point acc{0, 0, true};
    // Going two past the group order n shows the wrap through the neutral point to P and 2P. By
    // Hasse's bound n is at most 102 here (p = 83), so eight binary digits hold every k.
    for (int64_t k = 0; k <= n + 2; ++k) {
      std::vector<int8_t> bin(8);
      for (int i = 0; i < 8; ++i) bin[i] = (int8_t)((k >> i) & 1);
      std::vector<int8_t> sd = signed_digits((u64)k);
      wpoint r1, r2, r3, r4;
      u64 kw = (u64)k;
      e->mult_digits_vartime(bin.data(), bin.size(), to_w(P), r1);
      e->mult_digits_vartime(sd.data(), sd.size(), to_w(P), r2);
      e->mult(&kw, 1, to_w(P), r3);
      ASSERT_EQ(from_w(r1), acc) << "k=" << k;
      ASSERT_EQ(from_w(r2), acc) << "k=" << k;
      ASSERT_EQ(from_w(r3), acc) << "constant time, k=" << k;
      if (!P.inf) {
        ASSERT_TRUE(e->mult_base(&kw, 1, r4));
        ASSERT_EQ(from_w(r4), acc) << "base k=" << k;
        ASSERT_TRUE(e->mult_base_vartime(&kw, 1, r4));
        ASSERT_EQ(from_w(r4), acc) << "base, variable time, k=" << k;
      }
      // This comes last, so that acc equals k P during the checks of round k.
      acc = ref_add(c, acc, P);
    }
  }
}

TEST_P(tiny, joint_multiple_is_the_sum_of_both_multiples) {
  const tiny_curve c = GetParam();
  auto pts = all_points(c);
  const ref_point G = pts[1], Q = pts[pts.size() / 2];
  auto e = make(c, G);
  for (u64 k1 = 0; k1 < 12; ++k1) {
    for (u64 k2 = 0; k2 < 12; ++k2) {
      ref_point want{0, 0, true};
      for (u64 i = 0; i < k1; ++i) want = ref_add(c, want, G);
      for (u64 i = 0; i < k2; ++i) want = ref_add(c, want, Q);
      wpoint r;
      e->mult_joint_vartime(&k1, 1, &k2, 1, to_w(Q), r);
      ASSERT_EQ(from_w(r), want);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(curves, tiny, ::testing::ValuesIn(kCurves));

TEST(curve_engine, off_curve_points_and_singular_curves_are_found) {
  tiny_curve c{67, 2, 3};
  // The base point (0, 0) is itself off this curve (0 against 3), yet an engine is expected. For
  // (1, 1) below, the sides are 1 and 1 + 2 + 3 = 6.
  auto e = make(c, {0, 0, false});
  u64 x = 1, y = 1;
  wpoint w;
  w.inf = false;
  w.x = {x};
  w.y = {y};
  EXPECT_FALSE(e->on_curve(w));
  // 4a^3 + 27b^2 = 32 + 243 = 275 = 7 mod 67, which is not zero.
  EXPECT_FALSE(e->singular());
  u64 p = 67, a = 0, b = 0, g = 0;
  EXPECT_TRUE(ward::ell_fast::get_engine(&p, &a, &b, &g, &g, 1)->singular());
  // y^2 = x^3 - 3x + 2 = (x - 1)^2 (x + 2)
  a = 64;
  b = 2;
  EXPECT_TRUE(ward::ell_fast::get_engine(&p, &a, &b, &g, &g, 1)->singular());
}

TEST(curve_engine, even_or_tiny_moduli_get_no_engine) {
  u64 z = 0, p = 64, two = 2;
  EXPECT_FALSE(ward::ell_fast::get_engine(&p, &z, &z, &z, &z, 1));
  EXPECT_FALSE(ward::ell_fast::get_engine(&two, &z, &z, &z, &z, 1));
}

TEST(curve_engine, square_roots_modulo_3_mod_4_primes) {
  u64 p = 67, a = 2, b = 3, g = 0;
  auto e = ward::ell_fast::get_engine(&p, &a, &b, &g, &g, 1);
  for (u64 v = 0; v < 67; ++v) {
    u64 r = 0;
    bool square = false;
    for (u64 y = 0; y < 67; ++y) square = square || (y * y) % 67 == v;
    EXPECT_EQ(e->sqrt(&v, &r), square) << v;
    if (square) {
      // The root is squared instead of compared with y, since r and -r are both valid answers.
      EXPECT_EQ(r * r % 67, v);
    }
  }
}

TEST(curve_engine, multiplicative_order_search) {
  u64 q = 7, m = 2;
  EXPECT_EQ(ward::ell_fast::order_below(&m, 1, &q, 1, 100, nullptr), 3u);  // 2^3 = 8 = 1 mod 7
  m = 3;
  EXPECT_EQ(ward::ell_fast::order_below(&m, 1, &q, 1, 5, nullptr), 0u);  // order 6 is beyond 5
  m = 10;  // reduced first: 10 = 3 mod 7
  // The limit is inclusive: 3 has order 6 mod 7, so a limit of 6 finds it where 5 above gave 0.
  EXPECT_EQ(ward::ell_fast::order_below(&m, 1, &q, 1, 6, nullptr), 6u);
}

}  // namespace

namespace {

using ellfast_test::hex_words;

// Known answers from PARI on the built-in domains (tests/data/elliptic_mult.txt).
TEST(curve_engine, multiples_on_the_built_in_domains_match_the_vectors) {
  std::ifstream in(WARD_TEST_DATA "/elliptic_mult.txt");
  ASSERT_TRUE(in.good());
  std::map<std::string, std::pair<std::shared_ptr<const ward::ell_fast::engine>, size_t>> engines;
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string kind, name;
    ls >> kind >> name;
    if (kind == "domain") {
      std::string p, a, b, gx, gy;
      ls >> p >> a >> b >> gx >> gy;
      size_t n = (p.size() + 15) / 16;
      auto pw = hex_words(p, n), aw = hex_words(a, n), bw = hex_words(b, n),
           xw = hex_words(gx, n), yw = hex_words(gy, n);
      engines[name] = {ward::ell_fast::get_engine(pw.data(), aw.data(), bw.data(), xw.data(),
                                            yw.data(), n),
                       n};
      ASSERT_TRUE(engines[name].first) << name;
    } else if (kind == "mult") {
      std::string k, px, py, x, y;
      ls >> k >> px >> py >> x >> y;
      // at() throws for an unknown name, so a domain line must come before the mult lines that use
      // it.
      auto& [e, n] = engines.at(name);
      std::vector<u64> kw = hex_words(k, n + 1);
      wpoint P;
      P.inf = false;
      P.x = hex_words(px, n);
      P.y = hex_words(py, n);
      ASSERT_TRUE(e->on_curve(P));
      std::vector<int8_t> d(64 * kw.size());
      for (size_t i = 0; i < d.size(); ++i) d[i] = (int8_t)((kw[i / 64] >> (i % 64)) & 1);
      wpoint r[4];
      e->mult_digits_vartime(d.data(), d.size(), P, r[0]);
      e->mult(kw.data(), kw.size(), P, r[1]);
      // The base-point calls take no point and fit only when P is the base. Otherwise r[0] fills
      // their slots, so the loop below can check all four.
      if (e->is_base(P)) {
        ASSERT_TRUE(e->mult_base(kw.data(), kw.size(), r[2]));
        ASSERT_TRUE(e->mult_base_vartime(kw.data(), kw.size(), r[3]));
      } else {
        r[2] = r[3] = r[0];
      }
      for (const wpoint& R : r) {
        if (x == "inf") {
          EXPECT_TRUE(R.inf) << name << " k=" << k;
        } else {
          ASSERT_FALSE(R.inf) << name << " k=" << k;
          EXPECT_EQ(R.x, hex_words(x, n)) << name << " k=" << k;
          EXPECT_EQ(R.y, hex_words(y, n)) << name << " k=" << k;
        }
      }
      ++checked;
    }
  }
  // Without this count an emptied or shortened vector file would pass unnoticed.
  EXPECT_EQ(checked, 48);
}

}  // namespace
