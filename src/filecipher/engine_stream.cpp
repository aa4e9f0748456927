// The keystream engines (counter, light, Threefish, chimera) and the dispatch
// of the stream level by identifier.
//
// Body: the stored initial value, then (16 zero bytes || plaintext) XOR the
// keystream from block 0 on.  No padding; body = stored + 16 + n bytes.
#include <algorithm>
#include <vector>

#include "common/secure.h"
#include "filecipher/filecipher_internal.h"

namespace ward {

namespace {

using fc::check_bytes;

// The stored initial value, the 16 check bytes, then the data XOR the
// keystream from position 16 on, in chunks.
cipher_status stream_cipher(const cipher_entry& e, const unsigned char* key, int32_t keylen,
                            const engine_params& p, byte_source& in, byte_sink& out,
                            bool enciphering) {
  cipher_status st;
  // A null keystream means the key or parameters were not accepted; st then carries the reason and
  // nothing has been read or written yet.
  std::unique_ptr<fc::keystream> ks = fc::make_keystream(e, key, keylen, p, st);
  if (!ks) return st;
  // A body that is too short and one whose check bytes do not match end here alike, with one
  // message and wrong_key.
  auto refuse = [&]() {
    fc::news(p, "Could not decipher file");
    return cipher_status::wrong_key;
  };
  const std::size_t B = ks->block_size();
  // The chunk is the largest multiple of the block size within chunk_bytes, and at least one
  // block. With blocks of 128, a chunk_bytes of 1000 would give 7 * 128 = 896; a block longer than
  // chunk_bytes gives one whole block.
  const std::size_t cap = std::max<std::size_t>(1, fc::chunk_bytes / B) * B;
  std::vector<unsigned char> stored(ks->stored_size()), pad(B);
  // Enciphering leaves these at zero, so the XOR below turns them into the first keystream bytes;
  // deciphering reads them from the body.
  unsigned char check[check_bytes] = {};
  if (enciphering) {
    if (!ks->seal(stored.data())) return cipher_status::failed;
    if (!out.write(stored.data(), stored.size())) return cipher_status::write_failed;
  } else {
    // The stored value comes before the check bytes and both must be complete. A short read counts
    // as wrong_key unless the source itself reports a failure.
    if (fc::read_full(in, stored.data(), stored.size()) < stored.size() ||
        fc::read_full(in, check, check_bytes) < check_bytes)
      return in.failed() ? cipher_status::read_failed : refuse();
    // Like seal on the other path, this must come before the first fill, since the keystream
    // depends on the stored value.
    if (!ks->open(stored.data())) return cipher_status::failed;
  }
  if (!ks->fill(0, 1, pad.data())) return cipher_status::failed;
  // Gathers the bits of all check bytes after the XOR. When deciphering, 0x5A against pad 0x5A
  // adds nothing, while 0x5B against 0x5A leaves 1 and the body is refused.
  unsigned char any = 0;
  for (std::size_t i = 0; i < check_bytes; ++i) {
    check[i] ^= pad[i];
    any |= check[i];
  }
  if (enciphering) {
    if (!out.write(check, check_bytes)) return cipher_status::write_failed;
  } else if (any) {
    // Leaving before the pump runs keeps the sink untouched when the key is wrong.
    return refuse();
  }

  // When deciphering, the stored value and check bytes have been taken from the source by now, so
  // the size covers the data alone.
  fc::progress_meter meter(p, enciphering, in.size());
  cipher_status result = fc::pump_spread(
      in, -1, out, cap, ks->workers(), 0, nullptr,
      [&](const unsigned char* data, unsigned char* buf, std::size_t n, uint64_t offset,
          const unsigned char*, std::size_t& emit) {
        emit = n;
        // The offset counts data bytes, so the check bytes are added to get the keystream
        // position: offset 0 uses position 16, and with 128-byte blocks offset 112 starts block 1.
        return ks->xor_at(check_bytes + offset, data, buf, n) ? cipher_status::ok
                                                              : cipher_status::failed;
      },
      [&](long long n) { return meter.advance(n); });
  wipe(pad.data(), pad.size());
  return result;
}

const cipher_entry* lookup(const wxString& identifier, const engine_params& p) {
  const cipher_entry* e = find_cipher(identifier);
  if (!e) fc::news(p, "unknown algorithm! \n aborting (1)");
  return e;
}

bool is_block(const cipher_entry& e) {
  return e.kind == engine_kind::feistel_block || e.kind == engine_kind::aes_block;
}

// Speaks up for bad_params only; other statuses pass through without a message here.
void report_params(cipher_status st, const engine_params& p) {
  if (st == cipher_status::bad_params)
    fc::news(p, "Error: key or cipher parameters out of range\n aborting");
}

}  // namespace

cipher_status encipher_stream(const wxString& identifier, const unsigned char* key,
                              int32_t keylen, const engine_params& params, byte_source& in,
                              byte_sink& out) {
  const cipher_entry* e = lookup(identifier, params);
  if (!e) return cipher_status::unknown_cipher;
  cipher_status st = is_block(*e) ? fc::block_encipher(*e, key, keylen, params, in, out)
                                  : stream_cipher(*e, key, keylen, params, in, out, true);
  report_params(st, params);
  return st;
}

cipher_status decipher_stream(const wxString& identifier, const unsigned char* key,
                              int32_t keylen, const engine_params& params, byte_source& in,
                              byte_sink& out) {
  const cipher_entry* e = lookup(identifier, params);
  if (!e) return cipher_status::unknown_cipher;
  cipher_status st = is_block(*e) ? fc::block_decipher(*e, key, keylen, params, in, out)
                                  : stream_cipher(*e, key, keylen, params, in, out, false);
  report_params(st, params);
  return st;
}

// Computes the length without a key or any I/O; an unknown identifier or negative n gives -1.
long long cipher_body_size(const wxString& identifier, const engine_params& params,
                           long long n) {
  const cipher_entry* e = find_cipher(identifier);
  if (!e || n < 0) return -1;
  if (is_block(*e)) return fc::block_body_size(*e, params, n);
  long long stored;
  // These lengths must agree with the stored_size of the keystream, or callers would expect a
  // wrong body length. For Threefish, n = 1000 gives 128 + 16 + 1000 = 1144; for the counter and
  // light engines a block_arg of 64 gives 1080, and 33 gives -1.
  if (e->kind == engine_kind::threefish)
    stored = 128;
  else if (e->kind == engine_kind::chimera)
    stored = 1024;
  else if (params.block_arg >= 32 && params.block_arg % 2 == 0)
    stored = params.block_arg;
  else
    return -1;
  return stored + static_cast<long long>(check_bytes) + n;
}

}  // namespace ward
