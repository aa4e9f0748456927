// The block table: equally sized blocks allocated once and handed out by
// index, so that long runs of developments need no allocation per block.

#include <cstdlib>

#include "bytmix/bytmix.h"
#include "common/secret_memory.h"
#include "bytmix/bytmix_internal.h"

// Owns a table of equally sized heap blocks and lends out pointers to them by index. assign and
// reassign set ready_ only once the last block is allocated, and block() serves nothing before
// that. Either call, or destruction, wipes and frees the blocks, which ends the life of pointers
// handed out earlier. A failed allocation leaves table_ null, so the object can still be assigned
// again or destroyed.
memblo::~memblo() {
  if (!table_) return;
  if (ready_) release_blocks(count_);
  std::free(table_);
}

void memblo::release_blocks(int32_t upto) {
  for (int32_t i = 0; i < upto; ++i) {
    ward::wipe_and_free(table_[i], static_cast<size_t>(size_ > 0 ? size_ : 1));
    table_[i] = nullptr;
  }
}

void memblo::assign(int32_t size, int32_t count) {
  if (table_) {  // a second assignment replaces the first set
    // Must come before size_ and count_ change, because the release wipes by the old size.
    if (ready_) release_blocks(count_);
    std::free(table_);
    table_ = nullptr;
  }
  ready_ = 0;
  count_ = count;
  size_ = size;
  table_ = static_cast<unsigned char**>(
      std::malloc(sizeof(unsigned char*) * static_cast<size_t>(count > 0 ? count : 1)));
  if (!table_) {
    info_box("memblo assignement failed(1)");
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    table_[i] = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size > 0 ? size : 1)));
    if (!table_[i]) {
      info_box("memblo assignement failed(2)");
      // Only entries below i hold blocks; the rest of the table is uninitialised.
      release_blocks(i);
      std::free(table_);
      table_ = nullptr;
      return;
    }
  }
  ready_ = 1;
}

unsigned char* memblo::block(int32_t index) {
  if (ready_ && table_ && index >= 0 && index < count_) return table_[index];
  info_box("illegal request in memblo");
  return nullptr;
}

int memblo::reassign(int32_t count) {
  if (table_ && ready_) release_blocks(count_);
  ready_ = 0;
  // Old contents are gone by now; only size_ carries over. A null table_ makes this a plain
  // allocation, and on failure the old table survives and is freed below.
  void* grown = std::realloc(table_, sizeof(unsigned char*) * static_cast<size_t>(count > 0 ? count : 1));
  if (!grown) {
    info_box("memblo reassignement failed(1)");
    std::free(table_);
    table_ = nullptr;
    return 0;
  }
  table_ = static_cast<unsigned char**>(grown);
  count_ = count;
  for (int32_t i = 0; i < count; ++i) {
    table_[i] = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size_ > 0 ? size_ : 1)));
    if (!table_[i]) {
      info_box("memblo assignement failed(2)");
      release_blocks(i);
      std::free(table_);
      table_ = nullptr;
      return 0;
    }
  }
  ready_ = 1;
  return 1;
}
