#include "common/random_source.h"

#include <atomic>
#include <mutex>
#include <utility>

#include <sys/random.h>

namespace ward {

namespace {

struct sources {
  std::mutex lock;
  std::function<unsigned char()> scripted;
  std::function<void(unsigned char*, std::size_t)> os;
};

std::atomic<random_fill> installed{nullptr};

sources& state() {
  static sources s;
  return s;
}

}  // namespace

bool scripted_random(unsigned char* out, std::size_t n) {
  sources& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  if (!s.scripted) return false;
  for (std::size_t i = 0; i < n; ++i) out[i] = s.scripted();
  return true;
}

void os_random_bytes(unsigned char* out, std::size_t n) {
  sources& s = state();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.os) {
      s.os(out, n);
      return;
    }
  }
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = getrandom(out + got, n - got, 0);
    if (r > 0) got += static_cast<std::size_t>(r);
  }
}

void random_bytes(unsigned char* out, std::size_t n) {
  if (scripted_random(out, n)) return;
  if (random_fill source = installed.load())
    source(out, n);
  else
    os_random_bytes(out, n);
}

unsigned char random_byte() {
  unsigned char b = 0;
  random_bytes(&b, 1);
  return b;
}

random_fill set_installed_random_source(random_fill source) { return installed.exchange(source); }

draw_source set_random_source(draw_source source) {
  sources& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  std::swap(s.scripted, source);
  return source;
}

os_draw_source set_os_random_source(os_draw_source source) {
  sources& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  std::swap(s.os, source);
  return source;
}

}  // namespace ward
