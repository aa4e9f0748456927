// Signature files (.ecsg, .ecsm) through both readers' widths; the fields of
// a file read whole, written again, read back the same.
#include "fuzz_support.h"
#include "signing/signature_file.h"

using namespace ward::signing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ward::fuzz::start();
  const wxString path = ward::fuzz::put_file("doc.ecsg", data, size);
  for (const ecsg_widths& w : {verify_widths, stamp_widths}) {
    ecsg_fields f;
    // A field that is not UTF-8 reads as empty: no writer is handed that.
    if (read_ecsg_file(path, w, true, f) != ecsg_status::ok || f.domain_name.empty() ||
        f.hash_id.empty())
      continue;
    const wxString again = ward::fuzz::put_file("again.ecsg", ecsg_text(f.domain_name, f.r, f.s,
                                                                         f.hash_id));
    ecsg_fields g;
    ward::fuzz::must(read_ecsg_file(again, w, true, g) == ecsg_status::ok &&
                         g.domain_name == f.domain_name && g.r.compare(f.r) == 0 &&
                         g.s.compare(f.s) == 0 && g.hash_id == f.hash_id,
                     "signature file read back differently");
  }
  return 0;
}
