// Random bytes for every engine.  The random pool installs itself as the
// source at start-up; until then, and in programs without a pool, the bytes
// come from the operating system.  Tests script the draws.
#pragma once

#include <cstddef>
#include <functional>

#include "common/seam_scope.h"

namespace ward {

// n random bytes: the scripted source while one is set, else the installed
// source, else the operating system.  Safe from any thread.
void random_bytes(unsigned char* out, std::size_t n);
unsigned char random_byte();

// Installs the source of random_bytes (the pool does this); nullptr leaves
// the operating system's bytes.
using random_fill = void (*)(unsigned char* out, std::size_t n);
// Returns the source installed before.
random_fill set_installed_random_source(random_fill source);

// Fills out from a scripted source and returns true while one is set.
bool scripted_random(unsigned char* out, std::size_t n);

// The operating system's random bytes (getrandom), or the scripted ones.
void os_random_bytes(unsigned char* out, std::size_t n);

// Test seam: while set, every draw comes from this source instead.  Returns
// the source set before.
using draw_source = std::function<unsigned char()>;
draw_source set_random_source(draw_source source);
// Test seam for the operating system's random bytes; returns the one before.
using os_draw_source = std::function<void(unsigned char*, std::size_t)>;
os_draw_source set_os_random_source(os_draw_source source);
// The sources for the life of a scope, then the ones before again.
using random_source_scope = seam_scope<draw_source, set_random_source>;
using os_random_source_scope = seam_scope<os_draw_source, set_os_random_source>;
using installed_random_source_scope = seam_scope<random_fill, set_installed_random_source>;

}  // namespace ward
