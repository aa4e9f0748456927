// The tests' repeatable draws of the pool: a linear congruential generator
// whose top byte stands for each draw.
#pragma once

#include <cstdint>

#include "common/random_source.h"

namespace ward::test {

inline unsigned char next_draw(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return static_cast<unsigned char>(state >> 24);
}

// A draw source whose first draw follows seed.
inline draw_source draws_from(uint32_t seed) {
  return [state = seed]() mutable { return next_draw(state); };
}

}  // namespace ward::test
