// Helpers shared by the store locks, the compound cipher files and the MAC
// files.
#include <cstring>

#include <wx/defs.h>

#include "common/files.h"
#include "common/messages.h"
#include "common/responder.h"
#include "common/secure.h"
#include "filecipher/filecipher_internal.h"
#include "longnumber/longnumber.h"

namespace ward::lk {

bool path_refused(const wxString& path) {
  if (path.length() <= max_path_chars) return false;
  info_box(tr("Alert! Filename excessively long\n truncating!\nmust check for malicious attack!"));
  return true;
}

secret_bytes key_bytes(const longnumber& key) {
  key.recount(1);
  return secret_bytes(key.data, key.used);
}

namespace {

struct lock_values {
  const char* identifier;
  int32_t half_block, rounds, develop_rounds;
};

const lock_values lock_table[] = {
    {"Vorta_4", 512, 5, 3},   {"Vorta_5", 512, 5, 3},   {"Vorta_x2", 512, 5, 3},
    {"Vorta_x5", 512, 5, 3},  {"Vorta_o2", 512, 4, 2},  {"Vorta_o5", 512, 4, 2},
    {"Vorta_l", 512, 4, 2},   {"Vorta_ls", 480, 4, 2},  {"Qespi_y7", 480, 4, 3},
    {"Vorta_lc", 480, 4, 3},  {"Vorta_ld", 480, 4, 3},  {"Vorta_lb", 480, 4, 3},
    {"V_cnt_1c", 480, 4, 3},  {"V_cnt_1d", 480, 4, 3},  {"A_erm_8x", 480, 4, 3},
    {"vlight", 480, 4, 3},    {"vlightx", 480, 4, 3},   {"aes", 16, 0, 1},
    {"threefish", 128, 0, 0}, {"chimera", 512, 4, 3},
};

}  // namespace

engine_params lock_params(const wxString& algo, int progress) {
  lock_values v{"", 65, 4, 2};
  for (const lock_values& row : lock_table)
    if (algo == wxString::FromAscii(row.identifier)) v = row;
  engine_params p;
  p.block_arg = v.half_block;
  p.rounds = v.rounds;
  p.round_param = v.develop_rounds;
  p.chained = 1;
  p.progress = progress != 0;
  return p;
}

void alert_box(const char* text, const char* caption) {
  current_responder().message_box(tr(text), tr(caption), wxOK | wxICON_ERROR);
}

bool parse_hex_number(const std::string& text, std::size_t max_digits, longnumber& n) {
  if (text.empty() || text.size() > max_digits) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
      return false;
  return n.from_hex(std::wstring(text.begin(), text.end()));
}

namespace {
bool copy_between(std::FILE* in, std::FILE* out) {
  std::vector<unsigned char> buf(1u << 20);
  std::size_t n;
  bool ok = true;
  while (ok && (n = std::fread(buf.data(), 1, buf.size(), in)) > 0)
    ok = reach_fault_point(fault_point::read) && write_all(out, buf.data(), n);
  return ok && !std::ferror(in);
}
}  // namespace

bool copy_file_into(const wxString& path, std::FILE* out) {
  std::FILE* f = open_file(path, "rb");
  if (!f) return false;
  const bool ok = copy_between(f, out);
  std::fclose(f);
  return ok;
}

bool copy_stream_into(std::FILE* in, ward::atomic_file& out) {
  return out.ok() && copy_between(in, out.stream());
}

wxString folder_of(const wxString& path) {
  int slash = path.Find('/', true);
  if (slash == wxNOT_FOUND) return wxT(".");
  if (slash == 0) return wxT("/");
  return path.Left(static_cast<size_t>(slash));
}

}  // namespace ward::lk
