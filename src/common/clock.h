// The one clock: elapsed-time checks and dialog timers read it, so tests can
// move time instead of sleeping.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>

#include "common/seam_scope.h"

namespace ward {

struct registry;

// What a clock gives a timer to run on.
class timer_backend {
 public:
  virtual ~timer_backend();
  virtual void start(int ms, bool one_shot) = 0;
  virtual void stop() = 0;
  virtual bool running() const = 0;
};

class clock_source {
 public:
  virtual ~clock_source();
  // Monotonic milliseconds (origin arbitrary).
  virtual int64_t now_ms() = 0;
  // Calendar time in seconds since the epoch.
  virtual std::time_t wall_time() = 0;
  virtual std::unique_ptr<timer_backend> make_timer(std::function<void()> on_fire) = 0;
};

// The clock in force; the system clock when none is installed.
clock_source& current_clock();
// Installs c (not owned); nullptr restores the system clock.  Returns the
// clock installed before (nullptr: the system clock).
clock_source* set_clock(clock_source* c);

// Installs a clock for the life of the scope, then the one before again.
using clock_scope = seam_scope<clock_source*, set_clock>;

// Seconds since the epoch through the clock in force.
inline std::time_t now_seconds() { return current_clock().wall_time(); }

// A dialog timer on the clock in force.  The clock is taken when the timer is
// made; destroying the timer stops it.
class timer {
 public:
  explicit timer(std::function<void()> on_fire);
  ~timer();
  timer(const timer&) = delete;
  timer& operator=(const timer&) = delete;
  void start(int ms, bool one_shot = false);
  void stop();
  bool running() const;
  int interval() const { return interval_; }

 private:
  std::unique_ptr<timer_backend> backend_;
  int interval_ = 0;
};

// A clock that only moves when told to.  advance() fires every timer whose
// time has come, in time order, on the calling thread.
class manual_clock : public clock_source {
 public:
  explicit manual_clock(std::time_t wall_start = 1700000000);
  ~manual_clock() override;
  int64_t now_ms() override { return now_; }
  std::time_t wall_time() override { return wall_start_ + static_cast<std::time_t>(now_ / 1000); }
  std::unique_ptr<timer_backend> make_timer(std::function<void()> on_fire) override;
  void advance_ms(int64_t ms);
  void advance(int64_t seconds) { advance_ms(seconds * 1000); }
  // Number of timers currently running.
  int running_timers() const;

 private:
  int64_t now_ = 0;
  std::time_t wall_start_;
  std::shared_ptr<registry> reg_;
};

}  // namespace ward
