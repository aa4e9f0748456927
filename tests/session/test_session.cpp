// Session files, the login steps and the inactivity guard, without windows.
#include <sys/stat.h>

#include <cstring>

#include "ellkeys/key_session.h"
#include "ellkeys/maintainer.h"
#include "session/login.h"
#include "session/session_case.h"

namespace {

using ward::test::read_bytes;
using ward::test::read_text;
using ward::test::write_bytes;
using ward::test::write_text;
using login_outcome = ward::session::login_outcome;

// Runs the session code on files in a temporary folder, with a clock the tests can move and a
// recorder for messages. A login case writes salt.txt and paphr_hash.vort, then load_login_salt
// puts salt and stretch factor into globals, and try_passphrase derives a key and compares it with
// the stored digest; a match installs the key and arms the session. The salt has to be loaded
// first, as the derivation depends on it. The Guard cases start armed and move the clock to see
// when check_activity disarms and asks for a new login.
class Session : public ward::test::session_case {
 protected:
  // Reads the check file anew at each call, so a test that has rewritten the file compares with
  // its present content.
  longnumber stored() {
    longnumber d(8);
    EXPECT_TRUE(d.lonufil_read(ward::session::check_file_path()));
    return d;
  }
  // The pointer pair widens the narrow hex text character by character into the wide string that
  // from_hex takes, which is enough for ASCII digits.
  static longnumber placeholder() {
    longnumber p(8);
    const char* h = ward::builtin::disarm_placeholder_hex;
    p.from_hex(std::wstring(h, h + std::strlen(h)));
    return p;
  }
  // The mask drops the file type bits: a regular file with st_mode 0100600 gives 0600, which
  // compares directly with the permission wanted.
  int mode_of(const std::string& name) {
    struct stat st;
    EXPECT_EQ(::stat(dir.file(name).c_str(), &st), 0) << name;
    return st.st_mode & 0777;
  }
};

// ---------------------------------------------------------------------------
// Session files

TEST_F(Session, FilesHaveTheirLayoutAndMode0600) {
  // The leading 0 of 0a1b has to survive the way into the number and back into the file.
  longnumber salt(8);
  salt.from_hex(L"0a1b");
  ASSERT_TRUE(ward::session::write_salt_file(salt, 5));
  EXPECT_EQ(read_text(dir.file("salt.txt")), " salt:0a1b \n stretchfactor: 5 \n");
  ASSERT_TRUE(ward::session::append_old_salt(salt));
  // The same salt goes in twice and both records stay: appending does not look for duplicates, and
  // each record brings its own leading newline.
  ASSERT_TRUE(ward::session::append_old_salt(salt));
  EXPECT_EQ(read_text(dir.file("old_salts.txt")), "\n salt:0a1b \n\n salt:0a1b \n");
  longnumber key = derive(wxT("pass"), salt, 1);
  ASSERT_TRUE(ward::session::write_check_file(key));
  EXPECT_EQ(read_bytes(dir.file("paphr_hash.vort")).size(), 36u);
  for (const char* f : {"salt.txt", "old_salts.txt", "paphr_hash.vort"})
    EXPECT_EQ(mode_of(f), 0600) << f;
}

TEST_F(Session, CheckFileWithMoreTrailingZerosComparesEqual) {
  longnumber key = set_up_files(wxT("pass"));
  std::vector<unsigned char> b = read_bytes(dir.file("paphr_hash.vort"));
  // Twelve more zero bytes make 48 out of 36. The digests have to match by value, not by the
  // length of the file.
  b.insert(b.end(), 12, 0);
  write_bytes(dir.file("paphr_hash.vort"), b);
  EXPECT_TRUE(ward::session::digest_matches(key, stored()));
}

// salt.txt as the login reads it: salt, stretch factor and the messages.
TEST_F(Session, SaltFileTable) {
  // 120 digits are 20 more than are taken. With the rest standing before the label, the row
  // expects the factor to count as not specified: 1, not the 7 in the file.
  const std::string long_salt(120, 'a');
  struct row {
    std::string content;
    bool ok;
    // A character that is no hex digit does not end the salt: 0a-1b reads as 0a1b. With zz no
    // digit is left, and the load fails.
    const char* salt_hex;  // login_salt afterwards (hex), null: not checked
    // The factor follows the C prefixes: 010 is octal and gives 8, 0x10 gives 16. The range is 1
    // to 400, so 400 stays while 0 and 401 fall to 1. A bad salt does not stop it from being read,
    // as the zz row with its 3 shows.
    int factor;
    const char* message;   // a text that must have been shown, or null
  } rows[] = {
      {" salt:0a1b \n stretchfactor: 400 \n", true, "0a1b", 400, nullptr},
      {" salt:0a1b \n stretchfactor: 401 \n", true, "0a1b", 1, "unreasonable Stretchfactor"},
      {" salt:0a1b \n stretchfactor: 0 \n", true, "0a1b", 1, "unreasonable Stretchfactor"},
      {" salt:0a1b \n stretchfactor: 010 \n", true, "0a1b", 8, nullptr},
      {" salt:0a1b \n stretchfactor: 0x10 \n", true, "0a1b", 16, nullptr},
      {" salt:0a1b \n", true, "0a1b", 1, "Stretchfactor not specified"},
      {" salt:0a-1b \n stretchfactor: 3 \n", true, "0a1b", 3, nullptr},
      {" salt:zz \n stretchfactor: 3 \n", false, nullptr, 3, "no hex in string"},
      {"nothing here\n", false, nullptr, 1, "salt number could not be read"},
      {" salt:" + long_salt + " \n stretchfactor: 7 \n", true, nullptr, 1,
       "Stretchfactor not specified"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.content);
    said.clear();
    // No row expects 99, so a load that left the factor untouched would be noticed.
    stretch_factor = 99;
    write_text(dir.file("salt.txt"), r.content);
    wxString shown;
    EXPECT_EQ(ward::session::load_login_salt(shown), r.ok);
    EXPECT_EQ(stretch_factor, r.factor);
    if (r.salt_hex) {
      std::wstring hex;
      longnumber s(login_salt);
      s.to_hex(hex, 0);
      EXPECT_EQ(hex, std::wstring(r.salt_hex, r.salt_hex + std::strlen(r.salt_hex)));
    }
    if (r.message) {
      EXPECT_TRUE(said.saw(wxString::FromUTF8(r.message)));
    }
    if (!r.ok) {
      EXPECT_TRUE(said.saw(wxT("Loading Salt failed")));
    }
  }
  // A salt longer than 100 characters: the first 100 are taken.
  write_text(dir.file("salt.txt"), " salt:" + long_salt + " \n");
  wxString shown;
  ward::session::load_login_salt(shown);
  EXPECT_EQ(shown, wxT("Salt: ") + wxString(std::string(100, 'a')));
}

TEST_F(Session, MissingSaltFileReadsNothing) {
  // 77 and 5 are marks. Without a file the load leaves both globals alone, whereas a file that is
  // there but lacks a factor sets it to 1.
  login_salt.set_uint(77);
  stretch_factor = 5;
  wxString shown;
  EXPECT_FALSE(ward::session::load_login_salt(shown));
  EXPECT_TRUE(said.saw(wxT("Fatal Error NO SALT found in Login 8-O")));
  EXPECT_EQ(shown, wxT("Salt: "));
  longnumber v(8);
  v.set_uint(77);
  EXPECT_EQ(login_salt.compare(v), 0);
  EXPECT_EQ(stretch_factor, 5);
}

// ---------------------------------------------------------------------------
// Login

TEST_F(Session, RightPassphraseInstallsTheDerivedKeyAndArms) {
  // The set-up writes both files and hands back the key it derived, which the login must reach by
  // itself from the passphrase and the files.
  longnumber key = set_up_files(wxT("Grüne Wiese 7"));
  wxString shown;
  ASSERT_TRUE(ward::session::load_login_salt(shown));
  EXPECT_EQ(shown, wxT("Salt: 0a1b2c3d4e5f"));
  EXPECT_EQ(stretch_factor, 2);
  // Time passes between loading the salt and logging in, so last_activity has to come from the
  // moment of arming.
  clock.advance(50);
  EXPECT_EQ(ward::session::try_passphrase(wxT("Grüne Wiese 7"), false, stored()),
            login_outcome::right);
  EXPECT_EQ(secret_file_key.compare(key), 0);
  EXPECT_EQ(armed, 1);
  EXPECT_EQ(last_activity, static_cast<int64_t>(clock.wall_time()));
  EXPECT_EQ(ward::get_key_session().secret_file_key, &secret_file_key);
}

// Before: a wrong passphrase's key was put into secret_file_key before the
// check, so a failed login left it there for the stores and the pool.
TEST_F(Session, WrongPassphraseLeavesKeyAndFilesAlone) {
  set_up_files(wxT("right one"));
  wxString shown;
  ASSERT_TRUE(ward::session::load_login_salt(shown));
  // The reference is whatever the global held before the first try; the test does not depend on
  // its value.
  const longnumber before(secret_file_key);
  const std::string salt_before = read_text(dir.file("salt.txt"));
  const auto check_before = read_bytes(dir.file("paphr_hash.vort"));
  // Three tries have to end alike. A count of failures that blocked the login or erased something
  // would show in the checks below.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(ward::session::try_passphrase(wxT("wrong one"), false, stored()),
              login_outcome::wrong);
  EXPECT_EQ(secret_file_key.compare(before), 0);
  EXPECT_EQ(armed, 0);
  EXPECT_EQ(ward::get_key_session().secret_file_key, nullptr);
  EXPECT_EQ(read_text(dir.file("salt.txt")), salt_before);
  EXPECT_EQ(read_bytes(dir.file("paphr_hash.vort")), check_before);
  // Listing the whole folder also catches a temporary or extra file that a failed login might
  // leave behind.
  EXPECT_EQ(ward::test::list_dir(dir.path()), (std::vector<std::string>{"paphr_hash.vort", "salt.txt"}));
}

TEST_F(Session, LegacyLoginRecodesToTheUtf8Key) {
  longnumber key = set_up_files(wxT("ascii only"));
  wxString shown;
  ASSERT_TRUE(ward::session::load_login_salt(shown));
  const auto check_before = read_bytes(dir.file("paphr_hash.vort"));
  // An ASCII passphrase gives the same key both ways.
  ASSERT_EQ(ward::session::try_passphrase(wxT("ascii only"), true, stored()),
            login_outcome::right);
  int calls = 0;
  {
    // Takes the place of the recoding of the stores inside this block and reports success. The new
    // key comes first and the old one second; here both are equal, so the case cannot tell the two
    // apart.
    ward::session::legacy_recoder_scope counted([&](const longnumber& fresh, const longnumber& old) {
      ++calls;
      EXPECT_EQ(fresh.compare(key), 0);
      EXPECT_EQ(old.compare(key), 0);
      return true;
    });
    EXPECT_TRUE(ward::session::recode_from_legacy(wxT("ascii only")));
  }
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(said.saw(wxT("recoding to non-legacy!")));
  EXPECT_EQ(read_bytes(dir.file("paphr_hash.vort")), check_before);  // the same digest
  EXPECT_EQ(secret_file_key.compare(key), 0);
}

TEST_F(Session, LegacyLoginWithoutRecodingKeepsTheLegacyKey) {
  set_up_files(wxT("x"));
  wxString shown;
  ASSERT_TRUE(ward::session::load_login_salt(shown));
  const wxString legacy_pass = wxT("caf\u00e9");  // differs between the two forms
  longnumber legacy_key = derive(legacy_pass, login_salt, stretch_factor, 1);
  // Replaces the digest with that of the legacy key, so the folder looks like one whose passphrase
  // was set in the legacy form.
  ASSERT_TRUE(ward::session::write_check_file(legacy_key));
  const auto check_before = read_bytes(dir.file("paphr_hash.vort"));
  // The same text has to fail in one form and pass in the other; otherwise the case would not show
  // that the two keys differ.
  ASSERT_EQ(ward::session::try_passphrase(legacy_pass, false, stored()), login_outcome::wrong);
  ASSERT_EQ(ward::session::try_passphrase(legacy_pass, true, stored()), login_outcome::right);
  {
    // A recoding that fails must not cost the login: the call still returns true, and the legacy
    // key and its digest stay together. A new digest beside stores under the old key would let in
    // a passphrase whose key does not open them.
    ward::session::legacy_recoder_scope failing([](const longnumber&, const longnumber&) { return false; });
    EXPECT_TRUE(ward::session::recode_from_legacy(legacy_pass));
  }
  EXPECT_EQ(secret_file_key.compare(legacy_key), 0);
  EXPECT_EQ(read_bytes(dir.file("paphr_hash.vort")), check_before);
}

// ---------------------------------------------------------------------------
// The inactivity guard

class Guard : public Session {
 protected:
  // set_up_files comes before the runner because the runner hands back its key. The messages are
  // cleared last, so that the cases count just their own.
  void SetUp() override {
    Session::SetUp();
    key = set_up_files(wxT("pw"));
    // Stands in for the login dialog. The guard calls it after disarming, hence the checks for the
    // placeholder key and the id BSE before anything is installed.
    ward::session::set_login_runner([this] {
      ++logins;
      // disarmed while the login runs
      EXPECT_EQ(secret_file_key.compare(placeholder()), 0);
      EXPECT_EQ(current_privkey.id, wxT("BSE"));
      if (login_result == 1) {
        // The key goes in before arming, so that the session is not armed with the placeholder.
        secret_file_key.copy(key, 0);
        ward::session::arm_session();
      }
      return login_result;
    });
    secret_file_key.copy(key, 0);
    ward::session::arm_session();
    current_privkey = make_placeholder_privkey(current_domain);
    said.clear();
  }
  longnumber key;
  int logins = 0;
  // What the runner reports: 1 installs the key and arms, while 0 leaves the session disarmed.
  int login_result = 1;
};

TEST_F(Guard, NineHundredSecondsPassNineHundredOneDisarm) {
  // The limit of 900 itself still passes and restarts the count. The next 901 seconds are
  // therefore measured from this check and are over the limit by one.
  clock.advance(900);
  EXPECT_TRUE(check_activity());
  EXPECT_EQ(logins, 0);
  EXPECT_TRUE(said.log().empty());
  EXPECT_EQ(last_activity, static_cast<int64_t>(clock.wall_time()));
  clock.advance(901);
  EXPECT_TRUE(check_activity());
  EXPECT_EQ(logins, 1);
  ASSERT_EQ(said.texts("message").size(), 1u);
  EXPECT_EQ(said.texts("message")[0], wxT("unarmed because of long inactivity"));
  EXPECT_EQ(said.log()[0].seconds, 5);
  EXPECT_EQ(close_after_dialog, 0);
  EXPECT_EQ(armed, 1);
}

TEST_F(Guard, FailedRenewedLoginRefusesAndFlagsTheClose) {
  // The runner installs nothing, so what the disarm left has to stand, and the close flag tells
  // the caller to give up.
  login_result = 0;
  clock.advance(901);
  EXPECT_FALSE(check_activity());
  EXPECT_EQ(close_after_dialog, 1);
  EXPECT_EQ(armed, 0);
  EXPECT_EQ(secret_file_key.compare(placeholder()), 0);
  EXPECT_EQ(ward::get_key_session().secret_file_key, nullptr);  // no store opens
}

TEST_F(Guard, ClockSetBackCountsAsTimeOut) {
  // The last activity lies 100 seconds ahead, a difference of -100. As a plain signed number that
  // is below 900 and would pass, so a negative difference has to count as too long.
  last_activity = static_cast<int64_t>(clock.wall_time()) + 100;
  EXPECT_TRUE(check_activity());
  EXPECT_EQ(logins, 1);
  EXPECT_TRUE(said.saw(wxT("unarmed because of long inactivity")));
}

TEST_F(Guard, DisarmedByATimerAsksWithTheBoxAndKeepsTheCloseFlag) {
  // The session is disarmed before the check and just 10 seconds go by, so the armed flag and not
  // the clock calls for the login. This way shows an info box instead of the message.
  disarm();
  // Set in advance to show that a successful login does not take the flag back.
  close_after_dialog = 1;
  clock.advance(10);
  EXPECT_TRUE(check_activity());
  EXPECT_EQ(logins, 1);
  ASSERT_EQ(said.texts("info").size(), 1u);
  EXPECT_EQ(said.texts("info")[0],
            wxT("unarmed because of long inactivity\ndon't do that again! \n"
                "Alway close Wardlight properly ;-)"));
  EXPECT_TRUE(said.texts("message").empty());
  EXPECT_EQ(close_after_dialog, 1);
}

TEST_F(Guard, DisarmTwiceEqualsOnce) {
  disarm();
  // The state after the first disarm is the reference for the second.
  const longnumber k1(secret_file_key);
  const wxString id1 = current_privkey.id, dom1 = current_privkey.domain_name;
  disarm();
  EXPECT_EQ(secret_file_key.compare(k1), 0);
  EXPECT_EQ(current_privkey.id, id1);
  EXPECT_EQ(current_privkey.domain_name, dom1);
  EXPECT_EQ(current_privkey.holder, wxT("Mad_Cow_Desease"));
  EXPECT_EQ(current_privkey.d.compare(placeholder()), 0);
  EXPECT_EQ(armed, 0);
}

TEST_F(Guard, NoCheckFileFailsTheRenewedLoginAtOnce) {
  // Without a check file there is no digest to test a passphrase against, so the guard refuses
  // without calling the runner, and logins stays 0.
  ASSERT_TRUE(ward::remove_file(ward::session::check_file_path()));
  clock.advance(901);
  EXPECT_FALSE(check_activity());
  EXPECT_EQ(logins, 0);
  EXPECT_EQ(close_after_dialog, 1);
}

}  // namespace
