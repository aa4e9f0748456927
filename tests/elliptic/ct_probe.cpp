// The constant-time probe, run under valgrind memcheck: the secret scalars
// (and, for the stretching chain, the secret points) are marked undefined,
// so any branch or memory address that depends on them is reported as a use
// of an uninitialised value and valgrind exits with its error code.  Results
// are marked defined again before they are compared with the variable-time
// answers.
//
//   ct_probe            every secret path on every built-in domain
//   ct_probe --planted  the same scalars through the variable-time paths on
//                       p256r1, which branch on them: valgrind must report
//                       errors
//
// Exit status 0 when every result matches, 2 on a wrong result (the probe
// also runs natively, as a plain correctness test).
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <valgrind/memcheck.h>
#include <wx/init.h>

#include "elliptic/curve_fast.h"
#include "elliptic/elliptic.h"
#include "elliptic/elliptic_internal.h"

using ward::ell_fast::u64;
using ward::ell_fast::wpoint;

namespace {

int failures = 0;

void secret(std::vector<u64>& v) { VALGRIND_MAKE_MEM_UNDEFINED(v.data(), v.size() * sizeof(u64)); }
void reveal(std::vector<u64>& v) { VALGRIND_MAKE_MEM_DEFINED(v.data(), v.size() * sizeof(u64)); }
void reveal(wpoint& P) {
  reveal(P.x);
  reveal(P.y);
  VALGRIND_MAKE_MEM_DEFINED(&P.inf, sizeof P.inf);
}

void expect(bool ok, const std::string& what) {
  if (ok) return;
  std::fprintf(stderr, "wrong result: %s\n", what.c_str());
  ++failures;
}

bool same(const wpoint& a, const wpoint& b) {
  if (a.inf || b.inf) return a.inf == b.inf;
  return a.x == b.x && a.y == b.y;
}

// A scalar below q (n words, top word shortened).
std::vector<u64> scalar_below(const std::vector<u64>& q, std::mt19937_64& rng) {
  std::vector<u64> k(q.size());
  for (auto& w : k) w = rng();
  size_t top = q.size();
  while (top > 1 && q[top - 1] == 0) --top;
  for (size_t i = top; i < k.size(); ++i) k[i] = 0;
  k[top - 1] %= q[top - 1];
  k[0] |= 2;
  return k;
}

// k*P by the variable-time windows: the reference, and the planted leak.
wpoint vartime_mult(const ward::ell_fast::engine& e, const std::vector<u64>& k, const wpoint& P) {
  std::vector<int8_t> d(64 * k.size());
  for (size_t i = 0; i < d.size(); ++i) d[i] = (int8_t)((k[i / 64] >> (i % 64)) & 1);
  wpoint R;
  e.mult_digits_vartime(d.data(), d.size(), P, R);
  return R;
}

void probe(const char* name, const ell_domain& dom, bool planted) {
  auto e = ward::ell_detail::engine_for(dom);
  if (!e) {
    expect(false, std::string(name) + ": no engine");
    return;
  }
  const size_t n = e->words();
  std::vector<u64> q = ward::ell_detail::to_words(dom.q, n);
  q.resize(n);  // q < p
  const wpoint G = ward::ell_detail::to_wpoint(dom.g, n);
  std::mt19937_64 rng(n);
  wpoint table_warm;
  std::vector<u64> one(1, 1);
  e->mult_base(one.data(), one.size(), table_warm);  // the table is public work

  // signing k G and key making d G: the base-point table
  {
    std::vector<u64> k = scalar_below(q, rng);
    const wpoint want = vartime_mult(*e, k, G);
    wpoint R;
    secret(k);
    if (planted)
      e->mult_base_vartime(k.data(), k.size(), R);
    else
      expect(e->mult_base(k.data(), k.size(), R), std::string(name) + ": k G refused");
    reveal(R);
    expect(same(R, want), std::string(name) + ": k G");
  }
  // the inverse of the signing scalar modulo q
  {
    std::vector<u64> k = scalar_below(q, rng), r(n), check(n);
    std::vector<u64> kc = k;
    secret(k);
    bool ok = ward::ell_fast::inv_mod_prime(k.data(), k.size(), q.data(), n, r.data());
    reveal(r);
    expect(ok, std::string(name) + ": k^-1 refused");
    ward::ell_fast::inv_mod_prime(r.data(), r.size(), q.data(), n, check.data());
    expect(check == kc, std::string(name) + ": (k^-1)^-1");
  }
  // caps and key agreement d P for a public P
  {
    std::vector<u64> seven(1, 7);
    const wpoint P = vartime_mult(*e, seven, G);
    std::vector<u64> d = scalar_below(q, rng);
    const wpoint want = vartime_mult(*e, d, P);
    wpoint R;
    secret(d);
    if (planted)
      R = vartime_mult(*e, d, P);
    else
      e->mult(d.data(), d.size(), P, R);
    reveal(R);
    expect(same(R, want), std::string(name) + ": d P");
  }
  // stretching: Q_i = e_i Q_(i-1) from G, every scalar and every point
  // after the first secret
  {
    const int rounds = 3;
    std::vector<std::vector<u64>> es;
    wpoint want = G;
    for (int i = 0; i < rounds; ++i) {
      es.push_back(scalar_below(q, rng));
      want = vartime_mult(*e, es.back(), want);
    }
    wpoint Q = G;
    for (auto& ei : es) {
      secret(ei);
      wpoint R;
      if (planted)
        R = vartime_mult(*e, ei, Q);
      else
        e->mult(ei.data(), ei.size(), Q, R);
      Q = R;
    }
    reveal(Q);
    expect(same(Q, want), std::string(name) + ": stretching chain");
  }
}

}  // namespace

int main(int argc, char** argv) {
  wxInitializer wx;
  const bool planted = argc > 1 && std::strcmp(argv[1], "--planted") == 0;
  struct {
    const char* name;
    void (ell_domain::*set)();
  } domains[] = {{"p256r1", &ell_domain::set_p256r1},
                 {"stretchdom_253", &ell_domain::set_stretchdom_253},
                 {"holmer_768_1", &ell_domain::set_holmer_768_1},
                 {"stretchdom_1024", &ell_domain::set_stretchdom_1024}};
  for (const auto& d : domains) {
    ell_domain dom;
    (dom.*d.set)();
    probe(d.name, dom, planted);
    if (planted) break;  // one domain shows the leak
  }
  if (failures) return 2;
  std::printf("%s paths: results right on every built-in domain\n",
              planted ? "variable-time" : "constant-time");
  return 0;
}
