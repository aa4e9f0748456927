/*
 * Gives tests their scratch folders, repeatable bytes, whole-file reading and writing, and a look
 * at the kernel's flags for a memory mapping. A temp_dir owns its folder from construction to
 * destruction, so paths taken from it are good only while it lives. mapping_flags() and has_flag()
 * belong together: the first pads its result so that the second can search for whole words.
 */
#include "support/test_util.h"

#include "support/draws.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace ward::test {

temp_dir::temp_dir() {
  std::string tmpl = (fs::temp_directory_path() / "wardtest.XXXXXX").string();
  // mkdtemp replaces the six X in place, so it needs the string's own writable buffer.
  if (!mkdtemp(&tmpl[0])) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

temp_dir::~temp_dir() {
  std::error_code ec;
  // The error_code form keeps the destructor from throwing when something cannot be removed.
  fs::remove_all(path_, ec);
}

seeded_draws::seeded_draws(uint32_t seed)
    : scope_(draws_from(seed)) {}

std::vector<unsigned char> read_bytes(const std::string& path) {
  // A file that cannot be opened gives an empty vector, just like an empty file.
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

std::vector<unsigned char> pattern(std::size_t n, unsigned seed) {
  std::vector<unsigned char> v(n);
  uint32_t x = seed * 2654435761u + 1;
  for (auto& b : v) {
    x = x * 1103515245u + 12345u;
    // Takes bits 16 to 23, since the low bits of such a generator repeat quickly. Seed 0 starts at
    // x = 1, and its first byte is 0xc6.
    b = static_cast<unsigned char>(x >> 16);
  }
  return v;
}

void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool exists(const std::string& path) { return fs::exists(path); }

std::vector<std::string> list_dir(const std::string& path) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(path)) out.push_back(e.path().filename().string());
  // Directory iteration has no fixed order; sorting lets tests compare whole lists.
  std::sort(out.begin(), out.end());
  return out;
}

std::string mapping_flags(const void* p) {
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  std::ifstream smaps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    const std::size_t dash = line.find('-');
    const std::size_t blank = line.find(' ');
    // Picks out the "from-to" header lines. The hex digit alone is not enough, as a field such as
    // "Anonymous:" also begins with one.
    if (dash != std::string::npos && blank != std::string::npos && dash < blank &&
        std::isxdigit(static_cast<unsigned char>(line[0]))) {
      const std::uintptr_t from = std::stoull(line.substr(0, dash), nullptr, 16);
      const std::uintptr_t to = std::stoull(line.substr(dash + 1, blank - dash - 1), nullptr, 16);
      inside = from <= at && at < to;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      // Keeps the blank after the colon and adds one at the end, so the first and last words also
      // have a blank on both sides.
      return line.substr(8) + " ";
    }
  }
  return std::string();
}

bool has_flag(const std::string& flags, const char* word) {
  return flags.find(std::string(" ") + word + " ") != std::string::npos;
}

}  // namespace ward::test
