/*
 * Keeps an exclusive flock through one process-wide descriptor that stays open between calls.
 * held_fd and held_dir change together and have no mutex of their own.
 */
#include "common/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "common/files.h"

namespace ward {

namespace {
int held_fd = -1;
wxString held_dir;
bool locking = true;
}  // namespace

bool set_folder_locking(bool on) {
  std::swap(locking, on);
  return on;
}

void unlock_folder() {
  if (held_fd >= 0) ::close(held_fd);  // closing the last descriptor lets the flock go
  held_fd = -1;
  held_dir.clear();
}

folder_lock lock_folder(const wxString& dir) {
  if (!locking) return folder_lock::taken;
  if (held_fd >= 0 && held_dir == dir) return folder_lock::taken;
  // The old lock goes before the new one is tried, so after busy or failed no folder is locked.
  unlock_folder();
  const std::string path = path_bytes(dir + wxT("/wardlight.lock"));
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return folder_lock::failed;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Read before close, which may change errno.
    const bool busy = errno == EWOULDBLOCK;
    ::close(fd);
    return busy ? folder_lock::busy : folder_lock::failed;
  }
  held_fd = fd;
  held_dir = dir;
  return folder_lock::taken;
}

}  // namespace ward
