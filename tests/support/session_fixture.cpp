/*
 * Puts the process-wide session state into a known form before each test. The previous gui_ready
 * and secrets folder are saved first and put back afterwards, while keys and domain list are
 * emptied. A derived fixture that overrides SetUp or TearDown has to call these as well.
 */
#include "support/session_fixture.h"

#include "common/messages.h"
#include "ellkeys/store_file.h"
#include "session/process_state.h"

namespace ward::test {

void armed_session::SetUp() {
  saved_gui_ready_ = gui_ready;
  gui_ready = 1;
  saved_dir_ = secrets_dir;
  secrets_dir = secrets.wx();
  session::secret_file_key() =
      number_hex("5a17c0ffee0123456789abcdef00112233445566778899aabbccddeeff102938");
  current_domain.set_p256r1();
  s253.set_stretchdom_253();
  domain_list.clear();
  domain_list.add(current_domain, 0);
  domain_list.add(s253, 0);
  session::stores_locked() = true;
  current_pubkey = ell_pubkey();
  default_privkey_name = wxT("empty");
  default_pubkey_name = wxT("empty");
}

void armed_session::TearDown() {
  secrets_dir = saved_dir_;
  gui_ready = saved_gui_ready_;
  current_privkey = ell_privkey();
  current_pubkey = ell_pubkey();
  domain_list.clear();
  current_domain.set_p256r1();
}

void armed_session::empty_stores() {
  // A failed ASSERT leaves only this function; the calling test runs on.
  ASSERT_TRUE(keys::priv_name_store().write("  "));
  ASSERT_TRUE(keys::priv_key_store().write("  "));
  ASSERT_TRUE(keys::pub_name_store().write("  "));
  ASSERT_TRUE(keys::pub_key_store().write("  "));
}

}  // namespace ward::test
