/*
 * Gives the key and store code references to the process-wide globals and builds from their
 * addresses the key session that the curve engine reads. The session holds pointers, so a later
 * change to a global shows through without a new publish. A replaceable inactivity check is kept
 * beside them, and check_activity() consults it.
 */
#include "ellkeys/key_session.h"
#include "session/session_state.h"

#include <utility>

#include "session/process_state.h"
#include "session/session_guard.h"

namespace ward::session {

namespace {
std::function<bool()>& activity_check() {
  // Built on first use, so a caller during static initialisation still finds a valid, empty
  // function.
  static std::function<bool()> f;
  return f;
}
}  // namespace

// The process-wide objects (session/process_state.h).
longnumber& secret_file_key() { return ::secret_file_key; }
ell_domain& current_domain() { return ::current_domain; }
ellipse_list& domain_list() { return ::domain_list; }
ell_privkey& current_privkey() { return ::current_privkey; }
ell_pubkey& current_pubkey() { return ::current_pubkey; }
wxString& key_tray_dir() { return ::key_tray_dir; }
bool& stores_locked() { return ::stores_locked; }

const longnumber* armed_key() { return ward::get_key_session().secret_file_key; }

void install_secret_file_key(const longnumber& key) {
  ::secret_file_key.lock_memory();  // before the copy: no byte of it in unlocked memory
  ::secret_file_key.copy(key, 0);
}

ward::key_session process_key_session(bool with_key) {
  ward::key_session s;
  s.current_domain = &::current_domain;
  s.domain_list = &::domain_list;
  s.secret_file_key = with_key ? &::secret_file_key : nullptr;
  return s;
}

void publish_key_session(bool with_key) { ward::set_key_session(process_key_session(with_key)); }

std::function<bool()> set_activity_check(std::function<bool()> check) {
  // After the swap the parameter holds the former check, which the caller can put back later.
  std::swap(activity_check(), check);
  return check;
}

}  // namespace ward::session

bool check_activity() {
  auto& f = ward::session::activity_check();
  // An empty function means that no override is installed, so the session guard decides.
  return f ? f() : ward::session::guard_activity();
}
