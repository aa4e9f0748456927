/*
 * Walks a position forward through text held in memory and hands out tokens, numbers and lines.
 * The token readers find the end of a run and the cut its width allows, then leave it to take() to
 * apply the overlong rule and move the position. A failed read may still have moved past white
 * space or a keyword, so a caller that wants to retry saves pos() and goes back with seek().
 */
#include "common/text_scan.h"

#include <climits>

namespace ward {

namespace {

bool is_lead_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// 99 lies above every base used, so the one test against base also ends a number at a non-digit.
int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

}  // namespace

void text_scan::ws() {
  while (pos_ < s_.size() && is_white(s_[pos_])) ++pos_;
}

void text_scan::blanks() {
  while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
}

bool text_scan::lit(const char* text) {
  for (const char* p = text; *p; ++p) {
    if (pos_ >= s_.size() || s_[pos_] != *p) return false;
    ++pos_;
  }
  return true;
}

// The run pos_ .. end stands; cut is where the width ends it (end when it
// fits).
bool text_scan::take(std::size_t end, std::size_t cut, overlong rule, std::string& out) {
  if (end == pos_) return false;
  if (cut == end) {
    out.assign(s_, pos_, end - pos_);
    pos_ = end;
    return true;
  }
  switch (rule) {
    case overlong::refuse:
      pos_ = end;
      return false;
    case overlong::leave_standing:
      return false;
    case overlong::split:
      // A cut at the start would return an empty token without moving, and a caller's loop would
      // never end.
      if (cut == pos_) return false;
      out.assign(s_, pos_, cut - pos_);
      pos_ = cut;
      return true;
  }
  return false;
}

bool text_scan::token(std::size_t width, overlong rule, std::string& out) {
  ws();
  std::size_t end = pos_;
  while (end < s_.size() && !is_white(s_[end])) ++end;
  const std::size_t cut = end - pos_ > width ? pos_ + width : end;
  return take(end, cut, rule, out);
}

bool text_scan::token_utf8(std::size_t chars, overlong rule, std::string& out) {
  ws();
  std::size_t end = pos_;
  while (end < s_.size() && !is_white(s_[end])) ++end;
  std::size_t cut = pos_, counted = 0;
  for (; cut < end; ++cut) {
    if (is_lead_byte(s_[cut])) {
      // Stopping only at the next lead byte keeps the continuation bytes of the last counted
      // character with it, so no character is cut in half.
      if (counted == chars) break;
      ++counted;
    }
  }
  return take(end, cut, rule, out);
}

bool text_scan::field(const char* keyword, std::size_t width, overlong rule, std::string& out) {
  ws();
  return lit(keyword) && token(width, rule, out);
}

bool text_scan::token_in_line(std::size_t width, overlong rule, std::string& out) {
  blanks();
  out.clear();
  // Tested before token(), whose ws() would cross the line end and take a token from the next
  // line.
  if (at_end() || is_white(s_[pos_])) return false;
  return token(width, rule, out);
}

bool text_scan::number(long& out) {
  ws();
  std::size_t p = pos_;
  bool negative = false;
  if (p < s_.size() && (s_[p] == '+' || s_[p] == '-')) negative = s_[p++] == '-';
  int base = 10;
  if (p < s_.size() && s_[p] == '0') {
    base = 8;
    // Without a hex digit after it, "0x" reads as octal 0 and the reader stays before the 'x'.
    if (p + 2 < s_.size() && (s_[p + 1] == 'x' || s_[p + 1] == 'X') &&
        digit_value(s_[p + 2]) < 16) {
      base = 16;
      p += 2;
    }
  }
  const std::size_t first = p;
  const unsigned long long limit = static_cast<unsigned long long>(LONG_MAX) + (negative ? 1 : 0);
  unsigned long long v = 0;
  for (; p < s_.size() && digit_value(s_[p]) < base; ++p) {
    const unsigned d = static_cast<unsigned>(digit_value(s_[p]));
    // The division tests for overflow before multiplying. Once v is at limit it stays there while
    // the remaining digits are still consumed.
    v = v > (limit - d) / static_cast<unsigned>(base) ? limit : v * static_cast<unsigned>(base) + d;
  }
  if (p == first) return false;
  pos_ = p;
  if (!negative)
    out = static_cast<long>(v);
  else
    out = v > static_cast<unsigned long long>(LONG_MAX) ? LONG_MIN : -static_cast<long>(v);
  return true;
}

bool text_scan::rest_of_line(std::string& out) {
  const std::size_t nl = s_.find('\n', pos_);
  if (nl == std::string::npos) return false;
  // Only '\n' ends the line, so a '\r' before it stays in out.
  out.assign(s_, pos_, nl - pos_);
  pos_ = nl + 1;
  return true;
}

}  // namespace ward
