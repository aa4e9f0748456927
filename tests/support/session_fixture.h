// The session the signing and elliptic cipher tests run in: a secrets folder
// of its own whose stores stay locked under a fixed secret-file key, p256r1
// as the session's domain with stretchdom-253 beside it in the domain list,
// no public key and no default key names, a scripted responder, a seeded
// pool, the process key session armed and every activity check passing.
// The session's keys, domains, secrets folder and gui_ready come back to
// their neutral values after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "common/random_source.h"
#include "ellkeys/ell_keys.h"
#include "ellkeys/key_session.h"
#include "session/session_state.h"
#include "support/numbers.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"

namespace ward::test {

class armed_session : public ::testing::Test {
 protected:
  // seed: the first value of the pool's generator.
  explicit armed_session(uint64_t seed) : rng(seed) {}
  void SetUp() override;
  void TearDown() override;

  // The four key stores as a first run leaves them: two blanks each, locked.
  static void empty_stores();

  temp_dir secrets;
  scripted_responder ui;
  ell_domain s253;  // stretchdom-253, second in the domain list
  std::mt19937_64 rng;

 private:
  wxString saved_dir_;
  unsigned char saved_gui_ready_ = 1;
  random_source_scope seeded_draws_{[this] { return static_cast<unsigned char>(rng()); }};
  key_session_scope armed_{session::process_key_session()};
  session::activity_check_scope always_active_{[] { return true; }};
};

}  // namespace ward::test
