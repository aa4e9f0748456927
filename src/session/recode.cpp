// Recoding the secret files: stage everything under the new key, then put it
// in place in one step that is undone when any rename fails.
#include "session/recode.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/messages.h"
#include "common/secure.h"
#include "elliptic/store_file.h"
#include "elliptic/store_records.h"
#include "filecipher/lockfile.h"
#include "longnumber/longnumber.h"
#include "session/domain_alert.h"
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

wxString base_name(const wxString& path) {
  const int slash = path.Find('/', true);
  return slash == wxNOT_FOUND ? path : path.Mid(static_cast<size_t>(slash) + 1);
}

bool write_whole(const wxString& path, const std::string& bytes) {
  ward::atomic_file f(path);
  return f.ok() && f.write(bytes) && f.commit();
}

bool copy_whole(const wxString& from, const wxString& to) {
  std::string bytes;
  return ward::read_file(from, bytes) && write_whole(to, bytes);
}

// A private folder inside the secrets folder; everything in it goes when it
// goes.  Only plain files are made in it.
class staging {
 public:
  bool open() {
    std::string tmpl = ward::path_bytes(secrets_dir + wxT("/.recode-XXXXXX"));
    if (!mkdtemp(&tmpl[0])) return false;
    dir_ = wxString(tmpl.c_str(), wxConvFile);
    return true;
  }
  ~staging() {
    if (dir_.empty()) return;
    const std::string d = ward::path_bytes(dir_);
    if (DIR* h = opendir(d.c_str())) {
      while (dirent* e = readdir(h)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") ::unlink((d + "/" + n).c_str());
      }
      closedir(h);
    }
    ::rmdir(d.c_str());
  }
  wxString path(const wxString& name) const { return dir_ + wxT("/") + name; }

 private:
  wxString dir_;
};

// One file put in place on commit: staged replaces target; an empty staged
// path removes target.
struct replacement {
  replacement(const wxString& s, const wxString& t) : staged(s), target(t) {}
  wxString staged, target;
  wxString backup;
  bool had = false, done = false;
};

bool keep_old(const replacement& r) {
  const std::string t = ward::path_bytes(r.target), b = ward::path_bytes(r.backup);
  if (::link(t.c_str(), b.c_str()) == 0) return true;
  return copy_whole(r.target, r.backup);
}

void undo(std::vector<replacement>& list) {
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (!it->done) continue;
    if (it->had)
      ward::rename_file(it->backup, it->target);
    else
      ward::remove_file(it->target);
  }
}

void sync_folder(const wxString& dir) {
  const int fd = ::open(ward::path_bytes(dir).c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Every old file is kept as a link before its replacement is renamed over
// it, so each rename is atomic and every step can be taken back.
bool commit(std::vector<replacement>& list, const staging& st) {
  int n = 0;
  for (auto& r : list) {
    r.backup = st.path(wxString::Format(wxT("old-%d"), n++));
    r.had = ward::file_exists(r.target);
    if (r.had && !keep_old(r)) {
      undo(list);
      return false;
    }
    const bool ok = r.staged.empty() ? ward::remove_file(r.target)
                                     : ward::rename_file(r.staged, r.target);
    if (!ok) {  // the target is as it was: a rename either happens or not
      undo(list);
      return false;
    }
    r.done = true;
  }
  sync_folder(secrets_dir);
  return true;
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

bool unlock_staged(const store_kind& s, const wxString& plain, const longnumber& key,
                   bool ask_on_bad_mac) {
  return ward::keys::unlock_store_copy(plain, ward::keys::store_lock_form(s.id), key,
                                       !ask_on_bad_mac);
}

bool lock_staged(const store_kind& s, const wxString& plain, const longnumber& key) {
  return ward::keys::lock_store_copy(plain, ward::keys::store_lock_form(s.id), key);
}

// One store: copy its locked form into the staging folder, unlock it there
// under the old key, convert, lock under the new key and check that the new
// locked form gives the same plain text back.
bool stage_store(const store_kind& s, const longnumber& new_key, const longnumber& old_key,
                 const staging& st, std::vector<replacement>& list, recode_report& rep) {
  const bool container = ward::keys::store_lock_form(s.id) == ward::keys::lock_form::container;
  const wxString name = wxString::FromUTF8(ward::keys::store_name(s.id));
  const wxString live = ward::keys::store_path(s.id);
  const wxString plain = st.path(name);
  const wxString suffix = ward::keys::locked_suffix(ward::keys::store_lock_form(s.id));
  bool from_legacy = false;
  if (ward::file_exists(live + suffix)) {
    if (!copy_whole(live + suffix, plain + suffix)) {
      info_box(tr(s.unlock_error));
      return false;
    }
  } else if (container && ward::file_exists(live + wxT("_c3"))) {
    // Only the legacy form: the container reader converts it.
    if (!copy_whole(live + wxT("_c3"), plain + wxT("_c3"))) {
      info_box(tr(s.unlock_error));
      return false;
    }
    from_legacy = true;
  } else {
    info_box(tr(s.unlock_error));
    return false;
  }

  std::string content, converted;
  if (!unlock_staged(s, plain, old_key, true) || !ward::read_file(plain, content)) {
    ward::remove_file(plain);
    info_box(tr(s.unlock_error));
    return false;
  }
  ward::remove_file(plain);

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

  std::string back;
  bool ok = write_whole(plain, *fresh) && lock_staged(s, plain, new_key) &&
            !ward::file_exists(plain);
  if (!ok) {
    ward::remove_file(plain);
    info_box(tr(s.lock_error));
  } else {
    ok = unlock_staged(s, plain, new_key, false) && ward::read_file(plain, back) && back == *fresh;
    ward::remove_file(plain);
    if (!ok) info_box(tr(s.lock_error));
  }
  ward::wipe(content);
  ward::wipe(converted);
  ward::wipe(back);
  if (!ok) return false;

  list.emplace_back(plain + suffix, live + suffix);
  if (from_legacy) list.emplace_back(wxString(), live + wxT("_c3"));
  return true;
}

// The domain list's MAC under the new key, made over a copy of the list.
bool stage_mac(const wxString& list_path, const longnumber& new_key, const staging& st,
               std::vector<replacement>& list) {
  const wxString copy = st.path(base_name(list_path));
  if (!copy_whole(list_path, copy) ||
      !write_mac_file(new_key, copy, wxT("sha4"), wxT("Qespi_y7")) ||
      !check_mac_file(new_key, copy, copy + wxT(".mac"), 1)) {
    info_box(tr("Could not renew the MAC of the domain list!\nrecoding rejected"));
    return false;
  }
  list.emplace_back(copy + wxT(".mac"), list_path + wxT(".mac"));
  return true;
}

bool stage_pending(const pending_file& p, const staging& st, int n,
                   std::vector<replacement>& list) {
  std::string bytes;
  if (p.append && ward::file_exists(p.path) && !ward::read_file(p.path, bytes)) return false;
  bytes += p.bytes;
  const wxString staged = st.path(wxString::Format(wxT("new-%d"), n));
  if (!write_whole(staged, bytes)) return false;
  list.emplace_back(staged, p.path);
  return true;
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
  staging st;
  if (!st.open()) {
    info_box(tr("Could not make a working folder for the recoding!\nrecoding rejected"));
    if (report) *report = rep;
    return false;
  }
  std::vector<replacement> list;
  bool ok = true;
  for (const store_kind& s : kStores)
    if (!(ok = stage_store(s, new_key, old_key, st, list, rep))) break;

  bool minilist = false;
  if (ok) {
    const wxString els = in_secrets(wxT("ellipse_list.els"));
    if (ward::file_exists(els)) {
      bool good = check_mac_file(old_key, els, els + wxT(".mac"), 1);
      if (!good) good = ward::domain_list_signature_ok(els);
      int answer = ward::dom_mac_accept;
      if (!good) answer = ward::raise_domain_alert(nullptr);
      if (answer == ward::dom_mac_accept) {
        ok = stage_mac(els, new_key, st, list);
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
    if (!stage_pending(with[i], st, static_cast<int>(i), list)) {
      info_box(tr("Could not write the session files!\nrecoding rejected"));
      ok = false;
    }

  if (ok && !commit(list, st)) {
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
