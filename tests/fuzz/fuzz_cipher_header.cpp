// The elliptic cipher's clear header: the scan of a file equals the scan of
// its first bytes and leaves the file as it was; five fields that a writer
// can carry, written again, read back the same, and that text written once
// more is the same bytes.
#include <string>

#include "ellcipher/ellcipher.h"
#include "elliptic/elliptic.h"
#include "fuzz_support.h"

using namespace ward::ellcipher;

namespace {

bool same(const header_fields& a, const header_fields& b) {
  return a.kid == b.kid && a.domnam == b.domnam && a.bx == b.bx && a.by == b.by &&
         a.algo == b.algo;
}

wxString word(const std::string& s) { return wxString::FromUTF8(s.data(), s.size()); }

bool number(const std::string& hex, longnumber& n) {
  return !hex.empty() && n.from_hex(std::wstring(hex.begin(), hex.end()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ward::fuzz::start();
  const std::string text(reinterpret_cast<const char*>(data), size);
  header_fields f;
  const int n = scan_cipher_header(text, f);
  ward::fuzz::must(n >= 0 && n <= 5, "field count out of range");

  const wxString path = ward::fuzz::put_file("cipher", text);
  header_fields g;
  const int m = scan_cipher_header_file(path, g);
  header_fields h;
  const int k = scan_cipher_header(text.substr(0, 16384), h);
  ward::fuzz::must(m == k && same(g, h), "the file scanned differently from its bytes");
  ward::fuzz::must(ward::fuzz::get_file(path) == text, "the scan changed the file");

  if (n < 5) return 0;
  const wxString kid = word(f.kid), domnam = word(f.domnam), algo = word(f.algo);
  ell_point B;
  if (!header_word_ok(kid, max_key_id_bytes) ||
      !header_word_ok(domnam, max_domain_name_bytes) ||
      !header_word_ok(algo, max_identifier_bytes) || !number(f.bx, B.x) || !number(f.by, B.y))
    return 0;
  const std::string again = cipher_header_text(kid, domnam, B, algo);
  header_fields r;
  ward::fuzz::must(scan_cipher_header(again, r) == 5 && r.kid == f.kid &&
                       r.domnam == f.domnam && r.algo == f.algo,
                   "a written header read back differently");
  ell_point C;
  ward::fuzz::must(number(r.bx, C.x) && number(r.by, C.y) && C.x.compare(B.x) == 0 &&
                       C.y.compare(B.y) == 0,
                   "a written header's point read back differently");
  ward::fuzz::must(cipher_header_text(word(r.kid), word(r.domnam), C, word(r.algo)) == again,
                   "a header read back did not write the same bytes");
  return 0;
}
