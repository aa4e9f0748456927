// Internal helpers shared by the files of the byte-mixing family.
#pragma once

#include <cstddef>
#include <cstdint>

#include <wx/string.h>
#include <wx/thread.h>

// The keyed multiplicative lane mix with its two first passes swapped and a
// walk of factor * L steps (the byte mixer of the light functions).
int vlight_mult_swapped(uint32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds,
                        uint32_t key, double factor);

namespace bytmix_detail {
// The "News:" box with the text passed through the translation lookup.
void news(const char* text);
// show_message with the text passed through the translation lookup.
void timed(const char* text, int seconds);
// dst = a XOR b over n bytes (64-bit words, then a byte tail).
void xor_into(unsigned char* dst, const unsigned char* src, size_t n);

// Creates and runs a joinable worker; on failure shows "Can't create the
// thread!" or run_text (3 s) and returns false (the caller deletes it).
bool start_worker(wxThread* t, const char* run_text);
// Test seam: the n-th worker start from now on (0 = the next) fails as if
// the system refused the thread; -1 switches the fault off.
void set_thread_start_fault(int n);
}  // namespace bytmix_detail
