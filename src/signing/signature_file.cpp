#include "signing/signature_file.h"

#include <sys/stat.h>

#include <cstdio>
#include <vector>

#include "common/files.h"
#include "common/messages.h"

namespace ward::signing {

namespace {

std::string utf8(const wxString& s) {
  const wxScopedCharBuffer b = s.utf8_str();
  return std::string(b.data(), b.length());
}

// One pattern "LABEL %Ns " into buf; true when it assigned a value.
bool scan_field(std::FILE* f, const char* label, int width, std::vector<char>& buf) {
  buf.assign(static_cast<size_t>(width) + 1, '\0');
  const std::string pattern = std::string(label) + " %" + std::to_string(width) + "s ";
  return std::fscanf(f, pattern.c_str(), buf.data()) == 1;
}

}  // namespace

const sign_hash_entry sign_hash_choice[sign_hash_count] = {
    {"sha256 (256bit)", "sha2"},
    {"sha512 (512bit)", "sha4"},
    {"JH (512 bit)", "JH"},
    {"skein(1024 bit)", "skein"},
    {"Vorta_lx3(4096 bit)", "Vorta_lx3"},
    {"Vorta_c(4096 bit,3 paths)", "Vorta_c"},
    {"Vorta_d(4096 bit,4 paths)", "Vorta_d"},
    {"Vorta_b(4096 bit,2 paths)", "Vorta_b"},
};

// Settings list: sha512, JH, skein, Vorta_b, Vorta_c, Vorta_d.
int sign_hash_preselect(int def_hash_index) {
  static const int map[6] = {1, 2, 3, 7, 5, 6};
  if (def_hash_index < 0 || def_hash_index > 5) return 1;
  return map[def_hash_index];
}

bool is_signature_hash(const wxString& id) {
  static const char* const ids[] = {
      "Nzjab_6_2", "sha2",    "Vorta_3",   "Vorta_4",  "Vorta_5",  "Vorta_x2", "Vorta_x5",
      "Vorta_o2",  "Vorta_o5", "sha4",     "Vorta_l",  "Vorta_lx", "Vorta_lx3", "Vorta_lc",
      "Vorta_ld",  "Vorta_lb", "Vorta_b",  "Vorta_c",  "Vorta_d",  "JH",       "skein"};
  for (const char* x : ids)
    if (id == wxString::FromUTF8(x)) return true;
  return false;
}

bool is_list_signature_hash(const wxString& id) {
  static const char* const ids[] = {"Nzjab_6_2", "sha2",     "Vorta_3",   "Vorta_o2", "Vorta_o5",
                                    "sha4",      "Vorta_lx", "Vorta_lx3", "Vorta_lc"};
  for (const char* x : ids)
    if (id == wxString::FromUTF8(x)) return true;
  return false;
}

std::string ecsg_text(const wxString& domain_name, const longnumber& r, const longnumber& s,
                      const wxString& hash_id) {
  return "Domnam: " + utf8(domain_name) + "\n r: " + hex_of(r) + "\n s: " + hex_of(s) +
         " " + "\nHash: " + utf8(hash_id) + " ";
}

bool write_ecsg_file(const wxString& document, const wxString& domain_name,
                     const longnumber& r, const longnumber& s, const wxString& hash_id) {
  const wxString path = document + wxT(".ecsg");
  ward::atomic_file out(path);
  bool ok = out.ok();
  // Nothing in a signature file is secret: readable as any new file.
  if (ok) (void)::fchmod(fileno(out.stream()), 0644);
  if (ok) ok = out.write(ecsg_text(domain_name, r, s, hash_id));
  if (ok) ok = out.commit();
  if (!ok) {
    out.discard();
    info_box(tr("Could not write signature file\n") + path +
             tr("\nnothing was signed!"));
  }
  return ok;
}

ecsg_status read_ecsg_file(const wxString& path, const ecsg_widths& w, bool binary,
                           ecsg_fields& out) {
  std::FILE* f = ward::open_file(path, binary ? "rb" : "r");
  if (!f) return ecsg_status::cannot_open;
  std::vector<char> buf;
  ecsg_status st = ecsg_status::ok;
  auto number = [&](longnumber& v) {
    const wxString t = wxString::FromUTF8(buf.data());
    v.from_hex(t.ToStdWstring());
  };
  if (!scan_field(f, "Domnam:", w.domain, buf)) {
    st = ecsg_status::no_domain;
  } else {
    out.domain_name = wxString::FromUTF8(buf.data());
    if (!scan_field(f, "r:", w.r, buf)) {
      st = ecsg_status::no_r;
    } else {
      number(out.r);
      if (!scan_field(f, "s:", w.s, buf)) {
        st = ecsg_status::no_s;
      } else {
        number(out.s);
        if (scan_field(f, "Hash:", w.hash, buf))
          out.hash_id = wxString::FromUTF8(buf.data());
        else
          st = ecsg_status::no_hash;
      }
    }
  }
  std::fclose(f);
  return st;
}

}  // namespace ward::signing
