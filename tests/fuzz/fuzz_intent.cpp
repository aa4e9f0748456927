// The intent record that start-up reads (recover_folder): a secrets folder
// with two files, the staging folder of a change to them (a new content for
// each, a backup of the first) and a record of any bytes.  When the record
// is refused the folder stays as it was; when it is acted on, the record
// and the staging folder are gone and every file of the folder holds old or
// new bytes of the change (a record may name any file of the folder);
// nothing is made elsewhere.  The seeds are records the
// writer wrote for this change.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/file_commit.h"
#include "fuzz_support.h"

using namespace ward;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start();
  if (size > 65536) return 0;
  const std::string dir = fuzz::fresh_folder("sec");
  const std::string stage = dir + "/.stage-fuzz00";
  fuzz::must(::mkdir(stage.c_str(), 0700) == 0, "no staging folder made");
  fuzz::put_file("sec/a.kyf", "old a");
  fuzz::put_file("sec/b.kyf", "old b");
  fuzz::put_file("sec/.stage-fuzz00/new-0", "new a");
  fuzz::put_file("sec/.stage-fuzz00/new-1", "new b");
  fuzz::must(::link((dir + "/a.kyf").c_str(), (stage + "/old-0").c_str()) == 0,
             "no backup linked");
  fuzz::put_file("sec/.intent", data, size);
  const fuzz::folder_image before = fuzz::image_of(dir);
  const fuzz::folder_image staged = fuzz::image_of(stage);

  const bool settled = recover_folder(wxString::FromUTF8(dir.c_str()));

  const fuzz::folder_image outside = fuzz::image_of(fuzz::scratch());
  fuzz::must(outside.size() == 1 && outside.count("sec"), "an entry was made outside the folder");
  const fuzz::folder_image after = fuzz::image_of(dir);
  if (!settled) {
    fuzz::must(after == before && fuzz::image_of(stage) == staged,
               "a refused record changed the folder");
    return 0;
  }
  fuzz::must(!after.count(".intent") && !after.count(".stage-fuzz00"),
             "the record or the staging folder stayed");
  // A record may name any file of the folder; it moves only staged bytes.
  for (const auto& e : after) {
    const std::string& b = e.second.bytes;
    fuzz::must(e.second.kind == 'f' && (b == "old a" || b == "old b" || b == "new a" ||
                                        b == "new b"),
               "a file holds bytes of no version");
  }
  return 0;
}
