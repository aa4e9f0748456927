#include "session/session_guard.h"

#include <cstring>
#include <string>

#include "common/builtin.h"
#include "common/clock.h"
#include "common/files.h"
#include "common/messages.h"
#include "elliptic/key_session.h"
#include "session/process_state.h"
#include "session/session_state.h"

namespace ward::session {

namespace {
std::function<int()>& login_runner() {
  static std::function<int()> run;
  return run;
}

void publish(bool with_key) {
  ward::key_session s;
  s.current_domain = &::current_domain;
  s.domain_list = &::domain_list;
  s.secret_file_key = with_key ? &::secret_file_key : nullptr;
  ward::set_key_session(s);
}
}  // namespace

void set_login_runner(std::function<int()> run) { login_runner() = std::move(run); }

void arm_session() {
  armed = 1;
  last_activity = static_cast<int64_t>(ward::now_seconds());
  publish(true);
}

bool guard_activity() {
  const uint64_t now = static_cast<uint64_t>(ward::now_seconds());
  const uint64_t elapsed = now - static_cast<uint64_t>(last_activity);
  if (elapsed > inactivity_limit) {
    disarm();
    show_message(tr("unarmed because of long inactivity"), 5);
    if (!rearm()) {
      close_after_dialog = 1;
      return false;
    }
    close_after_dialog = 0;
  } else if (!armed) {
    info_box(tr("unarmed because of long inactivity\ndon't do that again! \n"
               "Alway close Wardlight properly ;-)"));
    if (!rearm()) {
      close_after_dialog = 1;
      return false;
    }
  }
  last_activity = static_cast<int64_t>(ward::now_seconds());
  return true;
}

}  // namespace ward::session

bool disarm() {
  ell_privkey dummy;  // placeholder d, current domain's name, "BSE", "Mad_Cow_Desease"
  secret_file_key.setzero();
  const char* h = ward::builtin::disarm_placeholder_hex;
  secret_file_key.from_hex(std::wstring(h, h + std::strlen(h)));
  current_privkey.d.setzero();
  current_privkey.assign(dummy);
  armed = 0;
  ward::session::publish(false);
  return true;
}

bool rearm() {
  if (!ward::file_exists(secrets_dir + wxT("/paphr_hash.vort"))) return false;
  auto& run = ward::session::login_runner();
  if (!run || run() != 1) return false;
  ward::session::arm_session();
  return true;
}
