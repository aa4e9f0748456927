// Private helpers of the elliptic-curve engine: longnumber <-> 64-bit words
// and the engine of a domain.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/secure.h"
#include "elliptic/curve_fast.h"
#include "elliptic/elliptic.h"

namespace ell_detail {

using ell_fast::u64;

// Every allocated byte of v as little-endian words, at least n of them.
std::vector<u64> to_words(const longnumber& v, size_t n = 0);
// v := the value of w (allocation: 8 bytes per word + 4).
void from_words(longnumber& v, const std::vector<u64>& w);
// Significant words of p (0 for zero).
size_t word_count(const longnumber& v);
// The engine of d, nullptr when the domain cannot be computed on (p even,
// below 3 or above 32 words).
std::shared_ptr<const ell_fast::engine> engine_for(const ell_domain& d);
// Same with the "not usable" message shown when there is none.
std::shared_ptr<const ell_fast::engine> engine_or_report(const ell_domain& d);

inline void wipe_words(std::vector<u64>& w) { ward::wipe(w.data(), w.size() * sizeof(u64)); }

ell_fast::wpoint to_wpoint(const ell_point& pt, size_t n);
void from_wpoint(ell_point& pt, const ell_fast::wpoint& w);

}  // namespace ell_detail

namespace ell_detail {

// longnumber from hex text; false when the text holds no hex digit.
bool parse_hex(longnumber& v, const std::string& text);

}  // namespace ell_detail
