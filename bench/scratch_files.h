// Scratch files of the file benchmarks: a folder of their own in memory
// (/dev/shm) unless WARD_BENCH_DIR names another, so that the figures are the
// engines' and not the disk's, plain files of pseudo-random bytes, and the
// folder removed at the end.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// Megabytes the environment variable name gives, or fallback.
inline std::size_t env_mb(const char* name, long fallback) {
  const char* e = std::getenv(name);
  const long v = e ? std::atol(e) : fallback;
  return static_cast<std::size_t>(v > 0 ? v : fallback);
}

// Megabytes of the plain file: WARD_BENCH_MB, or 256.
inline std::size_t file_mb() { return env_mb("WARD_BENCH_MB", 256); }

// A new folder <base>/<program>.XXXXXX; the program aborts when none can be
// made.
inline std::string make_scratch_dir(const char* program) {
  const char* e = std::getenv("WARD_BENCH_DIR");
  std::string base = e ? e : (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
  std::string t = base + "/" + program + ".XXXXXX";
  if (!mkdtemp(&t[0])) std::abort();
  return t;
}

// Removes the folder with everything in it (no shell: the name may hold any
// character); true when it is gone.
inline bool remove_scratch_dir(const std::string& dir) {
  std::error_code e;
  std::filesystem::remove_all(dir, e);
  return !e;
}

// Writes bytes bytes to path: bits 16..23 of x = x * 1103515245 + 12345,
// x starting at seed.
inline bool write_pattern_file(const std::string& path, std::size_t bytes, uint32_t seed) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::vector<unsigned char> buf(1 << 20);
  uint32_t x = seed;
  bool ok = true;
  for (std::size_t done = 0; done < bytes && ok; done += buf.size()) {
    for (auto& b : buf) b = static_cast<unsigned char>((x = x * 1103515245u + 12345u) >> 16);
    const std::size_t n = bytes - done < buf.size() ? bytes - done : buf.size();
    ok = std::fwrite(buf.data(), 1, n, f) == n;
  }
  return std::fclose(f) == 0 && ok;
}

}  // namespace bench
