// The file-name decipher: a file named by the input is renamed within its
// folder or not at all; a name it gives hides and comes back again.
#include <dirent.h>

#include <string>

#include "filecipher/filename_cipher.h"
#include "common/files.h"
#include "fuzz_support.h"

namespace {
int entries() {
  int n = 0;
  DIR* d = opendir(ward::fuzz::scratch().c_str());
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    n += name != "." && name != "..";
  }
  closedir(d);
  return n;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ward::fuzz::start();
  const std::string name(reinterpret_cast<const char*>(data), size);
  if (name.empty() || name.size() > 255 || name == "." || name == ".." ||
      name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
    return 0;
  ward::fuzz::clear_scratch();
  const wxString path = ward::fuzz::put_file(name, "");
  if (path.empty()) return 0;  // not UTF-8: no such file name reaches the reader
  const int renamed = decipher_filename(path, ward::fuzz::key());
  ward::fuzz::must(entries() == 1, "the file left its folder or was lost");
  if (!renamed) return 0;
  wxString shown;
  DIR* d = opendir(ward::fuzz::scratch().c_str());
  while (dirent* e = readdir(d)) {
    const std::string n = e->d_name;
    if (n != "." && n != "..") shown = ward::fuzz::scratch_path(n);
  }
  closedir(d);
  wxString hidden;
  ward::fuzz::must(encipher_filename(shown, ward::fuzz::key(), &hidden) == 1 &&
                       decipher_filename(hidden, ward::fuzz::key()) == 1 &&
                       ward::file_exists(shown) && entries() == 1,
                   "a deciphered name did not hide and come back");
  return 0;
}
