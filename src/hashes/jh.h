// JH (final round-3 version) with digests of 224, 256, 384 and 512 bits:
// 1024-bit chaining value, 512-bit blocks, compression F8 over the 42-round
// bijection E8.  Message lengths are in bits.
#pragma once

#include <cstdint>
#include <cstdio>

class longnumber;
class wxString;

struct jh_state {
  int32_t hash_bits;      // 224, 256, 384 or 512
  uint64_t data_bits;     // message bits fed so far
  uint64_t buffer_bits;   // bits waiting in block (below 512 between calls)
  alignas(16) uint64_t chain[16];  // H; byte i of the words is byte i of H
  uint8_t block[64];
};

// All return 0 (jh_hash: 2 for an unknown digest size).
int jh_init(jh_state* state, int32_t hash_bits);
// Every call but the last must carry a whole number of bytes; the bits of a
// partial last byte are its most significant ones, the rest zero.
int jh_update(jh_state* state, const uint8_t* data, uint64_t bit_count);
// Writes hash_bits / 8 bytes.
int jh_final(jh_state* state, uint8_t* digest);
void jh_f8(jh_state* state);
void jh_e8(jh_state* state);
int jh_hash(int32_t hash_bits, const uint8_t* data, uint64_t bit_count, uint8_t* digest);

// ---- JH of files ("JH") ---------------------------------------------------------

// JH of the file after skip bytes (a negative skip counts as 0).  Result: 0
// digest written; 1 the file cannot be opened; 2 the file ended inside the
// left-out part, a read failed, or the digest size is neither 256 nor 512.
int jh_hash_file(int32_t hash_bits, const char* path, uint8_t* digest, int32_t skip,
                 uint32_t buffer_size);
// Keyed form: JH(inner block || file) co-developed with the outer block, both
// blocks developed from the key's significant bytes.  3 a key block cannot be
// made; 4 the final co-development failed; otherwise as jh_hash_file.
int jh_mac_file(const longnumber& key, int32_t hash_bits, const char* path, uint8_t* digest,
                int32_t skip, uint32_t buffer_size);
// The digest as a number of 33 (256 bits) or 65 bytes, digest byte 0 least
// significant.  True when the number holds it; otherwise it keeps its value.
bool get_lonu_hash_jh(longnumber& result, const wxString& file_name, int32_t hash_bits,
                      uint8_t verbose, int32_t skip);
bool get_lonu_mac_jh(longnumber& result, const longnumber& key, const wxString& file_name,
                     int32_t hash_bits, uint8_t verbose, int32_t skip);
// The keyed form over the rest of an open stream, as a number.
bool get_lonu_mac_jh_stream(longnumber& result, const longnumber& key, std::FILE* f,
                            int32_t hash_bits);
