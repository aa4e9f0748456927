// A secrets folder of its own, a session key, the domains and a scripted
// responder for the key store tests and the selection dialog tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "common/messages.h"
#include "common/random_source.h"
#include "ellkeys/key_session.h"
#include "filecipher/lockfile.h"
#include "keys/key_store.h"
#include "session/process_state.h"
#include "session/session_state.h"
#include "support/numbers.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"

namespace keys_test {

using ward::test::number_hex;

class store_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_dir = secrets_dir;
    secrets_dir = dir.wx();
    sfk = number_hex("5a17c0ffee0123456789abcdef00112233445566778899aabbccddeeff102938");
    p256.set_p256r1();
    s253.set_stretchdom_253();
    list.add(p256, 0);
    list.add(s253, 0);
    ward::session::stores_locked() = true;
  }
  void TearDown() override { secrets_dir = saved_dir; }

  // A store file with this plain content, locked in place.
  void put(const ward::keys::store_file& f, const std::string& text) {
    ASSERT_TRUE(f.write(text));
  }
  std::string plain(const ward::keys::store_file& f) {
    std::string t;
    EXPECT_EQ(f.read(t), ward::keys::read_result::ok);
    return t;
  }
  // Nothing in the folder but locked forms: no plain copy, no staging
  // folder, no temporary.
  void expect_no_plain_store() {
    for (const std::string& n : ward::test::list_dir(dir.path())) {
      const bool locked = n.size() > 3 && (n.compare(n.size() - 3, 3, "_c3") == 0 ||
                                           (n.size() > 4 && n.compare(n.size() - 4, 4, "_cph") == 0));
      EXPECT_TRUE(locked && n[0] != '.') << "left in clear: " << n;
    }
  }
  // An empty store as first run makes it: two blanks in every file.
  void empty_stores() {
    put(ward::keys::priv_name_store(), "  ");
    put(ward::keys::priv_key_store(), "  ");
    put(ward::keys::pub_name_store(), "  ");
    put(ward::keys::pub_key_store(), "  ");
  }
  std::string dfield(const longnumber& d) {
    std::string f;
    EXPECT_TRUE(ward::keys::make_d_field(d, sfk, f));
    return f;
  }

  std::mt19937_64 rng{20240611};
  ward::test::temp_dir dir;
  ward::test::scripted_responder said;
  wxString saved_dir;
  longnumber sfk;
  ell_domain p256, s253;
  ellipse_list list;
  ward::random_source_scope seeded_draws{[this] { return static_cast<unsigned char>(rng()); }};
  ward::key_session_scope stores_open{{&p256, &list, &sfk}};
  ward::session::activity_check_scope always_active{[] { return true; }};
};

// The session's domains as the key dialogs and the export files read them,
// and a folder of its own as TMPDIR, which must be empty again at the end
// (no working file left).
class transfer_fixture : public store_fixture {
 protected:
  void SetUp() override {
    store_fixture::SetUp();
    const char* t = std::getenv("TMPDIR");
    saved_tmp = t ? t : "";
    had_tmp = t != nullptr;
    setenv("TMPDIR", work.path().c_str(), 1);
    stretch_domain.set_stretchdom_253();
    current_domain.set_p256r1();
    domain_list.clear();
    domain_list.add(p256, 0);
    domain_list.add(s253, 0);
  }
  void TearDown() override {
    if (had_tmp)
      setenv("TMPDIR", saved_tmp.c_str(), 1);
    else
      unsetenv("TMPDIR");
    EXPECT_TRUE(ward::test::list_dir(work.path()).empty()) << "a working file was left";
    domain_list.clear();
    store_fixture::TearDown();
  }

  ward::test::temp_dir work;
  std::string saved_tmp;
  bool had_tmp = false;
};

}  // namespace keys_test
