/*
 * Supplies time and timers through one replaceable clock. A timer asks the clock in force for a
 * backend once, when it is built, and passes start and stop on to it, so installing another clock
 * later does not move existing timers. The system clock runs its backends on wxTimer events; the
 * manual clock lists its backends in a shared registry and fires them from advance_ms. The
 * installed clock is a plain pointer and must stay alive while it is in force.
 */
#include "common/clock.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <vector>

#include <wx/timer.h>

namespace ward {

timer_backend::~timer_backend() = default;
clock_source::~clock_source() = default;

namespace {

// Timers of the system clock run on the toolkit's event loop.
class wx_backend : public timer_backend, private wxTimer {
 public:
  explicit wx_backend(std::function<void()> f) : fire_(std::move(f)) {}
  ~wx_backend() override { wxTimer::Stop(); }
  void start(int ms, bool one_shot) override { wxTimer::Start(ms, one_shot); }
  void stop() override { wxTimer::Stop(); }
  bool running() const override { return wxTimer::IsRunning(); }

 private:
  void Notify() override { fire_(); }
  std::function<void()> fire_;
};

class system_clock : public clock_source {
 public:
  int64_t now_ms() override {
    using namespace std::chrono;
    // steady_clock does not jump when the calendar time is set, so differences between two
    // readings stay usable.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
  std::time_t wall_time() override { return std::time(nullptr); }
  std::unique_ptr<timer_backend> make_timer(std::function<void()> f) override {
    return std::make_unique<wx_backend>(std::move(f));
  }
};

system_clock the_system_clock;
clock_source* installed = nullptr;

}  // namespace

clock_source& current_clock() { return installed ? *installed : the_system_clock; }
clock_source* set_clock(clock_source* c) {
  clock_source* previous = installed;
  installed = c;
  return previous;
}

timer::timer(std::function<void()> on_fire)
    : backend_(current_clock().make_timer(std::move(on_fire))) {}
timer::~timer() { backend_->stop(); }
void timer::start(int ms, bool one_shot) {
  interval_ = ms;
  backend_->start(ms, one_shot);
}
void timer::stop() { backend_->stop(); }
bool timer::running() const { return backend_->running(); }

// ---- manual clock ----

struct registry {
  std::vector<struct manual_backend*> timers;
  // Points at the clock's now_ and is nulled by its destructor. Backends share ownership of the
  // registry, so they can outlive the clock and still unregister.
  int64_t* now = nullptr;
};

struct manual_backend : timer_backend {
  manual_backend(std::shared_ptr<registry> r, std::function<void()> f)
      : reg(std::move(r)), fire(std::move(f)) {
    reg->timers.push_back(this);
  }
  ~manual_backend() override {
    auto& v = reg->timers;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  void start(int ms, bool once) override {
    // At least 1 ms: with an interval of 0 a repeating timer would stay due and advance_ms would
    // never finish.
    interval = ms < 1 ? 1 : ms;
    one_shot = once;
    due = (reg->now ? *reg->now : 0) + interval;
    active = true;
  }
  void stop() override { active = false; }
  bool running() const override { return active; }

  std::shared_ptr<registry> reg;
  std::function<void()> fire;
  int64_t due = 0;
  int interval = 0;
  bool one_shot = true;
  bool active = false;
};

manual_clock::manual_clock(std::time_t wall_start)
    : wall_start_(wall_start), reg_(std::make_shared<registry>()) {
  reg_->now = &now_;
}
manual_clock::~manual_clock() { reg_->now = nullptr; }

std::unique_ptr<timer_backend> manual_clock::make_timer(std::function<void()> f) {
  return std::make_unique<manual_backend>(reg_, std::move(f));
}

// Moves time in hops from one due timer to the next, so each callback sees its own due time. A
// repeating 400 ms timer started at 0 and advanced by 1000 fires at 400 and 800, and the clock
// ends at 1000.
void manual_clock::advance_ms(int64_t ms) {
  const int64_t target = now_ + ms;
  for (;;) {
    manual_backend* next = nullptr;
    // Searched anew after every callback, since a callback may change the list. Of timers due
    // together, the one created first wins.
    for (manual_backend* t : reg_->timers)
      if (t->active && t->due <= target && (!next || t->due < next->due)) next = t;
    if (!next) break;
    now_ = next->due;
    // The timer's state is settled before the callback, which may destroy it; next must not be
    // touched after fire.
    if (next->one_shot)
      next->active = false;
    else
      next->due += next->interval;
    next->fire();  // may stop, restart or destroy timers
  }
  now_ = std::max(now_, target);  // a nested advance inside a timer may have gone further
}

int manual_clock::running_timers() const {
  int n = 0;
  for (auto* t : reg_->timers) n += t->active ? 1 : 0;
  return n;
}

}  // namespace ward
