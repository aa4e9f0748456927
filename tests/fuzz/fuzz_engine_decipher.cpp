// The engines' deciphers on bodies of any bytes, each identifier with the
// values its lock writes; a body that deciphers, enciphered again,
// deciphers to the same bytes.  The first input byte chooses the engine.
#include "filecipher/filecipher.h"
#include "filecipher/filecipher_internal.h"
#include "fuzz_support.h"

using namespace ward;

namespace {
const unsigned char* key_bytes() {
  static unsigned char k[64];
  for (int i = 0; i < 64; ++i) k[i] = static_cast<unsigned char>(i * 29 + 7);
  return k;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start();
  if (size < 1 || size > 16 << 10) return 0;
  const cipher_entry& e = cipher_table()[data[0] % cipher_count()];
  const wxString id = wxString::FromAscii(e.identifier);
  engine_params params = lk::lock_params(id, 0);
  params.quiet = true;
  params.workers = 1;
  memory_source in(data + 1, size - 1);
  secret_bytes plain;
  memory_sink out(plain);
  if (decipher_stream(id, key_bytes(), 64, params, in, out) != cipher_status::ok) return 0;
  secret_bytes body, back;
  memory_source again(plain.data(), plain.size());
  memory_sink to_body(body);
  fuzz::must(encipher_stream(id, key_bytes(), 64, params, again, to_body) == cipher_status::ok,
             "deciphered bytes did not encipher");
  memory_source body_in(body.data(), body.size());
  memory_sink to_back(back);
  fuzz::must(decipher_stream(id, key_bytes(), 64, params, body_in, to_back) == cipher_status::ok &&
                 equal_bytes(back.data(), back.size(), plain.data(), plain.size()),
             "enciphered again, the body deciphered differently");
  return 0;
}
