// Internal helpers shared by the files of the byte-mixing family.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include <wx/string.h>
#include <wx/thread.h>

// The keyed multiplicative lane mix with its two first passes swapped and a
// walk of factor * L steps (the byte mixer of the light functions).
int vlight_mult_swapped(uint32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds,
                        uint32_t key, double factor);

namespace bytmix_detail {
// The "News:" box with the text passed through the translation lookup.
void news(const char* text);
// show_message with the text passed through the translation lookup.
void timed(const char* text, int seconds);
// dst = a XOR b over n bytes (64-bit words, then a byte tail).
void xor_into(unsigned char* dst, const unsigned char* src, size_t n);

// Jobs a caller hands to the lane pool (lane_pool.cpp) and waits for.  The
// jobs' writes are visible to the caller once wait() returns.
class lane_group {
 public:
  lane_group() = default;
  lane_group(const lane_group&) = delete;
  lane_group& operator=(const lane_group&) = delete;
  ~lane_group();  // waits
  // Queues fn for a pool worker; false when no worker could be started.
  bool run(std::function<void()> fn);
  // Returns when every job run() accepted has finished; runs the ones no
  // worker has begun on the calling thread.
  void wait();

 private:
  friend class lane_pool;
  size_t pending_ = 0;  // under the pool's lock
};

// Hands one lane to the pool; on failure shows "Can't create the thread!"
// (3 s) and returns false.
bool start_lane(lane_group& g, std::function<void()> fn);
// Test seam: the n-th lane start from now on (0 = the next) fails as if
// the system refused the thread; -1 switches the fault off.
void set_thread_start_fault(int n);
}  // namespace bytmix_detail
