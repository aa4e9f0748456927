// Inverses modulo a prime on the fixed-width field: every residue of small
// primes by brute force, refusals for 0 and composites, and agreement with
// the Euclidean inverse for the group order of p256r1 (including the
// fallback above 512 bits through stretchdom_1024).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "elliptic/curve_fast.h"
#include "elliptic/elliptic_internal.h"

using ward::ell_fast::u64;

TEST(InverseModPrime, EverySmallResidue) {
  for (u64 m : {3ull, 5ull, 7ull, 251ull, 65521ull}) {
    for (u64 a = 1; a < (m < 300 ? m : 300); ++a) {
      u64 r = 0;
      ASSERT_TRUE(ward::ell_fast::inv_mod_prime(&a, 1, &m, 1, &r)) << a << " mod " << m;
      EXPECT_EQ((unsigned __int128)a * r % m, 1u) << a << " mod " << m;
    }
  }
}

TEST(InverseModPrime, ReducesLongInput) {
  u64 m = 65521, a[3] = {5, 7, 9}, r = 0;  // a = 9 * 2^128 + 7 * 2^64 + 5
  ASSERT_TRUE(ward::ell_fast::inv_mod_prime(a, 3, &m, 1, &r));
  unsigned __int128 am = 0;
  for (int i = 2; i >= 0; --i) am = ((am << 64) + a[i]) % m;  // fits: am < 2^16
  EXPECT_EQ(am * r % m, 1u);
}

TEST(InverseModPrime, RefusesZeroCompositeAndEven) {
  u64 r = 0;
  const u64 zero = 0, six = 6, one = 1;
  const u64 p = 65521, composite = 65521ull * 3, even = 1024;
  EXPECT_FALSE(ward::ell_fast::inv_mod_prime(&zero, 1, &p, 1, &r));
  EXPECT_FALSE(ward::ell_fast::inv_mod_prime(&p, 1, &p, 1, &r));  // a = m
  EXPECT_FALSE(ward::ell_fast::inv_mod_prime(&six, 1, &composite, 1, &r));
  EXPECT_FALSE(ward::ell_fast::inv_mod_prime(&six, 1, &even, 1, &r));
  EXPECT_FALSE(ward::ell_fast::inv_mod_prime(&six, 1, &one, 1, &r));
}

TEST(InverseMod, AgreesWithEuclidOnGroupOrders) {
  ell_domain small, large;
  large.set_stretchdom_1024();
  for (const ell_domain* d : {&small, &large}) {
    const longnumber& q = d->q;
    for (uint32_t seed = 1; seed < 20; ++seed) {
      longnumber a;
      a.set_uint(seed * 2654435761u);
      a.multnum_pushlong(q);  // a * q + seed: the same residue, longer input
      longnumber s;
      s.set_uint(seed);
      a.addnum(s, 0);
      longnumber fast, euclid;
      ASSERT_EQ(ward::ellkeys_detail::inverse_mod(a, fast, q), 1);
      ASSERT_EQ(get_mod_inv(s, euclid, q), 1);
      // The Euclidean result may exceed q; both must be the same residue.
      longnumber fr = ward::ellkeys_detail::reduced(fast, q), er = ward::ellkeys_detail::reduced(euclid, q);
      EXPECT_EQ(fr.compare(er), 0) << seed << (d == &large ? " (1024 bits)" : "");
      if (d == &small) {
        EXPECT_EQ(fast.compare(er), 0) << "not reduced: " << seed;
      }
    }
  }
}
