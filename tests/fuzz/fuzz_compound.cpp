// The split of a restored signature+document compound ("doc.txt.sf"): a
// split gives doc.txt.ecsg the bytes before the first marker and doc.txt the
// bytes after "split_here:" (the current layout: the first "split_here:"
// after the first "end_sig:"; the older: the first "split_here:"), removes
// the compound and keeps an existing file of either name as its "_old";
// a failed split changes nothing.  No entry is made outside the folder and
// only regular files in it.  Input: a byte of flags (the current layout
// first; files of the pieces' names already there), the compound.
#include <string>

#include "ellcipher/ellcipher_ops_internal.h"
#include "fuzz_support.h"

using namespace ward;
using ellcipher::detail::compound_split;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start();
  if (size < 1 || size > 16384) return 0;
  const uint8_t flags = data[0];
  const std::string compound(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string dir = fuzz::fresh_folder("in");
  const wxString path = fuzz::put_file("in/doc.txt.sf", compound);
  if (flags & 2) fuzz::put_file("in/doc.txt", "my document");
  if (flags & 4) fuzz::put_file("in/doc.txt.ecsg", "my signature");
  if (flags & 8) fuzz::put_file("in/doc.txt_old", "older");
  const fuzz::folder_image before = fuzz::image_of(dir);

  const compound_split got = ellcipher::split_compound(path, flags & 1);

  const fuzz::folder_image outside = fuzz::image_of(fuzz::scratch());
  fuzz::must(outside.size() == 1 && outside.count("in") && outside.at("in").kind == 'd',
             "an entry was made outside the compound's folder");
  const fuzz::folder_image after = fuzz::image_of(dir);
  fuzz::must(fuzz::only_regular_files(after), "an entry is no regular file");
  if (got == compound_split::failed) {
    fuzz::must(after == before, "a failed split changed the folder");
    return 0;
  }
  std::string sig, doc;
  if (got == compound_split::current) {
    fuzz::must(flags & 1, "the current layout split when not asked for");
    const std::size_t end = compound.find("end_sig:");
    fuzz::must(end != std::string::npos, "a current split without its first marker");
    const std::size_t here = compound.find("split_here:", end + 8);
    fuzz::must(here != std::string::npos, "a current split without its second marker");
    sig = compound.substr(0, end);
    doc = compound.substr(here + 11);
  } else {
    const std::size_t here = compound.find("split_here:");
    fuzz::must(here != std::string::npos, "an older split without its marker");
    sig = compound.substr(0, here);
    doc = compound.substr(here + 11);
  }
  fuzz::folder_image expected = before;
  expected.erase("doc.txt.sf");
  for (const char* name : {"doc.txt.ecsg", "doc.txt"})
    if (before.count(name)) expected[std::string(name) + "_old"] = before.at(name);
  expected["doc.txt.ecsg"] = {'f', sig};
  expected["doc.txt"] = {'f', doc};
  fuzz::must(after == expected, "the split left other files than its pieces");
  return 0;
}
