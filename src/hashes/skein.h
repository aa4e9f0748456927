// Skein 1.3: Skein-256, Skein-512 and Skein-1024 in sequential mode, with the
// optional MAC key and any output length.  Every stage (key, configuration,
// message, each output block) is one UBI pass over Threefish.
//
// Results follow the Skein convention: 0 for success, 1 for a front-end
// context whose state size is not 256, 512 or 1024.
#pragma once

#include <cstdint>
#include <cstdio>

class longnumber;
class wxString;

// Size-specific contexts; the first four fields are the same in all three.
struct skein256_ctx {
  uint64_t output_bits;     // requested output length (the state size during key processing)
  uint64_t bytes_buffered;  // 0..32 message bytes held in buffer
  uint64_t t0;              // bytes of the current UBI input processed so far
  uint64_t t1;              // flags: 63 final, 62 first, 56-61 type, 55 bit padding
  uint64_t chain[4];
  uint8_t buffer[32];
};

struct skein512_ctx {
  uint64_t output_bits;
  uint64_t bytes_buffered;
  uint64_t t0;
  uint64_t t1;
  uint64_t chain[8];
  uint8_t buffer[64];
};

struct skein1024_ctx {
  uint64_t output_bits;
  uint64_t bytes_buffered;
  uint64_t t0;
  uint64_t t1;
  uint64_t chain[16];
  uint8_t buffer[128];
};

// Front end: the state size selects the engine; the chaining value reached by
// initialisation is kept so that skein_reset starts a new message under the
// same key and output length.  Owns no memory.
struct skein_ctx {
  uint64_t state_size;
  uint64_t saved_chain[16];
  union {
    skein256_ctx s256;
    skein512_ctx s512;
    skein1024_ctx s1024;
  } engine;
};

// Clears the context and stores the state size (not checked here); 0.
int skein_ctx_prepare(skein_ctx* ctx, uint32_t state_size);
int skein_init(skein_ctx* ctx, uint64_t output_bits);
// Skein-MAC; a key length of 0 is skein_init.
int skein_mac_init(skein_ctx* ctx, const uint8_t* key, uint64_t key_length, uint64_t output_bits);
// Restores the chaining value of the last initialisation and starts a new
// message (the context must have one of the three state sizes).
void skein_reset(skein_ctx* ctx);
int skein_update(skein_ctx* ctx, const uint8_t* msg, uint64_t byte_count);
// Message length in bits; a partial byte (its bits taken most significant
// first) must be the last input.
int skein_update_bits(skein_ctx* ctx, const uint8_t* msg, uint64_t bit_count);
// Writes (output_bits + 7) / 8 bytes.
int skein_final(skein_ctx* ctx, uint8_t* out);

// Size-specific engines (all return 0).
int skein256_init(skein256_ctx* ctx, uint64_t output_bits);
int skein512_init(skein512_ctx* ctx, uint64_t output_bits);
int skein1024_init(skein1024_ctx* ctx, uint64_t output_bits);
int skein256_init_ext(skein256_ctx* ctx, uint64_t output_bits, uint64_t tree_info,
                      const uint8_t* key, uint64_t key_length);
int skein512_init_ext(skein512_ctx* ctx, uint64_t output_bits, uint64_t tree_info,
                      const uint8_t* key, uint64_t key_length);
int skein1024_init_ext(skein1024_ctx* ctx, uint64_t output_bits, uint64_t tree_info,
                       const uint8_t* key, uint64_t key_length);
int skein256_update(skein256_ctx* ctx, const uint8_t* msg, uint64_t byte_count);
int skein512_update(skein512_ctx* ctx, const uint8_t* msg, uint64_t byte_count);
int skein1024_update(skein1024_ctx* ctx, const uint8_t* msg, uint64_t byte_count);
int skein256_final(skein256_ctx* ctx, uint8_t* out);
int skein512_final(skein512_ctx* ctx, uint8_t* out);
int skein1024_final(skein1024_ctx* ctx, uint8_t* out);
// Final block, then the raw chaining value (one block of bytes) in place of
// the output stage.
int skein256_final_pad(skein256_ctx* ctx, uint8_t* out);
int skein512_final_pad(skein512_ctx* ctx, uint8_t* out);
int skein1024_final_pad(skein1024_ctx* ctx, uint8_t* out);
// Output stage alone on the current chaining value.
int skein256_output(skein256_ctx* ctx, uint8_t* out);
int skein512_output(skein512_ctx* ctx, uint8_t* out);
int skein1024_output(skein1024_ctx* ctx, uint8_t* out);
// Compression over count consecutive blocks, adding add to T0 for each.
void skein256_process_block(skein256_ctx* ctx, const uint8_t* blocks, uint64_t count,
                            uint64_t add);
void skein512_process_block(skein512_ctx* ctx, const uint8_t* blocks, uint64_t count,
                            uint64_t add);
void skein1024_process_block(skein1024_ctx* ctx, const uint8_t* blocks, uint64_t count,
                             uint64_t add);

// ---- Skein-1024-1024 of files ("skein") ------------------------------------

// A negative skip counts as 0.  Result: 0 digest of a non-empty remainder;
// 3 digest of the empty message (empty file or nothing after skip); 1 open
// failed; 2 the left-out part or a later read failed; 5 the file does not
// exist.  The 128-byte digest is written only with 0 and 3.  verbose shows
// the warnings and the progress dialog.
int skein_hash_file(const wxString& file_name, uint8_t* digest, int32_t skip,
                    uint32_t buffer_size, uint8_t verbose);
// Skein-MAC-1024-1024 of a file after skip bytes (a negative skip leaves
// nothing out).  0 MAC written; 1 open failed; 2 the left-out part or a later
// read failed.
int skein_mac_file(const char* path, uint8_t* digest, uint32_t key_length, const uint8_t* key,
                   int32_t skip, uint32_t buffer_size);
// The same over the rest of an open stream: 0, or 2 when a read failed.
int skein_mac_stream(std::FILE* f, uint8_t* digest, uint32_t key_length, const uint8_t* key,
                     uint32_t buffer_size);
// The digest as a 129-byte number, digest byte 0 least significant.  True when
// the number holds it; otherwise it keeps its value (resized to 129 bytes).
bool get_lonu_hash_skein(longnumber& result, const wxString& file_name, uint8_t verbose,
                         int32_t skip);
bool get_lonu_mac_skein(longnumber& result, const wxString& file_name, uint32_t key_length,
                        const uint8_t* key, uint8_t verbose, int32_t skip);
// The MAC of the rest of an open stream, as a number; no messages.
bool get_lonu_mac_skein_stream(longnumber& result, std::FILE* f, uint32_t key_length,
                               const uint8_t* key);
