// Speed of the standard primitives: ns and cycles per byte, side by side with
// OpenSSL's SHA-2 in memory and, when built with Botan (WARD_BENCH_BOTAN),
// with its Skein-512 and Threefish-512; the ratios are printed after the
// table.
#include <benchmark/benchmark.h>
#include <x86intrin.h>

#if WARD_BENCH_BOTAN
#include <botan/skein_512.h>
#include <botan/threefish_512.h>
#endif
#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "hashes/jh.h"
#include "hashes/sha2_file.h"
#include "hashes/skein.h"
#include "hashes/threefish.h"

namespace {

// 65,536 is a multiple of 128, 64 and 32, so the block loops below end exactly at the end of the
// message for each Threefish width.
constexpr size_t message_bytes = 1 << 16;
constexpr size_t file_bytes = 1 << 24;

// One buffer of file_bytes serves the whole program: the in-memory runs use its first 64 KiB or
// all of it, and the test file is written from it, so both sides of a ratio hash the same bytes.
// It begins 7, 138, 13.
std::vector<uint8_t>& message() {
  static std::vector<uint8_t> m = [] {
    std::vector<uint8_t> v(file_bytes);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>(i * 131 + 7);
    return v;
  }();
  return m;
}

// Cycles per byte from the time-stamp counter over the whole run.
class cycle_counter {
 public:
  // The counter is read on construction, so the object belongs directly before the loop, after
  // keys and buffers are ready; anything in between would be counted.
  explicit cycle_counter(benchmark::State& s) : s_(s), start_(__rdtsc()) {}
  // Call it after the loop, when iterations() is final. For example, 1000 iterations of 65,536
  // bytes in 393,216,000 ticks give 6.0 cycles per byte. The ticks are those of the time-stamp
  // counter, which need not match the core's current clock.
  void finish(size_t bytes_per_iteration) {
    const double cycles = static_cast<double>(__rdtsc() - start_);
    const double bytes = static_cast<double>(s_.iterations()) * bytes_per_iteration;
    s_.SetBytesProcessed(static_cast<int64_t>(bytes));
    s_.counters["cpb"] = cycles / bytes;
  }

 private:
  benchmark::State& s_;
  uint64_t start_;
};

void skein_ours(benchmark::State& s, uint32_t state) {
  const auto& m = message();
  // Room for the largest digest, 1024 bits; the smaller states use the same array.
  uint8_t out[128];
  cycle_counter cc(s);
  for (auto _ : s) {
    // The context is set up anew for every message, so the figure includes the whole cost of one
    // hash and not only the update.
    skein_ctx ctx;
    skein_ctx_prepare(&ctx, state);
    skein_init(&ctx, state);
    skein_update(&ctx, m.data(), message_bytes);
    skein_final(&ctx, out);
    benchmark::DoNotOptimize(out);
  }
  cc.finish(message_bytes);
}

void BM_Skein1024(benchmark::State& s) { skein_ours(s, 1024); }
void BM_Skein512(benchmark::State& s) { skein_ours(s, 512); }
void BM_Skein256(benchmark::State& s) { skein_ours(s, 256); }

#if WARD_BENCH_BOTAN
void BM_Botan_Skein512(benchmark::State& s) {
  const auto& m = message();
  Botan::Skein_512 h(512);
  uint8_t out[64];
  cycle_counter cc(s);
  for (auto _ : s) {
    // The object is reused, because Botan's final() returns it to its initial state, ready for the
    // next message.
    h.update(m.data(), message_bytes);
    h.final(out);
    benchmark::DoNotOptimize(out);
  }
  cc.finish(message_bytes);
}
#endif

template <uint32_t Bits>
void BM_Threefish(benchmark::State& s) {
  const auto& m = message();
  // Sixteen words are the key of the 1024-bit width; the narrower widths need only the first 8 or
  // 4. The key is set once, outside the timed loop.
  uint64_t key[16] = {1, 2, 3}, tweak[2] = {4, 5};
  threefish_key k;
  threefish_set_key(&k, Bits, key, tweak);
  std::vector<uint8_t> out(message_bytes);
  cycle_counter cc(s);
  for (auto _ : s) {
    // The step is the block size in bytes: 128, 64 or 32. At 1024 bits that makes 512 calls per
    // message, each block enciphered on its own without chaining.
    for (size_t at = 0; at < message_bytes; at += Bits / 8)
      threefish_encrypt_bytes(&k, m.data() + at, out.data() + at);
    benchmark::DoNotOptimize(out.data());
  }
  cc.finish(message_bytes);
}

#if WARD_BENCH_BOTAN
void BM_Botan_Threefish512(benchmark::State& s) {
  const auto& m = message();
  Botan::Threefish_512 c;
  uint8_t key[64] = {1, 2, 3}, tweak[16] = {4, 5};
  c.set_key(key, sizeof key);
  c.set_tweak(tweak, sizeof tweak);
  std::vector<uint8_t> out(message_bytes);
  cycle_counter cc(s);
  for (auto _ : s) {
    // The count is in blocks, here 1024. Handing them over in one call lets the library work on
    // several at once, which the single-block variant below rules out.
    c.encrypt_n(m.data(), out.data(), message_bytes / 64);
    benchmark::DoNotOptimize(out.data());
  }
  cc.finish(message_bytes);
}

// The same 64-byte blocks one call at a time, as the file engines feed them.
void BM_Botan_Threefish512_single(benchmark::State& s) {
  const auto& m = message();
  Botan::Threefish_512 c;
  uint8_t key[64] = {1, 2, 3}, tweak[16] = {4, 5};
  c.set_key(key, sizeof key);
  c.set_tweak(tweak, sizeof tweak);
  std::vector<uint8_t> out(message_bytes);
  cycle_counter cc(s);
  for (auto _ : s) {
    for (size_t at = 0; at < message_bytes; at += 64) c.encrypt(m.data() + at, out.data() + at);
    benchmark::DoNotOptimize(out.data());
  }
  cc.finish(message_bytes);
}
#endif

void BM_JH512(benchmark::State& s) {
  const auto& m = message();
  uint8_t out[64];
  cycle_counter cc(s);
  for (auto _ : s) {
    // The length is given in bits: 8 * 65,536 = 524,288.
    jh_hash(512, m.data(), 8ULL * message_bytes, out);
    benchmark::DoNotOptimize(out);
  }
  cc.finish(message_bytes);
}

// A 16 MiB file in the page cache against the same bytes in memory.
const std::string& bench_file() {
  // The file is made at the first call and shared by both file benchmarks; main unlinks it.
  static std::string path = [] {
    // mkstemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char name[] = "/tmp/bench_hashes_XXXXXX";
    const int fd = mkstemp(name);
    const auto& m = message();
    // A short write counts as failure too, since the file would then hold fewer bytes than the
    // rate assumes.
    if (fd < 0 || write(fd, m.data(), m.size()) != static_cast<ssize_t>(m.size())) std::abort();
    close(fd);
    return std::string(name);
  }();
  return path;
}

void BM_SHA256_file(benchmark::State& s) {
  const std::string& path = bench_file();
  uint8_t out[32];
  cycle_counter cc(s);
  for (auto _ : s) {
    if (sha2_file_skip(path.c_str(), out, 0, 0) != 0) s.SkipWithError("read failed");
    benchmark::DoNotOptimize(out);
  }
  cc.finish(file_bytes);
}

void BM_SHA256_openssl_memory(benchmark::State& s) {
  const auto& m = message();
  uint8_t out[32];
  cycle_counter cc(s);
  for (auto _ : s) {
    // Hashes file_bytes, not message_bytes, to match the length of the file it is compared with.
    EVP_Digest(m.data(), file_bytes, out, nullptr, EVP_sha256(), nullptr);
    benchmark::DoNotOptimize(out);
  }
  cc.finish(file_bytes);
}

void BM_SHA512_file(benchmark::State& s) {
  const std::string& path = bench_file();
  uint8_t out[64];
  cycle_counter cc(s);
  for (auto _ : s) {
    if (sha4_file_skip(path.c_str(), out, 0, 0) != 0) s.SkipWithError("read failed");
    benchmark::DoNotOptimize(out);
  }
  cc.finish(file_bytes);
}

void BM_SHA512_openssl_memory(benchmark::State& s) {
  const auto& m = message();
  uint8_t out[64];
  cycle_counter cc(s);
  for (auto _ : s) {
    EVP_Digest(m.data(), file_bytes, out, nullptr, EVP_sha512(), nullptr);
    benchmark::DoNotOptimize(out);
  }
  cc.finish(file_bytes);
}

BENCHMARK(BM_Skein1024);
BENCHMARK(BM_Skein512);
#if WARD_BENCH_BOTAN
BENCHMARK(BM_Botan_Skein512);
#endif
BENCHMARK(BM_Skein256);
// The explicit names replace the template spelling, as main looks up results by exact name.
BENCHMARK(BM_Threefish<1024>)->Name("BM_Threefish1024");
BENCHMARK(BM_Threefish<512>)->Name("BM_Threefish512");
#if WARD_BENCH_BOTAN
BENCHMARK(BM_Botan_Threefish512);
BENCHMARK(BM_Botan_Threefish512_single);
#endif
BENCHMARK(BM_Threefish<256>)->Name("BM_Threefish256");
BENCHMARK(BM_JH512);
BENCHMARK(BM_SHA256_file);
BENCHMARK(BM_SHA256_openssl_memory);
BENCHMARK(BM_SHA512_file);
BENCHMARK(BM_SHA512_openssl_memory);

// Keeps the cycles per byte of every run for the ratio lines.
class ratio_reporter : public benchmark::ConsoleReporter {
 public:
  // A run is stored under its reported name, so a later run of the same name replaces it. Passing
  // the runs on to the base class keeps the usual console table.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      auto it = r.counters.find("cpb");
      if (it != r.counters.end()) cpb[r.benchmark_name()] = it->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> cpb;
};

// Returns silently if either name was not run, as happens in a build without Botan or with a
// filter. Values of 6.00 and 7.50 print as 0.800.
void print_ratio(const ratio_reporter& r, const char* label, const char* ours, const char* other,
                 const char* goal) {
  auto a = r.cpb.find(ours), b = r.cpb.find(other);
  if (a == r.cpb.end() || b == r.cpb.end()) return;
  std::printf("%-44s %7.2f / %7.2f cpb = %5.3f  (%s)\n", label, a->second, b->second,
              a->second / b->second, goal);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nratios (ours / other, cycles per byte; below 1 is faster):\n");
  print_ratio(reporter, "Skein-512 / Botan Skein-512", "BM_Skein512", "BM_Botan_Skein512",
              "goal <= 1");
  print_ratio(reporter, "Threefish-512 / Botan Threefish-512 (batch)", "BM_Threefish512",
              "BM_Botan_Threefish512", "information");
  print_ratio(reporter, "Threefish-512 / Botan Threefish-512 (1 block)", "BM_Threefish512",
              "BM_Botan_Threefish512_single", "information");
  // The goal follows from the speed: 90% of OpenSSL's speed means 1 / 0.9, about 1.11 times its
  // cycles per byte.
  print_ratio(reporter, "SHA-256 file / OpenSSL in memory", "BM_SHA256_file",
              "BM_SHA256_openssl_memory", "goal <= 1.11, i.e. >= 90% speed");
  print_ratio(reporter, "SHA-512 file / OpenSSL in memory", "BM_SHA512_file",
              "BM_SHA512_openssl_memory", "goal <= 1.11, i.e. >= 90% speed");
  if (!bench_file().empty()) unlink(bench_file().c_str());
  benchmark::Shutdown();
  return 0;
}
