// The legacy lock form of the stores ("Nzjab_6_2", suffix "_c3"): what
// unlocks under the key locks again and unlocks to the same text.
#include <string>

#include "filecipher/lockfile.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ward::fuzz::start();
  ward::fuzz::clear_scratch();
  const wxString algo = wxT("Nzjab_6_2");
  std::string plain;
  if (!unlock_legacy_to_memory(ward::fuzz::put_file("store.kyf_c3", data, size),
                               ward::fuzz::key(), algo, plain))
    return 0;
  ward::fuzz::clear_scratch();
  const wxString store = ward::fuzz::put_file("store.kyf", plain);
  std::string back;
  ward::fuzz::must(lock_file_legacy(store, ward::fuzz::key(), algo, 0) &&
                       unlock_legacy_to_memory(store + wxT("_c3"), ward::fuzz::key(), algo,
                                               back) &&
                       back == plain,
                   "legacy lock did not lock and unlock again");
  return 0;
}
