// A secrets folder of its own, a scripted responder and a moveable clock for
// the session tests; salt.txt and paphr_hash.vort made for a passphrase.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/builtin.h"
#include "common/clock.h"
#include "common/files.h"
#include "common/messages.h"
#include "ellkeys/kyprep.h"
#include "session/process_state.h"
#include "session/session_files.h"
#include "session/session_guard.h"
#include "session/session_state.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"

namespace ward::test {

class session_case : public testing::Test {
 protected:
  void SetUp() override {
    secrets_dir = dir.wx();
    stretch_domain.set_stretchdom_253();
    disarm();  // no key in the key session
    secret_file_key.set_from_wxstring(wxString::FromUTF8(ward::builtin::key_word));
    login_salt.set_uint(0);
    stretch_factor = 1;
    armed = 0;
    last_activity = 0;
    close_after_dialog = 0;
  }
  void TearDown() override { secrets_dir = wxT("x_secrets"); }

  // The key kyprep derives from passphrase with this salt and factor.
  static longnumber derive(const wxString& passphrase, const longnumber& salt, int factor,
                           int legacy = 0) {
    longnumber k(8);
    EXPECT_TRUE(kyprep(k, passphrase, &salt, &stretch_domain, factor, 64, legacy));
    return k;
  }
  // salt.txt and paphr_hash.vort for passphrase; returns the key.
  longnumber set_up_files(const wxString& passphrase, const char* salt_hex = "0a1b2c3d4e5f",
                          int factor = 2) {
    longnumber salt(8);
    salt.from_hex(std::wstring(salt_hex, salt_hex + std::strlen(salt_hex)));
    EXPECT_TRUE(ward::session::write_salt_file(salt, factor));
    longnumber key = derive(passphrase, salt, factor);
    EXPECT_TRUE(ward::session::write_check_file(key));
    return key;
  }

  temp_dir dir;
  ward::manual_clock clock;
  scripted_responder said;
  ward::clock_scope clock_in_force{&clock};
  // The session guard itself and no login runner; the key session as before.
  ward::session::activity_check_scope guard_in_force{nullptr};
  ward::session::login_runner_scope no_login_runner{nullptr};
  ward::key_session_scope key_session_kept{ward::get_key_session()};
};

}  // namespace ward::test
