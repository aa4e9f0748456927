// The NADA cap: every format mark of a cipher file's header hidden under a
// keystream keyed from the recipient's point (intrinsic) or a cap word.
//
// The cap keys and counter starts are described byte by byte in
// docs/formats.md ("NADA cap keys"); tests/data/kyprep_vectors.txt freezes
// them.
#pragma once

#include <cstdint>

#include <wx/string.h>

class ell_domain;
class ell_point;
class ell_pubkey;
class longnumber;

inline constexpr uint32_t cap_salt_len = 256;
inline constexpr uint32_t cap_counter_len = 512;
inline constexpr uint32_t cap_key_len = 512;
inline constexpr uint32_t decap_max_header = 3000;

// Intrinsic cap key from the record's point; then the counter's first
// counter_len bytes are replaced by a development of counter and cap key.
bool cap_prep_pubkey(const ell_pubkey& key, longnumber& counter, uint32_t counter_len,
                     longnumber& cap_key, uint32_t cap_key_len_bytes);
// Extrinsic cap key from the cap word and the first 256 salt bytes, stretched
// on dom (legacy: kyprep with one byte per character, else kyprep_long); then
// the counter as cap_prep_pubkey.
bool cap_prep_stretched(const wxString& word, const longnumber& salt, longnumber& counter,
                        uint32_t counter_len, longnumber& cap_key, const ell_domain& dom,
                        int32_t factor, uint32_t cap_key_len_bytes, int legacy);

// The cap keystream: block n is k_develop_v4_memblo over the counter after
// its n-th increment (512 bytes, cap key as key, 2 rounds, function 13).
class cap_keystream {
 public:
  // counter: the prepared counter (changed as the stream runs).
  cap_keystream(longnumber& counter, const longnumber& cap_key);
  ~cap_keystream();
  cap_keystream(const cap_keystream&) = delete;
  cap_keystream& operator=(const cap_keystream&) = delete;
  // The next keystream byte; false when a block cannot be made.
  bool next(unsigned char& b);

 private:
  bool refill();
  longnumber& counter_;
  const longnumber& key_;
  unsigned char block_[cap_counter_len];
  uint32_t pos_;
};

// Removes a NADA cap from the capped file into the snippet (through the end
// mark, at most 3000 bytes; with header_only 0 the rest of the file follows
// unchanged).  cap_len := salt + counter + decapped bytes.  1 or 0.
int decap_file(const wxString& word, const wxString& capped_path, const wxString& snippet_path,
               const wxString& end_mark, const ell_point& recipient, uint32_t& cap_len,
               int verbose, int header_only, int legacy);
