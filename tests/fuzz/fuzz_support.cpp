/*
 * Gives fuzz targets a repeatable, silent environment and a private folder in which to build files
 * and look at the results. start() has to run first: it installs the quiet responder and fixed
 * draws and creates the folder whose path the scratch helpers share through scratch_dir(). Targets
 * then put files there, run a reader and compare bytes or folder images, while must() turns a
 * broken expectation into an abort. The folder is emptied and removed by an exit handler.
 */
#include "fuzz_support.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <wx/defs.h>

#include "common/files.h"
#include "common/messages.h"
#include "common/random_source.h"
#include "support/draws.h"
#include "common/responder.h"

namespace ward::fuzz {

namespace {

std::string& scratch_dir() {
  static std::string dir;
  return dir;
}

// Collects the names before the caller removes anything, so deletion does not disturb a running
// readdir(). A folder that cannot be opened counts as empty.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    const std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(d);
  return names;
}

// Removes dir's entries and sub-folders' entries (two levels deep at most).
void empty_folder(const std::string& dir, int depth) {
  for (const std::string& n : names_in(dir)) {
    const std::string p = dir + "/" + n;
    struct stat st;
    // lstat() does not follow links, so a link to a folder is unlinked itself and the folder it
    // points to stays untouched.
    if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      if (depth > 0) empty_folder(p, depth - 1);
      rmdir(p.c_str());
    } else {
      unlink(p.c_str());
    }
  }
}

void remove_scratch() {
  empty_folder(scratch_dir(), 2);
  rmdir(scratch_dir().c_str());
}

class answering_responder : public silent_responder {
 public:
  wxString text;
  bool yes = false;
  int ask(const wxString&) override { return yes ? 1 : 0; }
  int message_box(const wxString& t, const wxString& c, long style) override {
    // Only a box that offers yes or no is answered here; plain notices still take the silent
    // responder's answer.
    if (yes && (style & wxYES_NO)) return wxYES;
    return silent_responder::message_box(t, c, style);
  }
  int input(const wxString&, wxString& answer, bool) override {
    answer = text;
    return 1;
  }
};

}  // namespace

void start() {
  static bool started = false;
  if (started) return;
  started = true;
  static silent_responder quiet;
  set_responder(&quiet);
  // Repeatable draws: a finding replays the same way.
  set_random_source(ward::test::draws_from(12345u));
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/ward_fuzz_XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  // mkdtemp() replaces the X characters in place, so it needs a writable, null-terminated copy of
  // the pattern.
  buf.push_back('\0');
  must(mkdtemp(buf.data()) != nullptr, "no scratch folder");
  scratch_dir() = buf.data();
  secrets_dir = wxString::FromUTF8(buf.data());
  // Registered after scratch_dir() has built its static string, so at exit the handler runs before
  // that string is destroyed.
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
  // With size 0 the data pointer is not used, and the file is still created empty.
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

folder_image image_of(const std::string& dir) {
  folder_image out;
  for (const std::string& n : names_in(dir)) {
    const std::string p = dir + "/" + n;
    struct stat st;
    if (lstat(p.c_str(), &st) != 0) continue;
    if (S_ISREG(st.st_mode)) {
      std::string bytes;
      if (std::FILE* f = std::fopen(p.c_str(), "rb")) {
        char buf[4096];
        std::size_t got;
        while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, got);
        std::fclose(f);
      }
      out[n] = {'f', bytes};
    } else {
      // Since lstat() does not follow links, a symbolic link is recorded as '?' even when it
      // points to a file or folder.
      out[n] = {S_ISDIR(st.st_mode) ? 'd' : '?', std::string()};
    }
  }
  return out;
}

bool only_regular_files(const folder_image& image) {
  for (const auto& e : image)
    if (e.second.kind != 'f') return false;
  return true;
}

std::string fresh_folder(const std::string& name) {
  const std::string p = scratch_dir() + "/" + name;
  // The result is ignored because the folder may be there from an earlier call; emptying it then
  // gives the same state.
  mkdir(p.c_str(), 0700);
  empty_folder(p, 1);
  return p;
}

void answer_with(const wxString& text, bool yes) {
  // Static because the responder is installed by address and has to outlive this call. Later calls
  // change the same object.
  static answering_responder answers;
  answers.text = text;
  answers.yes = yes;
  set_responder(&answers);
}

const longnumber& key() {
  static const longnumber* k = [] {
    longnumber* n = new longnumber(8);
    unsigned char bytes[64];
    // A fixed pattern modulo 256: i = 0 gives 11, i = 1 gives 48, and i = 7 gives 270, stored as
    // 14. The last byte comes to 38, and setting its low bit makes it 39, which keeps the number
    // odd.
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
  // Copies by length, so a null character inside the text does not cut the result short.
  const wxScopedCharBuffer u = s.utf8_str();
  return std::string(u.data(), u.length());
}

}  // namespace ward::fuzz
