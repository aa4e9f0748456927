#include "common/secure.h"

#include <cstdint>

namespace ward {

const wchar_t* const passphrase_filler = L"sgmmfmvr xx fea gfbz";

void wipe(wxString& s) {
  for (wxString::iterator it = s.begin(); it != s.end(); ++it) *it = wxT('\0');
  s.clear();
  s.Shrink();
}

// The whole room is wiped, also what lies beyond the size.
void wipe(std::string& s) {
  s.resize(s.capacity());
  wipe(&s[0], s.size());
  s.clear();
  s.shrink_to_fit();
}

void wipe(std::vector<unsigned char>& v) {
  v.resize(v.capacity());
  wipe(v.data(), v.size());
  v.clear();
  v.shrink_to_fit();
}

void append_utf8(const wxString& s, secret_bytes& out) {
  for (wxString::const_iterator it = s.begin(); it != s.end(); ++it) {
    uint32_t c = static_cast<uint32_t>((*it).GetValue());
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    unsigned char b[4];
    std::size_t n;
    if (c < 0x80) {
      b[0] = static_cast<unsigned char>(c);
      n = 1;
    } else if (c < 0x800) {
      b[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
      b[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
      n = 2;
    } else if (c < 0x10000) {
      b[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
      b[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
      b[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
      n = 3;
    } else {
      b[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
      b[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
      b[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
      b[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
      n = 4;
    }
    out.append(b, n);
    wipe(b, sizeof b);
  }
}

}  // namespace ward
