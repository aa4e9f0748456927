// The body's MAC on a thread of its own, in the same pass as the engine: the
// thread reads the body from the file as it stands (deciphering: all of it;
// enciphering: the bytes the writer has put there so far) through a stream
// that waits for more bytes, so that the MAC's reads and the engine's writes
// never take the same bytes twice from memory.
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstdio>

#include "common/messages.h"
#include "hashes/lonu_mac.h"
#include "tools/tools_internal.h"

namespace ward::tools::detail {

namespace {

// Buffer of the waiting stream: the family hashes read one block at a time.
constexpr std::size_t follow_buffer = 256u << 10;

// MAC key as body_mac makes it: M with room for a whole block.
void block_key(longnumber& key, const longnumber& M, const ciph_algo& algo) {
  key.lock_memory();
  key.copy_plain(M);
  if (key.alloc < static_cast<uint32_t>(algo.block_arg)) key.resize(algo.block_arg, 0);
}

}  // namespace

bool body_mac(longnumber& mac, const wxString& path, const longnumber& M, const ciph_algo& algo,
              const wxString& mac_hash, int32_t start) {
  longnumber key;
  block_key(key, M, algo);
  const bool ok = get_lonu_mac(mac, path, key, static_cast<uint32_t>(algo.block_arg), mac_hash,
                               true, start);
  key.wipe();
  if (ok) mac.resize(ciph_mac_bytes, 0);
  return ok;
}

mac_beside::mac_beside(int fd, long long start, long long length, const longnumber& M,
                       const ciph_algo& algo, const wxString& mac_hash)
    : fd_(fd), start_(start), length_(length), block_(static_cast<uint32_t>(algo.block_arg)),
      hash_(mac_hash) {
  block_key(key_, M, algo);
}

mac_beside::~mac_beside() {
  stop();
  if (thread_.joinable()) thread_.join();
  key_.wipe();
}

bool mac_beside::begin() {
  // Identifiers without a stream form are hashed from the file afterwards.
  if (length_ <= 0 || hash_ == wxT("Nzjab_6_2") || hash_ == wxT("Vorta_3")) return false;
  try {
    thread_ = std::thread([this] { run(); });
  } catch (...) {
    return false;
  }
  return true;
}

void mac_beside::publish(long long bytes) {
  {
    std::lock_guard<std::mutex> hold(m_);
    ready_ += bytes;
  }
  cv_.notify_one();
}

void mac_beside::close_input() {
  {
    std::lock_guard<std::mutex> hold(m_);
    closed_ = true;
  }
  cv_.notify_one();
}

void mac_beside::stop() {
  {
    std::lock_guard<std::mutex> hold(m_);
    stopped_ = true;
  }
  cv_.notify_one();
}

bool mac_beside::result(longnumber& mac) {
  close_input();
  if (!thread_.joinable()) return false;
  thread_.join();
  // A body of another length than planned (a plain file that changed while
  // it was read) needs the MAC from the file.
  if (!ok_ || ready_ != length_) return false;
  mac = mac_;
  mac.resize(ciph_mac_bytes, 0);
  return true;
}

ssize_t mac_beside::follow(void* self, char* buf, std::size_t n) {
  auto& s = *static_cast<mac_beside*>(self);
  std::unique_lock<std::mutex> hold(s.m_);
  s.cv_.wait(hold, [&] { return s.stopped_ || s.closed_ || s.ready_ > s.read_; });
  if (s.stopped_) return -1;
  const long long avail = s.ready_ - s.read_;
  hold.unlock();
  if (avail <= 0) return 0;
  const std::size_t want = static_cast<std::size_t>(std::min<long long>(avail, static_cast<long long>(n)));
  ssize_t got;
  do got = ::pread(s.fd_, buf, want, s.start_ + s.read_);
  while (got < 0 && errno == EINTR);
  if (got <= 0) return -1;  // the bytes published are in the file
  hold.lock();
  s.read_ += got;
  return got;
}

void mac_beside::run() {
  cookie_io_functions_t io{};
  io.read = &mac_beside::follow;
  std::FILE* f = fopencookie(this, "r", io);
  if (!f) return;
  std::setvbuf(f, nullptr, _IOFBF, follow_buffer);
  ok_ = get_lonu_mac_stream(mac_, f, length_, key_, block_, hash_);
  std::fclose(f);
}

}  // namespace ward::tools::detail
