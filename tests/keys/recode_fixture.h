// A secrets folder with all four key stores and a domain list locked under
// key A, the session objects pointing at it, and a scripted responder.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "common/files.h"
#include "common/messages.h"
#include "common/random_source.h"
#include "ellkeys/ell_keys.h"
#include "ellkeys/key_session.h"
#include "filecipher/lockfile.h"
#include "keys/key_store.h"
#include "keys/domain_alert.h"
#include "session/process_state.h"
#include "session/session_state.h"
#include "support/numbers.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"

namespace session_test {

using ward::test::number_hex;

// A 64-byte key whose bytes all derive from seed.
inline longnumber key_of(unsigned seed) {
  std::mt19937 g(seed);
  std::string h;
  const char* digits = "0123456789abcdef";
  for (int i = 0; i < 128; ++i) h += digits[g() % 16];
  h[0] = '7';
  return number_hex(h);
}

// Every regular file of a folder (and the names of sub-folders), with bytes.
inline std::map<std::string, std::string> snapshot(const ward::test::temp_dir& d) {
  std::map<std::string, std::string> m;
  for (const std::string& n : ward::test::list_dir(d.path())) {
    const wxString p = d.wxfile(n);
    m[n] = ward::file_exists(p) ? ward::test::read_text(d.file(n)) : std::string("<dir>");
  }
  return m;
}

// The scripted responder, with the lock routines' message boxes (their
// alerts on a failed decipher or encipher) recorded and confirmed.
class confirming_responder : public ward::test::scripted_responder {
 public:
  int message_box(const wxString& text, const wxString& caption, long style) override {
    record({"box", text, static_cast<int>(style), false, {}, caption});
    return wxOK;
  }
};

class recode_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_dir = secrets_dir;
    secrets_dir = dir.wx();
    a = key_of(1);
    b = key_of(2);
    use_key(a);
    ward::session::current_domain().set_p256r1();
    ::stretch_domain.set_stretchdom_253();
    ward::session::domain_list().clear();
    ward::session::stores_locked() = true;
  }
  void TearDown() override { secrets_dir = saved_dir; }

  void use_key(const longnumber& k) {
    ward::session::secret_file_key() = k;
    ward::session::publish_key_session();
  }

  // Two private keys, two public keys and a MAC-guarded domain list, all
  // under key A.
  void full_stores() {
    ell_domain p256;
    p256.set_p256r1();
    for (unsigned i = 0; i < 2; ++i) {
      const ell_privkey k = ell_privkey::ell_privkey_from_int(
          1000 + i, p256, wxString::Format(wxT("Priv-%u"), i), wxT("Ann Lee"));
      ASSERT_TRUE(append_privkey_record(k.id, k.holder, k.domain_name, k.d));
      ell_pubkey pk;
      pk.set(k.q, p256, wxString::Format(wxT("Pub-%u"), i), wxT("Bob"));
      ASSERT_TRUE(append_pubkey_record(pk));
    }
    ell_domain s253;
    s253.set_stretchdom_253();
    ellipse_list l;
    l.add(p256, 0);
    l.add(s253, 0);
    ASSERT_EQ(l.write_file(els()), 1);
    ASSERT_TRUE(write_mac_file(a, els(), wxT("sha4"), wxT("Qespi_y7")));
  }
  // The blank stores of a first run: two blanks in each, all legacy-locked.
  void blank_stores(const longnumber& key) {
    for (const wxString& p : {ward::keys::priv_name_path(), ward::keys::priv_key_path(),
                              ward::keys::pub_name_path(), ward::keys::pub_key_path()}) {
      ward::test::write_text(std::string(p.utf8_str()), "  ");
      ASSERT_TRUE(lock_file_legacy(p, key, wxT("Nzjab_6_2"), 0));
    }
  }
  // The plain text of a store under the key in force; empty when refused.
  std::string plain(const ward::keys::store_file& f) {
    std::string t;
    if (f.read(t) != ward::keys::read_result::ok) return std::string();
    return t;
  }
  wxString els() const { return dir.wxfile("ellipse_list.els"); }

  std::mt19937_64 rng{20240611};
  ward::test::temp_dir dir;
  confirming_responder said;
  wxString saved_dir;
  longnumber a, b;
  int alert_answer = -1;
  int alerts = 0;
  ward::random_source_scope seeded_draws{[this] { return static_cast<unsigned char>(rng()); }};
  ward::key_session_scope key_session_kept{ward::get_key_session()};
  ward::session::activity_check_scope always_active{[] { return true; }};
  ward::domain_alert_scope counted_alert{[this](wxWindow*) {
    ++alerts;
    return alert_answer;
  }};
  ward::domain_signature_check_scope unsigned_lists{nullptr};
  ward::write_fault_scope no_write_fault{-1};
  ward::rename_fault_scope no_rename_fault{false};
  ward::fault_hook_scope no_fault_hook{nullptr};
};

}  // namespace session_test
