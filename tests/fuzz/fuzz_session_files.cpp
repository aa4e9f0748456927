// The session's outside files: salt.txt and the raw number file the
// passphrase digest is kept in.
#include "fuzz_support.h"
#include "session/session_files.h"

// Gives the same bytes to both readers, as no input byte chooses between them; a digest that reads
// must survive a write and a second read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ward::fuzz::start();
  const wxString salt = ward::fuzz::put_file("salt.txt", data, size);
  const ward::session::salt_scan scan = ward::session::scan_salt_file(salt);
  // Holds one way only: a file that did not open must be longer than the limit.
  ward::fuzz::must(scan.opened || size > ward::session::max_salt_file_bytes,
                   "a small salt file did not open");
  longnumber digest;
  if (digest.lonufil_read(ward::fuzz::put_file("paphr_hash.vort", data, size))) {
    const wxString copy = ward::fuzz::scratch_path("copy.vort");
    longnumber back;
    ward::fuzz::must(digest.lonufil_write(copy) && back.lonufil_read(copy) &&
                         back.compare(digest) == 0,
                     "raw number read back differently");
  }
  return 0;
}
