// Rules shared by the single-algorithm file hashers, and the stream helpers
// they read with.  Internal to the hashes library.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include <wx/string.h>

class longnumber;

namespace ward::hashes {

// Longest file name a hasher accepts, in characters.
constexpr size_t max_name_length = 800;

// The file-name rules: a name over the limit is refused (never cut to a name
// that may point elsewhere); the name is made a multibyte path in the
// locale's encoding (empty when it cannot be encoded, so that opening fails);
// a name that is no regular file is refused with "File: <name> is not
// readable".  Messages only when verbose.  True when the file may be hashed.
bool accept_file_name(const wxString& name, bool verbose, std::string& path);

// " opening file to sign failed" (result 1) or " reading file to sign failed"
// (result 2), when verbose; other results show nothing.
void report_file_result(int result, bool verbose);

// Leaves out skip bytes (negative counts as 0) by single-byte reads; false
// when the stream ends or fails first.
bool skip_leading(std::FILE* f, int32_t skip);

// Reads up to n bytes; a short count means end of file, -1 a stream error or
// a cancelled run (read before every chunk).
long read_chunk(std::FILE* f, uint8_t* buffer, size_t n);

// Opens path for reading with a large stream buffer; nullptr on failure.
std::FILE* open_for_hashing(const char* path);

struct file_closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

// result := the n digest bytes as a little-endian number of alloc bytes.
void digest_to_number(longnumber& result, const uint8_t* digest, uint32_t n);

// Opens path and leaves out skip bytes, with the messages every keyed or
// byte-reading hasher shows ("could not open file", "could not read enough
// bytes from file!"): 0 with f open, 1 or 2.
int open_and_skip(const char* path, int32_t skip, file_ptr& f);

// Reads the rest of f in chunks of buffer_size bytes (0: 4000) and hands each
// to feed, the last one short (possibly empty); 0, or 2 on a stream error or
// when the buffer cannot be had.  The buffer is wiped afterwards.
int feed_chunks(std::FILE* f, uint32_t buffer_size,
                const std::function<void(const uint8_t*, size_t)>& feed);

}  // namespace ward::hashes
