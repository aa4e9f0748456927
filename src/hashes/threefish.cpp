// Threefish block cipher over the shared block transformation.
#include "hashes/threefish.h"

#include "hashes/threefish_core.h"

using ward::tf::u64;

// Prepares a key record and runs single blocks through the shared transformation in either
// direction. The record holds the key words followed by their XOR with the parity constant, and
// the two tweak words followed by their XOR; block functions only read it, so it must be set
// first. Byte input is loaded into words, sent through the word functions, which choose the
// fixed-size function by state size, and stored back as bytes.
void threefish_set_key(threefish_key* r, uint32_t state_size, const uint64_t* key,
                       const uint64_t* tweak) {
  r->tweak[0] = tweak[0];
  r->tweak[1] = tweak[1];
  r->tweak[2] = tweak[0] ^ tweak[1];
  const uint32_t nw = state_size / 64;
  u64 parity = ward::tf::parity_constant;
  for (uint32_t i = 0; i < nw && i < 16; ++i) {
    r->key[i] = key[i];
    parity ^= key[i];
  }
  // The parity follows directly after the last key word, at key[8] for 512 bits, because subkeys
  // index the key modulo nw + 1. The bounds here and in the loop keep writes inside the 17 words.
  if (nw <= 16) r->key[nw] = parity;
  r->state_size = state_size;
}

// The fixed-size functions do not look at state_size, so the caller must pass a record prepared
// for the same size.
void threefish256_encrypt(const threefish_key* r, const uint64_t* in, uint64_t* out) {
  ward::tf::encrypt_block<4>(r->key, r->tweak, in, out);
}
void threefish512_encrypt(const threefish_key* r, const uint64_t* in, uint64_t* out) {
  ward::tf::encrypt_block<8>(r->key, r->tweak, in, out);
}
void threefish1024_encrypt(const threefish_key* r, const uint64_t* in, uint64_t* out) {
  ward::tf::encrypt_block<16>(r->key, r->tweak, in, out);
}
void threefish256_decrypt(const threefish_key* r, const uint64_t* in, uint64_t* out) {
  ward::tf::decrypt_block<4>(r->key, r->tweak, in, out);
}
void threefish512_decrypt(const threefish_key* r, const uint64_t* in, uint64_t* out) {
  ward::tf::decrypt_block<8>(r->key, r->tweak, in, out);
}
void threefish1024_decrypt(const threefish_key* r, const uint64_t* in, uint64_t* out) {
  ward::tf::decrypt_block<16>(r->key, r->tweak, in, out);
}

void threefish_encrypt_words(const threefish_key* r, const uint64_t* in, uint64_t* out) {
  switch (r->state_size) {
    case 256: threefish256_encrypt(r, in, out); break;
    case 512: threefish512_encrypt(r, in, out); break;
    case 1024: threefish1024_encrypt(r, in, out); break;
    default: break;
  }
}

void threefish_decrypt_words(const threefish_key* r, const uint64_t* in, uint64_t* out) {
  switch (r->state_size) {
    case 256: threefish256_decrypt(r, in, out); break;
    case 512: threefish512_decrypt(r, in, out); break;
    case 1024: threefish1024_decrypt(r, in, out); break;
    default: break;
  }
}

namespace {

bool known_size(const threefish_key* r) {
  return r->state_size == 256 || r->state_size == 512 || r->state_size == 1024;
}

// Bytes -> words -> transform -> bytes through two local blocks, so that in
// and out may alias.
template <bool Encrypt>
void transform_bytes(const threefish_key* r, const uint8_t* in, uint8_t* out) {
  // Checked before the word count is used: a larger size would overrun the 16-word blocks, and an
  // unknown one would leave b unset, since the word functions then write nothing.
  if (!known_size(r)) return;
  const int nw = static_cast<int>(r->state_size / 64);
  u64 a[16], b[16];
  for (int i = 0; i < nw; ++i) a[i] = ward::tf::load_le(in + 8 * i);
  if (Encrypt)
    threefish_encrypt_words(r, a, b);
  else
    threefish_decrypt_words(r, a, b);
  for (int i = 0; i < nw; ++i) ward::tf::store_le(out + 8 * i, b[i]);
}

}  // namespace

void threefish_encrypt_bytes(const threefish_key* r, const uint8_t* in, uint8_t* out) {
  transform_bytes<true>(r, in, out);
}

void threefish_decrypt_bytes(const threefish_key* r, const uint8_t* in, uint8_t* out) {
  transform_bytes<false>(r, in, out);
}
