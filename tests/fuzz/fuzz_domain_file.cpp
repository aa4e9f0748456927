// Single-domain files (.elps, an exported .els record): a domain the reader
// takes, exported as a one-record list, reads back the same.
#include <string>

#include "elliptic/elliptic.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ward::fuzz::start();
  ell_domain d;
  const std::string path = ward::fuzz::utf8(ward::fuzz::put_file("domain.elps", data, size));
  if (!read_domain_file(d, path.c_str())) return 0;
  ellipse_list one;
  one.add(d, 0);
  const wxString again = ward::fuzz::scratch_path("again.els");
  if (!one.write_file(again)) return 0;
  ell_domain back;
  ward::fuzz::must(read_domain_file(back, ward::fuzz::utf8(again).c_str()),
                   "exported domain not read");
  ward::fuzz::must(back.name == d.name && back.p.compare(d.p) == 0 && back.q.compare(d.q) == 0 &&
                       back.g.x.compare(d.g.x) == 0 && back.g.y.compare(d.g.y) == 0,
                   "exported domain read back differently");
  return 0;
}
