/*
 * Scans store text held in memory from a single position that moves forward as white space,
 * literals and tokens are matched.
 */
#include "keys/store_scan.h"

namespace ward::keys {

namespace {
bool is_space(char c) {
  return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}
}  // namespace

void store_scan::ws() {
  while (pos_ < s_.size() && is_space(s_[pos_])) ++pos_;
}

bool store_scan::lit(const char* text) {
  for (const char* p = text; *p; ++p) {
    if (pos_ >= s_.size() || s_[pos_] != *p) return false;
    ++pos_;
  }
  return true;
}

bool store_scan::token(size_t max, std::string& out) {
  ws();
  size_t end = pos_;
  while (end < s_.size() && !is_space(s_[end])) ++end;
  // With max 5, "abcdef" is refused whole: out keeps its value and the reader stays at the "a".
  if (end == pos_ || end - pos_ > max) return false;
  out.assign(s_, pos_, end - pos_);
  pos_ = end;
  return true;
}

// When only the token fails, the keyword stays consumed.
bool store_scan::field(const char* keyword, size_t max, std::string& out) {
  ws();
  return lit(keyword) && token(max, out);
}

wxString from_utf8(const std::string& s) { return wxString::FromUTF8(s.data(), s.size()); }

}  // namespace ward::keys
