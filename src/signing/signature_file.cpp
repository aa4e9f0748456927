/*
 * Writes and reads the labelled text of signature files and keeps the tables of hash identifiers
 * that go with them. Writing builds the whole text first and passes it through an atomic file, so
 * a target is replaced in one step or not at all. Reading loads the file under a size limit and
 * scans the fields in the order they are written, and the status tells which one was missing.
 */
#include "signing/signature_file.h"

#include <sys/stat.h>

#include <cstdio>

#include "common/files.h"
#include "common/messages.h"
#include "common/text_scan.h"

namespace ward::signing {

namespace {

std::string utf8(const wxString& s) {
  const wxScopedCharBuffer b = s.utf8_str();
  return std::string(b.data(), b.length());
}

// One pattern "LABEL %Ns ": the label where the reader stands, the value,
// the white space after it.  True when a value was read.
bool scan_field(ward::text_scan& sc, const char* label, int width, std::string& value) {
  // An overlong value is split, not refused, and its rest stays in the reader. With width 50, a
  // domain name of 60 characters leaves 10 behind, so the next label does not match and the caller
  // reports no_r.
  if (!sc.lit(label) || !sc.token(static_cast<size_t>(width), ward::overlong::split, value))
    return false;
  // The next label is matched exactly where the reader stands, so the line feed and blank before
  // "r:" must be consumed here.
  sc.ws();
  return true;
}

}  // namespace

// Positions matter: hash_id_of in the signing session and the map in sign_hash_preselect both
// index this table, so a reordering must change the map too.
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
  // Position 3 of the settings, Vorta_b, gives entry 7 here. Entries 0 and 4, sha2 and Vorta_lx3,
  // cannot be preselected this way.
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
  // Narrower than the signing dialog's choice: JH, skein, Vorta_b, Vorta_c and Vorta_d are
  // accepted for documents but not here.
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

// Each step runs only if the one before succeeded, and commit comes last, so a failure at any
// point ends in discard with the target untouched.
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

// Fields are stored as they are read, so after a failure the ones before the missing field are
// already filled in out.
ecsg_status read_ecsg_file(const wxString& path, const ecsg_widths& w, bool /*binary*/,
                           ecsg_fields& out) {
  std::string text;
  if (!ward::read_file(path, text, max_ecsg_bytes)) return ecsg_status::cannot_open;
  ward::text_scan sc(text);
  std::string buf;
  auto value = [&] { return wxString::FromUTF8(buf.c_str()); };
  auto number = [&](longnumber& v) { v.from_hex(value().ToStdWstring()); };
  if (!scan_field(sc, "Domnam:", w.domain, buf)) return ecsg_status::no_domain;
  out.domain_name = value();
  if (!scan_field(sc, "r:", w.r, buf)) return ecsg_status::no_r;
  number(out.r);
  if (!scan_field(sc, "s:", w.s, buf)) return ecsg_status::no_s;
  number(out.s);
  if (!scan_field(sc, "Hash:", w.hash, buf)) return ecsg_status::no_hash;
  out.hash_id = value();
  return ecsg_status::ok;
}

}  // namespace ward::signing
