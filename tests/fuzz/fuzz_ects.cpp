// Time stamps (.ects): the signer's claim, the signature part and the
// timing block.
#include <string>

#include "fuzz_support.h"
#include "longnumber/longnumber.h"
#include "signing/ects_file.h"
#include "signing/timing_block.h"

using namespace ward::stamp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ward::fuzz::start();
  const wxString path = ward::fuzz::put_file("doc.ects", data, size);
  wxString name;
  claimed_signer(path, name);
  wxString domain, hash_id;
  longnumber r, s;
  read_signature_part(path, domain, r, s, hash_id);
  timing_data t;
  read_timing_block(std::string(reinterpret_cast<const char*>(data), size), t);
  return 0;
}
