// The _cph container: what unlocks under the key locks again and unlocks
// to the same text.
#include <string>

#include "filecipher/lockfile.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ward::fuzz::start();
  const std::string container(reinterpret_cast<const char*>(data), size);
  std::string plain;
  if (!unlock_container_bytes(container, ward::fuzz::key(), plain)) return 0;
  std::string again, back;
  ward::fuzz::must(lock_container_bytes(plain, ward::fuzz::key(), wxT("A_erm_8x"), again) &&
                       unlock_container_bytes(again, ward::fuzz::key(), back) && back == plain,
                   "container did not lock and unlock again");
  return 0;
}
