#include "fuzz_support.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/files.h"
#include "common/messages.h"
#include "common/random_source.h"
#include "common/responder.h"

namespace ward::fuzz {

namespace {

std::string& scratch_dir() {
  static std::string dir;
  return dir;
}

void remove_scratch() {
  clear_scratch();
  rmdir(scratch_dir().c_str());
}

}  // namespace

void start() {
  static bool started = false;
  if (started) return;
  started = true;
  static silent_responder quiet;
  set_responder(&quiet);
  // Repeatable draws: a finding replays the same way.
  set_random_source([x = 12345u]() mutable {
    x = x * 1664525u + 1013904223u;
    return static_cast<unsigned char>(x >> 24);
  });
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/ward_fuzz_XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  must(mkdtemp(buf.data()) != nullptr, "no scratch folder");
  scratch_dir() = buf.data();
  secrets_dir = wxString::FromUTF8(buf.data());
  std::atexit(remove_scratch);
}

const std::string& scratch() { return scratch_dir(); }

wxString scratch_path(const std::string& name) {
  return wxString::FromUTF8((scratch_dir() + "/" + name).c_str());
}

wxString put_file(const std::string& name, const uint8_t* data, std::size_t size) {
  const std::string path = scratch_dir() + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  must(f != nullptr, "scratch file not written");
  if (size) must(std::fwrite(data, 1, size, f) == size, "scratch file not written");
  std::fclose(f);
  return wxString::FromUTF8(path.c_str());
}

wxString put_file(const std::string& name, const std::string& bytes) {
  return put_file(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string get_file(const wxString& path) {
  std::string out;
  if (ward::file_exists(path)) ward::read_file(path, out);
  return out;
}

void clear_scratch() {
  DIR* d = opendir(scratch_dir().c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    const std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(d);
  for (const std::string& n : names) unlink((scratch_dir() + "/" + n).c_str());
}

const longnumber& key() {
  static const longnumber* k = [] {
    longnumber* n = new longnumber(8);
    unsigned char bytes[64];
    for (int i = 0; i < 64; ++i) bytes[i] = static_cast<unsigned char>(i * 37 + 11);
    bytes[63] |= 1;
    n->set_bytes(bytes, 64);
    return n;
  }();
  return *k;
}

void must(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

std::string utf8(const wxString& s) {
  const wxScopedCharBuffer u = s.utf8_str();
  return std::string(u.data(), u.length());
}

}  // namespace ward::fuzz
