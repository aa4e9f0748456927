/*
 * Keeps one process-wide stop flag and a count of nested runs; the first run to open clears the
 * flag and the poll counter, and the last to close clears the flag again. Engines on any thread
 * poll the flag through cancel_point.
 */
#include "common/cancel.h"

#include <atomic>
#include <mutex>

namespace ward {

namespace {

std::atomic<int> runs{0};
std::atomic<bool> requested{false};
std::atomic<long> points{0};

std::atomic<bool> hooked{false};
std::mutex hook_lock;
cancel_hook& hook() {
  static cancel_hook h;
  return h;
}

}  // namespace

void request_cancel() {
  if (runs.load() > 0) requested.store(true);
}

bool cancel_requested() { return requested.load(); }

bool in_cancel_run() { return runs.load() > 0; }

bool cancel_point() {
  const long n = ++points;
  if (!hooked.load(std::memory_order_relaxed)) return requested.load();
  cancel_hook h;
  {
    std::lock_guard<std::mutex> hold(hook_lock);
    h = hook();
  }
  // Called on a copy with hook_lock released, so a hook may itself call set_cancel_hook without
  // deadlocking.
  if (h) h(n);
  return requested.load();
}

cancel_run::cancel_run() {
  if (runs++ == 0) {
    requested.store(false);
    points.store(0);
  }
}

cancel_run::~cancel_run() {
  if (--runs == 0) requested.store(false);
}

cancel_hook set_cancel_hook(cancel_hook h) {
  std::lock_guard<std::mutex> hold(hook_lock);
  std::swap(hook(), h);
  hooked.store(static_cast<bool>(hook()));
  // After the swap h holds the previous hook, which the caller can install again.
  return h;
}

}  // namespace ward
