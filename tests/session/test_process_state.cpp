// Start values of the process-wide objects.  The only test of its program, so
// that no other test has changed them yet.
#include <gtest/gtest.h>

#include "common/messages.h"
#include "ellkeys/key_session.h"
#include "randpool/randpool.h"
#include "session/process_state.h"

namespace {

// Reads process-wide objects before anything in the program has written to them and pins the
// values they start with. It is a plain test without a fixture, because setting up a session first
// would already replace the key, the domain or the flags.
TEST(ProcessState, StartValues) {
  EXPECT_EQ(gpg_prefix, wxT("none "));
  EXPECT_EQ(secrets_dir, wxT("x_secrets"));
  EXPECT_EQ(key_tray_dir, wxT("key_tray/"));
  EXPECT_EQ(secret_file_key.compare(longnumber(8)), 0);
  EXPECT_EQ(scratch_number.compare(longnumber(8)), 0);
  EXPECT_EQ(current_domain.name, wxT("p256r1"));
  EXPECT_EQ(stretch_domain.name, wxT("p256r1"));
  EXPECT_EQ(current_privkey.id, wxT("37"));
  EXPECT_EQ(current_privkey.holder, wxT("37"));
  EXPECT_FALSE(current_privkey.q.neutral);
  EXPECT_EQ(current_pubkey.id, wxT("Trivial"));
  EXPECT_EQ(maintainer_pubkey.holder, wxT("Do_not_use_this_Trivial_Key"));
  EXPECT_EQ(global_pool.not_loaded, 1);
  EXPECT_EQ(domain_list.size(), 0);
  EXPECT_EQ(stretch_factor, 1);
  EXPECT_EQ(kyprep_keylen, 64u);
  EXPECT_EQ(local_secrets, 1);
  EXPECT_EQ(def_hash_index, -1);
  EXPECT_EQ(def_cip_index, -1);
  EXPECT_EQ(inactivity_limit, 900u);
  EXPECT_TRUE(stores_locked);
  EXPECT_EQ(armed, 0);
  EXPECT_EQ(last_activity, 0);
  EXPECT_EQ(close_after_dialog, 0);
  // The session refers to the global domain by its address. Its key pointer is null, which tells
  // "no key in use" apart from secret_file_key, a number that exists from the start.
  EXPECT_EQ(ward::get_key_session().current_domain, &current_domain);
  EXPECT_EQ(ward::get_key_session().secret_file_key, nullptr);
}

}  // namespace
