// Reading the password cipher's text header.
#include <climits>

#include "common/messages.h"
#include "elliptic/elliptic.h"
#include "tools/tools_internal.h"

namespace ward::tools::detail {

namespace {

bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

void header_scan::skip_blanks() {
  while (pos_ < s_.size() && is_blank(s_[pos_])) ++pos_;
}

bool header_scan::expect(const char* format) {
  for (const char* f = format; *f; ++f) {
    if (is_blank(*f)) {
      skip_blanks();
    } else {
      if (pos_ >= s_.size() || s_[pos_] != *f) return false;
      ++pos_;
    }
  }
  return true;
}

bool header_scan::token(std::size_t width, std::string& out) {
  skip_blanks();
  const std::size_t start = pos_;
  while (pos_ < s_.size() && !is_blank(s_[pos_]) && pos_ - start < width) ++pos_;
  out.assign(s_, start, pos_ - start);
  return !out.empty();
}

bool header_scan::integer(int32_t& out) {
  skip_blanks();
  std::size_t p = pos_;
  bool negative = false;
  if (p < s_.size() && (s_[p] == '+' || s_[p] == '-')) negative = s_[p++] == '-';
  const std::size_t digits = p;
  long long v = 0;
  while (p < s_.size() && s_[p] >= '0' && s_[p] <= '9') {
    v = v * 10 + (s_[p++] - '0');
    if (v > static_cast<long long>(INT_MAX) + 1) return false;
  }
  if (p == digits) return false;
  v = negative ? -v : v;
  if (v > INT_MAX) return false;
  out = static_cast<int32_t>(v);
  pos_ = p;
  return true;
}

bool hex_number(const std::string& text, longnumber& out) {
  if (text.empty()) return false;
  for (char c : text)
    if (!is_hex(c)) return false;
  longnumber fresh;
  if (!fresh.from_hex(std::wstring(text.begin(), text.end()))) return false;
  out = std::move(fresh);
  return true;
}

std::string hex_text(const longnumber& n) {
  longnumber t;
  t.copy_plain(n);
  std::wstring w;
  t.to_hex(w, 0);
  return std::string(w.begin(), w.end());
}

bool read_first_lines(header_scan& scan, const ell_domain& domain, first_lines& out,
                      longnumber* header_salt) {
  std::string salt, algo, name;
  if (!scan.expect("salt: ") || !scan.token(400, salt) || !scan.expect(" ") ||
      !hex_number(salt, out.salt)) {
    show_message(tr("error reading salt"), 4);
    return false;
  }
  if (header_salt) *header_salt = out.salt;
  if (!scan.expect("algo: ") || !scan.token(400, algo) || !scan.expect(" ")) {
    show_message(tr("error reading algo"), 4);
    return false;
  }
  out.algo = wxString::FromUTF8(algo.c_str());
  if (!scan.expect("stretch: ") || !scan.integer(out.stretch) || !scan.expect(" ")) {
    show_message(tr("error reading stretch"), 4);
    return false;
  }
  if (!scan.token(400, name) || !scan.expect(" ")) {
    show_message(tr("error reading stretch_ell id"), 4);
    return false;
  }
  if (name != std::string(domain.name.utf8_str()))
    info_box(tr("Serious warning!\n stretcher ellipse mismatch.\nkeypreparation will probably "
                "fail!"));
  return true;
}

}  // namespace ward::tools::detail
