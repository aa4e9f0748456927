#include "common/secure.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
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

secret_bytes::secret_bytes(std::size_t n) {
  reserve(n);
  if (n) std::memset(p_, 0, n);
  n_ = n;
}

secret_bytes::secret_bytes(const unsigned char* p, std::size_t n) { assign(p, n); }

secret_bytes::~secret_bytes() {
  if (!p_) return;
  wipe(p_, cap_);
  unlock_memory(p_, cap_);
  std::free(p_);
}

void secret_bytes::reserve(std::size_t cap) {
  if (cap <= cap_) return;
  std::size_t grown = cap_ ? cap_ * 2 : 64;
  if (grown < cap) grown = cap;
  unsigned char* q = static_cast<unsigned char*>(std::calloc(grown, 1));
  if (!q) throw std::bad_alloc();
  lock_memory(q, grown);  // best effort: a refusal leaves the bytes unlocked
  if (n_) std::memcpy(q, p_, n_);
  if (p_) {
    wipe(p_, cap_);
    unlock_memory(p_, cap_);
    std::free(p_);
  }
  p_ = q;
  cap_ = grown;
}

void secret_bytes::assign(const unsigned char* p, std::size_t n) {
  clear();
  append(p, n);
}

void secret_bytes::append(const unsigned char* p, std::size_t n) {
  if (!n) return;
  reserve(n_ + n);
  std::memcpy(p_ + n_, p, n);
  n_ += n;
}

void secret_bytes::clear() {
  if (p_) wipe(p_, cap_);
  n_ = 0;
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
