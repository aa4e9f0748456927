// SHA-256 and SHA-512 of files (OpenSSL libcrypto), as raw digests and as numbers
// ("sha2" and "sha4"), and the keyed form HMAC(key, SHA-2(file)).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class longnumber;
class wxString;

// Digest of the file after skip leading bytes.  out: 32 bytes (SHA-224 fills
// 28) or 64 (SHA-384 fills 48); a negative skip counts as 0.  Result: 0
// success; 1 the file did not open; 2 the file ended inside the leading part
// or a read failed.
int sha2_file_skip(const char* path, uint8_t* out, int is224, int32_t skip);
int sha4_file_skip(const char* path, uint8_t* out, int is384, int32_t skip);

// One-shot HMAC-SHA-256 (bits 256) or HMAC-SHA-512 (512); 0 on success.
int hmac_sha_bytes(int bits, const uint8_t* key, size_t key_length, const uint8_t* msg,
                   size_t length, uint8_t* out);

// bits 256 or 512 (others are refused): the digest as a number of 33 or 65 bytes, digest byte 0
// least significant.  True when the number holds
// the digest; otherwise it keeps its earlier value (resized).
bool get_lonu_hash_sha(longnumber& result, const wxString& file_name, int bits, bool verbose,
                       int32_t skip);
// HMAC-SHA-256/512 keyed by the key's whole allocation (least significant byte
// first) over the file's digest, as a number of 34 or 66 bytes.  On failure
// the number is zero.
bool get_lonu_hmac_sha(longnumber& result, const wxString& file_name, const longnumber& key,
                       int bits, bool verbose, int32_t skip);
// The same over the rest of an open stream.
bool get_lonu_hmac_sha_stream(longnumber& result, std::FILE* f, const longnumber& key, int bits);
// The same over n bytes held in memory.
bool get_lonu_hmac_sha_bytes(longnumber& result, const uint8_t* data, size_t n,
                             const longnumber& key, int bits);
