// Hex text of bytes and bytes of hex text, for the tests and their stand-in
// programs (the standard library only).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ward::test {

// Bytes of pairs of hex digits; any other character (a blank) is passed over.
inline std::vector<uint8_t> unhex(const std::string& h) {
  std::vector<uint8_t> v;
  int high = -1;
  for (char c : h) {
    const int d = c >= '0' && c <= '9' ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
    if (d < 0) continue;
    if (high < 0) {
      high = d;
    } else {
      v.push_back(static_cast<uint8_t>(high * 16 + d));
      high = -1;
    }
  }
  return v;
}

inline std::string hex(const uint8_t* p, size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}

inline std::string hex(const std::vector<uint8_t>& v) { return hex(v.data(), v.size()); }
inline std::string hex(const std::string& bytes) {
  return hex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace ward::test
