#include "session/process_state.h"

#include "common/builtin.h"
#include "common/messages.h"
#include "ellkeys/key_session.h"
#include "ellkeys/maintainer.h"
#include "ellkeys/store_file.h"
#include "randpool/randpool.h"

// Construction order is the order of definition below.
wxString gpg_prefix = wxT("none ");
longnumber scratch_number(8);
longnumber secret_file_key(8);
longnumber login_salt(8);
wxString docpath;
wxString cryptpath;
wxString sign_work_path;
wxString cipher_work_path;
wxString key_tray_dir = wxT("key_tray/");
wxString default_pubkey_name;
wxString default_privkey_name;
ell_domain current_domain;
ell_domain stretch_domain;
// d = placeholder_key_number on the default domain, public point d * G.
ell_privkey current_privkey = make_placeholder_privkey(current_domain);
ell_pubkey current_pubkey;
ell_pubkey maintainer_pubkey;
ellipse_list domain_list;

namespace {
// Last of all: the curve engine's look-ups see the default domain and the
// list from the start; the secret-file key joins them when the session is
// armed.
struct publish_at_start {
  publish_at_start() {
    ward::key_session s;
    s.current_domain = &current_domain;
    s.domain_list = &domain_list;
    ward::set_key_session(s);
  }
} publish_at_start_;
}  // namespace

int32_t stretch_factor = 1;
const uint32_t kyprep_keylen = 64;
unsigned char local_secrets = 1;
int32_t def_hash_index = -1;
int32_t def_cip_index = -1;

int32_t shown_cip_index() {
  return def_cip_index >= 0 && def_cip_index < cipher_list_size ? def_cip_index
                                                                 : cipher_unset_position;
}

int32_t shown_hash_index() {
  return def_hash_index >= 0 && def_hash_index < hash_list_size ? def_hash_index
                                                                 : hash_unset_position;
}
const uint64_t inactivity_limit = 900;
// The stores' own flag, under the name the shell uses.
bool& stores_locked = ward::keys::stores_locked();

unsigned char close_after_dialog = 0;
int64_t last_activity = 0;
unsigned char armed = 0;
