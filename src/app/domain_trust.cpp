#include "app/domain_trust.h"

#include "common/files.h"
#include "common/messages.h"
#include "common/splice.h"
#include "ellkeys/ell_sig.h"
#include "ellkeys/maintainer.h"
#include "filecipher/lockfile.h"
#include "keys/domain_alert.h"
#include "session/process_state.h"
#include "session/session_state.h"
#include "signing/signature_file.h"

namespace {

// Paths up to this length leave room for the ".ecsm" suffix.
constexpr size_t max_list_path = 790;

// A new secrets folder gets the shipped domain list and its maintainer
// signature from the working folder (where the program finds its pictures);
// the signature check below then admits it and writes its .mac.
bool install_shipped_list(const wxString& list) {
  const wxString shipped = wxT("./ellipse_list.els");
  const wxString signature = shipped + wxT(".ecsm");
  if (!ward::file_exists(shipped) || !ward::file_exists(signature)) return false;
  if (!copy_file_from_offset(signature, list + wxT(".ecsm"), 0)) return false;
  if (!copy_file_from_offset(shipped, list, 0)) {
    ward::remove_file(list + wxT(".ecsm"));
    return false;
  }
  show_message(tr("Shipped domain list installed\nin the secrets folder."), 2);
  return true;
}

void add_minilist(bool with_1024) {
  domain_list.add(current_domain, 0);
  domain_list.add(stretch_domain, 0);
  if (with_1024) {
    ell_domain big;
    big.set_stretchdom_1024();
    domain_list.add(big, 0);
  }
}

// Reads the list into a scratch list and checks every domain; all sound
// (and at least one): new MAC and the domains into domain_list.
bool accept_after_checks(const wxString& list) {
  ellipse_list candidates;
  candidates.read_file(list, 0);
  if (candidates.size() == 0) return false;
  for (int i = 0; i < candidates.size(); ++i)
    if (!check_domain(candidates.at(i))) return false;
  write_mac_file(ward::session::secret_file_key(), list, wxString(mac_file_hash), wxString(mac_file_cipher));
  for (int i = 0; i < candidates.size(); ++i) domain_list.add(candidates.at(i), 0);
  return true;
}

}  // namespace

void install_maintainer_key() { install_maintainer_key(maintainer_pubkey, stretch_domain); }

bool check_domain_list_signature(const wxString& list_path) {
  if (list_path.length() > max_list_path || !ward::file_exists(list_path)) return false;
  const wxString sig_path = list_path + wxT(".ecsm");
  if (!ward::file_exists(sig_path)) return false;
  ward::signing::ecsg_fields f;
  if (ward::signing::read_ecsg_file(sig_path, ward::signing::verify_widths, false, f) !=
      ward::signing::ecsg_status::ok)
    return false;
  if (!ward::signing::is_list_signature_hash(f.hash_id)) return false;
  // The named domain is not used: the maintainer signs on the stretch domain.
  return verify_file_threaded(list_path, stretch_domain, maintainer_pubkey.q, f.r, f.s, f.hash_id,
                              1);
}

void load_domain_list(wxWindow* parent) {
  install_maintainer_key();
  ward::set_domain_signature_check(check_domain_list_signature);
  const wxString list = secrets_dir + wxT("/ellipse_list.els");
  if (!ward::file_exists(list) && !install_shipped_list(list)) {
    show_message(tr("Ellipse list not found."), 3);
    return;
  }
  if (check_mac_file(ward::session::secret_file_key(), list, list + wxT(".mac"), 1)) {
    domain_list.read_file(list, 0);
    return;
  }
  if (!check_domain_list_signature(list)) {
    const int answer = ward::raise_domain_alert(parent);
    if (answer == ward::dom_mac_check_all) {
      if (!accept_after_checks(list)) {
        info_box(tr("Domain list failed the checks,\nstarting on minilist."));
        add_minilist(true);
      }
      return;
    }
    if (answer != ward::dom_mac_accept) {
      add_minilist(answer == ward::dom_mac_minilist);
      return;
    }
  }
  write_mac_file(ward::session::secret_file_key(), list, wxString(mac_file_hash), wxString(mac_file_cipher));
  domain_list.read_file(list, 0);
}
