// Reading store text the way the store readers scan it with fscanf, but
// over text held in memory and with whole tokens: a token longer than the
// reader's width is not read at all, so it can never match by its prefix.
#pragma once

#include <cstddef>
#include <string>

#include <wx/string.h>

namespace ward::keys {

class store_scan {
 public:
  explicit store_scan(const std::string& text) : s_(text) {}
  // A blank in a scan format: any run of white space.
  void ws();
  // A literal where the reader stands; on a mismatch the matched part stays
  // consumed, as with fscanf.
  bool lit(const char* text);
  // %Ns: white space, then one token of at most max bytes.  A longer token
  // (or none) gives false and leaves the reader at the token's start.
  bool token(size_t max, std::string& out);
  // " keyword %Ns": white space, the keyword, the token.
  bool field(const char* keyword, size_t max, std::string& out);
  bool at_end() const { return pos_ >= s_.size(); }
  // One byte forward (resynchronising on damaged text).
  void step() {
    if (pos_ < s_.size()) ++pos_;
  }

 private:
  const std::string& s_;
  size_t pos_ = 0;
};

wxString from_utf8(const std::string& s);
// The translated text of a message.

}  // namespace ward::keys
