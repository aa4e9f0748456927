// The .pell public key exchange file.
#include "ellkeys/ell_keys.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ward::fuzz::start();
  ell_pubkey key;
  read_pubkey_file(key, ward::fuzz::put_file("partner.pell", data, size));
  return 0;
}
