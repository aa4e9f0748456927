// Small helpers for tests: a temporary folder removed afterwards, file bytes.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include <wx/string.h>

#include "common/random_source.h"

namespace ward::test {

class temp_dir {
 public:
  temp_dir();
  ~temp_dir();
  const std::string& path() const { return path_; }
  wxString wx() const { return wxString::FromUTF8(path_.c_str()); }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  wxString wxfile(const std::string& name) const { return wxString::FromUTF8(file(name).c_str()); }

 private:
  std::string path_;
};

std::vector<unsigned char> read_bytes(const std::string& path);
// n bytes of a fixed pseudo-random sequence chosen by seed.
std::vector<unsigned char> pattern(std::size_t n, unsigned seed);
void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes);
void write_text(const std::string& path, const std::string& text);
std::string read_text(const std::string& path);
bool exists(const std::string& path);
// Every random draw, for the life of the object, from a fixed sequence
// chosen by seed (the top byte of a linear congruential generator).
class seeded_draws {
 public:
  explicit seeded_draws(uint32_t seed);
  seeded_draws(const seeded_draws&) = delete;
  seeded_draws& operator=(const seeded_draws&) = delete;

 private:
  ward::random_source_scope scope_;
};

// Names of the entries of a folder, sorted.
std::vector<std::string> list_dir(const std::string& path);

// True in the sanitizer builds: their runtime turns mlock into a no-op and
// checks every read of raw memory, so tests of locks and memory scans skip.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitizer_build = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitizer_build = true;
#else
constexpr bool sanitizer_build = false;
#endif
#else
constexpr bool sanitizer_build = false;
#endif

// Milliseconds of processor time that f takes, all threads of the process
// counted (for the limits of hostile inputs: work, not the wall clock,
// which a loaded machine stretches; the sanitizer builds are too slow to
// hold them).
template <class F>
double ms_taken(F f) {
  const std::clock_t t0 = std::clock();
  f();
  return 1000.0 * static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC;
}

// The kernel's flags of the mapping that holds p (/proc/self/smaps VmFlags,
// blank-separated two-letter words: "lo" locked, "dd" left out of core
// dumps); empty when p lies in no mapping.
std::string mapping_flags(const void* p);
// True when flags holds the two-letter word.
bool has_flag(const std::string& flags, const char* word);

}  // namespace ward::test
