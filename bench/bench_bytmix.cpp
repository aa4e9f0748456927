// Byte-mixing family: ns per mixing step and MB/s of develop_ln2 (serial and
// threaded), the keyed lane mixes, k_develop_v4 and dofeistel on 512- and
// 2011-byte blocks; develop_ln2 and the lane mixes also in the form first
// built (tests/bytmix/reference_mixes.cpp) in the same run, with the ratios
// printed after the table (of the best repetition: on a shared machine run
// with --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true);
// BM_develop_ln2_beside_reference times both forms in turn in one loop, as
// BM_develop_ln2_thr_beside_serial does the lane pool and the serial form.
//
// A mixing step is one step of a keyed lane mix (forward, backward or walk);
// with sub-rounds 2 a lane of L bytes makes 4L - 1 steps per round.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <wx/init.h>

#include "bytmix/bytmix.h"
#include "bytmix/reference_mixes.h"

namespace {

int bytmult_a_reference(int32_t L, const unsigned char* s, unsigned char* d, int32_t r, uint32_t k,
                        int32_t sub) {
  return bytmix_reference::bytmult_a(L, s, d, r, k, sub);
}
int bytadd_a_reference(int32_t L, const unsigned char* s, unsigned char* d, int32_t r, uint32_t k,
                       int32_t sub) {
  return bytmix_reference::bytadd_a(L, s, d, r, k, sub);
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

std::vector<unsigned char> random_block(size_t n) {
  std::mt19937 gen(static_cast<unsigned>(n));
  std::vector<unsigned char> b(n);
  for (auto& c : b) c = static_cast<unsigned char>(gen());
  return b;
}

void report(benchmark::State& state, double steps_per_call, double bytes_per_call) {
  // Seconds per step, printed with an SI prefix ("1.2n" = 1.2 ns).
  state.counters["per_step"] = benchmark::Counter(
      steps_per_call, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetBytesProcessed(static_cast<int64_t>(bytes_per_call * static_cast<double>(state.iterations())));
}

double lane_steps(double L, double lanes, double rounds) { return lanes * rounds * (4 * L - 1); }

// args: block length, lanes
void BM_develop_ln2(benchmark::State& state) {
  const int32_t L = static_cast<int32_t>(state.range(0)), k = static_cast<int32_t>(state.range(1));
  auto b = random_block(static_cast<size_t>(L));
  for (auto _ : state) {
    develop_ln2(b.data(), L, 2, k, 1, 1);
    benchmark::DoNotOptimize(b.data());
  }
  report(state, lane_steps(L, k, 2), L);
}

void BM_develop_ln2_reference(benchmark::State& state) {
  const int32_t L = static_cast<int32_t>(state.range(0)), k = static_cast<int32_t>(state.range(1));
  auto b = random_block(static_cast<size_t>(L));
  for (auto _ : state) {
    bytmix_reference::develop_ln2(b.data(), L, 2, k, 1, 1);
    benchmark::DoNotOptimize(b.data());
  }
  report(state, lane_steps(L, k, 2), L);
}

// Ours and the first form in turn at every iteration, each call timed; the
// counter "ratio" is the first form's median call over ours (above 1: ours
// faster): both see the same blocks, and a shared machine's load, which
// differs between runs minutes apart, falls on both alike.
// args: block length, lanes
void BM_develop_ln2_beside_reference(benchmark::State& state) {
  const int32_t L = static_cast<int32_t>(state.range(0)), k = static_cast<int32_t>(state.range(1));
  auto b = random_block(static_cast<size_t>(L)), c = b;
  std::vector<double> ours, first;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    develop_ln2(b.data(), L, 2, k, 1, 1);
    auto t1 = std::chrono::steady_clock::now();
    bytmix_reference::develop_ln2(c.data(), L, 2, k, 1, 1);
    auto t2 = std::chrono::steady_clock::now();
    const double a = std::chrono::duration<double>(t1 - t0).count();
    ours.push_back(a);
    first.push_back(std::chrono::duration<double>(t2 - t1).count());
    state.SetIterationTime(a);
    benchmark::DoNotOptimize(b.data());
    benchmark::DoNotOptimize(c.data());
  }
  if (b != c) state.SkipWithError("the forms differ");
  state.counters["ratio"] = median(first) / median(ours);
  report(state, lane_steps(L, k, 2), L);
}

// develop_ln2_thr and develop_ln2 in turn at every iteration; "ratio" is the
// serial form's total time over the lane pool's (above 1: the pool faster),
// totals because the pool's cost on busy cores lies in its slow calls.
// args: block length, lanes
void BM_develop_ln2_thr_beside_serial(benchmark::State& state) {
  const int32_t L = static_cast<int32_t>(state.range(0)), k = static_cast<int32_t>(state.range(1));
  auto b = random_block(static_cast<size_t>(L)), c = b;
  double pool = 0, serial = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    develop_ln2_thr(b.data(), L, 2, k, 1, 1);
    auto t1 = std::chrono::steady_clock::now();
    develop_ln2(c.data(), L, 2, k, 1, 1);
    auto t2 = std::chrono::steady_clock::now();
    const double a = std::chrono::duration<double>(t1 - t0).count();
    pool += a;
    serial += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(a);
  }
  if (b != c) state.SkipWithError("the forms differ");
  state.counters["ratio"] = serial / pool;
  report(state, lane_steps(L, k, 2), L);
}

// One keyed lane mix, 2 rounds, sub-rounds 2.  args: block length
template <int (*mix)(int32_t, const unsigned char*, unsigned char*, int32_t, uint32_t, int32_t)>
void BM_lane_mix(benchmark::State& state) {
  const int32_t L = static_cast<int32_t>(state.range(0));
  auto b = random_block(static_cast<size_t>(L));
  for (auto _ : state) {
    mix(L, b.data(), b.data(), 2, 7, 2);
    benchmark::DoNotOptimize(b.data());
  }
  report(state, lane_steps(L, 1, 2), L);
}

void BM_develop_ln2_thr(benchmark::State& state) {
  const int32_t L = static_cast<int32_t>(state.range(0)), k = static_cast<int32_t>(state.range(1));
  auto b = random_block(static_cast<size_t>(L));
  for (auto _ : state) {
    develop_ln2_thr(b.data(), L, 2, k, 1, 1);
    benchmark::DoNotOptimize(b.data());
  }
  report(state, lane_steps(L, k, 2), L);
}

// Counter-mode use: block L, 64-byte key as tail, rounds 3.
// args: block length, algorithm number (9: 3 lanes serial, 10: 4 lanes on
// workers, 13: 4 lanes serial)
void BM_k_develop_v4(benchmark::State& state) {
  const int32_t L = static_cast<int32_t>(state.range(0));
  const uint32_t number = static_cast<uint32_t>(state.range(1));
  auto b = random_block(static_cast<size_t>(L));
  auto tail = random_block(64);
  for (auto _ : state) {
    k_develop_v4(L, b.data(), 0, nullptr, 64, tail.data(), 3, number);
    benchmark::DoNotOptimize(b.data());
  }
  const double lanes = number == 9 ? 3 : 4;
  report(state, lane_steps(L + 64, lanes, 3), L);
}

// Block-mode use: 4 Feistel rounds, develop rounds 2, 64-byte round key.
// args: block length (even), algorithm number (9 serial, 10 threaded)
void BM_dofeistel(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  const uint32_t number = static_cast<uint32_t>(state.range(1));
  auto in = random_block(static_cast<size_t>(n)), out = in;
  auto key = random_block(64);
  for (auto _ : state) {
    dofeistel(n, 64, in.data(), out.data(), key.data(), 4, 2, 0, nullptr, number);
    benchmark::DoNotOptimize(out.data());
  }
  const double lanes = number == 9 ? 3 : 4;
  report(state, 4 * lane_steps(n / 2 + 64, lanes, 2), n);
}

}  // namespace

BENCHMARK(BM_develop_ln2)->Args({512, 1})->Args({512, 4})->Args({2011, 1})->Args({2011, 4})
    ->UseRealTime();
BENCHMARK(BM_develop_ln2_reference)->Args({512, 1})->Args({512, 4})->Args({2011, 1})
    ->Args({2011, 4})->UseRealTime();
BENCHMARK(BM_develop_ln2_beside_reference)->Args({512, 1})->Args({2011, 1})->Args({512, 4})
    ->Args({2011, 4})->UseManualTime();
BENCHMARK(BM_develop_ln2_thr_beside_serial)->Args({512, 4})->Args({2011, 4})->UseManualTime();
BENCHMARK_TEMPLATE(BM_lane_mix, bytmult_a)->Name("BM_bytmult_a")->Arg(512)->Arg(2011)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_lane_mix, bytmult_a_reference)->Name("BM_bytmult_a_reference")->Arg(512)
    ->Arg(2011)->UseRealTime();
BENCHMARK_TEMPLATE(BM_lane_mix, bytadd_a)->Name("BM_bytadd_a")->Arg(512)->Arg(2011)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_lane_mix, bytadd_a_reference)->Name("BM_bytadd_a_reference")->Arg(512)
    ->Arg(2011)->UseRealTime();
BENCHMARK(BM_develop_ln2_thr)->Args({512, 4})->Args({2011, 4})->UseRealTime();
BENCHMARK(BM_k_develop_v4)->Args({512, 9})->Args({512, 13})->Args({512, 10})->Args({2011, 9})
    ->Args({2011, 13})->Args({2011, 10})->UseRealTime();
// 2011 bytes is odd and refused by the network; 2010 stands for it.
BENCHMARK(BM_dofeistel)->Args({512, 9})->Args({512, 10})->Args({2010, 9})->Args({2010, 10})
    ->UseRealTime();

namespace {

// Keeps the shortest real time per iteration of every benchmark over its
// repetitions for the ratio lines.
class ratio_reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      if (r.run_type == Run::RT_Aggregate) continue;
      auto it = ns.find(r.benchmark_name());
      const double t = r.GetAdjustedRealTime();
      if (it == ns.end() || t < it->second) ns[r.benchmark_name()] = t;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> ns;
};

void print_ratio(const ratio_reporter& r, const std::string& ours, const std::string& peer) {
  auto a = r.ns.find(ours), b = r.ns.find(peer);
  if (a == r.ns.end() || b == r.ns.end()) return;
  std::printf("  %-40s / %-44s = %.2f\n", peer.c_str(), ours.c_str(), b->second / a->second);
}

}  // namespace

int main(int argc, char** argv) {
  wxInitializer init;
  benchmark::Initialize(&argc, argv);
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nratios (peer time / our time; above 1 is faster):\n");
  for (const char* a : {"512/1", "2011/1", "512/4", "2011/4"}) {
    const std::string s = std::string("/") + a + "/real_time";
    print_ratio(reporter, "BM_develop_ln2" + s, "BM_develop_ln2_reference" + s);
  }
  for (const char* a : {"512/4", "2011/4"}) {
    const std::string s = std::string("/") + a + "/real_time";
    print_ratio(reporter, "BM_develop_ln2_thr" + s, "BM_develop_ln2" + s);
  }
  for (const char* mix : {"BM_bytmult_a", "BM_bytadd_a"})
    for (const char* a : {"/512/real_time", "/2011/real_time"})
      print_ratio(reporter, std::string(mix) + a, std::string(mix) + "_reference" + a);
  benchmark::Shutdown();
  return 0;
}
