// settings.txt: whatever the reader takes, the writer's bytes of it read
// back to the same bytes.
#include "app/settings.h"
#include "fuzz_support.h"

using namespace ward::settings;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ward::fuzz::start();
  values v;
  read_settings(ward::fuzz::put_file("settings.txt", data, size), v);
  wxString dropped;
  const std::string written = settings_bytes(v, &dropped);
  values again;
  read_settings(ward::fuzz::put_file("again.txt", written), again);
  ward::fuzz::must(settings_bytes(again) == written, "settings read back differently");
  if (dropped.empty()) {
    ward::fuzz::must(again.docpath == v.docpath && again.cryptpath == v.cryptpath &&
                         again.pubkey == v.pubkey && again.privkey == v.privkey,
                     "a kept settings value changed");
  }
  return 0;
}
