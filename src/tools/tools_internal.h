// Pieces shared by the password cipher's writer and readers.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include <wx/string.h>

#include "common/cancel.h"
#include "common/messages.h"
#include "common/text_scan.h"
#include "filecipher/filecipher.h"
#include "longnumber/longnumber.h"
#include "tools/password_cipher.h"

namespace ward::tools::detail {

// Said when the user stops a run; what the run wrote is gone.
inline constexpr const char* ciph_encipher_aborted =
    "Enciphering aborted:\nno cipher file was written.";
inline constexpr const char* ciph_decipher_aborted = "Deciphering aborted:\nno file was written.";
inline ciph_outcome aborted_run(const char* text) {
  show_message(tr(text), 3);
  return ciph_outcome::aborted;
}

// The lines every header starts with: salt, algo and stretch with the
// domain name, read by the scans "salt: %400s ", "algo: %400s ",
// "stretch: %i ", "%400s " (a token longer than its width is split, as the
// scans split it).  Each failing scan shows its message; the salt is handed
// out as soon as it has been read.
struct first_lines {
  longnumber salt;
  wxString algo;
  int32_t stretch = 0;
};
bool read_first_lines(text_scan& scan, const ell_domain& domain, first_lines& out,
                      longnumber* header_salt);

// A run of hex digits (either case) as a number; false for anything else.
bool hex_number(const std::string& text, longnumber& out);

// The password as the key derivation takes it: its first 400 characters.
wxString cut_password(const wxString& password);
// K from the password, salt and stretch factor on the domain (512 bytes);
// "Fatal error in kyprep!!" when it fails.
bool derive_key(longnumber& K, const wxString& password, const longnumber& salt, int32_t stretch,
                bool legacy, const ell_domain* domain);
// Kp: a copy of K developed over its significant bytes.
void camouflage_key(const longnumber& K, longnumber& Kp);
// M: the first |K| bytes of the development of K's significant bytes
// followed by the nonce's, over a buffer of K's length.
void mac_key(const longnumber& K, const longnumber& N, longnumber& M);
// The MAC: the keyed hash of the file from start on, cut to its 48 least
// significant bytes.
bool body_mac(longnumber& mac, const wxString& path, const longnumber& M, const ciph_algo& algo,
              const wxString& mac_hash, int32_t start);
// The same MAC over `length` bytes of the file open at fd from offset
// start, on a thread of its own beside the engine.  A writer publishes the
// bytes as they stand in the file (a reader of a whole file publishes them
// all at once); result() waits for the MAC.  False from begin() or result()
// means: take body_mac from the file instead (a hash with no stream form, a
// body of another length, no thread); stop() ends the thread early.
class mac_beside {
 public:
  mac_beside(int fd, long long start, long long length, const longnumber& M,
             const ciph_algo& algo, const wxString& mac_hash);
  ~mac_beside();
  mac_beside(const mac_beside&) = delete;
  mac_beside& operator=(const mac_beside&) = delete;
  bool begin();
  void publish(long long bytes);
  void close_input();
  void stop();
  // Joins; the MAC cut to 48 bytes.
  bool result(longnumber& mac);

 private:
  static ssize_t follow(void* self, char* buf, std::size_t n);
  void run();

  const int fd_;
  const long long start_, length_;
  const uint32_t block_;
  const wxString hash_;
  longnumber key_, mac_;
  bool ok_ = false;
  std::mutex m_;
  std::condition_variable cv_;
  long long ready_ = 0, read_ = 0;
  bool closed_ = false, stopped_ = false;
  std::thread thread_;
};

// Equal values, compared without an early exit over the bytes.
bool same_mac(const longnumber& a, const longnumber& b);

// Engine values of a row.
engine_params engine_values(const ciph_algo& algo);
// The deciphered output's name: the cipher's name without its last five
// characters; the stream engines cut "_ciph", ".ciph" or their own suffix
// and refuse other names as they always do.  False when no name is left.
bool output_name(const wxString& cipher, const ciph_algo& algo, wxString& out);
// The J camouflage count of a deciphered camouflage value.
uint32_t camouflage_count(const longnumber& P);

// The key material of one run, wiped when the run ends.
struct run_keys {
  longnumber K, Kp, M;
  wxString password;
  run_keys() = default;
  run_keys(const run_keys&) = delete;
  run_keys& operator=(const run_keys&) = delete;
  ~run_keys();
};

}  // namespace ward::tools::detail
