// Hashing a whole file (after `skip` leading bytes) into a longnumber with the
// Vorta family, and the dispatcher that picks a hash by its identifier.
//
// Block scheme shared by the family hashes: the d hashed bytes are cut into
// n = ceil(d / s) blocks of s bytes, the short block first; the first chunk
// is padded to s bytes by P[j] = (j mod 256) XOR P[j mod g] (g bytes read);
// the first block is developed without a key and every later block is
// chained into the running value, the last one with one round more.  The s
// bytes of the final value, byte 0 least significant, become the result,
// recounted and given 4 spare zero bytes.
//
// Results: true when the number holds the hash.  False for a missing or
// unreadable file, a short read, a failed development or chain step (each
// reported), and for nothing left to hash (the result then holds the
// empty-file value).  Memory: a few blocks of s bytes whatever the file size.
#pragma once

#include <cstdint>
#include <cstdio>

#include <wx/string.h>

class longnumber;

// The value of a file with nothing to hash: the UTF-8 bytes of the (translated)
// text "Empty File. Inserting dummy value ...", first byte least significant.
void set_empty_file_value(longnumber& result);

// Hash identifiers: "Nzjab_6_2", "Vorta_3", "sha2", "sha4", "JH" go to their
// own hashers; "Vorta_x2" ... "Vorta_b" (the thirteen chained family
// hashes) are computed here with block size s = block_size (also the result
// length).  Any other identifier is hashed as "Vorta_lc".  A progress
// display moves in whole percent of the blocks when verbose.
bool get_lonu_hash(longnumber& result, const wxString& file_name, uint32_t block_size,
                   const wxString& hash_id, bool verbose, int32_t skip);

// Chained hashers of their own: "Vorta_4" (develop_e, key development 0) and
// "Vorta_5" (develop_x5 with 5 paths, key development 1, progress display).
bool get_lonu_hash_vorta_4(longnumber& result, const wxString& file_name, uint32_t block_size,
                           bool verbose, int32_t skip);
bool get_lonu_hash_vorta_5(longnumber& result, const wxString& file_name, uint32_t block_size,
                           bool verbose, int32_t skip);

// First generation: Nzjab_6_2 (kbytmix1, keyed kbytmix1_keyed) and Vorta_3
// (develop_b, keyed k_develop_b); callers pass s = 128.
bool get_lonu_hash_nzjab_6_2(longnumber& result, const wxString& file_name, int32_t block_size,
                             unsigned char verbose, int32_t skip);
bool get_lonu_hash_vorta_3(longnumber& result, const wxString& file_name, int32_t block_size,
                           unsigned char verbose, int32_t skip);
// Older Nzjab_6_2 variant (kbytmix_n first block, one more keyed round per
// block); messages always on; the result keeps exactly s bytes.
bool get_lonu_hash_nzjab_6_2_old(const wxString& file_name, longnumber& result,
                                 int32_t block_size);
// Hash over the 65-byte state, answered as decimal text ("s_65: " in front
// when prefix is 1).
bool get_lonu_hash_state65(wxString& text, const wxString& file_name, int32_t prefix,
                           unsigned char verbose);

// Key material of the keyed form of the chained family hashes (get_lonu_mac):
// raw key bytes mixed into the first chunk, developed key bytes into the
// final value.
struct family_mac_keys {
  const unsigned char* raw;
  int32_t raw_len;
  const unsigned char* developed;
  int32_t developed_len;
};

// The chained family hash over an open file of `length` bytes (the caller has
// ruled out an empty remainder): skip, read, develop, chain.  keys null gives
// the unkeyed hash of get_lonu_hash.  The file stays open.
bool family_file_hash(longnumber& result, std::FILE* file, long long length, uint32_t block_size,
                      const wxString& hash_id, bool verbose, int32_t skip,
                      const family_mac_keys* keys);
