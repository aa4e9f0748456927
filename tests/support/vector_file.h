// Reader for the known-answer files in tests/data: blocks of "field = value"
// lines separated by blank lines, "#" comments, hex byte strings
// (support/hex.h).
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/hex.h"

namespace ward::test {

using vector_record = std::map<std::string, std::string>;

// Carriage returns go too, so files with CRLF line ends read the same.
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
      // Several blank lines in a row add no empty records.
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
      continue;
    }
    // A comment inside a block does not end it.
    if (t[0] == '#') continue;
    const auto eq = t.find('=');
    if (eq == std::string::npos) continue;
    // Splits at the first "=", so later ones stay in the value; a field repeated within a block
    // keeps its last value.
    cur[trim(t.substr(0, eq))] = trim(t.substr(eq + 1));
  }
  // The last block may end at the end of the file without a blank line.
  if (!cur.empty()) out.push_back(cur);
  return out;
}

}  // namespace ward::test
