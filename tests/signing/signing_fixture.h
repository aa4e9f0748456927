// A secrets folder of its own with locked stores, the session objects set
// to the built-in domains and a generated key, a seeded random pool and a
// scripted responder: the set-up of the signing and verification tests.
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "common/messages.h"
#include "common/random_source.h"
#include "elliptic/ell_keys.h"
#include "elliptic/key_session.h"
#include "keys/key_store.h"
#include "keys/keys_fixture.h"
#include "session/process_state.h"
#include "session/session_state.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"

namespace signing_test {

using keys_test::number_hex;

inline wxString wx(const std::string& s) { return wxString::FromUTF8(s.c_str()); }

class session_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_gui_ready = gui_ready;
    gui_ready = 1;
    saved_dir = secrets_dir;
    secrets_dir = dir.wx();
    ward::session::secret_file_key() =
        number_hex("5a17c0ffee0123456789abcdef00112233445566778899aabbccddeeff102938");
    current_domain.set_p256r1();
    stretch_domain.set_stretchdom_253();
    domain_list.clear();
    domain_list.add(current_domain, 0);
    domain_list.add(stretch_domain, 0);
    ward::session::stores_locked() = true;
    ASSERT_TRUE(ward::keys::priv_name_store().write("  "));
    ASSERT_TRUE(ward::keys::priv_key_store().write("  "));
    ASSERT_TRUE(ward::keys::pub_name_store().write("  "));
    ASSERT_TRUE(ward::keys::pub_key_store().write("  "));
    current_privkey = ell_privkey::generate(current_domain, wxT("alice-1"), wxT("Alice"));
    current_pubkey = ell_pubkey();
    default_privkey_name = wxT("empty");
    default_pubkey_name = wxT("empty");
    sign_work_path = wxString();
    docpath = dir.wx();
    def_hash_index = -1;
    doc = dir.wxfile("report.pdf");
    ward::test::write_text(dir.file("report.pdf"), "The quarterly report, signed as is.\n");
  }
  void TearDown() override {
    secrets_dir = saved_dir;
    gui_ready = saved_gui_ready;
    current_privkey = ell_privkey();
    current_pubkey = ell_pubkey();
    domain_list.clear();
    current_domain.set_p256r1();
  }

  // The public key of the current private key as a public record.
  ell_pubkey own_pubkey() const {
    ell_pubkey k;
    k.set(current_privkey.q, current_domain, current_privkey.id, current_privkey.holder);
    return k;
  }

  std::mt19937_64 rng{20240611};
  ward::test::temp_dir dir;
  ward::test::scripted_responder ui;
  wxString saved_dir;
  unsigned char saved_gui_ready = 1;
  wxString doc;
  ward::random_source_scope seeded_draws{[this] { return static_cast<unsigned char>(rng()); }};
  ward::key_session_scope armed{ward::session::process_key_session()};
  ward::session::activity_check_scope always_active{[] { return true; }};
};

}  // namespace signing_test
