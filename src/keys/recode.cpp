// Recoding the secret files: every store read into memory under the old
// key and locked under the new one, the domain list's MAC and the caller's
// session files beside them, all put in place as one change.
#include "keys/recode.h"

#include <string>
#include <vector>

#include "common/file_commit.h"
#include "common/files.h"
#include "common/messages.h"
#include "common/secure.h"
#include "ellkeys/store_file.h"
#include "ellkeys/store_records.h"
#include "filecipher/lockfile.h"
#include "longnumber/longnumber.h"
#include "keys/domain_alert.h"
#include "session/process_state.h"
#include "session/session_state.h"

namespace ward::session {

namespace {

struct store_kind {
  ward::keys::store_id id;
  const char* unlock_error;
  const char* lock_error;
};

// In the order the stores are recoded; the private name store comes first.
const store_kind kStores[] = {
    {ward::keys::store_id::priv_names,
     "error unlocking ell_knamfile,knf_c3\nsecret files must all be present\nrecoding rejected",
     "error locking ell_knamfile"},
    {ward::keys::store_id::priv_keys, "error unlocking ell_Keyfile", "error locking ell_Keyfile"},
    {ward::keys::store_id::pub_names, "error unlocking e_ell_knamfile",
     "error locking e_ell_knamfile"},
    {ward::keys::store_id::pub_keys, "error unlocking e_ell_Keyfile",
     "error locking e_ell_Keyfile"},
};

wxString in_secrets(const wxString& name) { return secrets_dir + wxT("/") + name; }

wxString base_name(const wxString& path) { return path.AfterLast(wxT('/')); }

bool write_whole(const wxString& path, const std::string& bytes) {
  ward::atomic_file f(path);
  return f.ok() && f.write(bytes) && f.commit();
}

// Private key records, read as " id: %200s Name: %200s DomainName: %200s
// d: %400s " and rewritten one per line with d under the new key.  Any text
// that is not a whole record refuses the conversion.
bool convert_privkeys(const std::string& in, const longnumber& new_key, const longnumber& old_key,
                      std::string& out, int& count) {
  using namespace ward::keys;
  record_reader rr(in, {record_form::privkey,
                        {max_value_bytes, max_value_bytes, max_value_bytes, max_d_digits},
                        ward::overlong::leave_standing});
  count = 0;
  out.clear();
  store_record rec;
  std::string dnew;
  bool ok = true;
  while (!rr.at_end()) {
    if (rr.values(rec) < value_count(record_form::privkey)) {
      info_box(tr("Error in private key conversion\nsome keyinfo would be lost!\nrecoding rejected"));
      ok = false;
      break;
    }
    longnumber d(8);
    d.lock_memory();
    if (!read_d_field(rec.dfield(), old_key, d)) {
      info_box(tr("error reading d in recode Keyfile"));
      ok = false;
      break;
    }
    if (!make_d_field(d, new_key, dnew)) {
      d.wipe();
      info_box(tr("Error in private key conversion\nsome keyinfo would be lost!\nrecoding rejected"));
      ok = false;
      break;
    }
    d.wipe();
    out += priv_key_recode(rec.id(), rec.holder(), rec.domain(), dnew);
    ++count;
  }
  ward::wipe(dnew);
  if (!ok) ward::wipe(out);
  return ok;
}

// One store: read into memory under the old key, converted, and added to
// the change locked under the new key (proven there to decipher back).
bool stage_store(const store_kind& s, const longnumber& new_key, const longnumber& old_key,
                 ward::keys::store_change& change, recode_report& rep) {
  const ward::keys::store_file f = ward::keys::open_store(s.id);
  std::string content, converted;
  if (f.read_under(old_key, content) != ward::keys::read_result::ok) {
    info_box(tr(s.unlock_error));
    return false;
  }
  const std::string* fresh = &content;
  if (s.id == ward::keys::store_id::priv_keys) {
    int count = 0;
    if (!convert_privkeys(content, new_key, old_key, converted, count)) {
      ward::wipe(content);
      return false;
    }
    rep.converted = count;
    show_message(wxString::Format(tr("Converted %d private keys"), count), 2);
    fresh = &converted;
  }
  const bool ok = change.add(f, *fresh, new_key);
  if (!ok) info_box(tr(s.lock_error));
  ward::wipe(content);
  ward::wipe(converted);
  return ok;
}

// The domain list's MAC under the new key, made over a copy of the list.
bool stage_mac(const wxString& list_path, const longnumber& new_key, ward::file_commit& files) {
  const wxString copy = files.scratch_path(base_name(list_path));
  std::string list, mac;
  const bool ok = !copy.empty() && ward::read_file(list_path, list) &&
                  write_whole(copy, list) &&
                  write_mac_file(new_key, copy, wxString(mac_file_hash), wxString(mac_file_cipher)) &&
                  check_mac_file(new_key, copy, copy + wxT(".mac"), 1) &&
                  ward::read_file(copy + wxT(".mac"), mac) &&
                  files.put(base_name(list_path) + wxT(".mac"), mac);
  if (!ok)
    info_box(tr("Could not renew the MAC of the domain list!\nrecoding rejected"));
  return ok;
}

bool stage_pending(const pending_file& p, ward::file_commit& files) {
  std::string bytes;
  if (p.append && ward::file_exists(p.path) && !ward::read_file(p.path, bytes)) return false;
  bytes += p.bytes;
  return files.put(base_name(p.path), bytes);
}

void use_minilist() {
  ellipse_list& l = domain_list();
  l.clear();
  l.add(current_domain(), 0);
  l.add(::stretch_domain, 0);
}

}  // namespace

}  // namespace ward::session

bool recode_secret_files(const longnumber& new_key, const longnumber& old_key,
                         const std::vector<ward::session::pending_file>& with,
                         ward::session::recode_report* report) {
  using namespace ward::session;
  recode_report rep;
  ward::keys::store_change change;
  bool ok = true;
  for (const store_kind& s : kStores)
    if (!(ok = stage_store(s, new_key, old_key, change, rep))) break;

  bool minilist = false;
  if (ok) {
    const wxString els = in_secrets(wxT("ellipse_list.els"));
    if (ward::file_exists(els)) {
      bool good = check_mac_file(old_key, els, els + wxT(".mac"), 1);
      if (!good) good = ward::domain_list_signature_ok(els);
      int answer = ward::dom_mac_accept;
      if (!good) answer = ward::raise_domain_alert(nullptr);
      if (answer == ward::dom_mac_accept) {
        ok = stage_mac(els, new_key, change.files());
        rep.mac_renewed = ok;
      } else if (answer == ward::dom_mac_check_all) {
        show_message(tr("not implemented yet"), 2);
      } else {
        minilist = true;
      }
    } else {
      show_message(tr("Ellipse list not found."), 3);
    }
  }

  for (size_t i = 0; ok && i < with.size(); ++i)
    if (!stage_pending(with[i], change.files())) {
      info_box(tr("Could not write the session files!\nrecoding rejected"));
      ok = false;
    }

  if (ok && !change.commit()) {
    info_box(tr("Could not put the recoded files in place!\nevery file stays as it was"));
    ok = false;
  }
  if (ok && minilist) {
    use_minilist();
    rep.minilist = true;
  }
  if (!ok) rep.mac_renewed = false;
  if (report) *report = rep;
  return ok;
}
