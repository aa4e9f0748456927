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

// One pass over the input: the stored initial value, then input XOR
// keystream in chunks of whole keystream blocks.  Enciphering puts the 16
// check bytes ahead of the data; deciphering tests and drops them.
cipher_status stream_cipher(const cipher_entry& e, const unsigned char* key, int32_t keylen,
                            const engine_params& p, byte_source& in, byte_sink& out,
                            bool enciphering) {
  cipher_status st;
  std::unique_ptr<fc::keystream> ks = fc::make_keystream(e, key, keylen, p, st);
  if (!ks) return st;
  auto refuse = [&]() {
    fc::news(p, "Could not decipher file");
    return cipher_status::wrong_key;
  };
  std::vector<unsigned char> stored(ks->stored_size());
  if (enciphering) {
    if (!ks->seal(stored.data())) return cipher_status::failed;
    if (!out.write(stored.data(), stored.size())) return cipher_status::write_failed;
  } else {
    if (fc::read_full(in, stored.data(), stored.size()) < stored.size())
      return in.failed() ? cipher_status::read_failed : refuse();
    if (!ks->open(stored.data())) return cipher_status::failed;
  }

  const std::size_t B = ks->block_size();
  const std::size_t cap = std::max<std::size_t>(1, fc::chunk_bytes / B) * B;
  std::vector<unsigned char> buf(cap), pad(cap);
  fc::progress_meter meter(p, enciphering, in.size());
  uint64_t block = 0;
  cipher_status result = cipher_status::ok;
  for (bool first = true; result == cipher_status::ok; first = false) {
    std::size_t lead = first && enciphering ? check_bytes : 0;
    std::fill(buf.begin(), buf.begin() + lead, 0);
    std::size_t got = fc::read_full(in, buf.data() + lead, cap - lead);
    std::size_t n = lead + got;
    if (in.failed()) {
      result = cipher_status::read_failed;
      break;
    }
    if (first && n < check_bytes) {
      result = refuse();
      break;
    }
    if (n == 0) break;
    std::size_t blocks = (n + B - 1) / B;
    if (!ks->fill(block, blocks, pad.data())) {
      result = cipher_status::failed;
      break;
    }
    for (std::size_t i = 0; i < n; ++i) buf[i] ^= pad[i];
    block += blocks;
    std::size_t skip = 0;
    if (first && !enciphering) {
      unsigned char any = 0;
      for (std::size_t i = 0; i < check_bytes; ++i) any |= buf[i];
      if (any) {
        result = refuse();
        break;
      }
      skip = check_bytes;
    }
    if (!out.write(buf.data() + skip, n - skip))
      result = cipher_status::write_failed;
    else if (!meter.advance(static_cast<long long>(got)))
      result = cipher_status::aborted;
    if (n < cap) break;
  }
  wipe(buf.data(), buf.size());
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

long long cipher_body_size(const wxString& identifier, const engine_params& params,
                           long long n) {
  const cipher_entry* e = find_cipher(identifier);
  if (!e || n < 0) return -1;
  if (is_block(*e)) return fc::block_body_size(*e, params, n);
  long long stored;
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
