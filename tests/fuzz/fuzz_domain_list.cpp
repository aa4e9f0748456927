// The domain list: the domains the reader takes, written again, read back
// with the same names and numbers.
#include "elliptic/elliptic.h"
#include "fuzz_support.h"

namespace {
bool same(const ell_domain& a, const ell_domain& b) {
  return a.name == b.name && a.p.compare(b.p) == 0 && a.a.compare(b.a) == 0 &&
         a.b.compare(b.b) == 0 && a.q.compare(b.q) == 0 && a.g.x.compare(b.g.x) == 0 &&
         a.g.y.compare(b.g.y) == 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ward::fuzz::start();
  ellipse_list l;
  l.read_file(ward::fuzz::put_file("ellipse_list.els", data, size), 0);
  if (l.size() == 0) return 0;
  const wxString again = ward::fuzz::scratch_path("again.els");
  if (!l.write_file(again)) return 0;  // refused: it would not read back
  ellipse_list back;
  back.read_file(again, 0);
  ward::fuzz::must(back.size() == l.size(), "written list lost domains");
  for (int i = 0; i < l.size(); ++i)
    ward::fuzz::must(same(back.at(i), l.at(i)), "written list read back differently");
  return 0;
}
