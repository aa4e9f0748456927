// The one reader of the "keyword value" text forms (key stores, .pell and
// domain files, signatures and time stamps, settings.txt, salt.txt, .mac
// files, container headers): a width-limited scan, as fscanf's " key: %Ns"
// reads, over text held in memory.
//
// White space is ' ' and '\t' .. '\r'.  A token is a run of other bytes.
// Every token read names its width and what a longer run does (overlong).
// Nothing is copied: the text must outlive the scan.
#pragma once

#include <cstddef>
#include <string>

namespace ward {

// What a run longer than the width gives.
enum class overlong {
  refuse,          // no token; the reader passes over the whole run
  leave_standing,  // no token; the reader stays before the run
  split,           // the first width bytes; the rest is read next (%Ns)
};

class text_scan {
 public:
  explicit text_scan(const std::string& text) : s_(text) {}
  text_scan(std::string&&) = delete;

  static bool is_white(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

  // A blank of a scan format: any run of white space, also none.
  void ws();
  // Blanks and tabs only: the reader stays on its line.
  void blanks();
  bool at_end() const { return pos_ >= s_.size(); }

  // The literal where the reader stands, byte for byte.  On a mismatch the
  // matched part stays consumed, as with fscanf.
  bool lit(const char* text);
  // White space, then one token of at most width bytes (width >= 1); a
  // longer run as rule says.  False when no token stands there (white space
  // only, the end of the text, or a run the rule does not take).
  bool token(std::size_t width, overlong rule, std::string& out);
  // The same with the width in UTF-8 characters (lead bytes counted).
  bool token_utf8(std::size_t chars, overlong rule, std::string& out);
  // " keyword %Ns": white space, the keyword, the token.
  bool field(const char* keyword, std::size_t width, overlong rule, std::string& out);
  // Blanks and tabs, then a token only if one starts on this line; false
  // (out empty) when the line or the text ends first.
  bool token_in_line(std::size_t width, overlong rule, std::string& out);
  // %i: white space, an optional sign, then "0x" hex, "0" octal or decimal
  // digits, as many as fit the base; saturated at the range of long.
  bool number(long& out);
  // The text up to the next '\n' (not included); the reader passes the line
  // end.  False, the reader unmoved, when no line end follows.
  bool rest_of_line(std::string& out);

  // One byte forward (resynchronising on damaged text).
  void step() {
    if (pos_ < s_.size()) ++pos_;
  }
  std::size_t pos() const { return pos_; }
  void seek(std::size_t p) { pos_ = p < s_.size() ? p : s_.size(); }

 private:
  bool take(std::size_t end, std::size_t cut, overlong rule, std::string& out);

  const std::string& s_;
  std::size_t pos_ = 0;
};

}  // namespace ward
