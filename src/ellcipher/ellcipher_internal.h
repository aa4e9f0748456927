// Private helpers of the elliptic cipher writer.
#pragma once

#include <string>

#include <wx/intl.h>
#include <wx/string.h>

namespace ward::ellcipher::detail {

// The translated text of a message.  Format words (markers, identifiers, the
// cap word "intrinsic", filler blanks) never pass through here.
inline wxString tr(const char* text) { return wxGetTranslation(wxString::FromUTF8(text)); }

inline std::string utf8(const wxString& s) {
  const wxScopedCharBuffer b = s.utf8_str();
  return std::string(b.data(), b.length());
}

}  // namespace ward::ellcipher::detail
