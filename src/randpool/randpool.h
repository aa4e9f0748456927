// The process-wide random pool.  Until the pool itself is complete this holds
// the draw interface; the draws come from the operating system unless a test
// scripts them.
#pragma once

#include <cstddef>
#include <functional>

class randpool {
 public:
  // One random byte from the pool's output buffer.
  static unsigned char get_byte(randpool& pool);
  // n random bytes.
  static void get_bytes(randpool& pool, unsigned char* out, std::size_t n);
};

extern randpool global_pool;

namespace ward {
// Test seam: while set, every draw comes from this source instead.
void set_random_source(std::function<unsigned char()> source);
}  // namespace ward
