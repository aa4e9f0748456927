// Reader for the known-answer files in tests/data: blocks of "field = value"
// lines separated by blank lines, "#" comments, hex byte strings.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace ward::test {

using vector_record = std::map<std::string, std::string>;

inline std::string trim(const std::string& s) {
  const auto a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return std::string();
  const auto b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

inline std::vector<vector_record> read_vectors(const std::string& name) {
  std::ifstream in(std::string(WARD_TEST_DATA) + "/" + name);
  if (!in) throw std::runtime_error("missing vector file " + name);
  std::vector<vector_record> out;
  vector_record cur;
  std::string line;
  while (std::getline(in, line)) {
    const std::string t = trim(line);
    if (t.empty()) {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
      continue;
    }
    if (t[0] == '#') continue;
    const auto eq = t.find('=');
    if (eq == std::string::npos) continue;
    cur[trim(t.substr(0, eq))] = trim(t.substr(eq + 1));
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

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
