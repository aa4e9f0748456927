// Private helpers of the elliptic cipher writer.
#pragma once

#include <string>

#include <wx/string.h>

// Format words (markers, identifiers, the cap word "intrinsic", filler
// blanks, hex digits) never pass through the translation lookup; messages
// do (tr, common/messages.h).
namespace ward::ellcipher::detail {

inline std::string utf8(const wxString& s) {
  const wxScopedCharBuffer b = s.utf8_str();
  return std::string(b.data(), b.length());
}

}  // namespace ward::ellcipher::detail
