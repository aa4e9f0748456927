/*
 * Wraps POSIX and stdio file calls for paths held as wxString, which path_bytes turns into
 * file-system bytes. Writes through write_all, the two renames and remove_file pass fault points a
 * test can hook, and a write budget and a rename switch make writes and renames fail on demand.
 * atomic_file builds on these: it opens a temporary beside the target, gathers the writes, and
 * commit syncs before it renames. work_dir instead owns a folder whose files go with the object.
 */
#include "common/files.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <dirent.h>
#include <unistd.h>

#include <wx/filename.h>
#include <wx/strconv.h>

#include "common/random_source.h"
#include "common/secret_memory.h"

namespace ward {

namespace {
// Bytes write_all may still write; a negative value means no limit.
std::atomic<long long> write_budget{-1};
std::atomic<bool> rename_fault{false};

// A local static is ready at first use, even while other globals are still being set up. It has no
// lock, so the hook must not be replaced while another thread may reach a fault point.
fault_hook& installed_hook() {
  static fault_hook hook;
  return hook;
}
}  // namespace

long long set_write_fault(long long bytes) { return write_budget.exchange(bytes); }
bool set_rename_fault(bool on) { return rename_fault.exchange(on); }
fault_hook set_fault_hook(fault_hook hook) {
  std::swap(installed_hook(), hook);
  return hook;
}
void reach_fault_point(fault_point p) {
  if (installed_hook()) installed_hook()(p);
}

bool is_atomic_temp_name(const std::string& name) {
  const std::size_t tail = 4 + 6;  // ".tmp" and mkstemp's six characters
  // At least one character must stand between the leading dot and the tail: ".a.tmpXXXXXX" has 12
  // characters and passes the test for more than 11.
  return name.size() > 1 + tail && name[0] == '.' &&
         name.compare(name.size() - tail, 4, ".tmp") == 0;
}

void sync_dir(const wxString& dir) {
  const int fd = ::open(path_bytes(dir).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::string path_bytes(const wxString& path) {
  wxCharBuffer b = path.fn_str();
  return b.data() ? std::string(b.data()) : std::string();
}

bool file_exists(const wxString& path) {
  struct stat st;
  return stat(path_bytes(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool dir_exists(const wxString& path) {
  struct stat st;
  return stat(path_bytes(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool remove_file(const wxString& path) {
  reach_fault_point(fault_point::remove);
  std::string p = path_bytes(path);
  if (::unlink(p.c_str()) == 0) return true;
  // A file that was already gone counts as removed, so a second call for the same path succeeds
  // too.
  return errno == ENOENT;
}

long long file_size(const wxString& path) {
  struct stat st;
  if (stat(path_bytes(path).c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_size);
}

std::FILE* open_file(const wxString& path, const char* mode) {
  return std::fopen(path_bytes(path).c_str(), mode);
}

bool read_file(const wxString& path, std::string& out, std::size_t limit) {
  out.clear();
  std::FILE* f = open_file(path, "rb");
  if (!f) return false;
  char buf[65536];
  std::size_t n;
  bool ok = true;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    // Tested before appending, so out never grows past limit: with limit 100, a 150-byte file is
    // refused while out is still empty. With a larger limit, out may keep earlier blocks after a
    // failure.
    if (out.size() + n > limit) {
      ok = false;
      break;
    }
    out.append(buf, n);
  }
  if (std::ferror(f)) ok = false;
  std::fclose(f);
  wipe(buf, sizeof buf);
  return ok;
}

bool write_all(std::FILE* f, const void* p, std::size_t n) {
  if (!f) return false;
  if (n == 0) return true;
  reach_fault_point(fault_point::write);
  long long budget = write_budget.load();
  if (budget >= 0) {
    // With a budget of 10, a write of 6 leaves 4; the next write of 6 puts down 4 bytes and fails,
    // as on a disk that fills up midway. The budget is then 0, so later non-empty writes fail as
    // well.
    if (static_cast<long long>(n) > budget) {
      if (budget > 0) std::fwrite(p, 1, static_cast<std::size_t>(budget), f);
      write_budget = 0;
      return false;
    }
    write_budget = budget - static_cast<long long>(n);
  }
  return std::fwrite(p, 1, n, f) == n;
}

bool rename_file(const wxString& from, const wxString& to) {
  if (rename_fault) return false;
  reach_fault_point(fault_point::rename);
  const bool ok = std::rename(path_bytes(from).c_str(), path_bytes(to).c_str()) == 0;
  reach_fault_point(fault_point::renamed);
  return ok;
}

namespace {
bool rename_noreplace(const std::string& f, const std::string& t) {
  if (renameat2(AT_FDCWD, f.c_str(), AT_FDCWD, t.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Only a missing flag or system call leads to the fallback; other errors, an existing target
  // among them, are final.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without the flag: a hard link fails on an existing name too.
  if (::link(f.c_str(), t.c_str()) != 0) return false;
  // If the old name cannot be removed, the new link is taken away again, so that a failure leaves
  // the file under its old name.
  if (::unlink(f.c_str()) == 0) return true;
  ::unlink(t.c_str());
  return false;
}
}  // namespace

bool rename_file_new(const wxString& from, const wxString& to) {
  if (rename_fault) return false;
  reach_fault_point(fault_point::rename);
  const bool ok = rename_noreplace(path_bytes(from), path_bytes(to));
  reach_fault_point(fault_point::renamed);
  return ok;
}

bool bare_file_name(const wxString& n) {
  return !n.empty() && n != wxT(".") && n != wxT("..") && n.Find(wxT('/')) == wxNOT_FOUND &&
         n.Find(wxUniChar(0)) == wxNOT_FOUND;
}

wxString controls_as_underscores(const wxString& name) {
  wxString out = name;
  for (wxString::iterator it = out.begin(); it != out.end(); ++it) {
    const wxUniChar c = *it;
    if ((c >= 0x01 && c <= 0x1f) || c == 0x7f) *it = wxT('_');
  }
  return out;
}

static wxString folder_of(const wxString& path) {
  // "a" gives ".", "/a" gives "/" and "x/a" gives "x"; the root needs its own case because Left(0)
  // would be empty.
  int cut = path.Find(wxT('/'), true);
  if (cut == wxNOT_FOUND) return wxT(".");
  if (cut == 0) return wxT("/");
  return path.Left(cut);
}

wxString make_temp_file(const wxString& dir, const wxString& prefix) {
  std::string tmpl = path_bytes(dir + wxT("/") + prefix + wxT("XXXXXX"));
  int fd = mkstemp(&tmpl[0]);
  if (fd < 0) return wxString();
  fchmod(fd, 0600);
  ::close(fd);
  return wxString(tmpl.c_str(), wxConvFile);
}

namespace {

// mkstemp beside target; the descriptor (mode 0600) and the name, or -1.
int open_temp_beside(const wxString& target, std::string& name) {
  // Sharing the target's folder keeps the later rename inside one file system, where it replaces
  // the target in one step. mkstemp overwrites the six X characters in name itself.
  name = path_bytes(folder_of(target) + wxT("/.") + target.AfterLast(wxT('/')) + wxT(".tmpXXXXXX"));
  int fd = mkstemp(&name[0]);
  if (fd >= 0) fchmod(fd, 0600);
  return fd;
}

}  // namespace

wxString make_temp_beside(const wxString& target) {
  std::string name;
  const int fd = open_temp_beside(target, name);
  if (fd < 0) return wxString();
  ::close(fd);
  return wxString(name.c_str(), wxConvFile);
}

atomic_file::atomic_file(const wxString& target) : target_(target) {
  std::string tmpl;
  int fd = open_temp_beside(target, tmpl);
  if (fd < 0) return;
  f_ = fdopen(fd, "wb");
  if (!f_) {
    ::close(fd);
    ::unlink(tmpl.c_str());
    return;
  }
  // Set only once the stream exists, so after a failed constructor the destructor finds nothing to
  // remove.
  temp_ = wxString(tmpl.c_str(), wxConvFile);
}

atomic_file::~atomic_file() { discard(); }

bool atomic_file::write(const void* p, std::size_t n) {
  if (!f_ || failed_) return false;
  // The failure is remembered, so a file with a gap cannot be committed even if later writes would
  // succeed.
  if (!write_all(f_, p, n)) failed_ = true;
  return !failed_;
}

bool atomic_file::commit() {
  if (!f_) return false;
  // fflush hands the buffered bytes to the kernel and fsync puts them on the disk; both must come
  // before the rename, or a crash could leave the target name on incomplete content.
  bool good = !failed_ && std::fflush(f_) == 0 && fsync(fileno(f_)) == 0;
  // fclose stands left of the && so that the stream is closed even when an earlier step failed.
  good = (std::fclose(f_) == 0) && good;
  f_ = nullptr;
  if (good && rename_file(temp_, target_)) {
    temp_.clear();
    return true;
  }
  remove_file(temp_);
  temp_.clear();
  return false;
}

void atomic_file::discard() {
  if (f_) {
    std::fclose(f_);
    f_ = nullptr;
  }
  if (!temp_.empty()) {
    remove_file(temp_);
    temp_.clear();
  }
}

work_dir::work_dir() {
  std::string tmpl = path_bytes(wxFileName::GetTempDir() + wxT("/wardl_work_XXXXXX"));
  if (mkdtemp(&tmpl[0])) dir_ = wxString(tmpl.c_str(), wxConvFile);
}

work_dir::~work_dir() {
  if (dir_.empty()) return;
  const std::string d = path_bytes(dir_);
  if (DIR* h = ::opendir(d.c_str())) {
    while (const dirent* e = ::readdir(h)) {
      const std::string n = e->d_name;
      // The folder is expected to be flat: unlink does not remove subfolders, and rmdir needs an
      // empty folder.
      if (n != "." && n != "..") ::unlink((d + "/" + n).c_str());
    }
    ::closedir(h);
  }
  ::rmdir(d.c_str());
}

wxString work_dir::write(int random_bytes, const void* bytes, size_t n) {
  if (dir_.empty() || random_bytes < 1) return wxString();
  std::string name;
  static const char digits[] = "0123456789abcdef";
  for (int i = 0; i < random_bytes; ++i) {
    // Each byte gives two digits, high half first: 0xa7 becomes "a7". make_temp_file then adds its
    // own six characters.
    const unsigned char b = ward::random_byte();
    name += digits[b >> 4];
    name += digits[b & 15];
  }
  const wxString path = make_temp_file(dir_, wxString::FromAscii(name.c_str()));
  if (path.empty()) return wxString();
  std::FILE* f = open_file(path, "wb");
  if (!f) return wxString();
  const bool written = write_all(f, bytes, n);
  if (std::fclose(f) != 0 || !written) return wxString();
  return path;
}

}  // namespace ward
