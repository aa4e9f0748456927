// First run from an empty secrets folder to a working login, the first key
// pair, and the passphrase change: only the new passphrase logs in, and a
// refused change leaves every file and the session's key as they were.
#include "common/builtin.h"
#include "keys/key_store.h"
#include "keys/recode_fixture.h"
#include "keys/key_change.h"
#include "session/login.h"
#include "session/process_state.h"
#include "session/session_files.h"
#include "session/session_guard.h"

using namespace session_test;
using namespace ward::session;

namespace {

class key_change_test : public recode_fixture {
 protected:
  void SetUp() override {
    recode_fixture::SetUp();
    stretch_domain.set_stretchdom_253();
    stretch_factor = 1;
    fresh_start();
  }
  // What a new process holds before login: the key word, no session.
  void fresh_start() {
    disarm();
    ::secret_file_key.set_from_wxstring(wxString::FromUTF8(ward::builtin::key_word));
    ward::session::publish_key_session();
  }
  // A login as the login dialog makes it, in a new process.
  login_outcome login(const wxString& passphrase) {
    fresh_start();
    wxString shown;
    EXPECT_TRUE(load_login_salt(shown));
    longnumber stored(8);
    EXPECT_TRUE(stored.lonufil_read(check_file_path()));
    return try_passphrase(passphrase, false, stored);
  }
  // A first run's hatch (salt drawn as the dialog draws it).
  hatch_outcome first_run(const wxString& passphrase) {
    fresh_start();
    login_salt.makerandom(32);
    return hatch_with(passphrase);
  }
};

TEST_F(key_change_test, SessionFileBytesAreThoseOfTheWriters) {
  const longnumber salt = number_hex("00ff0a1b2c");
  ASSERT_TRUE(write_salt_file(salt, 7));
  EXPECT_EQ(ward::test::read_text(dir.file("salt.txt")), salt_file_bytes(salt, 7));
  ASSERT_TRUE(write_check_file(a));
  const std::string bytes = check_file_bytes(a);
  EXPECT_EQ(bytes.size(), 36u);
  EXPECT_EQ(ward::test::read_text(dir.file("paphr_hash.vort")), bytes);
}

// Two starts: the first finds no stores and blanks them under the key word,
// the second hatches; then the login works and the key pair is in both stores.
TEST_F(key_change_test, NewHomeThroughFirstRunToLogin) {
  EXPECT_EQ(first_run(wxT("pass A")), hatch_outcome::probe_failed);
  EXPECT_FALSE(ward::test::exists(dir.file("paphr_hash.vort")));
  EXPECT_FALSE(ward::test::exists(dir.file("salt.txt")));
  ASSERT_TRUE(blank_missing_stores());
  EXPECT_TRUE(said.saw(wxT("resetted and blanked private keys")));
  EXPECT_TRUE(said.saw(wxT("resetted and blanked public keys")));
  // Blank stores are containers from the start.
  for (const char* n : {"ell_knamfile.knf_cph", "ell_Keyfile.kyf_cph", "e_ell_knamfile.knf_cph",
                        "e_ell_Keyfile.kyf_cph"})
    EXPECT_TRUE(ward::test::exists(dir.file(n))) << n;

  said.clear();
  ASSERT_EQ(first_run(wxT("pass A")), hatch_outcome::hatched);
  EXPECT_TRUE(said.saw(wxT("Converted 0 private keys")));
  EXPECT_EQ(armed, 1);
  const std::string salt_line = " salt:" + salt_text(login_salt) + " \n";
  EXPECT_EQ(ward::test::read_text(dir.file("salt.txt")), salt_line + " stretchfactor: 1 \n");
  EXPECT_EQ(ward::test::read_text(dir.file("old_salts.txt")), "\n" + salt_line);

  ell_privkey made;
  ASSERT_EQ(make_first_keypair(wxT("Ann Lee Smith"), &made), keypair_outcome::stored);
  EXPECT_TRUE(made.id.StartsWith(wxT("AnLeSm-")));
  EXPECT_EQ(made.id.length(), 16u);
  EXPECT_TRUE(said.saw(wxT("Private key securely stored")));
  EXPECT_TRUE(said.saw(wxT("public key also file saved")));
  EXPECT_EQ(key_id_in_use(made.id, 0), 3);

  EXPECT_EQ(login(wxT("pass B")), login_outcome::wrong);
  ASSERT_EQ(login(wxT("pass A")), login_outcome::right);
  ell_domain holmer;
  holmer.set_holmer_768_1();
  ward::session::domain_list().add(holmer, 0);
  ell_privkey loaded;
  ASSERT_TRUE(load_privkey_by_id(loaded, made.id));
  EXPECT_EQ(loaded.d.compare(made.d), 0);
  EXPECT_EQ(loaded.holder, wxT("Ann_Lee_Smith"));
  ell_pubkey pub;
  ASSERT_TRUE(pub.load_by_id(made.id));
  EXPECT_EQ(pub.q.x.compare(made.q.x), 0);
}

TEST_F(key_change_test, BlankingKeepsCompletePairsAndTheContainerForm) {
  blank_stores(::secret_file_key);
  // A pair in the container form counts as present; so does a pair in the
  // legacy form (the public one below, its key file a container).
  ASSERT_TRUE(recode_secret_files(::secret_file_key, ::secret_file_key));
  ASSERT_TRUE(ward::test::exists(dir.file("e_ell_Keyfile.kyf_cph")));
  ::unlink(dir.file("ell_Keyfile.kyf_cph").c_str());
  ward::test::write_text(dir.file("e_ell_knamfile.knf"), "  ");
  ASSERT_TRUE(lock_file_legacy(dir.wxfile("e_ell_knamfile.knf"), ::secret_file_key,
                               wxT("Nzjab_6_2"), 0));
  ::unlink(dir.file("e_ell_knamfile.knf_cph").c_str());
  const std::string pub_before = ward::test::read_text(dir.file("e_ell_Keyfile.kyf_cph"));
  said.clear();
  ASSERT_TRUE(blank_missing_stores());
  EXPECT_TRUE(said.saw(wxT("resetted and blanked private keys")));
  EXPECT_FALSE(said.saw(wxT("resetted and blanked public keys")));
  EXPECT_EQ(ward::test::read_text(dir.file("e_ell_Keyfile.kyf_cph")), pub_before);
  EXPECT_TRUE(ward::test::exists(dir.file("e_ell_knamfile.knf_c3")));
  EXPECT_TRUE(ward::test::exists(dir.file("ell_Keyfile.kyf_cph")));
}

TEST_F(key_change_test, BlankingThatFailsLeavesThePairMissing) {
  {
    ward::write_fault_scope no_writes(0);
    EXPECT_FALSE(blank_missing_stores());
  }
  EXPECT_TRUE(said.saw(wxT("error locking ell_knamfile")));
  EXPECT_TRUE(ward::test::list_dir(dir.path()).empty());
}

class change_test : public key_change_test {
 protected:
  void SetUp() override {
    key_change_test::SetUp();
    // A hatched folder under passphrase A with stores holding keys.
    blank_stores(::secret_file_key);
    ASSERT_EQ(first_run(wxT("pass A")), hatch_outcome::hatched);
    full_stores_under_session_key();
  }
  void full_stores_under_session_key() {
    a = ::secret_file_key;
    for (const wxString& p : {ward::keys::priv_name_path(), ward::keys::priv_key_path(),
                              ward::keys::pub_name_path(), ward::keys::pub_key_path()})
      ::unlink((std::string(p.utf8_str()) + "_cph").c_str());
    full_stores();
  }
  wxString salt_hex() const { return wxString::FromUTF8(salt_text(login_salt).c_str()); }
};

TEST_F(change_test, OnlyTheNewPassphraseLogsIn) {
  const std::string salt_before = ward::test::read_text(dir.file("salt.txt"));
  const std::string old_salts_before = ward::test::read_text(dir.file("old_salts.txt"));
  ASSERT_EQ(change_passphrase(wxT("pass A"), wxT("pass B"), salt_hex(), 1), change_outcome::changed);
  // Salt and factor kept: only the check file changed.
  EXPECT_EQ(ward::test::read_text(dir.file("salt.txt")), salt_before);
  EXPECT_EQ(ward::test::read_text(dir.file("old_salts.txt")), old_salts_before);

  EXPECT_EQ(login(wxT("pass A")), login_outcome::wrong);
  ASSERT_EQ(login(wxT("pass B")), login_outcome::right);
  ell_privkey k;
  EXPECT_TRUE(load_privkey_by_id(k, wxT("Priv-1")));
  EXPECT_TRUE(check_mac_file(::secret_file_key, els(), els() + wxT(".mac"), 1));
}

TEST_F(change_test, NewSaltAndFactorAreWrittenAndLogged) {
  const std::string old_salts_before = ward::test::read_text(dir.file("old_salts.txt"));
  ASSERT_EQ(change_passphrase(wxT("pass A"), wxT("pass A"), wxT("0123abcd"), 2),
            change_outcome::changed);
  EXPECT_EQ(ward::test::read_text(dir.file("salt.txt")), " salt:0123abcd \n stretchfactor: 2 \n");
  EXPECT_EQ(ward::test::read_text(dir.file("old_salts.txt")), old_salts_before + "\n salt:0123abcd \n");
  EXPECT_EQ(stretch_factor, 2);
  ASSERT_EQ(login(wxT("pass A")), login_outcome::right);
  EXPECT_EQ(stretch_factor, 2);
}

TEST_F(change_test, RefusalsChangeNothing) {
  const longnumber key_before = ::secret_file_key;
  const struct {
    const char* name;
    wxString old_pp, salt;
    change_outcome want;
    const char* said;
    int write_fault;
  } rows[] = {
      {"wrong old passphrase", wxT("pass X"), wxString(), change_outcome::wrong_old,
       "current Password was incorrect!", -1},
      {"salt without hex", wxT("pass A"), wxT("xyz"), change_outcome::bad_salt,
       "New Salt could not be read properly", -1},
      {"recoding fails", wxT("pass A"), wxString(), change_outcome::recode_refused,
       "error in recoding!", 2000},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    said.clear();
    const auto before = snapshot(dir);
    {
      ward::write_fault_scope fault(r.write_fault);
      EXPECT_EQ(change_passphrase(r.old_pp, wxT("pass B"), r.salt.empty() ? wxT("77") : r.salt, 1),
                r.want);
    }
    EXPECT_TRUE(said.saw(wxString::FromUTF8(r.said)));
    EXPECT_EQ(snapshot(dir), before);
    EXPECT_EQ(::secret_file_key.compare(key_before), 0);
  }
  EXPECT_EQ(login(wxT("pass A")), login_outcome::right);
}

}  // namespace
