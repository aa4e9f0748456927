// Internals shared by the family file hashers and the keyed file MAC.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include <wx/string.h>

#include "common/messages.h"
#include "common/responder.h"

class longnumber;

namespace ward::lonu_hash_detail {

// The empty-remainder warning (10 s) when verbose.
void warn_empty(bool verbose);

struct file_closer {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

// Length of an open file (position back at 0); -1 when unknown.
long long open_length(std::FILE* f);
// Reads up to n bytes; the count that arrived.
size_t read_bytes(std::FILE* f, unsigned char* p, size_t n);
bool skip_bytes(std::FILE* f, int32_t skip);
long long open_and_skip(std::FILE* f, int32_t skip, bool verbose, bool report_not_open);

// d bytes in n = ceil(d / s) blocks; z = s*n - d pad bytes; the first chunk
// holds s - z bytes.
struct block_plan {
  block_plan(unsigned long long bytes, uint32_t s);
  unsigned long long d;
  unsigned long long n;
  uint32_t size;
  int32_t z;
  uint32_t first;
};

void pad_block(unsigned char* p, uint32_t got, uint32_t s);
// Reads and pads the first chunk; a short read is reported and fails.
bool read_first_chunk(std::FILE* f, unsigned char* p, const block_plan& plan);
// False also when the run was cancelled (then without a message).
bool read_full_block(std::FILE* f, unsigned char* p, uint32_t s);
// P[i] ^= X[s-1-i].
void mirror_xor(unsigned char* p, const unsigned char* x, uint32_t s);
// set_bytes, recount, 4 spare bytes.
void set_hash_result(longnumber& result, const unsigned char* value, uint32_t s);

// Progress in whole percent of the chained blocks.  A cancel is read between
// blocks (read_full_block), not here.
class block_progress {
 public:
  block_progress(bool on, const char* message);
  ~block_progress();
  void advance(unsigned long long j, unsigned long long total);

 private:
  std::unique_ptr<ward::progress_notice> dlg_;
  unsigned shown_ = 0;
  bool refused_ = false;
};

}  // namespace ward::lonu_hash_detail
