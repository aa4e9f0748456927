// The process-wide random pool: a 2011-byte state developed with the family's
// one-way functions, an output buffer drawn from byte by byte, and its
// enciphered file randpool.rnpl.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include <wx/string.h>

class longnumber;

class randpool {
 public:
  // 1 until the pool has been loaded or primed; read by start-up and shutdown.
  unsigned char not_loaded = 1;

  static constexpr int32_t pool_size = 2011;
  // Bytes of the pool file: 32-byte nonce, then the enciphered state.
  static constexpr int32_t file_size = 32 + pool_size;

  randpool();
  ~randpool();
  randpool(const randpool&) = delete;
  randpool& operator=(const randpool&) = delete;

  // One random byte from the output buffer; the last three bytes of every
  // buffer are never handed out.  Safe from any thread.
  static unsigned char get_byte(randpool& pool);
  static void get_bytes(randpool& pool, unsigned char* out, std::size_t n);

  // Makes the pool ready (loads secrets_dir/randpool.rnpl or primes a new
  // pool from a file the user chooses); false when the user gives up.
  bool ensure_ready();
  // Remixes with the time, writes the enciphered pool to path (atomically).
  bool save(const wxString& path);
  // Loads an enciphered pool and mixes in fresh operating-system bytes; false
  // for a missing, unreadable or wrong-length file.
  bool load(const wxString& path);
  // Primes a new pool from the "Vorta_lb" hash of file and the typed text.
  bool prime(const wxString& file, const wxString& text);
  // Mixes a long pass-sentence, the time and operating-system bytes in.
  bool reseed(const wxString& text);
  // Mixes the clock into the state.
  void remix_time();
  // Resizes n to count bytes and fills them from the pool (ready first).
  bool fill_longnumber(longnumber& n, int32_t count);

 private:
  friend struct randpool_test_access;
  bool mix_in(const unsigned char* data, int32_t length);
  bool develop_output();
  void seed_from_os();
  unsigned char next_byte();

  std::mutex lock_;
  unsigned char state_[pool_size];
  unsigned char out_[pool_size];
  int32_t pos_ = 0;
  int32_t out_len_ = 0;
  uint64_t counter_ = 0;
};

extern randpool global_pool;

namespace ward {
// Makes global_pool the source of ward::random_bytes; start-up calls it
// first.  Draws follow the scripted source of common/random_source.h.
void install_global_pool();
}  // namespace ward
