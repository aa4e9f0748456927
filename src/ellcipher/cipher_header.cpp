// The outer header of an elliptic cipher file: its text and its scan.
#include <cstdio>

#include "common/files.h"
#include "common/text_scan.h"
#include "ellcipher/ellcipher.h"
#include "ellcipher/ellcipher_internal.h"

namespace ward::ellcipher {

namespace {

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
    if (c == 0 || text_scan::is_white((char)c)) return false;
  return true;
}

std::string cipher_header_text(const wxString& key_id, const wxString& domain_name,
                               const ell_point& B, const wxString& identifier) {
  return "kid: " + detail::utf8(key_id) + " domnam: " + detail::utf8(domain_name) +
         "\n Bx: " + hex_of(B.x) + "\n By: " + hex_of(B.y) + " algo: " +
         detail::utf8(identifier) + " X:";
}

// As fscanf reads the format: the first keyword at the very start, a blank
// as any run of white space (none included), %Ns as at most N bytes of a
// word (a longer word is cut there and the next keyword does not match).
int scan_cipher_header(const std::string& text, header_fields& out) {
  text_scan in(text);
  int fields = 0;
  for (const field_spec& f : header_scan) {
    const bool read = fields == 0
                          ? in.lit(f.keyword) && in.token(f.width, overlong::split, out.*f.member)
                          : in.field(f.keyword, f.width, overlong::split, out.*f.member);
    if (!read) break;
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
