// Pieces of the inner stream: the lead-in, the stored name and the filler
// count.  Readers take everything before the first "X:" as the metainfo and
// the stored name as one word, so neither may hold "X:" or white space.
#include <cmath>

#include <wx/filename.h>

#include "common/random_source.h"
#include "ellcipher/ellcipher.h"
#include "ellcipher/ellcipher_internal.h"

namespace ward::ellcipher {

namespace {

unsigned char pool_byte() { return ward::random_byte(); }

bool holds_end_mark(const std::string& s) { return s.find("X:") != std::string::npos; }

// White space as "_", then every "X:" as "X_".
wxString carried(wxString s) {
  for (wxString::iterator it = s.begin(); it != s.end(); ++it) {
    const wxUniChar c = *it;
    if (c == ' ' || (c >= '\t' && c <= '\r')) *it = '_';
  }
  s.Replace(wxT("X:"), wxT("X_"));
  return s;
}

}  // namespace

std::string draw_lead_in() {
  std::string b(lead_in_len, '\0');
  for (char& c : b) c = (char)pool_byte();
  // A redrawn byte can form "X:" with the byte before it: pass again.
  while (holds_end_mark(b))
    for (std::size_t i = 0; i + 1 < b.size(); ++i)
      while (b[i] == 'X' && b[i + 1] == ':') {
        b[i] = (char)pool_byte();
        b[i + 1] = (char)pool_byte();
      }
  return b;
}

std::string stored_file_name(const wxString& path) {
  wxString name, ext;
  bool has_ext = false;
  wxFileName::SplitPath(path, nullptr, nullptr, &name, &ext, &has_ext, wxPATH_NATIVE);
  wxString stored = carried(name);
  if (has_ext) stored += wxT(".") + carried(ext);
  return detail::utf8(stored);
}

uint64_t filler_count(uint32_t r16, long long length, double divisor, uint32_t r8) {
  if (divisor <= 0) return 0;
  const double L = length < 1 ? 0.0 : (double)length;
  return (uint64_t)std::sqrt((double)r16 * L / divisor) + r8;
}

}  // namespace ward::ellcipher
