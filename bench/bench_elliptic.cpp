// Scalar multiplications per second on the built-in domains, beside
// OpenSSL's generic-curve code on brainpoolP256r1 and brainpoolP512r1 in
// the same run; the ratios are printed at the end.
//
//   base:          k*G, constant time, table of base-point multiples (signing, key making)
//   base_vartime:  the same table, variable time (the cost of constant time)
//   var:           k*P of another point, constant time (key agreement, caps, stretching)
//   var_vartime:   k*P by sliding windows over signed-binary digits
//   joint:         k1*G + k2*Q, variable time (verification)
//   point/plain, point/threaded: ell_point::mult of another point with
//                  threaded 0 and 1 (pin to one core to compare)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>
#include <wx/init.h>

#include "elliptic/curve_fast.h"
#include "elliptic/elliptic.h"
#include "elliptic/hex_words.h"

using ward::ell_fast::u64;

namespace {

using ellfast_test::hex_words;

// Measures scalar multiplication in the project's curve code and in OpenSSL, then prints ratios of
// the two. main registers one benchmark per domain and mode, runs them through recording_reporter,
// and reads the kept times back by registered name, so the names in the ratio tables must match
// the registered ones letter for letter. BM_ward takes its engine and points from the map that
// domains() fills on first use, while BM_point builds an ell_domain of its own and goes through
// ell_point::mult. BM_openssl repeats three of the five modes on the brainpool curves.
struct dom {
  std::shared_ptr<const ward::ell_fast::engine> e;
  size_t n = 0;
  ward::ell_fast::wpoint G, P;  // P: a point other than G
};

// The built-in domains from the known-answer file (same numbers as the
// built-ins), P taken from its first 'mult' line with another point.
std::map<std::string, dom>& domains() {
  static std::map<std::string, dom> d;
  // Parsed once, then every later call returns the filled map. If the data file can't be opened
  // the map stays empty, and at() in BM_ward throws std::out_of_range.
  if (!d.empty()) return d;
  std::ifstream in(WARD_SOURCE_DIR "/tests/data/elliptic_mult.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string kind, name;
    ls >> kind >> name;
    if (kind == "domain") {
      std::string p, a, b, gx, gy;
      ls >> p >> a >> b >> gx >> gy;
      dom& x = d[name];
      // Hex digits to 64-bit words, rounded up: 64 digits give 79 / 16 = 4 words, 65 digits give
      // 80 / 16 = 5. All other numbers of the domain are read at this width.
      x.n = (p.size() + 15) / 16;
      auto pw = hex_words(p, x.n), aw = hex_words(a, x.n), bw = hex_words(b, x.n);
      x.G.x = hex_words(gx, x.n);
      x.G.y = hex_words(gy, x.n);
      x.G.inf = false;
      // Needs p, a, b and both coordinates of G, so it comes after all of them are parsed.
      x.e = ward::ell_fast::get_engine(pw.data(), aw.data(), bw.data(), x.G.x.data(), x.G.y.data(),
                                 x.n);
    } else if (kind == "mult") {
      std::string k, px, py;
      ls >> k >> px >> py;
      // Relies on the 'domain' line of the same name standing earlier in the file: without it
      // operator[] would create an entry with n = 0 and no engine.
      dom& x = d[name];
      auto w = hex_words(px, x.n);
      // inf doubles as the "not yet chosen" mark, so only the first fitting line sets P. Comparing
      // x alone also passes over -G, which shares its x with G.
      if (x.P.inf && w != x.G.x) {
        x.P.x = w;
        x.P.y = hex_words(py, x.n);
        x.P.inf = false;
      }
    }
  }
  return d;
}

// Words are least significant first, so k[n - 1] is the top one. Shifting it by 8 keeps the scalar
// below 2^(64n - 8), for example below 2^248 with n = 4.
std::vector<u64> random_scalar(size_t n, std::mt19937_64& rng) {
  std::vector<u64> k(n);
  for (auto& w : k) w = rng();
  k[n - 1] >>= 8;  // below q for every built-in
  return k;
}

// One digit per bit, lowest bit first, leading zeros included: a scalar of 4 words gives 256
// digits, and k[0] = 5 starts them with 1, 0, 1, 0. The digits are plain bits, so -1 does not
// occur here.
std::vector<int8_t> digits_of(const std::vector<u64>& k) {
  std::vector<int8_t> d(64 * k.size());
  for (size_t i = 0; i < d.size(); ++i) d[i] = (int8_t)((k[i / 64] >> (i % 64)) & 1);
  return d;
}

// mode is an index into kModes; the switch and that array must keep the same order.
void BM_ward(benchmark::State& st, const std::string& name, int mode) {
  dom& d = domains().at(name);
  // The fixed seed gives every mode of a domain the same k and k2, so their times can be compared
  // with each other.
  std::mt19937_64 rng(1);
  auto k = random_scalar(d.n, rng), k2 = random_scalar(d.n, rng);
  auto dg = digits_of(k);
  ward::ell_fast::wpoint r;
  d.e->mult_base(k.data(), k.size(), r);  // table built outside the timing
  for (auto _ : st) {
    switch (mode) {
      case 0:
        d.e->mult_base(k.data(), k.size(), r);
        break;
      case 1:
        d.e->mult_base_vartime(k.data(), k.size(), r);
        break;
      case 2:
        d.e->mult(k.data(), k.size(), d.P, r);
        break;
      case 3:
        d.e->mult_digits_vartime(dg.data(), dg.size(), d.P, r);
        break;
      // Mode 4, joint: the only one that uses k2.
      default:
        d.e->mult_joint_vartime(k.data(), k.size(), k2.data(), k2.size(), d.P, r);
    }
    benchmark::DoNotOptimize(r);
  }
  // kIsRate divides the count by the elapsed time, which is CPU time unless the benchmark was
  // registered with UseRealTime.
  st.counters["mults/s"] = benchmark::Counter((double)st.iterations(), benchmark::Counter::kIsRate);
}

// ell_point::mult of 7G on a built-in domain, threaded 0 or 1.
void BM_point(benchmark::State& st, const std::string& name, int threaded) {
  // "p256r1" has no line of its own below and runs on the domain as constructed; so would any name
  // not listed.
  ell_domain dom;
  if (name == "stretchdom_1024") dom.set_stretchdom_1024();
  if (name == "holmer_768_1") dom.set_holmer_768_1();
  if (name == "stretchdom_253") dom.set_stretchdom_253();
  ell_point P;
  P.assign(dom.g);
  longnumber seven;
  seven.set_uint(7);
  P.mult(seven, dom, 0);
  longnumber k;
  // The scalar is q halved and rounded down (q = 11 would give 5), so it is fixed from run to run
  // and below q.
  k.copy_plain(dom.q);
  k.shift_right1();
  for (auto _ : st) {
    ell_point R;
    // mult overwrites its point, so each iteration starts from a new copy of P; the copy is part
    // of the timed work.
    R.assign(P);
    R.mult(k, dom, threaded);
    benchmark::DoNotOptimize(R.x.data);
  }
  st.counters["mults/s"] = benchmark::Counter((double)st.iterations(), benchmark::Counter::kIsRate);
}

// mode 0 is k*G, 1 is k*P, and any other value is k*G + k2*P. EC_POINT_mul adds a generator term
// and a point term, and a null scalar leaves its term out.
void BM_openssl(benchmark::State& st, int nid, int mode) {
  EC_GROUP* g = EC_GROUP_new_by_curve_name(nid);
  BN_CTX* ctx = BN_CTX_new();
  // A get0 pointer still belongs to the group: it is not freed here and must not be used after
  // EC_GROUP_free.
  const BIGNUM* order = EC_GROUP_get0_order(g);
  BIGNUM* k = BN_new();
  BIGNUM* k2 = BN_new();
  BN_rand_range(k, order);
  BN_rand_range(k2, order);
  EC_POINT* P = EC_POINT_new(g);
  EC_POINT_mul(g, P, k2, nullptr, nullptr, ctx);  // another point
  EC_POINT* r = EC_POINT_new(g);
  for (auto _ : st) {
    if (mode == 0) {
      EC_POINT_mul(g, r, k, nullptr, nullptr, ctx);
    } else if (mode == 1) {
      EC_POINT_mul(g, r, nullptr, P, k, ctx);
    } else {
      EC_POINT_mul(g, r, k, P, k2, ctx);
    }
    benchmark::DoNotOptimize(r);
  }
  st.counters["mults/s"] = benchmark::Counter((double)st.iterations(), benchmark::Counter::kIsRate);
  EC_POINT_free(r);
  EC_POINT_free(P);
  BN_free(k);
  BN_free(k2);
  BN_CTX_free(ctx);
  EC_GROUP_free(g);
}

// Console output plus the time of each run, for the ratios.
class recording_reporter : public benchmark::ConsoleReporter {
 public:
  // Shortest real time per iteration by registered name, also for benchmarks whose printed rate
  // uses CPU time.
  std::map<std::string, double> seconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration) continue;  // the fastest repetition
      // function_name leaves out suffixes such as "/real_time", so the point benchmarks are found
      // under the plain names main uses.
      const std::string name = r.run_name.function_name;
      const double t = r.GetAdjustedRealTime() * 1e-9;
      // count() is asked first because operator[] would insert 0 for a new name, and no time is
      // below that.
      if (!seconds.count(name) || t < seconds[name]) seconds[name] = t;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

const char* const kModes[5] = {"base", "base_vartime", "var", "var_vartime", "joint"};

}  // namespace

int main(int argc, char** argv) {
  wxInitializer wx_init;
  for (const char* name : {"p256r1", "stretchdom_253", "holmer_768_1", "stretchdom_1024"}) {
    for (int m = 0; m < 5; ++m) {
      benchmark::RegisterBenchmark((std::string("ward/") + name + "/" + kModes[m]).c_str(),
                                   [name, m](benchmark::State& st) { BM_ward(st, name, m); })
          ->Unit(benchmark::kMicrosecond);
    }
    for (int t = 0; t < 2; ++t) {
      // Wall-clock time, because the CPU time of the calling thread would leave out work done on
      // other threads.
      benchmark::RegisterBenchmark(
          (std::string("ward/") + name + (t ? "/point/threaded" : "/point/plain")).c_str(),
          [name, t](benchmark::State& st) { BM_point(st, name, t); })
          ->Unit(benchmark::kMicrosecond)
          ->UseRealTime();
    }
  }
  const std::pair<const char*, int> ossl[2] = {{"brainpoolP256r1", NID_brainpoolP256r1},
                                               {"brainpoolP512r1", NID_brainpoolP512r1}};
  for (auto [name, nid] : ossl) {
    // Indexes into kModes: base, var and joint, the three that have an OpenSSL counterpart.
    int modes[3] = {0, 2, 4};
    for (int m : modes) {
      // nid is captured by an initialiser because a structured binding can't be captured directly
      // before C++20.
      benchmark::RegisterBenchmark((std::string("openssl/") + name + "/" + kModes[m]).c_str(),
                                   [nid = nid, m](benchmark::State& st) {
                                     // Turns the kModes index into BM_openssl's own numbering: 0
                                     // to 0, 2 to 1, and 4 to 3, which lands in its final else
                                     // branch, the joint form.
                                     BM_openssl(st, nid, m == 0 ? 0 : m == 2 ? 1 : 3);
                                   })
          ->Unit(benchmark::kMicrosecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  recording_reporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);

  std::printf("\nRatios (Wardlight rate / OpenSSL rate, above 1 = faster):\n");
  const char* pairs[][2] = {
      {"ward/p256r1/base", "openssl/brainpoolP256r1/base"},
      {"ward/p256r1/var", "openssl/brainpoolP256r1/var"},
      {"ward/p256r1/joint", "openssl/brainpoolP256r1/joint"},
  };
  for (auto& pr : pairs) {
    // Either side may be absent when --benchmark_filter leaves it out, and the line is then
    // dropped. The rate ratio is the inverse time ratio: OpenSSL at 300 and ours at 100 print
    // 3.00.
    if (rep.seconds.count(pr[0]) && rep.seconds.count(pr[1])) {
      std::printf("  %-24s / %-32s %6.2f\n", pr[0], pr[1],
                  rep.seconds[pr[1]] / rep.seconds[pr[0]]);
    }
  }
  for (const char* m : {"base", "var", "joint"}) {
    std::string o = std::string("openssl/brainpoolP512r1/") + m;
    if (!rep.seconds.count(o)) continue;
    for (const char* name : {"holmer_768_1", "stretchdom_1024"}) {
      std::string w = std::string("ward/") + name + "/" + m;
      if (rep.seconds.count(w)) {
        std::printf("  %-24s / %-32s %6.2f (larger curve)\n", w.c_str(), o.c_str(),
                    rep.seconds[o] / rep.seconds[w]);
      }
    }
  }
  std::printf("\nConstant time against variable time, and threaded against plain (rate ratio):\n");
  for (const char* name : {"p256r1", "stretchdom_253", "holmer_768_1", "stretchdom_1024"}) {
    const std::string w = std::string("ward/") + name + "/";
    const char* cmp[][2] = {{"base", "base_vartime"},
                            {"var", "var_vartime"},
                            {"point/threaded", "point/plain"}};
    // The second entry's time over the first's gives the first's rate relative to the second: base
    // at 50 and base_vartime at 40 print 0.80, the price of constant time.
    for (auto& c : cmp) {
      if (rep.seconds.count(w + c[0]) && rep.seconds.count(w + c[1]))
        std::printf("  %-36s / %-16s %6.2f\n", (w + c[0]).c_str(), c[1],
                    rep.seconds[w + c[1]] / rep.seconds[w + c[0]]);
    }
  }
  benchmark::Shutdown();
  return 0;
}
