// The outer header of an elliptic cipher file: its text and its scan.
#include <cstdio>

#include "common/files.h"
#include "ellcipher/ellcipher.h"
#include "ellcipher/ellcipher_internal.h"

namespace ward::ellcipher {

namespace {

// White space as the reader's word scan splits on it.
bool is_scan_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string hex_of(const longnumber& v) {
  longnumber t;
  t.copy_plain(v);
  std::wstring w;
  t.to_hex(w, 0);
  return std::string(w.begin(), w.end());
}

// Keyword and width of each field, in scan order.
struct field_spec {
  const char* keyword;
  std::size_t width;
  std::string header_fields::*member;
};
constexpr field_spec header_scan[] = {
    {"kid:", max_key_id_bytes, &header_fields::kid},
    {"domnam:", max_domain_name_bytes, &header_fields::domnam},
    {"Bx:", max_coordinate_digits, &header_fields::bx},
    {"By:", max_coordinate_digits, &header_fields::by},
    {"algo:", max_identifier_bytes, &header_fields::algo},
};

// Enough for the widest header the scan can read.
constexpr std::size_t header_read_limit = 16384;

}  // namespace

bool header_word_ok(const wxString& value, std::size_t max_bytes) {
  const std::string b = detail::utf8(value);
  if (b.empty() || b.size() > max_bytes || b.find("X:") != std::string::npos) return false;
  for (unsigned char c : b)
    if (c == 0 || is_scan_space(c)) return false;
  return true;
}

std::string cipher_header_text(const wxString& key_id, const wxString& domain_name,
                               const ell_point& B, const wxString& identifier) {
  return "kid: " + detail::utf8(key_id) + " domnam: " + detail::utf8(domain_name) +
         "\n Bx: " + hex_of(B.x) + "\n By: " + hex_of(B.y) + " algo: " +
         detail::utf8(identifier) + " X:";
}

// The format's blanks match any run of white space (none included); the
// first keyword stands at the very start.
int scan_cipher_header(const std::string& text, header_fields& out) {
  std::size_t pos = 0;
  int fields = 0;
  auto skip_space = [&] {
    while (pos < text.size() && is_scan_space((unsigned char)text[pos])) ++pos;
  };
  for (const field_spec& f : header_scan) {
    if (fields > 0) skip_space();
    const std::string keyword = f.keyword;
    if (text.compare(pos, keyword.size(), keyword) != 0) break;
    pos += keyword.size();
    skip_space();
    std::size_t end = pos;
    while (end < text.size() && !is_scan_space((unsigned char)text[end])) ++end;
    if (end == pos || end - pos > f.width) break;
    out.*f.member = text.substr(pos, end - pos);
    pos = end;
    ++fields;
  }
  return fields;
}

int scan_cipher_header_file(const wxString& path, header_fields& out) {
  std::FILE* f = open_file(path, "rb");
  if (!f) return 0;
  std::string head(header_read_limit, '\0');
  head.resize(std::fread(&head[0], 1, head.size(), f));
  std::fclose(f);
  return scan_cipher_header(head, out);
}

}  // namespace ward::ellcipher
