// The prime finder's search for the next probable prime beside GMP's
// mpz_nextprime in the same run: 32 random 1024-bit and 2048-bit starts
// (fixed seed, top bit set), each searched once per benchmark run by
//   lonu_next_prime   the finder's search (sieve, then isprime(5)),
//   lonu_plain_loop   every odd candidate through isprime(5), nothing else,
//   gmp_next_prime    mpz_nextprime from the same odd start,
// so all three do the same 32 searches.  Then the ratio of our time to
// GMP's, the mean attempt count, and whether every search found GMP's
// prime.  Run pinned to one core with repetitions, e.g.
//   taskset -c 5 bench_prime_search --benchmark_repetitions=5
// (the table takes the fastest repetition of each).
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/random_source.h"
#include "fastest_reporter.h"
#include "longnumber/longnumber.h"
#include "tools/prime_search.h"

namespace {

constexpr int kStarts = 32;

struct start_set {
  std::vector<longnumber> starts;
  std::vector<std::string> ours, gmp;  // the primes found, as hex
  uint64_t attempts = 0;
};

std::string hex_of_number(longnumber n) {
  std::wstring w;
  n.to_hex(w, 0);
  return std::string(w.begin(), w.end());
}

start_set& starts_of(int bits) {
  static std::map<int, start_set> all;
  start_set& s = all[bits];
  if (s.starts.empty()) {
    std::mt19937_64 rng(static_cast<uint64_t>(bits));
    for (int i = 0; i < kStarts; ++i) {
      longnumber n(static_cast<uint32_t>(bits / 8 + 4));
      for (int b = 0; b < bits / 8; ++b) n.data[b] = static_cast<unsigned char>(rng());
      n.data[bits / 8 - 1] |= 0x80;
      n.counted = 0;
      n.recount(1);
      s.starts.push_back(n);
    }
    s.ours.resize(kStarts);
    s.gmp.resize(kStarts);
  }
  return s;
}

void lonu_next_prime(benchmark::State& state) {
  start_set& s = starts_of(static_cast<int>(state.range(0)));
  int i = 0;
  uint64_t attempts = 0;
  for (auto _ : state) {
    longnumber q(s.starts[i % kStarts]);
    const uint32_t step = ward::tools::prepare_prime_start(q, false);
    attempts += ward::tools::search_prime(q, step, nullptr).attempts;
    s.ours[i % kStarts] = hex_of_number(q);
    ++i;
  }
  s.attempts = attempts / static_cast<uint64_t>(i);
}

void lonu_plain_loop(benchmark::State& state) {
  start_set& s = starts_of(static_cast<int>(state.range(0)));
  longnumber two(8);
  two.set_uint(2);
  int i = 0;
  for (auto _ : state) {
    longnumber q(s.starts[i++ % kStarts]);
    q.setbit(0, 1);
    while (!q.isprime(5)) q.addnum(two, 1);
    benchmark::DoNotOptimize(q.data);
  }
}

void gmp_next_prime(benchmark::State& state) {
  start_set& s = starts_of(static_cast<int>(state.range(0)));
  mpz_t z;
  mpz_init(z);
  int i = 0;
  for (auto _ : state) {
    const longnumber& n = s.starts[i % kStarts];
    mpz_import(z, n.used, -1, 1, 0, 0, n.data);
    mpz_setbit(z, 0);
    mpz_sub_ui(z, z, 1);  // the next prime above start - 1: the first one from start on
    mpz_nextprime(z, z);
    std::vector<char> text(mpz_sizeinbase(z, 16) + 2);
    mpz_get_str(text.data(), 16, z);
    std::string h(text.data());
    if (h.size() % 2) h.insert(h.begin(), '0');
    s.gmp[i % kStarts] = h;
    ++i;
  }
  mpz_clear(z);
}

#define ONE_PASS ->Arg(1024)->Arg(2048)->Iterations(kStarts)->Unit(benchmark::kMillisecond)
BENCHMARK(lonu_next_prime) ONE_PASS;
BENCHMARK(lonu_plain_loop) ONE_PASS;
BENCHMARK(gmp_next_prime) ONE_PASS;


}  // namespace

int main(int argc, char** argv) {
  // fast scripted draws for the random bases (the pool's part is small)
  std::mt19937_64 rng(1);
  ward::set_random_source([&rng]() { return static_cast<unsigned char>(rng()); });
  benchmark::Initialize(&argc, argv);
  fastest_reporter rep(fastest_reporter::clock::real);
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("\nmean time per search, our time / GMP's (at most 3 is the goal)\n");
  for (int bits : {1024, 2048}) {
    const std::string b = "/" + std::to_string(bits) + "/iterations:" + std::to_string(kStarts);
    const double ours = rep.best["lonu_next_prime" + b], plain = rep.best["lonu_plain_loop" + b],
                 gmp = rep.best["gmp_next_prime" + b];
    start_set& s = starts_of(bits);
    if (gmp <= 0) continue;
    std::printf(
        "  %4d bits: search %8.2f ms  plain loop %8.2f ms  GMP %8.2f ms   "
        "ratio %.2f (plain %.2f)  mean attempts %llu  same primes: %s\n",
        bits, ours, plain, gmp, ours / gmp, plain / gmp,
        static_cast<unsigned long long>(s.attempts), s.ours == s.gmp ? "yes" : "NO");
  }
  benchmark::Shutdown();
  return 0;
}
