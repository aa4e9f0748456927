// The .mac check of the domain list: any .mac beside a fixed list.
#include "filecipher/lockfile.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ward::fuzz::start();
  const wxString list = ward::fuzz::put_file("ellipse_list.els", " \nID: d MODUL: 0b END ");
  const wxString mac = ward::fuzz::put_file("ellipse_list.els.mac", data, size);
  check_mac_file(ward::fuzz::key(), list, mac, 1);
  check_mac_file(ward::fuzz::key(), list, mac, 0);
  return 0;
}
