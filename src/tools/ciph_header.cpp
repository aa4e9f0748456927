// Reading the password cipher's text header.
#include <climits>
#include <string>

#include "common/messages.h"
#include "elliptic/elliptic.h"
#include "tools/tools_internal.h"

namespace ward::tools::detail {

namespace {

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

// The text is parsed into a fresh number that is moved to out only on success, so out keeps its
// old value on failure. Signs, spaces and prefixes are refused too: "0x1F" fails at the x.
bool hex_number(const std::string& text, longnumber& out) {
  if (text.empty()) return false;
  for (char c : text)
    if (!is_hex(c)) return false;
  longnumber fresh;
  if (!fresh.from_hex(std::wstring(text.begin(), text.end()))) return false;
  out = std::move(fresh);
  return true;
}

// On false, out may be partly filled: each value is stored as soon as it is read.
bool read_first_lines(text_scan& scan, const ell_domain& domain, first_lines& out,
                      longnumber* header_salt) {
  std::string salt, algo, name;
  long stretch = 0;
  if (!scan.lit("salt:") || !scan.token(400, overlong::split, salt) || !hex_number(salt, out.salt)) {
    show_message(tr("error reading salt"), 4);
    return false;
  }
  // Handed out before the later lines are read, so the caller has the salt even if one of them
  // fails.
  if (header_salt) *header_salt = out.salt;
  scan.ws();
  if (!scan.lit("algo:") || !scan.token(400, overlong::split, algo)) {
    show_message(tr("error reading algo"), 4);
    return false;
  }
  out.algo = wxString::FromUTF8(algo.c_str());
  scan.ws();
  // The range is checked before the cast, so 3000000000 is refused instead of wrapping to a
  // negative factor.
  if (!scan.lit("stretch:") || !scan.number(stretch) || stretch < INT32_MIN ||
      stretch > INT32_MAX) {
    show_message(tr("error reading stretch"), 4);
    return false;
  }
  out.stretch = static_cast<int32_t>(stretch);
  if (!scan.token(400, overlong::split, name)) {
    show_message(tr("error reading stretch_ell id"), 4);
    return false;
  }
  scan.ws();
  // A mismatch only warns: the caller goes on to derive the key with its own domain.
  if (name != std::string(domain.name.utf8_str()))
    info_box(tr("Serious warning!\n stretcher ellipse mismatch.\nkeypreparation will probably "
                "fail!"));
  return true;
}

}  // namespace ward::tools::detail
