// The lane pool: a few persistent joinable workers that run lane jobs, so a
// multi-lane function pays a queue hand-off (a few microseconds) per lane
// instead of a thread start (tens of microseconds, more than a 512-byte
// lane takes).  Workers start on first use and are joined at exit.
//
// A caller waiting for its group takes its own jobs that no worker has begun
// and runs them itself, so a busy pool (several callers at once) never
// leaves it idle and every job finishes.  Jobs never wait on other jobs.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "bytmix/bytmix_internal.h"

namespace bytmix_detail {

class lane_pool {
 public:
  static lane_pool& instance() {
    static lane_pool pool;
    return pool;
  }

  bool post(lane_group* g, std::function<void()> fn) {
    std::unique_lock<std::mutex> lock(mu_);
    if (!start_workers()) return false;
    queue_.push_back(job{g, std::move(fn)});
    ++g->pending_;
    lock.unlock();
    work_cv_.notify_one();
    return true;
  }

  void wait(lane_group* g) {
    std::unique_lock<std::mutex> lock(mu_);
    while (g->pending_ > 0) {
      auto it = queue_.begin();
      while (it != queue_.end() && it->group != g) ++it;
      if (it == queue_.end()) {
        done_cv_.wait(lock);
        continue;
      }
      std::function<void()> fn = std::move(it->fn);
      queue_.erase(it);
      lock.unlock();
      fn();
      lock.lock();
      --g->pending_;
    }
  }

  ~lane_pool() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
    }
    work_cv_.notify_all();
    for (std::thread& t : workers_) t.join();
  }

 private:
  struct job {
    lane_group* group;
    std::function<void()> fn;
  };

  lane_pool() = default;

  // Under mu_: the workers, started once; false when not even one starts.
  bool start_workers() {
    if (!workers_.empty()) return true;
    unsigned hw = std::thread::hardware_concurrency();
    unsigned want = hw > 1 ? hw - 1 : 1;
    if (want > 8) want = 8;
    for (unsigned i = 0; i < want; ++i) {
      try {
        workers_.emplace_back([this] { work(); });
      } catch (const std::system_error&) {
        break;
      }
    }
    return !workers_.empty();
  }

  void work() {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      work_cv_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stop_
      job j = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      j.fn();
      j.fn = nullptr;
      lock.lock();
      if (--j.group->pending_ == 0) done_cv_.notify_all();
    }
  }

  std::mutex mu_;
  std::condition_variable work_cv_, done_cv_;
  std::deque<job> queue_;
  std::vector<std::thread> workers_;
  bool stop_ = false;
};

lane_group::~lane_group() { wait(); }

bool lane_group::run(std::function<void()> fn) {
  return lane_pool::instance().post(this, std::move(fn));
}

void lane_group::wait() { lane_pool::instance().wait(this); }

}  // namespace bytmix_detail
