/*
 * Checks file names, reads streams in chunks and turns digests into numbers for the file hashers.
 * A name goes through accept_file_name first; then open_and_skip opens the file and moves past the
 * leading bytes, and feed_chunks hands the rest to a callback. Failures travel as 1 (open) or 2
 * (read), which report_file_result turns into messages.
 */
#include "hashes/file_rules.h"

#include <cstring>
#include <new>

#include "common/cancel.h"
#include "common/files.h"
#include "common/messages.h"
#include "common/secure.h"
#include "longnumber/longnumber.h"

namespace ward::hashes {

namespace {
constexpr size_t stream_buffer = 1 << 16;
}

bool accept_file_name(const wxString& name, bool verbose, std::string& path) {
  if (name.length() > max_name_length) {
    if (verbose)
      info_box(tr("Alert! Filename excessively long\n refused!\nmust check for malicious attack!"));
    return false;
  }
  path = ward::path_bytes(name);
  if (!ward::file_exists(name)) {
    if (verbose) info_box(tr("File: ") + name + tr(" is not readable"));
    return false;
  }
  return true;
}

void report_file_result(int result, bool verbose) {
  // read_chunk returns -1 for a cancel as well, which arrives here as result 2; without this test
  // it would be shown as a read error.
  if (!verbose || ward::cancel_requested()) return;  // a cancelled run says so itself
  if (result == 1) info_box(tr(" opening file to sign failed"));
  if (result == 2) info_box(tr(" reading file to sign failed"));
}

bool skip_leading(std::FILE* f, int32_t skip) {
  for (int32_t i = 0; i < skip; ++i)
    if (std::getc(f) == EOF) return false;
  return true;
}

long read_chunk(std::FILE* f, uint8_t* buffer, size_t n) {
  if (ward::cancel_point()) return -1;
  const size_t got = std::fread(buffer, 1, n, f);
  if (got < n && std::ferror(f)) return -1;
  return static_cast<long>(got);
}

std::FILE* open_for_hashing(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  // setvbuf has to come before any read from the stream. The null pointer lets the library
  // allocate the buffer itself.
  if (f) std::setvbuf(f, nullptr, _IOFBF, stream_buffer);
  return f;
}

int open_and_skip(const char* path, int32_t skip, file_ptr& f) {
  f.reset(open_for_hashing(path));
  if (!f) {
    info_box(tr("could not open file"));
    return 1;
  }
  if (!skip_leading(f.get(), skip)) {
    info_box(tr("could not read enough bytes from file!"));
    return 2;
  }
  return 0;
}

int feed_chunks(std::FILE* f, uint32_t buffer_size,
                const std::function<void(const uint8_t*, size_t)>& feed) {
  if (buffer_size == 0) buffer_size = 4000;
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[buffer_size]);
  if (!buffer) return 2;
  int rc = 0;
  for (;;) {
    const long got = read_chunk(f, buffer.get(), buffer_size);
    if (got < 0) {
      rc = 2;
      break;
    }
    feed(buffer.get(), static_cast<size_t>(got));
    // With 4000-byte chunks, 10000 bytes arrive as 4000, 4000 and 2000, while exactly 8000 arrive
    // as 4000, 4000 and an empty chunk.
    if (static_cast<uint32_t>(got) < buffer_size) break;
  }
  ward::wipe(buffer.get(), buffer_size);
  return rc;
}

void digest_to_number(longnumber& result, const uint8_t* digest, uint32_t n) {
  // Clearing first leaves the bytes above n at zero. The number must already have room for n
  // bytes, as memcpy does not grow it.
  result.setzero();
  std::memcpy(result.data, digest, n);
  result.recount(1);
}

}  // namespace ward::hashes
