// Numbers for tests: from hex digits, most significant first, or from bytes,
// least significant first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "longnumber/longnumber.h"

namespace ward::test {

inline longnumber number_hex(const std::string& hex) {
  longnumber v;
  v.from_hex(std::wstring(hex.begin(), hex.end()));
  return v;
}

inline longnumber number_from(const std::vector<unsigned char>& bytes) {
  longnumber x;
  x.set_bytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return x;
}

}  // namespace ward::test
