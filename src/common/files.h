// File services shared by every engine: paths in the file system's encoding,
// checked writes with a seam for injected faults, and atomic replacement.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

#include <wx/string.h>

#include "common/seam_scope.h"

namespace ward {

// Bytes of a path as the file system takes them (the locale's encoding).
std::string path_bytes(const wxString& path);
bool file_exists(const wxString& path);   // a regular file
// A name that stays in the folder it is put in: not empty, not "." or "..",
// no "/" and no NUL.
bool bare_file_name(const wxString& name);
// A name read from outside data as the file it names is created: every
// control character (U+0001 to U+001F and U+007F) becomes "_", so no
// terminal or listing shows escape sequences from it.
wxString controls_as_underscores(const wxString& name);
bool dir_exists(const wxString& path);
bool remove_file(const wxString& path);   // true when gone afterwards; a fault point
long long file_size(const wxString& path);  // -1 when absent
std::FILE* open_file(const wxString& path, const char* mode);

// Reads the whole file into out; false when it cannot be opened or read, or
// when it holds more than limit bytes.  The read buffer is wiped.
bool read_file(const wxString& path, std::string& out,
               std::size_t limit = static_cast<std::size_t>(-1));

// Writes all n bytes or fails; goes through the fault seam below.
bool write_all(std::FILE* f, const void* p, std::size_t n);
// Renames through the fault seam; replaces an existing target.
bool rename_file(const wxString& from, const wxString& to);
// As rename_file, but fails (and changes nothing) when `to` exists.
bool rename_file_new(const wxString& from, const wxString& to);

// Makes the names of a folder's entries durable (fsync of the folder).
void sync_dir(const wxString& dir);

// Fault seam for tests: after `bytes` more bytes have been written, every
// write fails (-1 switches it off); a set rename fault makes renames fail.
// Each returns the setting before.
long long set_write_fault(long long bytes);
bool set_rename_fault(bool on);
// The faults for the life of a scope, then the settings before again.
using write_fault_scope = seam_scope<long long, set_write_fault>;
using rename_fault_scope = seam_scope<bool, set_rename_fault>;
// The points a test can stop a process at: before every write_all, before
// and after every rename, before every remove_file, and `pause` between the
// read and the write of a store change.  The hook runs on the thread that
// reaches the point; null removes it.  The setter returns the hook before.
enum class fault_point { write, rename, renamed, remove, pause };
using fault_hook = std::function<void(fault_point)>;
fault_hook set_fault_hook(fault_hook hook);
using fault_hook_scope = seam_scope<fault_hook, set_fault_hook>;
void reach_fault_point(fault_point p);

// atomic_file's temporary names: "." + target name + ".tmp" + 6 characters.
bool is_atomic_temp_name(const std::string& name);

// A file written beside its target and put in place only when complete:
// created exclusively with mode 0600 in the target's folder, flushed and
// synced, then renamed over the target.  Removed if not committed.
class atomic_file {
 public:
  explicit atomic_file(const wxString& target);
  ~atomic_file();
  atomic_file(const atomic_file&) = delete;
  atomic_file& operator=(const atomic_file&) = delete;
  bool ok() const { return f_ != nullptr; }
  std::FILE* stream() { return f_; }
  const wxString& temp_path() const { return temp_; }
  bool write(const void* p, std::size_t n);
  bool write(const std::string& s) { return write(s.data(), s.size()); }
  // Flushes, syncs, closes and renames; false (and the temporary removed) on
  // any failure, the target then untouched.
  bool commit();
  // Closes and removes the temporary.
  void discard();

 private:
  wxString target_, temp_;
  std::FILE* f_ = nullptr;
  bool failed_ = false;
};

// A private temporary file (mode 0600, created exclusively) in `dir`, named
// with `prefix`; the name is returned, the file closed.  Empty on failure.
wxString make_temp_file(const wxString& dir, const wxString& prefix);
// The same beside target (".<name>.tmpXXXXXX" in its folder), for a file
// that another program writes and that is renamed over target when whole.
wxString make_temp_beside(const wxString& target);

// A private folder (mode 0700, under the system's temporary folder) for the
// working files of one call; it goes, with every file in it, when the
// object goes.
class work_dir {
 public:
  work_dir();
  ~work_dir();
  work_dir(const work_dir&) = delete;
  work_dir& operator=(const work_dir&) = delete;
  bool ok() const { return !dir_.empty(); }
  const wxString& path() const { return dir_; }
  // dir + "/" + name.
  wxString file(const wxString& name) const { return dir_ + wxT("/") + name; }
  // A new file named by the hex text of `random_bytes` random bytes, holding
  // bytes; its path, or empty on failure.
  wxString write(int random_bytes, const void* bytes, size_t n);

 private:
  wxString dir_;
};

}  // namespace ward
