// A number from its hex digits, most significant first.
#pragma once

#include <string>

#include "longnumber/longnumber.h"

namespace ward::test {

inline longnumber number_hex(const std::string& hex) {
  longnumber v;
  v.from_hex(std::wstring(hex.begin(), hex.end()));
  return v;
}

}  // namespace ward::test
