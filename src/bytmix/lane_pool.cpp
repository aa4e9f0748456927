// The lane pool: a few persistent joinable workers that run lane jobs, so a
// multi-lane function pays a queue hand-off (a few microseconds) per lane
// instead of a thread start (tens of microseconds, more than a 512-byte
// lane takes).  Workers start on first use and are joined at exit.
//
// A caller waiting for its group takes its own jobs that no worker has begun
// and runs them itself, so a busy pool (several callers at once) never
// leaves it idle and every job finishes.  Jobs never wait on other jobs.
//
// Workers or the calling thread: a group of short jobs runs on the calling
// thread.  Otherwise every group is timed, from its first job to the end of
// its wait, and each job size (within a factor of two) keeps a running mean
// of the time per job on the workers and on the calling thread alone; a
// group goes where the mean is lower.  Now and then a group goes the other
// way so that both means follow the machine's load (busy cores, workers
// descheduled mid-job): after 32 groups, a gap that doubles up to 1024
// while such trials leave the choice as it was.  The bytes never depend on
// the choice.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "bytmix/bytmix_internal.h"
#include "common/cpus.h"

namespace ward::bytmix_detail {

namespace {

int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Job sizes within a factor of two share their record.
unsigned size_class(uint64_t steps) {
  unsigned c = 0;
  while (steps > 1 && c < 63) {
    steps >>= 1;
    ++c;
  }
  return c;
}

constexpr unsigned first_gap = 32, last_gap = 1024;

}  // namespace

class lane_pool {
 public:
  static lane_pool& instance() {
    static lane_pool pool;
    return pool;
  }

  bool post(lane_group* g, std::function<void()> fn) {
    std::unique_lock<std::mutex> lock(mu_);
    if (g->mode_ == 0) {
      g->mode_ = choose(*g) ? 1 : 2;
      g->start_ns_ = now_ns();
    }
    ++g->jobs_;
    if (g->mode_ == 2) {
      g->mine_.push_back(std::move(fn));
      return true;
    }
    if (!start_workers()) {
      --g->jobs_;
      return false;
    }
    queue_.push_back(job{g, std::move(fn)});
    ++g->pending_;
    lock.unlock();
    work_cv_.notify_one();
    return true;
  }

  void wait(lane_group* g) {
    for (auto& fn : g->mine_) fn();
    g->mine_.clear();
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
      fn = nullptr;
      lock.lock();
      finished(g);
    }
    if (g->jobs_ > 0 && g->mode_ != 0) learn(*g, now_ns() - g->start_ns_);
    g->jobs_ = 0;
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
  // Per job size: mean ns per job on the workers and on the calling thread
  // (0 before the first measurement), and the groups seen.
  struct record {
    double workers = 0, alone = 0;
    unsigned gap = first_gap, until_trial = first_gap;
  };

  lane_pool() = default;

  // Under mu_: workers (true) or the calling thread for this group.
  bool choose(lane_group& g) {
    if (g.steps_ && g.steps_ < lane_pool_min_steps) return false;
    record& r = records_[size_class(g.steps_)];
    if (r.alone == 0) return false;
    if (r.workers == 0) return true;
    const bool faster = r.workers < r.alone;
    if (--r.until_trial > 0) return faster;
    g.trial_ = true;
    r.until_trial = r.gap;
    return !faster;
  }

  // Under mu_: the group's jobs took `took` ns in all.
  void learn(const lane_group& g, int64_t took) {
    if (g.steps_ && g.steps_ < lane_pool_min_steps) return;
    record& r = records_[size_class(g.steps_)];
    const bool before = r.workers < r.alone;
    double& mean = g.mode_ == 1 ? r.workers : r.alone;
    const double per_job = static_cast<double>(took) / static_cast<double>(g.jobs_);
    mean = mean == 0 ? per_job : mean + (per_job - mean) / 8;
    if (g.trial_) {
      r.gap = (r.workers < r.alone) == before ? std::min(2 * r.gap, last_gap) : first_gap;
      r.until_trial = r.gap;
    }
  }

  // Under mu_: one job of g has finished.
  void finished(lane_group* g) {
    if (--g->pending_ == 0) done_cv_.notify_all();
  }

  // Under mu_: the workers, started once; false when not even one starts.
  bool start_workers() {
    if (!workers_.empty()) return true;
    unsigned hw = ward::usable_cpus();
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
      finished(j.group);
    }
  }

  std::mutex mu_;
  std::condition_variable work_cv_, done_cv_;
  std::deque<job> queue_;
  std::vector<std::thread> workers_;
  record records_[64];
  bool stop_ = false;
};

lane_group::~lane_group() { wait(); }

bool lane_group::run(std::function<void()> fn) {
  return lane_pool::instance().post(this, std::move(fn));
}

void lane_group::wait() { lane_pool::instance().wait(this); }

}  // namespace ward::bytmix_detail
