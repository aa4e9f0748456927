// Shared set-up of the key tests: the built-in domains in a session list, a
// scripted random source, and a locked-store fixture.
#pragma once

#include <functional>
#include <random>
#include <string>

#include "common/random_source.h"
#include "elliptic/elliptic.h"
#include "longnumber/longnumber.h"
#include "support/numbers.h"

namespace ellkeys_test {

struct domains {
  ell_domain p256, s253, s1024, holmer;
  ellipse_list list;
  domains() {
    p256.set_p256r1();
    s253.set_stretchdom_253();
    s1024.set_stretchdom_1024();
    holmer.set_holmer_768_1();
    for (const ell_domain* d : {&p256, &s253, &s1024, &holmer}) list.add(*d, 0);
  }
  std::vector<const ell_domain*> all() const { return {&p256, &s253, &s1024, &holmer}; }
};

// Draws from a seeded generator while alive.
class seeded_pool {
 public:
  explicit seeded_pool(uint64_t seed) : rng_(seed) {}

 private:
  std::mt19937_64 rng_;
  ward::random_source_scope in_force_{[this] { return (unsigned char)rng_(); }};
};

using ward::test::number_hex;

}  // namespace ellkeys_test
