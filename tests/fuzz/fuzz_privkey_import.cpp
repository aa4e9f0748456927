// The private key export reader (read_privkey_export) on an export file of
// any bytes, salted (".ciph") or nude ("_o5"), under either import's rules
// and the password the seeds were made with: the file and its folder stay as
// they were, nothing is left in the temporary folder or made elsewhere, and
// a record read whole holds single words within the reader's widths.
// Input: a byte of flags (nude form; the private key list's rules), the file.
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "keys/privkey_transfer.h"
#include "session/process_state.h"

using namespace ward;

namespace {

bool single_word(const wxString& s, std::size_t max_bytes) {
  const std::string b = fuzz::utf8(s);
  if (b.size() > max_bytes) return false;
  for (char c : b)
    if (c == ' ' || (c >= '\t' && c <= '\r')) return false;
  return true;
}

std::string temp_folder() {
  static const std::string t = [] {
    const std::string p = fuzz::fresh_folder("tmp");
    setenv("TMPDIR", p.c_str(), 1);
    stretch_domain.set_stretchdom_253();
    return p;
  }();
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start();
  const std::string tmp = temp_folder();
  fuzz::answer_with(wxT("export password"), true);
  if (size < 1 || size > 65536) return 0;
  const bool nude = data[0] & 1;
  const keys::import_rules& rules = data[0] & 2 ? keys::list_import : keys::workbench_import;
  const std::string dir = fuzz::fresh_folder("in");
  const wxString path = fuzz::put_file(nude ? "in/key_o5" : "in/key.ciph", data + 1, size - 1);
  const fuzz::folder_image before = fuzz::image_of(dir);

  keys::import_record out;
  bool complete = false;
  const bool read = keys::read_privkey_export(path, rules, out, &complete);
  if (read) {
    fuzz::must(complete, "a record read whole said it was incomplete");
    fuzz::must(single_word(out.id, 400) && single_word(out.holder, 400) &&
                   single_word(out.domain, 400),
               "a record field is no single word within its width");
    out.decipher();
  }

  fuzz::must(fuzz::image_of(dir) == before, "the reader changed the export file's folder");
  fuzz::must(fuzz::image_of(tmp).empty(), "working files were left in the temporary folder");
  const fuzz::folder_image outside = fuzz::image_of(fuzz::scratch());
  fuzz::must(outside.size() == 2 && outside.count("in") && outside.count("tmp"),
             "an entry was made outside the folders the reader may use");
  return 0;
}
