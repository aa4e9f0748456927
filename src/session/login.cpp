/*
 * Turns a passphrase into the key for the secret files and checks it against a stored digest.
 * load_login_salt must run first, because it fills the global salt and stretch factor that derive
 * passes to kyprep. try_passphrase then installs a matching key and arms the session, after which
 * recode_from_legacy can move to a non-legacy key through a registered callback.
 */
#include "session/login.h"

#include <utility>

#include "common/files.h"
#include "common/messages.h"
#include "ellkeys/kyprep.h"
#include "session/process_state.h"
#include "session/session_files.h"
#include "session/session_guard.h"
#include "session/session_state.h"

namespace ward::session {

namespace {

std::function<bool(const longnumber&, const longnumber&)>& recoder() {
  // A function-local static is built on first use, so a recoder can be registered even during
  // static initialisation elsewhere.
  static std::function<bool(const longnumber&, const longnumber&)> f;
  return f;
}

bool derive(longnumber& key, const wxString& passphrase, bool legacy) {
  return kyprep(key, passphrase, &::login_salt, &::stretch_domain, stretch_factor,
                static_cast<int32_t>(kyprep_keylen), legacy ? 1 : 0);
}

}  // namespace

legacy_recoding set_legacy_recoder(legacy_recoding recode) {
  // The swap hands the previous recoder back, so a caller can restore it later.
  std::swap(recoder(), recode);
  return recode;
}

bool load_login_salt(wxString& salt_shown) {
  salt_shown = tr("Salt: ");
  const wxString path = salt_file_path();
  if (!ward::file_exists(path)) {
    info_box(tr("Fatal Error NO SALT found in Login 8-O\nNo access without correct salt!\n"
               "You don't happen to have a backup copy somewhere?"));
    return false;
  }
  const salt_scan scan = scan_salt_file(path);
  // This only warns; the hex conversion below decides the result.
  if (!scan.has_salt)
    show_message(tr("error,\nsalt number could not be read !?"), 10);
  const wxString text = wxString::FromUTF8(scan.salt.c_str());
  salt_shown = tr("Salt: ") + text;
  bool ok = ::login_salt.from_hex(text.ToStdWstring());
  if (!ok)
    info_box(tr("Fatal Error!\nLoading Salt failed!!\nNo access without correct salt!"));
  if (!scan.has_factor) {
    show_message(tr("warning,\nStretchfactor not specified!\nassuming 1"), 3);
    // Factors from 1 to 400 are accepted; 0 or 401 falls back to 1. That still lets the function
    // succeed, but derive then works with a different factor.
    stretch_factor = 1;
  } else if (scan.factor >= 1 && scan.factor <= 400) {
    stretch_factor = static_cast<int32_t>(scan.factor);
  } else {
    show_message(tr("warning,\nunreasonable Stretchfactor declared!\nassuming 1"), 3);
    stretch_factor = 1;
  }
  return ok;
}

login_outcome try_passphrase(const wxString& passphrase, bool legacy, const longnumber& stored) {
  longnumber candidate(8);
  candidate.lock_memory();
  if (!derive(candidate, passphrase, legacy)) {
    info_box(tr("Fatal error in kyprep!!"));
    return login_outcome::failed;
  }
  // Nothing is installed before the digest matches, so a wrong passphrase leaves the current key
  // and session untouched.
  if (!digest_matches(candidate, stored)) return login_outcome::wrong;
  install_secret_file_key(candidate);
  arm_session();
  return login_outcome::right;
}

bool recode_from_legacy(const wxString& passphrase) {
  longnumber fresh(8);
  fresh.lock_memory();
  if (!derive(fresh, passphrase, false)) {
    info_box(tr("Fatal error in kyprep!!"));
    return false;
  }
  show_message(tr("recoding to non-legacy!"), 2);
  auto& recode = recoder();
  if (!recode) {
    info_box(tr("recoding failed,\nthe legacy passphrase stays in force"));
    return true;
  }
  // The recoder needs both keys, so it runs while the old one is still installed. If it returns
  // false, key and check file stay as they were, and the function still returns true; false means
  // only that derivation failed.
  if (recode(fresh, secret_file_key())) {
    install_secret_file_key(fresh);
    write_check_file(fresh);
  }
  return true;
}

}  // namespace ward::session
