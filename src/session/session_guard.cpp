/*
 * Keeps the session armed or disarmed and asks for a new login after too long a pause.
 * guard_activity measures the time since last_activity, disarms when it is over the limit, and
 * lets rearm run the installed login runner. A refused login sets close_after_dialog. The armed
 * flag and the published key session change together, in arm_session and disarm.
 */
#include "session/session_guard.h"

#include <cstring>
#include <string>
#include <utility>

#include "common/builtin.h"
#include "common/clock.h"
#include "common/files.h"
#include "common/messages.h"
#include "ellkeys/key_session.h"
#include "session/process_state.h"
#include "session/session_state.h"

namespace ward::session {

namespace {
std::function<int()>& login_runner() {
  static std::function<int()> run;
  return run;
}
}  // namespace

std::function<int()> set_login_runner(std::function<int()> run) {
  // After the swap run holds the previous runner, which a scope needs to put it back.
  std::swap(login_runner(), run);
  return run;
}

void arm_session() {
  armed = 1;
  last_activity = static_cast<int64_t>(ward::now_seconds());
  publish_key_session(true);
}

bool guard_activity() {
  const uint64_t now = static_cast<uint64_t>(ward::now_seconds());
  // With last_activity 1000, a clock at 1900 passes and 1901 disarms; at 990 the difference wraps
  // to a huge number and disarms too.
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
  // Read the clock again, since now dates from before a login dialog that may have stayed open.
  last_activity = static_cast<int64_t>(ward::now_seconds());
  return true;
}

}  // namespace ward::session

bool disarm() {
  ell_privkey dummy;  // placeholder d, current domain's name, "BSE", "Mad_Cow_Desease"
  longnumber& key = ward::session::secret_file_key();
  key.setzero();
  const char* h = ward::builtin::disarm_placeholder_hex;
  key.from_hex(std::wstring(h, h + std::strlen(h)));
  current_privkey.d.setzero();
  current_privkey.assign(dummy);
  armed = 0;
  ward::session::publish_key_session(false);
  return true;
}

bool rearm() {
  if (!ward::file_exists(secrets_dir + wxT("/paphr_hash.vort"))) return false;
  auto& run = ward::session::login_runner();
  // Test run first: calling an empty std::function throws.
  if (!run || run() != 1) return false;
  ward::session::arm_session();
  return true;
}
