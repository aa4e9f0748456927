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

// The legacy lock's values come from the cipher table (its own column where
// they differ from the elliptic cipher's); identifiers without values lock
// with half block 65, 4 rounds, 2 develop rounds.
engine_params lock_params(const wxString& algo, int progress) {
  engine_triple v{65, 4, 2};
  if (const cipher_entry* e = find_cipher(algo))
    if (e->values.given()) v = e->lock.given() ? e->lock : e->values;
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

bool copy_file_into(const wxString& path, std::FILE* out) {
  std::FILE* f = open_file(path, "rb");
  if (!f) return false;
  std::vector<unsigned char> buf(1u << 20);
  std::size_t n;
  bool ok = true;
  while (ok && (n = std::fread(buf.data(), 1, buf.size(), f)) > 0) ok = write_all(out, buf.data(), n);
  if (std::ferror(f)) ok = false;
  std::fclose(f);
  return ok;
}

wxString folder_of(const wxString& path) {
  int slash = path.Find('/', true);
  if (slash == wxNOT_FOUND) return wxT(".");
  if (slash == 0) return wxT("/");
  return path.Left(static_cast<size_t>(slash));
}

}  // namespace ward::lk
