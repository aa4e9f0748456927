// Words of a number from its lowercase hex digits: least significant word
// first, n words (digits beyond them are a fault of the caller).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "elliptic/curve_fast.h"

namespace ellfast_test {

inline std::vector<ward::ell_fast::u64> hex_words(const std::string& h, std::size_t n) {
  std::vector<ward::ell_fast::u64> w(n, 0);
  std::size_t bit = 0;
  for (std::size_t i = h.size(); i-- > 0; bit += 4) {
    const char c = h[i];
    const ward::ell_fast::u64 v = static_cast<ward::ell_fast::u64>(c <= '9' ? c - '0' : c - 'a' + 10);
    w[bit / 64] |= v << (bit % 64);
  }
  return w;
}

}  // namespace ellfast_test
