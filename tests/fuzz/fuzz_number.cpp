// Number text forms (hex, decimal, the character form of names): what
// parses prints and parses back to the same number.
#include <string>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ward::fuzz::start();
  if (size > 4096) return 0;
  const std::wstring text(data, data + size);  // one character per byte
  longnumber n;
  if (n.from_hex(text)) {
    const std::string h = hex_of(n);
    longnumber back;
    ward::fuzz::must(back.from_hex(std::wstring(h.begin(), h.end())) && back.compare(n) == 0,
                     "hex read back differently");
  }
  longnumber d;
  if (d.from_decimal(text)) {
    std::wstring digits;
    longnumber back;
    ward::fuzz::must(d.to_decimal_b(digits) && back.from_decimal(digits) && back.compare(d) == 0,
                     "decimal read back differently");
  }
  longnumber c;
  c.set_from_char_array(wxString::FromUTF8(reinterpret_cast<const char*>(data), size));
  return 0;
}
