#include "hashes/file_rules.h"

#include <cstring>

#include <wx/intl.h>

#include "common/files.h"
#include "common/messages.h"
#include "longnumber/longnumber.h"

namespace ward::hashes {

namespace {
constexpr size_t stream_buffer = 1 << 16;
}

wxString tr(const char* text) { return wxGetTranslation(wxString::FromUTF8(text)); }

bool accept_file_name(const wxString& name, bool verbose, std::string& path) {
  if (name.length() > max_name_length) {
    if (verbose)
      info_box(tr("Alert! Filename excessively long\n refused!\nmust check for malicious attack!"));
    return false;
  }
  path = ward::path_bytes(name);
  if (!ward::file_exists(name)) {
    if (verbose) info_box(tr("File: ") + name + tr(" is not readable"));
    return false;
  }
  return true;
}

void report_file_result(int result, bool verbose) {
  if (!verbose) return;
  if (result == 1) info_box(tr(" opening file to sign failed"));
  if (result == 2) info_box(tr(" reading file to sign failed"));
}

bool skip_leading(std::FILE* f, int32_t skip) {
  for (int32_t i = 0; i < skip; ++i)
    if (std::getc(f) == EOF) return false;
  return true;
}

long read_chunk(std::FILE* f, uint8_t* buffer, size_t n) {
  const size_t got = std::fread(buffer, 1, n, f);
  if (got < n && std::ferror(f)) return -1;
  return static_cast<long>(got);
}

std::FILE* open_for_hashing(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (f) std::setvbuf(f, nullptr, _IOFBF, stream_buffer);
  return f;
}

void digest_to_number(longnumber& result, const uint8_t* digest, uint32_t n) {
  result.setzero();
  std::memcpy(result.data, digest, n);
  result.recount(1);
}

}  // namespace ward::hashes
