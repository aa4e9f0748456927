// The password cipher's readers (decipher_ciph, then decipher_ciph_older for
// a header without MAC, the user agreeing): the cipher file stays as it was,
// nothing is made outside its folder, and in it only the output
// ("notes.txt", a regular file) and only when the outcome says written;
// otherwise an existing output stays as it was.  Input: a byte of flags (an
// output already there; the legacy password form), the cipher file.
#include <string>

#include "elliptic/elliptic.h"
#include "fuzz_support.h"
#include "tools/password_cipher.h"

using namespace ward;
using tools::ciph_outcome;

namespace {
const ell_domain& stretch() {
  static const ell_domain* d = [] {
    ell_domain* e = new ell_domain;
    e->set_stretchdom_253();
    return e;
  }();
  return *d;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start();
  fuzz::answer_with(wxString(), true);
  if (size < 1 || size > 65536) return 0;
  const uint8_t flags = data[0];
  const std::string dir = fuzz::fresh_folder("in");
  tools::ciph_inputs in;
  in.file = fuzz::put_file("in/notes.txt_ciph", data + 1, size - 1);
  in.password = wxT("correct horse");
  in.legacy = flags & 2;
  in.domain = &stretch();
  if (flags & 1) fuzz::put_file("in/notes.txt", "mine");
  const fuzz::folder_image before = fuzz::image_of(dir);

  ciph_outcome got = tools::decipher_ciph(in, nullptr);
  if (got == ciph_outcome::older_form) {
    fuzz::must(fuzz::image_of(dir) == before, "reading the header changed the folder");
    got = tools::decipher_ciph_older(in, nullptr);
  }

  const fuzz::folder_image outside = fuzz::image_of(fuzz::scratch());
  fuzz::must(outside.size() == 1 && outside.count("in") && outside.at("in").kind == 'd',
             "an entry was made outside the cipher file's folder");
  const fuzz::folder_image after = fuzz::image_of(dir);
  fuzz::must(fuzz::only_regular_files(after), "an entry is no regular file");
  fuzz::must(after.at("notes.txt_ciph") == before.at("notes.txt_ciph"), "the cipher file changed");
  if (got == ciph_outcome::written) {
    fuzz::must(after.size() == 2 && after.count("notes.txt"), "no output, or more than one");
  } else {
    fuzz::must(after == before, "a refused decipher changed the folder");
  }
  return 0;
}
