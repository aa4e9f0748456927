// Threefish-256/512/1024, the tweakable block cipher of Skein 1.3 (key
// schedule constant 0x1bd11bdaa9fc1a22).  Blocks, keys and tweaks given as
// bytes are 64-bit words, least significant byte first.
#pragma once

#include <cstdint>

// A key and tweak prepared once; only read by the block operations, so
// several threads may share one record.
struct threefish_key {
  uint64_t state_size;   // 256, 512 or 1024: block and key size in bits
  uint64_t key[17];      // k0..k(Nw-1), then the parity word kNw
  uint64_t tweak[3];     // t0, t1, t0 ^ t1
};

// key: state_size / 64 words; tweak: 2 words.
void threefish_set_key(threefish_key* key_record, uint32_t state_size, const uint64_t* key,
                       const uint64_t* tweak);

// One block of state_size / 8 bytes; in and out may be the same buffer.  A
// record of another size writes nothing.
void threefish_encrypt_bytes(const threefish_key* key_record, const uint8_t* in, uint8_t* out);
void threefish_decrypt_bytes(const threefish_key* key_record, const uint8_t* in, uint8_t* out);

// One block of Nw words; in and out may be the same.  A record of another size
// leaves out untouched.
void threefish_encrypt_words(const threefish_key* key_record, const uint64_t* in, uint64_t* out);
void threefish_decrypt_words(const threefish_key* key_record, const uint64_t* in, uint64_t* out);

void threefish256_encrypt(const threefish_key* key_record, const uint64_t* in, uint64_t* out);
void threefish512_encrypt(const threefish_key* key_record, const uint64_t* in, uint64_t* out);
void threefish1024_encrypt(const threefish_key* key_record, const uint64_t* in, uint64_t* out);
void threefish256_decrypt(const threefish_key* key_record, const uint64_t* in, uint64_t* out);
void threefish512_decrypt(const threefish_key* key_record, const uint64_t* in, uint64_t* out);
void threefish1024_decrypt(const threefish_key* key_record, const uint64_t* in, uint64_t* out);
