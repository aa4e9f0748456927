// Skein 1.3 engines and front end.
#include "hashes/skein.h"

#include <cstring>

#include "hashes/threefish_core.h"

using ward::tf::u64;

namespace {

// Runs each Skein stage through one compression loop: a stage sets the two tweak words and empties
// the buffer, input is compressed block by block with the last block held back, and a final step
// compresses that block with the final flag. The chaining value carries the result of one stage
// into the next, so the order is optional key, configuration, message, output. The front end picks
// an engine by state size and keeps the chaining value reached after configuration, so a reset can
// go straight to a new message. A context must be initialised before it takes input.
constexpr u64 flag_first = 1ULL << 62;
constexpr u64 flag_final = 1ULL << 63;
constexpr u64 flag_bit_pad = 1ULL << 55;
// The type occupies bits 56 to 61, so 0 for the key sets none of them and 63 for output sets all
// six. A message stage starts with T1 = 0x7000000000000000, which is type 48 plus flag_first.
constexpr u64 type_key = 0ULL << 56;
constexpr u64 type_config = 4ULL << 56;
constexpr u64 type_message = 48ULL << 56;
constexpr u64 type_output = 63ULL << 56;

template <class Ctx>
struct words_of;
template <>
struct words_of<skein256_ctx> {
  static constexpr int value = 4;
};
template <>
struct words_of<skein512_ctx> {
  static constexpr int value = 8;
};
template <>
struct words_of<skein1024_ctx> {
  static constexpr int value = 16;
};

// UBI compression: for each block, T0 += add, then
// chain = Threefish(key = chain, tweak = (T0, T1), block) ^ block.
template <class Ctx>
void process_blocks(Ctx* c, const uint8_t* blk, uint64_t count, uint64_t add) {
  constexpr int nw = words_of<Ctx>::value;
  u64 ks[nw + 1], ts[3], w[nw];
  u64 t0 = c->t0, t1 = c->t1;
  // The body runs before the count is tested, so count must be at least 1; a 0 would wrap round to
  // a huge number.
  do {
    // T0 must already include this block when it is encrypted. A 100-byte Skein-512 message uses
    // 64 for its first block and 100 for its second, so padding is not counted.
    t0 += add;
    u64 parity = ward::tf::parity_constant;
    for (int i = 0; i < nw; ++i) {
      // The chaining value is the key and changes with each block, so the key words and their
      // parity are rebuilt every time round.
      ks[i] = c->chain[i];
      parity ^= ks[i];
    }
    ks[nw] = parity;
    ts[0] = t0;
    ts[1] = t1;
    ts[2] = t0 ^ t1;
    for (int i = 0; i < nw; ++i) w[i] = ward::tf::load_le(blk + 8 * i);
    ward::tf::encrypt_block<nw>(ks, ts, w, c->chain);
    // The cipher wrote its result over the chaining value, while w still holds the plaintext block
    // for this XOR.
    for (int i = 0; i < nw; ++i) c->chain[i] ^= w[i];
    // Only the first block of a stage carries the first flag; storing t1 back at the end keeps it
    // cleared for later calls.
    t1 &= ~flag_first;
    blk += 8 * nw;
  } while (--count);
  c->t0 = t0;
  c->t1 = t1;
}

// Leaves the chaining value alone, since that is what links this stage to the one before.
template <class Ctx>
void start_stage(Ctx* c, u64 type_flags) {
  c->t0 = 0;
  c->t1 = type_flags;
  c->bytes_buffered = 0;
}

// The last block of the input, even when full, stays buffered for final.
template <class Ctx>
void update(Ctx* c, const uint8_t* msg, uint64_t n) {
  constexpr uint64_t B = 8 * words_of<Ctx>::value;
  // With B = 64, 10 bytes buffered and n = 150, 54 bytes complete the buffer, one block is
  // compressed straight from msg and 32 bytes stay buffered. A total of exactly B is only
  // buffered, because it may be the last block and need the final flag.
  if (n + c->bytes_buffered > B) {
    if (c->bytes_buffered) {
      const uint64_t fill = B - c->bytes_buffered;
      if (fill) {
        std::memcpy(c->buffer + c->bytes_buffered, msg, fill);
        n -= fill;
        msg += fill;
      }
      process_blocks(c, c->buffer, 1, B);
      c->bytes_buffered = 0;
    }
    if (n > B) {
      // Subtracting 1 leaves 1 to B bytes over: n = 128 with B = 64 gives one block and keeps 64
      // bytes, not zero.
      const uint64_t blocks = (n - 1) / B;
      process_blocks(c, msg, blocks, B);
      n -= blocks * B;
      msg += blocks * B;
    }
  }
  if (n) {
    std::memcpy(c->buffer + c->bytes_buffered, msg, n);
    c->bytes_buffered += n;
  }
}

// Zeroes the unused tail of the buffer, but adds only the buffered byte count to T0. An empty
// message still compresses one block of zeros, with T0 = 0.
template <class Ctx>
void final_block(Ctx* c) {
  constexpr uint64_t B = 8 * words_of<Ctx>::value;
  c->t1 |= flag_final;
  if (c->bytes_buffered < B) std::memset(c->buffer + c->bytes_buffered, 0, B - c->bytes_buffered);
  process_blocks(c, c->buffer, 1, c->bytes_buffered);
}

// Output(G, i) for i = 0, 1, ... until (output_bits + 7) / 8 bytes are out.
template <class Ctx>
void output_stage(Ctx* c, uint8_t* out) {
  constexpr int nw = words_of<Ctx>::value;
  constexpr uint64_t B = 8 * nw;
  // Rounds up to whole bytes: 1025 bits give 129 bytes, which Skein-1024 produces as one full
  // block and one byte of a second.
  const uint64_t total = (c->output_bits + 7) / 8;
  // Each output block must start from the same chaining value, yet compression overwrites it, so
  // it is kept here and put back after each block.
  u64 kept[nw];
  std::memcpy(kept, c->chain, sizeof kept);
  std::memset(c->buffer, 0, B);
  for (uint64_t i = 0; i * B < total; ++i) {
    ward::tf::store_le(c->buffer, i);
    start_stage(c, type_output | flag_first | flag_final);
    // The input of an output block is the 8-byte counter alone, so T0 becomes 8 whatever the block
    // size.
    process_blocks(c, c->buffer, 1, 8);
    const uint64_t n = total - i * B < B ? total - i * B : B;
    // A whole block is serialised here first, so a short last piece does not write past the end of
    // out.
    uint8_t block[B];
    for (int k = 0; k < nw; ++k) ward::tf::store_le(block + 8 * k, c->chain[k]);
    std::memcpy(out + i * B, block, n);
    std::memcpy(c->chain, kept, sizeof kept);
  }
}

// Writes a full block whatever output_bits says, which is what the key stage needs to fill the
// chaining value.
template <class Ctx>
void final_pad(Ctx* c, uint8_t* out) {
  constexpr int nw = words_of<Ctx>::value;
  final_block(c);
  for (int k = 0; k < nw; ++k) ward::tf::store_le(out + 8 * k, c->chain[k]);
}

// Configuration block: "SHA3", version 1, output bits, tree information.
template <class Ctx>
void config_stage(Ctx* c, uint64_t output_bits, uint64_t tree_info) {
  constexpr uint64_t B = 8 * words_of<Ctx>::value;
  c->output_bits = output_bits;
  start_stage(c, type_config | flag_first | flag_final);
  uint8_t cfg[B];
  std::memset(cfg, 0, B);
  ward::tf::store_le(cfg, 0x0000000133414853ULL);
  ward::tf::store_le(cfg + 8, output_bits);
  ward::tf::store_le(cfg + 16, tree_info);
  // The configuration counts as 32 bytes for all sizes; in the larger blocks the rest is zero
  // padding.
  process_blocks(c, cfg, 1, 32);
}

template <class Ctx>
void init_ext(Ctx* c, uint64_t output_bits, uint64_t tree_info, const uint8_t* key,
              uint64_t key_length) {
  constexpr int nw = words_of<Ctx>::value;
  std::memset(c->chain, 0, sizeof c->chain);
  // With a length of 0 the key stage is left out and key is not read, so it may be null.
  if (key_length > 0) {
    uint8_t keyed[8 * nw];
    c->output_bits = 64 * nw;
    start_stage(c, type_key | flag_first);
    update(c, key, key_length);
    final_pad(c, keyed);
    for (int k = 0; k < nw; ++k) c->chain[k] = ward::tf::load_le(keyed + 8 * k);
  }
  config_stage(c, output_bits, tree_info);
  start_stage(c, type_message | flag_first);
}

template <class Ctx>
void final_out(Ctx* c, uint8_t* out) {
  final_block(c);
  output_stage(c, out);
}

}  // namespace

// ---- size-specific engines --------------------------------------------------

#define WARD_SKEIN_ENGINE(N)                                                                   \
  int skein##N##_init_ext(skein##N##_ctx* c, uint64_t bits, uint64_t tree, const uint8_t* key, \
                          uint64_t key_length) {                                               \
    init_ext(c, bits, tree, key, key_length);                                                  \
    return 0;                                                                                  \
  }                                                                                            \
  int skein##N##_init(skein##N##_ctx* c, uint64_t bits) {                                      \
    init_ext(c, bits, 0, nullptr, 0);                                                          \
    return 0;                                                                                  \
  }                                                                                            \
  int skein##N##_update(skein##N##_ctx* c, const uint8_t* msg, uint64_t n) {                   \
    update(c, msg, n);                                                                         \
    return 0;                                                                                  \
  }                                                                                            \
  int skein##N##_final(skein##N##_ctx* c, uint8_t* out) {                                      \
    final_out(c, out);                                                                         \
    return 0;                                                                                  \
  }                                                                                            \
  int skein##N##_final_pad(skein##N##_ctx* c, uint8_t* out) {                                  \
    final_pad(c, out);                                                                         \
    return 0;                                                                                  \
  }                                                                                            \
  int skein##N##_output(skein##N##_ctx* c, uint8_t* out) {                                     \
    output_stage(c, out);                                                                      \
    return 0;                                                                                  \
  }                                                                                            \
  void skein##N##_process_block(skein##N##_ctx* c, const uint8_t* blocks, uint64_t count,      \
                                uint64_t add) {                                                \
    if (count) process_blocks(c, blocks, count, add);                                          \
  }

// The context type fixes the size here, so these functions need no size check. The process_block
// form accepts a count of 0 as nothing to do.
WARD_SKEIN_ENGINE(256)
WARD_SKEIN_ENGINE(512)
WARD_SKEIN_ENGINE(1024)
#undef WARD_SKEIN_ENGINE

// ---- front end ----------------------------------------------------------------

namespace {

// Calls f with the engine context of the state size; false for another size.
template <class F>
bool with_engine(skein_ctx* ctx, F&& f) {
  // The state size also says which union member is live, so it must not change after
  // initialisation.
  switch (ctx->state_size) {
    case 256: f(&ctx->engine.s256); return true;
    case 512: f(&ctx->engine.s512); return true;
    case 1024: f(&ctx->engine.s1024); return true;
    default: return false;
  }
}

}  // namespace

// Must come before initialisation, which reads the state size to choose the engine.
int skein_ctx_prepare(skein_ctx* ctx, uint32_t state_size) {
  std::memset(ctx, 0, sizeof *ctx);
  ctx->state_size = state_size;
  return 0;
}

int skein_mac_init(skein_ctx* ctx, const uint8_t* key, uint64_t key_length, uint64_t bits) {
  const bool ok = with_engine(ctx, [&](auto* e) {
    init_ext(e, bits, 0, key, key_length);
    // Taken after configuration and before any message byte; it copies 32, 64 or 128 bytes, and
    // saved_chain has room for the largest.
    std::memcpy(ctx->saved_chain, e->chain, sizeof e->chain);
  });
  return ok ? 0 : 1;
}

int skein_init(skein_ctx* ctx, uint64_t bits) { return skein_mac_init(ctx, nullptr, 0, bits); }

// The output length is still in the engine, as neither message input nor finalising changes it.
void skein_reset(skein_ctx* ctx) {
  with_engine(ctx, [&](auto* e) {
    std::memcpy(e->chain, ctx->saved_chain, sizeof e->chain);
    start_stage(e, type_message | flag_first);
  });
}

int skein_update(skein_ctx* ctx, const uint8_t* msg, uint64_t n) {
  return with_engine(ctx, [&](auto* e) { update(e, msg, n); }) ? 0 : 1;
}

// The k message bits of the last byte stay (most significant first), the
// next bit becomes 1, the rest 0, and the bit-padding flag is set.
int skein_update_bits(skein_ctx* ctx, const uint8_t* msg, uint64_t bits) {
  if ((bits & 7) == 0) return skein_update(ctx, msg, bits >> 3);
  // The partial byte goes in as a whole byte. Non-empty input always leaves at least one byte
  // buffered, so it can still be edited below.
  skein_update(ctx, msg, (bits >> 3) + 1);
  with_engine(ctx, [&](auto* e) {
    // Set only after the update, which may have compressed earlier blocks; those must not carry
    // this flag.
    e->t1 |= flag_bit_pad;
    // For 11 bits, 3 belong to the last byte and m is 0x10: a byte 0xA7 is masked to 0xA0 and
    // becomes 0xB0.
    const uint8_t m = static_cast<uint8_t>(1u << (7 - (bits & 7)));
    uint8_t& last = e->buffer[e->bytes_buffered - 1];
    last = static_cast<uint8_t>((last & (256 - m)) | m);
  });
  return 0;
}

int skein_final(skein_ctx* ctx, uint8_t* out) {
  return with_engine(ctx, [&](auto* e) { final_out(e, out); }) ? 0 : 1;
}
