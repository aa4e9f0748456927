#include "common/files.h"

#include <atomic>
#include <mutex>
#include <set>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <dirent.h>
#include <unistd.h>

#include <wx/filename.h>
#include <wx/strconv.h>

#include "common/random_source.h"
#include "common/secret_memory.h"

namespace ward {

namespace {
std::atomic<long long> write_budget{-1};
std::atomic<bool> rename_fault{false};
std::atomic<long long> failing_in{0};
std::atomic<bool> unnamed_allowed{true};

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
long long set_failing_point(long long n) { return failing_in.exchange(n < 0 ? 0 : n); }
bool set_unnamed_files(bool allowed) { return unnamed_allowed.exchange(allowed); }

bool reach_fault_point(fault_point p) {
  if (installed_hook()) installed_hook()(p);
  if (p == fault_point::pause || p == fault_point::renamed) return true;
  long long left = failing_in.load();
  while (left > 0 && !failing_in.compare_exchange_weak(left, left - 1)) {
  }
  return left != 1;
}

bool is_atomic_temp_name(const std::string& name) {
  const std::size_t tail = 4 + 6;  // ".tmp" and six characters
  return name.size() > 1 + tail && name[0] == '.' &&
         name.compare(name.size() - tail, 4, ".tmp") == 0;
}

namespace {
bool fsync_folder(const wxString& dir) {
  const int fd = ::open(path_bytes(dir).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}
}  // namespace

bool sync_dir(const wxString& dir) {
  return reach_fault_point(fault_point::sync) && fsync_folder(dir);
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
  if (!reach_fault_point(fault_point::remove)) return false;
  std::string p = path_bytes(path);
  if (::unlink(p.c_str()) == 0) return true;
  return errno == ENOENT;
}

long long file_size(const wxString& path) {
  struct stat st;
  if (stat(path_bytes(path).c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_size);
}

std::FILE* open_file(const wxString& path, const char* mode) {
  if (!reach_fault_point(fault_point::open)) return nullptr;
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
    if (!reach_fault_point(fault_point::read) || out.size() + n > limit) {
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
  if (!reach_fault_point(fault_point::write)) return false;
  long long budget = write_budget.load();
  if (budget >= 0) {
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
  if (rename_fault || !reach_fault_point(fault_point::rename)) return false;
  const bool ok = std::rename(path_bytes(from).c_str(), path_bytes(to).c_str()) == 0;
  reach_fault_point(fault_point::renamed);
  return ok;
}

namespace {
bool rename_noreplace(const std::string& f, const std::string& t) {
  if (renameat2(AT_FDCWD, f.c_str(), AT_FDCWD, t.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without the flag: a hard link fails on an existing name too.
  if (::link(f.c_str(), t.c_str()) != 0) return false;
  if (::unlink(f.c_str()) == 0) return true;
  ::unlink(t.c_str());
  return false;
}
}  // namespace

bool rename_file_new(const wxString& from, const wxString& to) {
  if (rename_fault || !reach_fault_point(fault_point::rename)) return false;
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
  int cut = path.Find(wxT('/'), true);
  if (cut == wxNOT_FOUND) return wxT(".");
  if (cut == 0) return wxT("/");
  return path.Left(cut);
}

wxString make_temp_file(const wxString& dir, const wxString& prefix) {
  if (!reach_fault_point(fault_point::open)) return wxString();
  std::string tmpl = path_bytes(dir + wxT("/") + prefix + wxT("XXXXXX"));
  int fd = mkostemp(&tmpl[0], O_CLOEXEC);
  if (fd < 0) return wxString();
  fchmod(fd, 0600);
  ::close(fd);
  return wxString(tmpl.c_str(), wxConvFile);
}

namespace {

// Six characters of a temporary name.
std::string temp_ending() {
  static const char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // Names need not be secret, only new (O_EXCL checks that): the system's
  // bytes directly, so that no draw of the random source is spent on them.
  unsigned char b[6] = {};
  if (::getrandom(b, sizeof b, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof b)) {
    static std::atomic<unsigned> count{0};
    const unsigned long long v = (static_cast<unsigned long long>(::getpid()) << 20) ^ ++count;
    for (int i = 0; i < 6; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
  }
  std::string e(6, 'x');
  for (int i = 0; i < 6; ++i) e[i] = alphabet[b[i] % 62];
  return e;
}

std::string temp_name_in(const std::string& dir, const std::string& base) {
  return dir + "/." + base + ".tmp" + temp_ending();
}

// A new file under a temporary name beside `base` in dir (mode 0600, never
// through a link), locked for its life; the descriptor and the name, or -1.
int open_named_temp(const std::string& dir, const std::string& base, std::string& name) {
  for (int tries = 0; tries < 100; ++tries) {
    name = temp_name_in(dir, base);
    const int fd =
        ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    if (::fchmod(fd, 0600) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::unlink(name.c_str());
      ::close(fd);
      return -1;
    }
    return fd;
  }
  errno = EEXIST;
  return -1;
}

// A file without a name in dir, or -1 with errno (EOPNOTSUPP, EISDIR or
// EINVAL where the file system has no such files).
int open_unnamed(const std::string& dir) {
  if (!unnamed_allowed) {
    errno = EOPNOTSUPP;
    return -1;
  }
  const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) {
    // Locked as a named one is: the temporary name a replacement links it
    // under is then never swept.
    ::fchmod(fd, 0600);
    ::flock(fd, LOCK_EX | LOCK_NB);
  }
  return fd;
}

bool no_unnamed_files(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL; }

std::string proc_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Gives the file without a name at fd the name `to`; fails on an existing
// name.
bool link_unnamed(int fd, const std::string& to) {
  if (::linkat(AT_FDCWD, proc_path(fd).c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0)
    return true;
  if (errno != ENOENT) return false;
  // No /proc: the descriptor itself (needs the right to do so).
  return ::linkat(fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0;
}

std::mutex swept_lock;
std::set<std::string>& swept_folders() {
  static std::set<std::string> s;
  return s;
}

// Sweeps dir unless this process has done so already.
void sweep_once(const std::string& dir) {
  {
    std::lock_guard<std::mutex> g(swept_lock);
    if (!swept_folders().insert(dir).second) return;
  }
  sweep_folder(wxString(dir.c_str(), wxConvFile));
}

std::string folder_bytes(const wxString& target) {
  return path_bytes(folder_of(target));
}

}  // namespace

int sweep_folder(const wxString& folder) {
  const std::string dir = path_bytes(folder);
  DIR* h = ::opendir(dir.c_str());
  if (!h) return 0;
  int removed = 0;
  while (const dirent* e = ::readdir(h)) {
    const std::string n = e->d_name;
    if (!is_atomic_temp_name(n)) continue;
    const std::string p = dir + "/" + n;
    const int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held, named;
    // Still the same file under that name when the lock is taken: a file of
    // this user that nobody holds.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(p.c_str(), &named) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino && ::unlink(p.c_str()) == 0)
      ++removed;
    ::close(fd);
  }
  ::closedir(h);
  return removed;
}

wxString make_temp_beside(const wxString& target) {
  const std::string dir = folder_bytes(target);
  sweep_once(dir);
  if (!reach_fault_point(fault_point::open)) return wxString();
  std::string name;
  for (int tries = 0; tries < 100; ++tries) {
    name = temp_name_in(dir, path_bytes(target.AfterLast(wxT('/'))));
    const int fd =
        ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return wxString(name.c_str(), wxConvFile);
    }
    if (errno != EEXIST) break;
  }
  return wxString();
}

atomic_file::atomic_file(const wxString& target) : target_(target) {
  const std::string dir = folder_bytes(target);
  sweep_once(dir);
  if (!reach_fault_point(fault_point::open)) return;
  int fd = open_unnamed(dir);
  if (fd < 0) {
    if (!no_unnamed_files(errno)) return;
    fd = open_named_temp(dir, path_bytes(target.AfterLast(wxT('/'))), named_);
    if (fd < 0) return;
  }
  held_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  f_ = held_ < 0 ? nullptr : fdopen(fd, "w+b");
  if (!f_) {
    ::close(fd);
    discard();
    return;
  }
  temp_ = named_.empty() ? wxString::FromAscii(proc_path(held_).c_str())
                         : wxString(named_.c_str(), wxConvFile);
}

atomic_file::~atomic_file() { discard(); }

bool atomic_file::write(const void* p, std::size_t n) {
  if (!f_ || failed_) return false;
  if (!write_all(f_, p, n)) failed_ = true;
  return !failed_;
}

bool atomic_file::commit() {
  if (!f_) return false;
  bool good = !failed_ && std::fflush(f_) == 0 && reach_fault_point(fault_point::sync) &&
              ::fsync(fileno(f_)) == 0;
  good = reach_fault_point(fault_point::close) && good;
  good = (std::fclose(f_) == 0) && good;
  f_ = nullptr;
  const std::string to = path_bytes(target_);
  if (good && !rename_fault && reach_fault_point(fault_point::link)) {
    bool placed = false;
    if (named_.empty()) {
      placed = link_unnamed(held_, to);
      if (!placed && errno == EEXIST && !keep_existing_) {
        // An existing target is replaced in one step: a temporary name first.
        std::string temp;
        for (int tries = 0; tries < 100 && !placed; ++tries) {
          temp = temp_name_in(folder_bytes(target_), path_bytes(target_.AfterLast(wxT('/'))));
          placed = link_unnamed(held_, temp);
          if (!placed && errno != EEXIST) break;
        }
        if (placed) {
          placed = rename_file(wxString(temp.c_str(), wxConvFile), target_);
          if (!placed) ::unlink(temp.c_str());
        }
      } else if (placed) {
        reach_fault_point(fault_point::renamed);
      }
    } else {
      placed = keep_existing_ ? rename_file_new(temp_, target_) : rename_file(temp_, target_);
      if (placed) named_.clear();
    }
    if (placed) {
      // The file stands: a failing sync of the folder can no longer undo it.
      fsync_folder(folder_of(target_));
      ::close(held_);
      held_ = -1;
      temp_.clear();
      named_.clear();
      return true;
    }
  }
  discard();
  return false;
}

bool atomic_file::commit_new() {
  keep_existing_ = true;
  return commit();
}

void atomic_file::discard() {
  if (f_) {
    std::fclose(f_);
    f_ = nullptr;
  }
  // The name goes while the lock is still held.
  if (!named_.empty()) {
    remove_file(wxString(named_.c_str(), wxConvFile));
    named_.clear();
  }
  if (held_ >= 0) {
    ::close(held_);
    held_ = -1;
  }
  temp_.clear();
}

working_file::working_file(const wxString& dir) {
  const std::string d = path_bytes(dir.empty() ? wxFileName::GetTempDir() : dir);
  sweep_once(d);
  if (!reach_fault_point(fault_point::open)) return;
  int fd = open_unnamed(d);
  if (fd < 0) {
    if (!no_unnamed_files(errno)) return;
    std::string name;
    fd = open_named_temp(d, "work", name);
    if (fd < 0) return;
    if (::unlink(name.c_str()) != 0) {
      ::close(fd);
      return;
    }
  }
  f_ = fdopen(fd, "w+b");
  if (!f_) ::close(fd);
}

working_file::~working_file() {
  if (f_) std::fclose(f_);
}

bool working_file::write(const void* p, std::size_t n) {
  if (!f_ || failed_) return false;
  if (!write_all(f_, p, n)) failed_ = true;
  return !failed_;
}

bool working_file::rewind() {
  if (!f_ || failed_) return false;
  return std::fflush(f_) == 0 && fseeko(f_, 0, SEEK_SET) == 0;
}

wxString working_file::path() const {
  return f_ ? wxString::FromAscii(proc_path(fileno(f_)).c_str()) : wxString();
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
