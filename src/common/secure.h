// Secrets: one place for wiping and locking buffers that held keys.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <wx/string.h>

namespace ward {

// Overwrites n bytes so that the compiler cannot drop the writes.
void wipe(void* p, std::size_t n);
// Overwrites every character of s in place, then empties it.
void wipe(wxString& s);
void wipe(std::string& s);
void wipe(std::vector<unsigned char>& v);
// True when the n bytes at a and b are equal; the time does not depend on
// where they differ.
bool equal_bytes(const void* a, const void* b, std::size_t n);
// Locks n bytes in memory (mlock); false when the system refuses.
bool lock_memory(const void* p, std::size_t n);
void unlock_memory(const void* p, std::size_t n);

// Filler text written over a passphrase field once its value is taken.
extern const wchar_t* const passphrase_filler;

// Owned bytes that hold a secret: kept in locked memory when the system
// allows it, wiped before every release and every move to a larger buffer.
class secret_bytes {
 public:
  secret_bytes() = default;
  // n zero bytes.
  explicit secret_bytes(std::size_t n);
  secret_bytes(const unsigned char* p, std::size_t n);
  ~secret_bytes();
  secret_bytes(const secret_bytes&) = delete;
  secret_bytes& operator=(const secret_bytes&) = delete;

  unsigned char* data() { return p_; }
  const unsigned char* data() const { return p_; }
  std::size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  void assign(const unsigned char* p, std::size_t n);
  void append(const unsigned char* p, std::size_t n);
  void push_back(unsigned char b) { append(&b, 1); }
  // Wipes the bytes; the buffer stays for reuse.
  void clear();

 private:
  void reserve(std::size_t cap);
  unsigned char* p_ = nullptr;
  std::size_t n_ = 0;
  std::size_t cap_ = 0;
};

// The UTF-8 form of s appended to out, with no copy outside out.
void append_utf8(const wxString& s, secret_bytes& out);

}  // namespace ward
