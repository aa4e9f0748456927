// Sources, sinks, progress and messages of the file cipher engines.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <mutex>

#include <wx/app.h>
#include <wx/init.h>

#include "bytmix/bytmix.h"
#include "common/cancel.h"
#include "common/files.h"
#include "common/messages.h"
#include "common/secure.h"
#include "filecipher/filecipher_internal.h"

namespace ward {

// Supplies the bytes the pumps read and takes those they produce. A source is read in order
// through read or take_held, or at a place through read_at, followed by one pass that moves the
// stream on. A sink takes bytes in order through write and may offer its room to work in directly.
// The base class defaults hold nothing and offer no room, so a pump falls back on its own buffers.
// The rest gives the engines messages, progress with cancelling, and thread setup.
byte_source::~byte_source() = default;
byte_sink::~byte_sink() = default;

// Any failure leaves f_ null, and reads then yield nothing. An offset equal to the size is
// accepted as an empty source.
file_source::file_source(const wxString& path, long long offset) {
  long long size = file_size(path);
  if (size < 0 || offset < 0 || !file_exists(path)) return;
  f_ = open_file(path, "rb");
  if (!f_) return;
  if (offset > size || fseeko(f_, static_cast<off_t>(offset), SEEK_SET) != 0) {
    std::fclose(f_);
    f_ = nullptr;
    return;
  }
  pos_ = offset;
  left_ = size - offset;
}

file_source::~file_source() {
  if (f_) std::fclose(f_);
}

std::size_t file_source::read(unsigned char* p, std::size_t n) {
  if (!f_ || failed_) return 0;
  // Cut to the bytes left first, so reaching the end is not a failure: with 100 left, a request
  // for 4096 fails only if fewer than 100 arrive.
  if (static_cast<long long>(n) > left_) n = static_cast<std::size_t>(left_);
  std::size_t got = n ? std::fread(p, 1, n, f_) : 0;
  if (got < n) failed_ = true;  // the file shrank or could not be read
  pos_ += static_cast<long long>(got);
  left_ -= static_cast<long long>(got);
  return got;
}

// Changes no member and uses pread, so several workers can call it at once. With pos_ 16 and left_
// 100, ahead 96 and n 64 read 4 bytes at file offset 112. A short count is the only sign of
// failure.
std::size_t file_source::read_at(uint64_t ahead, unsigned char* p, std::size_t n) const {
  if (!f_ || failed_ || ahead > static_cast<uint64_t>(left_)) return 0;
  n = static_cast<std::size_t>(std::min<uint64_t>(n, static_cast<uint64_t>(left_) - ahead));
  const off_t at = static_cast<off_t>(pos_ + static_cast<long long>(ahead));
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fileno(f_), p + got, n - got, at + static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;  // the file shrank or could not be read
    got += static_cast<std::size_t>(r);
  }
  return got;
}

// The stream's own reading goes on after the bytes read at their place.
void file_source::pass(uint64_t n) {
  if (!f_ || failed_) return;
  n = std::min<uint64_t>(n, static_cast<uint64_t>(left_));
  pos_ += static_cast<long long>(n);
  left_ -= static_cast<long long>(n);
  // pread does not move the stdio position, so it must be set here.
  if (fseeko(f_, static_cast<off_t>(pos_), SEEK_SET) != 0) failed_ = true;
}

long long chain_source::size() const {
  long long a = a_.size(), b = b_.size();
  return (a < 0 || b < 0) ? -1 : a + b;
}

std::size_t chain_source::read(unsigned char* p, std::size_t n) {
  std::size_t got = fc::read_full(a_, p, n);
  // One read may span both parts, but a failed first part must not be continued with bytes of the
  // second.
  if (got < n && !a_.failed()) got += fc::read_full(b_, p + got, n - got);
  return got;
}

const unsigned char* byte_source::take_held(std::size_t&) { return nullptr; }
std::size_t byte_source::read_at(uint64_t, unsigned char*, std::size_t) const { return 0; }
void byte_source::pass(uint64_t) {}

// Lends the memory itself, uncopied. A request for 0 bytes moves nothing yet still returns the
// place, which holds_bytes relies on.
const unsigned char* memory_source::take_held(std::size_t& n) {
  if (n > left_) n = left_;
  const unsigned char* at = p_;
  p_ += n;
  left_ -= n;
  return at;
}

std::size_t memory_source::read(unsigned char* p, std::size_t n) {
  if (n > left_) n = left_;
  if (n) std::memcpy(p, p_, n);
  p_ += n;
  left_ -= n;
  return n;
}

unsigned char* byte_sink::room(std::size_t&) { return nullptr; }

bool stdio_sink::write(const unsigned char* p, std::size_t n) { return write_all(f_, p, n); }
bool buffer_sink::write(const unsigned char* p, std::size_t n) {
  // Compared with the space left, so no sum can overflow; a refused write changes nothing.
  if (n > cap_ - at_) return false;
  // Bytes put in the room lie further on when a chunk before them wrote
  // fewer bytes than it had room for.
  if (n && p != p_ + at_) std::memmove(p_ + at_, p, n);
  at_ += n;
  return true;
}
unsigned char* buffer_sink::room(std::size_t& n) {
  n = cap_ - at_;
  return p_ + at_;
}
bool memory_sink::write(const unsigned char* p, std::size_t n) {
  out_.append(p, n);
  return true;
}
bool atomic_sink::write(const unsigned char* p, std::size_t n) {
  if (!f_.write(p, n)) return false;
  written_ += static_cast<long long>(n);
  const long long step = 8ll << 20;
  // Every 8 MiB the kernel is told to start writing out, without waiting for it. fflush must come
  // first, since bytes still in the stdio buffer are unknown to the kernel.
  if (written_ - flushed_ >= step && std::fflush(f_.stream()) == 0) {
    sync_file_range(fileno(f_.stream()), flushed_, written_ - flushed_, SYNC_FILE_RANGE_WRITE);
    flushed_ = written_;
  }
  return true;
}

namespace fc {

void say(const engine_params& p, const char* text, int seconds) {
  if (!p.quiet) show_message(tr(text), seconds);
}

void news(const engine_params& p, const char* text) {
  if (!p.quiet) info_box(tr(text));
}

// A total of zero or less becomes 1, which keeps the division in advance valid.
progress_meter::progress_meter(const engine_params& p, bool enciphering, long long total)
    : total_(total > 0 ? total : 1) {
  if (!p.progress) return;
  const long app_modal_auto_hide = 0x0002 | 0x0004;
  shown_ = current_responder().progress(
      tr(enciphering ? wxT("Enciphering Progress") : wxT("Deciphering Progress")),
      tr("Computer is working hard :-)"), 100, app_modal_auto_hide);
}

bool progress_meter::advance(long long bytes) {
  done_ += bytes;
  if (cancel_point()) return false;
  if (!shown_) return true;
  // 50 of 200 bytes give 25; the dialog is updated only when the whole percentage changes.
  int pct = static_cast<int>(done_ >= total_ ? 100 : done_ * 100 / total_);
  if (pct == last_) return true;
  last_ = pct;
  return shown_->update(pct);
}

// A short count means the source ended or failed; callers ask failed() to tell which.
std::size_t read_full(byte_source& in, unsigned char* p, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    std::size_t r = in.read(p + got, n - got);
    if (r == 0) break;
    got += r;
  }
  return got;
}

// Kept for the life of the process and never torn down: the toolkit's thread
// module needs it, and at exit the toolkit's own statics may be gone first.
wxInitializer* toolkit_for_threads = nullptr;

void ensure_threads_ready() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!wxAppConsole::GetInstance()) toolkit_for_threads = new wxInitializer;
  });
}

// Takes over p: after true it is wiped and freed, and only out holds the bytes.
bool take_expanded(unsigned char* p, std::size_t n, secret_bytes& out) {
  if (!p) return false;
  out.assign(p, n);
  wipe_and_free(p, n);
  return true;
}

keystream::~keystream() = default;


}  // namespace fc
}  // namespace ward
