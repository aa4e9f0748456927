// MB/s of get_lonu_hash for every identifier over one 64 MB file, with
// SHA-512 ("sha4") in the same run as the yardstick; the ratios to SHA-512
// are printed at the end.  The file size can be changed with
// LONU_BENCH_MB (whole megabytes).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>
#include <wx/init.h>

#include "hashes/lonu_hash.h"
#include "longnumber/longnumber.h"

namespace {

// One list drives both ends of the program: main registers a benchmark per id, and after the runs
// walks the same list to print the table. In between, each run hashes the scratch file through
// g_path and leaves its rate in g_rate under its id, so the file must exist before the runs start.
const char* const kIds[] = {"sha4",     "sha2",     "JH",       "Nzjab_6_2", "Vorta_3",
                            "Vorta_x2", "Vorta_x5", "Vorta_o2", "Vorta_o5",  "Vorta_l",
                            "Vorta_lx", "Vorta_lx3", "Vorta_lc", "Vorta_ld", "Vorta_lb",
                            "Vorta_c",  "Vorta_d",  "Vorta_b"};

std::string g_path;
size_t g_bytes = 0;
std::map<std::string, double> g_rate;

void make_file() {
  const char* mb = std::getenv("LONU_BENCH_MB");
  g_bytes = static_cast<size_t>(mb ? std::atol(mb) : 64) << 20;
  // mkstemp replaces the X's in place, so this has to be a writable array.
  char name[] = "/tmp/bench_lonu_hashXXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) std::abort();
  g_path = name;
  std::vector<unsigned char> chunk(1 << 20);
  // Xorshift state: it must start nonzero, since zero would stay zero, and it carries over from
  // chunk to chunk so the blocks differ.
  uint32_t x = 0x9e3779b9u;
  for (size_t done = 0; done < g_bytes; done += chunk.size()) {
    for (auto& b : chunk) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      b = static_cast<unsigned char>(x);
    }
    if (write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) std::abort();
  }
  close(fd);
}

void BM_lonu_hash(benchmark::State& state, const char* id) {
  longnumber result;
  const wxString path = wxString::FromUTF8(g_path.c_str());
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!get_lonu_hash(result, path, 512, id, false, 0)) state.SkipWithError("hash failed");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_bytes));
  // Decimal megabytes, unlike the binary ones of the file size: 64 << 20 bytes count as 67.1 MB,
  // so a pass of 0.5 s gives 134.2 MB/s.
  g_rate[id] = g_bytes / 1e6 * state.iterations() / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  wxInitializer toolkit;
  make_file();
  for (const char* id : kIds)
    benchmark::RegisterBenchmark((std::string("get_lonu_hash/") + id).c_str(), BM_lonu_hash, id)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove(g_path.c_str());
  // A benchmark filter can leave "sha4" out; count() comes first because operator[] would insert a
  // zero entry, which the table would then print.
  const double sha512 = g_rate.count("sha4") ? g_rate["sha4"] : 0;
  std::printf("\n%-10s %10s %12s   (%zu MB file, block size 512)\n", "hash", "MB/s",
              "vs SHA-512", g_bytes >> 20);
  for (const char* id : kIds)
    if (g_rate.count(id))
      std::printf("%-10s %10.2f %12.4f\n", id, g_rate[id], sha512 > 0 ? g_rate[id] / sha512 : 0.0);
  return 0;
}
