// The pool file randpool.rnpl: a pool loads from a file of exactly its size
// and from nothing else, leaves the file as it was, and a loaded pool saves
// a file of that size that loads again.
#include <string>

#include "fuzz_support.h"
#include "randpool/randpool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ward::fuzz::start();
  if (size > 4 * randpool::file_size) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const wxString path = ward::fuzz::put_file("randpool.rnpl", bytes);
  randpool pool;
  const bool loaded = pool.load(path);
  ward::fuzz::must(loaded == (size == static_cast<size_t>(randpool::file_size)),
                   "a pool file loaded by other than its size");
  ward::fuzz::must(loaded == !pool.not_loaded, "the loaded flag disagrees with the load");
  ward::fuzz::must(ward::fuzz::get_file(path) == bytes, "loading changed the pool file");
  if (!loaded) return 0;
  unsigned char draw[16];
  randpool::get_bytes(pool, draw, sizeof draw);
  const wxString again = ward::fuzz::scratch_path("again.rnpl");
  randpool next;
  ward::fuzz::must(pool.save(again) &&
                       ward::fuzz::get_file(again).size() ==
                           static_cast<size_t>(randpool::file_size) &&
                       next.load(again),
                   "a loaded pool did not save a file that loads");
  return 0;
}
