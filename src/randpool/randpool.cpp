#include "randpool/randpool.h"

#include <mutex>
#include <sys/random.h>

randpool global_pool;

namespace {
std::mutex draw_lock;
std::function<unsigned char()> scripted;
}  // namespace

namespace ward {
void set_random_source(std::function<unsigned char()> source) {
  std::lock_guard<std::mutex> hold(draw_lock);
  scripted = std::move(source);
}
}  // namespace ward

unsigned char randpool::get_byte(randpool& pool) {
  unsigned char b = 0;
  get_bytes(pool, &b, 1);
  return b;
}

void randpool::get_bytes(randpool&, unsigned char* out, std::size_t n) {
  std::lock_guard<std::mutex> hold(draw_lock);
  if (scripted) {
    for (std::size_t i = 0; i < n; ++i) out[i] = scripted();
    return;
  }
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = getrandom(out + got, n - got, 0);
    if (r > 0) got += static_cast<std::size_t>(r);
  }
}
