#include "common/secure.h"

#include <cstring>
#include <sys/mman.h>

namespace ward {

const wchar_t* const passphrase_filler = L"sgmmfmvr xx fea gfbz";

void wipe(void* p, std::size_t n) {
  if (p && n) explicit_bzero(p, n);
}

void wipe(wxString& s) {
  for (wxString::iterator it = s.begin(); it != s.end(); ++it) *it = wxT('\0');
  s.clear();
  s.Shrink();
}

void wipe(std::string& s) {
  if (!s.empty()) explicit_bzero(&s[0], s.size());
  s.clear();
  s.shrink_to_fit();
}

void wipe(std::vector<unsigned char>& v) {
  if (!v.empty()) explicit_bzero(v.data(), v.size());
  v.clear();
  v.shrink_to_fit();
}

bool equal_bytes(const void* a, const void* b, std::size_t n) {
  const volatile unsigned char* x = static_cast<const unsigned char*>(a);
  const volatile unsigned char* y = static_cast<const unsigned char*>(b);
  unsigned char diff = 0;
  for (std::size_t i = 0; i < n; ++i) diff |= x[i] ^ y[i];
  return diff == 0;
}

bool lock_memory(const void* p, std::size_t n) { return p && n && mlock(p, n) == 0; }
void unlock_memory(const void* p, std::size_t n) {
  if (p && n) munlock(p, n);
}

}  // namespace ward
