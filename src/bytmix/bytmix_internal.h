// Internal helpers shared by the files of the byte-mixing family.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <wx/string.h>
#include <wx/thread.h>

#include "bytmix/bytmix.h"
#include "common/messages.h"

// The keyed multiplicative lane mix with its two first passes swapped and a
// walk of factor * L steps (the byte mixer of the light functions).
int vlight_mult_swapped(uint32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds,
                        uint32_t key, double factor);

namespace ward::bytmix_detail {
using ::xor_into;

// Jobs a caller hands to the lane pool (lane_pool.cpp) and waits for.  The
// jobs' writes are visible to the caller once wait() returns.
//
// The pool never makes a group slower than running its jobs one after the
// other on the calling thread: a group whose jobs are short (below
// lane_pool_min_steps mixing steps each) runs on the calling thread, and
// other groups go where their job size has run faster lately (measured).
class lane_group {
 public:
  // steps: mixing steps of one job (0: not known; the workers are used).
  explicit lane_group(uint64_t steps = 0) : steps_(steps) {}
  lane_group(const lane_group&) = delete;
  lane_group& operator=(const lane_group&) = delete;
  ~lane_group();  // waits
  // Queues fn for a pool worker (or for the calling thread, as above); false
  // when no worker could be started.
  bool run(std::function<void()> fn);
  // Returns when every job run() accepted has finished; runs the ones no
  // worker has begun on the calling thread.
  void wait();
  // Whether this group's jobs went to the workers.
  bool on_workers() const { return mode_ == 1; }

 private:
  friend class lane_pool;
  uint64_t steps_;
  int mode_ = 0;                             // 0 not decided, 1 workers, 2 calling thread
  bool trial_ = false;                       // sent the way its job size runs slower
  std::vector<std::function<void()>> mine_;  // the calling thread's jobs (mode 2)
  size_t pending_ = 0;                       // under the pool's lock
  size_t jobs_ = 0;                          // jobs run() accepted
  int64_t start_ns_ = 0;                     // when the first was accepted
};

// Jobs shorter than this many mixing steps (a few microseconds) cost more to
// hand over than they take.
constexpr uint64_t lane_pool_min_steps = 2000;

// Hands one lane to the pool; on failure shows "Can't create the thread!"
// (3 s) and returns false.
bool start_lane(lane_group& g, std::function<void()> fn);
// Test seam: the n-th lane start from now on (0 = the next) fails as if
// the system refused the thread; -1 switches the fault off.
void set_thread_start_fault(int n);
}  // namespace ward::bytmix_detail

