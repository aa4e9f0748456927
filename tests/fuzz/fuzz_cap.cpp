// The NADA cap reader (the recipient's intrinsic cap): a capped header of
// any bytes; and a header taken from the input, capped by the writer, comes
// back whole.
#include <string>

#include "ellcipher/ellcipher.h"
#include "ellkeys/ell_keys.h"
#include "elliptic/elliptic.h"
#include "ellkeys/nada_cap.h"
#include "fuzz_support.h"

namespace {
// Each input is used twice: first as a capped file of arbitrary bytes, where any result is
// accepted, then as the source of a header that is capped for a fixed recipient and must be
// recovered exactly. Both passes share the same scratch names, so the second overwrites the first.
const ell_pubkey& recipient() {
  static const ell_pubkey* k = [] {
    ell_domain d;
    d.set_p256r1();
    ell_pubkey* p = new ell_pubkey;
    p->domain_name = d.name;
    // The base point itself serves as public point, which corresponds to the private number 1, so
    // no key has to be generated.
    p->q.assign(d.g);
    return p;
  }();
  return *k;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ward::fuzz::start();
  const wxString word = wxT("intrinsic");
  const wxString snippet = ward::fuzz::scratch_path("snippet");
  uint32_t cap_len = 0;
  decap_file(word, ward::fuzz::put_file("capped", data, size), snippet, wxT("X:"),
             recipient().q, cap_len, 1, 0, 0);

  std::string header(reinterpret_cast<const char*>(data), size < 2000 ? size : 2000);
  const size_t mark = header.find("X:");
  // The header must end at its first "X:": "abX:cd" becomes "abX:", and "ab" becomes "abX:".
  header = mark == std::string::npos ? header + "X:" : header.substr(0, mark + 2);
  std::string capped;
  ward::fuzz::must(ward::ellcipher::write_nada_cap(capped, header, word, 0, recipient(),
                                                   ward::ellcipher::cap_options()),
                   "cap not written");
  ward::fuzz::must(decap_file(word, ward::fuzz::put_file("capped", capped), snippet, wxT("X:"),
                              recipient().q, cap_len, 1, 1, 0) == 1 &&
                       ward::fuzz::get_file(snippet) == header,
                   "capped header did not come back");
  return 0;
}
