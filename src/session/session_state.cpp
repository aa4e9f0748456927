#include "session/session_state.h"

namespace ward::session {

namespace {
std::function<bool()>& activity_check() {
  static std::function<bool()> f;
  return f;
}
}  // namespace

// Function-local objects: built on first use, after the built-in domain
// tables exist.
longnumber& secret_file_key() {
  static longnumber k;
  return k;
}
ell_domain& current_domain() {
  static ell_domain d;
  return d;
}
ellipse_list& domain_list() {
  static ellipse_list l;
  return l;
}
ell_privkey& current_privkey() {
  static ell_privkey k;
  return k;
}
ell_pubkey& current_pubkey() {
  static ell_pubkey k;
  return k;
}
wxString& key_tray_dir() {
  static wxString s;
  return s;
}
bool& stores_locked() {
  static bool on = true;
  return on;
}

void publish_key_session() {
  ward::key_session s;
  s.current_domain = &current_domain();
  s.domain_list = &domain_list();
  s.secret_file_key = &secret_file_key();
  ward::set_key_session(s);
}

void set_activity_check(std::function<bool()> check) { activity_check() = std::move(check); }

}  // namespace ward::session

bool check_activity() {
  auto& f = ward::session::activity_check();
  return f ? f() : true;
}
