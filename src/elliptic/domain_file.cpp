// Single-domain files: the .elps form and an exported .els record.
#include <cctype>

#include "common/files.h"
#include "common/messages.h"
#include "common/text_scan.h"
#include "elliptic/elliptic.h"
#include "elliptic/elliptic_internal.h"

using namespace ward::ell_detail;

namespace {

bool all_hex(const std::string& t) {
  for (char c : t)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Hex digits of the following tokens made only of hex digits (the next
// keyword such as "coeff_A:" ends the run); false when there is none.
bool hex_run(ward::text_scan& sc, std::string& out) {
  out.clear();
  std::string t;
  for (;;) {
    const size_t at = sc.pos();
    if (!sc.token(std::string::npos, ward::overlong::split, t)) break;
    if (!all_hex(t)) {
      sc.seek(at);
      break;
    }
    out += t;
  }
  return !out.empty();
}

}  // namespace

// "ID:" name, then MODUL:, coeff_A:, coeff_B:, q_MODUL:, X0:, Y0:, each
// followed by hex digits (in one token or in blank-separated byte pairs).
// Leading white space (the " \n" of an exported record) is skipped.  p of
// fewer than 20 bytes draws a warning, of fewer than 8 a stronger one.
bool read_domain_file(ell_domain& d, const char* path) {
  std::string text;
  const wxString file = path ? wxString(path, wxConvLibc) : wxString();
  if (path && ward::file_size(file) > static_cast<long long>(max_domain_file_bytes)) {
    show_message(tr("domain file too large\n(over 16 KiB): not read"), 4);
    return false;
  }
  if (!path || !ward::read_file(file, text, max_domain_file_bytes)) {
    info_box(tr("could not open elliptic-domain-file"));
    return false;
  }
  ward::text_scan sc(text);
  std::string name;
  if (!sc.field("ID:", 300, ward::overlong::split, name)) {
    info_box(tr("error, could not read name"));
    return false;
  }
  struct field {
    const char* key;
    longnumber* dst;
    const char* error;
  };
  const field fields[6] = {
      {"MODUL:", &d.p, "error, could not read Modul p"},
      {"coeff_A:", &d.a, "error, could not Coefficient a"},
      {"coeff_B:", &d.b, "error, could not read coefficient b"},
      {"q_MODUL:", &d.q, "error, could not read Group order q"},
      {"X0:", &d.g.x, "error, could not read Point X0"},
      {"Y0:", &d.g.y, "error, could not read Point Y0"},
  };
  for (const field& f : fields) {
    std::string hex;
    sc.ws();
    if (!sc.lit(f.key) || !hex_run(sc, hex) || !parse_hex(*f.dst, hex)) {
      info_box(tr(f.error));
      return false;
    }
    if (f.dst == &d.p) {
      size_t bytes = (hex.size() + 1) / 2;
      if (bytes < 8) {
        show_message(tr("Warning, very low byte-# read"), 3);
      } else if (bytes < 20) {
        show_message(tr("Warning, insufficient byte-# read"), 3);
      }
    }
  }
  d.name = wxString::FromUTF8(name.data(), name.size());
  d.g.neutral = 0;
  if (const char* why = domain_refusal(d, name)) {
    show_message(tr("Domain refused:\n") + tr(why), 5);
    return false;
  }
  d.prepare();
  if (!d.g.is_on_curve(d)) {
    show_message(tr("wrong domain parameters or incomplete spec of Do! \n"
                                  "supposedly primitive point d0 is not on curve\n"
                                  " please load valid Domain!"),
                 10);
    show_message(tr("trying to evaluate suggestion for primitive point.\n"
                                  "might try manually edit elps file afterwards"),
                 3);
    return find_primitive_point(d.g, d);
  }
  return true;
}
