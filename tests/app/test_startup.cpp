// The folder search and the order of the start-up steps, without windows.
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/folders.h"
#include "app/startup.h"
#include "common/builtin.h"
#include "common/files.h"
#include "common/instance_lock.h"
#include "common/messages.h"
#include "ellkeys/key_session.h"
#include "randpool/randpool.h"
#include "session/process_state.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"

namespace {

using ward::test::temp_dir;

// A temporary HOME and working directory; the folder state as at start.
class Folders : public testing::Test {
 protected:
  void SetUp() override {
    // The search for a local x_secrets looks in the working directory, so the test must not run in
    // a folder that might hold one.
    ASSERT_EQ(::chdir(work.path().c_str()), 0);
    const char* h = std::getenv("HOME");
    // Copied at once, because setenv may invalidate the pointer getenv returned. The flag keeps an
    // unset HOME apart from an empty one, so TearDown can restore either.
    if (h) saved_home = h, had_home = true;
    ::setenv("HOME", home.path().c_str(), 1);
    // These globals are both input and result: the find functions start from the bare names and
    // overwrite them with the place found. They have to be put back before each search that is
    // meant to act like a new start.
    secrets_dir = wxT("x_secrets");
    key_tray_dir = wxT("key_tray/");
    local_secrets = 1;
  }
  void TearDown() override {
    // Leaves the temporary folder before the temp_dir members are destroyed, which happens after
    // TearDown, so the process does not stay in a deleted directory.
    ASSERT_EQ(::chdir(WARD_SOURCE_DIR), 0);
    if (had_home)
      ::setenv("HOME", saved_home.c_str(), 1);
    else
      ::unsetenv("HOME");
    secrets_dir = wxT("x_secrets");
    key_tray_dir = wxT("key_tray/");
    local_secrets = 1;
  }
  // Makes each parent in turn: "/a/b" gives "/a" and then "/a/b". Errors from mkdir are ignored,
  // so existing parents are left as they are. The umask trims what mkdir sets, so the final chmod
  // gives the last folder exactly the mode asked for; new parents keep the trimmed one.
  static void mkdirs(const std::string& p, int mode = 0700) {
    for (size_t i = 1; i <= p.size(); ++i)
      if (i == p.size() || p[i] == '/') ::mkdir(p.substr(0, i).c_str(), mode);
    ::chmod(p.c_str(), mode);
  }
  // Permission bits only, without the file type. A path that cannot be examined gives -1, which no
  // real mode equals.
  static int mode_of(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 0777) : -1;
  }
  // Secrets first, as at start-up; if that fails, the key tray is not looked for.
  bool find_both() { return ward::shell::find_secrets_dir() && ward::shell::find_key_tray_dir(); }
  wxString at_home(const char* rest) const { return home.wx() + wxString::FromUTF8(rest); }

  temp_dir work, home;
  ward::test::scripted_responder said;
  std::string saved_home;
  bool had_home = false;
};

TEST_F(Folders, LocalFolderStaysRelativeAndHomeIsNotRead) {
  mkdirs(work.file("x_secrets"));
  ward::test::write_text(work.file("x_secrets/local.flg"), "");
  ::unsetenv("HOME");
  // With HOME unset, a search that went on to the home folders would fail, as the failure cases
  // below show. Success here means that local.flg settled both folders.
  ASSERT_TRUE(find_both());
  EXPECT_EQ(secrets_dir, wxT("x_secrets"));
  EXPECT_EQ(key_tray_dir, wxT("key_tray/"));
  EXPECT_EQ(local_secrets, 1);
  ASSERT_EQ(said.texts("message").size(), 1u);
  EXPECT_EQ(said.texts("message")[0], wxT("Local secrets subfolder found in: x_secrets"));
  EXPECT_EQ(said.log()[0].seconds, 2);
}

// Before: any x_secrets with local.flg in the working directory was used,
// also one that somebody else had put there.
TEST_F(Folders, LocalFolderOthersMayWriteToIsPassedOver) {
  mkdirs(work.file("x_secrets"), 0777);
  ::chmod(work.file("x_secrets").c_str(), 0777);
  ward::test::write_text(work.file("x_secrets/local.flg"), "");
  // Proper folders under HOME give the search somewhere to go on to: a rejected local folder is
  // passed over with a warning, not fatal. local_secrets dropping to 0 records the switch.
  mkdirs(home.file(".config/wardl/x_secrets"));
  mkdirs(home.file(".config/wardl/key_tray"));
  ASSERT_TRUE(find_both());
  EXPECT_EQ(secrets_dir, at_home("/.config/wardl/x_secrets"));
  EXPECT_EQ(local_secrets, 0);
  EXPECT_TRUE(said.saw(wxT("not used!")));
}

TEST_F(Folders, SearchTable) {
  // The secrets path is expected without a closing slash, the tray path with one. The two folders
  // are searched for separately, so they may come from different places, and only a tray in the
  // old place is announced.
  struct row {
    const char* name;
    std::vector<const char*> dirs;  // made under HOME
    const char* secrets;            // expected, under HOME
    const char* tray;
    const char* message;            // the one timed message, or null for none
  } rows[] = {
      {"config", {".config/wardl/x_secrets", ".config/wardl/key_tray"},
       "/.config/wardl/x_secrets", "/.config/wardl/key_tray/", nullptr},
      {"old place", {".wardl/x_secrets", ".wardl/key_tray"}, "/.wardl/x_secrets",
       "/.wardl/key_tray/", "old location!\nkey_tray found in:\n"},
      {"both: the first wins",
       {".config/wardl/x_secrets", ".wardl/x_secrets", ".config/wardl/key_tray",
        ".wardl/key_tray"},
       "/.config/wardl/x_secrets", "/.config/wardl/key_tray/", nullptr},
      {"secrets from one, tray from the other", {".config/wardl/x_secrets", ".wardl/key_tray"},
       "/.config/wardl/x_secrets", "/.wardl/key_tray/", "old location!\nkey_tray found in:\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // A new home for each row, or folders made for an earlier row would satisfy a later one.
    temp_dir h;
    ::setenv("HOME", h.path().c_str(), 1);
    secrets_dir = wxT("x_secrets");
    key_tray_dir = wxT("key_tray/");
    local_secrets = 1;
    said.clear();
    for (const char* d : r.dirs) mkdirs(h.file(d));
    ASSERT_TRUE(find_both());
    EXPECT_EQ(secrets_dir, h.wx() + r.secrets);
    EXPECT_EQ(key_tray_dir, h.wx() + r.tray);
    EXPECT_EQ(local_secrets, 0);
    const auto msgs = said.texts("message");
    if (r.message) {
      ASSERT_EQ(msgs.size(), 1u);
      // The table holds only the fixed start of the message; the path at its end must be the very
      // one now in key_tray_dir.
      EXPECT_EQ(msgs[0], wxString::FromUTF8(r.message) + key_tray_dir);
      EXPECT_EQ(said.log()[0].seconds, 3);
    } else {
      EXPECT_TRUE(msgs.empty());
    }
  }
}

// Before: the key tray was not made, so every later start showed two 10 s
// messages and a folder chooser.
TEST_F(Folders, NeitherFolderOkCreatesBothPrivateAndTheSecondStartAsksNothing) {
  // One yes has to cover both folders: the log is checked below to hold just this question, so
  // creating the key tray must not ask again.
  said.answer_ask(1);
  ASSERT_TRUE(find_both());
  EXPECT_EQ(said.texts("ask"),
            std::vector<wxString>{
                wxT("Standard program data folder is absent.\nShould empty version be created?")});
  EXPECT_EQ(secrets_dir, at_home("/.config/wardl/x_secrets"));
  EXPECT_EQ(key_tray_dir, at_home("/.config/wardl/key_tray/"));
  // The parents count as well, since whoever may write to a parent could rename or replace the
  // private folder inside it.
  for (const char* d : {".config", ".config/wardl", ".config/wardl/x_secrets", ".config/wardl/key_tray"})
    EXPECT_EQ(mode_of(home.file(d)), 0700) << d;
  EXPECT_EQ(said.log().size(), 1u);  // the question alone

  // the second start
  secrets_dir = wxT("x_secrets");
  key_tray_dir = wxT("key_tray/");
  said.clear();
  ASSERT_TRUE(find_both());
  EXPECT_EQ(secrets_dir, at_home("/.config/wardl/x_secrets"));
  EXPECT_EQ(key_tray_dir, at_home("/.config/wardl/key_tray/"));
  EXPECT_TRUE(said.log().empty());
}

// A chooser that makes the folder it returns, as the toolkit's does with the
// process umask.
class making_chooser : public ward::test::scripted_responder {
 public:
  // The scripted answer comes first, then the folder is made with 0777 less the umask in force at
  // that moment. made stays false if mkdir fails, for instance because the folder was there
  // already.
  wxString choose_dir(const wxString& message, const wxString& default_path, long style) override {
    const wxString chosen = scripted_responder::choose_dir(message, default_path, style);
    made = ::mkdir(chosen.utf8_string().c_str(), 0777) == 0;
    return chosen;
  }
  bool made = false;
};

// Before: a folder made in the chooser was 0755.
TEST_F(Folders, MissingKeyTrayIsAskedForAndAFolderMadeInTheChooserIsPrivate) {
  mkdirs(home.file(".config/wardl/x_secrets"));
  // Built after the fixture's responder, and the one that receives the messages: the checks below
  // read chooser, not said.
  making_chooser chooser;
  chooser.answer_dir(home.wx() + wxT("/tray"));
  // Under this umask a plain mkdir with 0777 would give 0755, so the 0700 expected below has to
  // come from the search itself and not from the environment of the test run.
  const mode_t umask_before = ::umask(022);
  ASSERT_TRUE(find_both());
  // One call does two jobs: it puts the test's own umask back and returns the one in force until
  // now, which shows whether the search restored 022 after the chooser closed.
  EXPECT_EQ(::umask(umask_before), 022);  // as it was
  EXPECT_TRUE(chooser.made);
  EXPECT_EQ(mode_of(home.file("tray")), 0700);
  EXPECT_EQ(key_tray_dir, at_home("/tray/"));
  EXPECT_FALSE(ward::dir_exists(at_home("/.config/wardl/key_tray")));  // not made there
  EXPECT_EQ(chooser.texts("message"),
            (std::vector<wxString>{wxT("Cannot find key_tray/key_tray folder."),
                                   wxT("Warning!\nstandard key_tray folder not found")}));
  EXPECT_EQ(chooser.texts("dir"),
            std::vector<wxString>{wxT("key_tray folder not found, select alternative!")});
}

TEST_F(Folders, FailuresAndTheirMessages) {
  // A refused offer must end the search and leave nothing behind, not even .config.
  said.answer_ask(0);
  EXPECT_FALSE(ward::shell::find_secrets_dir());
  EXPECT_EQ(said.texts("message"),
            (std::vector<wxString>{wxT("Well then \nI'll have to give up...."),
                                   wxT("Cannot find x_secrets folder\nFatal->aborting")}));
  EXPECT_FALSE(ward::dir_exists(at_home("/.config")));

  said.clear();
  ::unsetenv("HOME");
  EXPECT_FALSE(ward::shell::find_secrets_dir());
  EXPECT_TRUE(said.saw(wxT("Could not find HOME env-Variable in Linux!\nFatal aborting.")));

  said.clear();
  ::setenv("HOME", home.path().c_str(), 1);
  mkdirs(home.file(".config/wardl/x_secrets"));
  secrets_dir = wxT("x_secrets");
  // An empty path stands for a cancelled chooser. The secrets folder exists by now, so the failure
  // comes from the key tray alone.
  said.answer_dir(wxString());
  EXPECT_TRUE(ward::shell::find_secrets_dir());
  EXPECT_FALSE(ward::shell::find_key_tray_dir());
  EXPECT_EQ(said.texts("message").back(), wxT("Aborting"));

  said.clear();
  temp_dir blocked;  // ".config" is a file there: the folder cannot be made
  ward::test::write_text(blocked.file(".config"), "");
  ::setenv("HOME", blocked.path().c_str(), 1);
  secrets_dir = wxT("x_secrets");
  said.answer_ask(1);
  EXPECT_FALSE(ward::shell::find_secrets_dir());
  EXPECT_TRUE(said.saw(wxT("Fatal, could not create x_secrets directory ?!?\n aborting")));
}

// ---------------------------------------------------------------------------
// Order of the steps

// Each run starts from the objects as they are before any start-up: no key
// word, no stretching domain or maintainer key, the pool not loaded.
class Startup : public Folders {
 protected:
  void SetUp() override {
    // The base goes first, for the temporary HOME and the folder globals. The objects reset after
    // it are global too and would otherwise keep what an earlier start installed, which would make
    // the checks for untouched state meaningless.
    Folders::SetUp();
    secret_file_key = longnumber(8);
    scratch_number = longnumber(8);
    stretch_domain = ell_domain();
    maintainer_pubkey = ell_pubkey();
    global_pool.not_loaded = 1;
  }
  ward::shell::startup_steps recording(int login_result = 1) {
    ward::shell::startup_steps s;
    s.login = [this, login_result] { ran.push_back("login"); return login_result; };
    s.first_run = [this] { ran.push_back("first run"); return 1; };
    s.settings = [this] { ran.push_back("settings"); };
    s.domain_list = [this] { ran.push_back("domain list"); };
    return s;
  }
  // Builds what a start finds on disk. Without the pool file the start has to ask for one; without
  // the check file it takes the first run in place of the login.
  void prepare(bool with_pool, bool with_check_file) {
    mkdirs(home.file(".config/wardl/x_secrets"));
    mkdirs(home.file(".config/wardl/key_tray"));
    const std::string dir = home.file(".config/wardl/x_secrets/");
    if (with_pool) {
      // A separate pool object, so global_pool stays unloaded and the start itself has to read the
      // file.
      randpool p;
      p.reseed(wxT("fixture"));
      // A failed ASSERT in a helper leaves only the helper; the test body would carry on without
      // the pool file.
      ASSERT_TRUE(p.save(wxString::FromUTF8((dir + "randpool.rnpl").c_str())));
    }
    if (with_check_file) ward::test::write_bytes(dir + "paphr_hash.vort", {1, 2, 3, 0, 0, 0, 0});
  }
  std::vector<std::string> ran;
};

TEST_F(Startup, FailedFolderStepRunsNothingLater) {
  said.answer_ask(0);
  // A marker value: finding 5 again afterwards proves that the start failed before it replaced the
  // key. Likewise p256r1 is the name a fresh domain has, and a start that gets further changes it
  // to stretchdom_253.
  secret_file_key.set_uint(5);
  EXPECT_FALSE(ward::shell::run_startup(recording()));
  EXPECT_TRUE(ran.empty());
  longnumber five(8);
  five.set_uint(5);
  EXPECT_EQ(secret_file_key.compare(five), 0);  // the key word was not installed
  EXPECT_EQ(stretch_domain.name, wxT("p256r1"));
  EXPECT_EQ(global_pool.not_loaded, 1);
}

// Before: core dumps stayed on, so a crash could write the keys to disk.
TEST_F(Startup, CoreDumpsAreOffBeforeTheFirstStep) {
  // Refusing the folder makes the start fail at its first step, so the limits checked below must
  // have been set before that step. They hold for the whole process and are not undone here.
  said.answer_ask(0);
  EXPECT_FALSE(ward::shell::run_startup(recording()));
  EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
  struct rlimit core;
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &core), 0);
  EXPECT_EQ(core.rlim_cur, 0u);
  // The hard limit matters too: with only the soft one at 0, the process could raise it again.
  EXPECT_EQ(core.rlim_max, 0u);
}

TEST_F(Startup, PoolGivenUpRunsNoLogin) {
  prepare(false, true);
  // Empty paths stand for a chooser closed without a choice. With no pool file on disk, this is
  // how the user gives up.
  for (int i = 0; i < 4; ++i) said.answer_file(wxString());
  EXPECT_FALSE(ward::shell::run_startup(recording()));
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(global_pool.not_loaded, 1);
  // the key word was in place for the pool
  longnumber word(8);
  // Key word, stretching domain and maintainer key are all in place although the start failed,
  // which fixes their order: after the folders and before the pool.
  word.set_from_wxstring(wxString::FromUTF8(ward::builtin::key_word));
  EXPECT_EQ(secret_file_key.compare(word), 0);
  EXPECT_EQ(stretch_domain.name, wxT("stretchdom_253"));
  EXPECT_EQ(maintainer_pubkey.id, wxT("master_01"));
}

TEST_F(Startup, FailedLoginRunsNoSettingsAndLocksTheKey) {
  prepare(true, true);
  EXPECT_FALSE(ward::shell::run_startup(recording(0)));
  EXPECT_EQ(ran, (std::vector<std::string>{"login"}));
  // The pool is loaded before the login is tried, so a failed login still leaves it loaded.
  EXPECT_EQ(global_pool.not_loaded, 0);
  EXPECT_EQ(secret_file_key.mem_locked, 1);
}

TEST_F(Startup, NoCheckFileRunsTheFirstRun) {
  prepare(true, false);
  EXPECT_TRUE(ward::shell::run_startup(recording()));
  // The first run replaces the login and the two later steps follow as usual, the settings before
  // the domain list.
  EXPECT_EQ(ran, (std::vector<std::string>{"first run", "settings", "domain list"}));
}

TEST_F(Startup, AllStepsInOrder) {
  prepare(true, true);
  EXPECT_TRUE(ward::shell::run_startup(recording()));
  EXPECT_EQ(ran, (std::vector<std::string>{"login", "settings", "domain list"}));
  EXPECT_EQ(secrets_dir, at_home("/.config/wardl/x_secrets"));
}

// ---------------------------------------------------------------------------
// Private folders

// Before: a secrets folder under HOME was used at any mode, 0777 included.
TEST_F(Folders, SecretsFolderOpenToGroupOrOthersIsRefused) {
  // What decides is the write bits for group and others, 022. 0755 has neither and passes; 0775
  // and 0720 have 020, and 0702 has 002, so they are refused. Read access alone does not count,
  // and both places follow the same rule.
  const struct {
    const char* place;
    int mode;
    bool used;
  } rows[] = {
      {".config/wardl/x_secrets", 0700, true},  {".config/wardl/x_secrets", 0750, true},
      {".config/wardl/x_secrets", 0755, true},  {".config/wardl/x_secrets", 0775, false},
      {".config/wardl/x_secrets", 0777, false}, {".config/wardl/x_secrets", 0720, false},
      {".config/wardl/x_secrets", 0702, false}, {".wardl/x_secrets", 0777, false},
      {".wardl/x_secrets", 0700, true},
  };
  for (const auto& r : rows) {
    // The mode is printed in decimal: 0777 shows as 511 and 0700 as 448.
    SCOPED_TRACE(std::string(r.place) + " " + std::to_string(r.mode));
    temp_dir h;
    ::setenv("HOME", h.path().c_str(), 1);
    secrets_dir = wxT("x_secrets");
    local_secrets = 1;
    said.clear();
    // The parents private, the folder itself at the row's mode.
    const std::string place = h.file(r.place);
    // Made first and separately, because mkdirs would also give new parents the row's mode. The
    // second call finds them in place and changes the last folder only.
    mkdirs(place.substr(0, place.rfind('/')));
    mkdirs(place, r.mode);
    const wxString dir = h.wx() + wxT("/") + wxString::FromUTF8(r.place);
    EXPECT_EQ(ward::shell::find_secrets_dir(), r.used);
    if (r.used) {
      EXPECT_EQ(secrets_dir, dir);
      EXPECT_TRUE(said.log().empty());
    } else {
      // A refusal leaves the global at its starting name, so no later step can pick up the refused
      // path.
      EXPECT_EQ(secrets_dir, wxT("x_secrets"));
      ASSERT_EQ(said.texts("message").size(), 1u);
      EXPECT_EQ(said.texts("message")[0],
                wxT("The secrets folder ") + dir +
                    wxT("\nis not yours, or group or others may write to it:\nnot used!\n"
                        "Make it your own and private with\n chmod 700 ") +
                    dir + wxT("\nFatal->aborting"));
      EXPECT_EQ(mode_of(h.file(r.place)), r.mode);  // left as it was
      // A refused folder in the old place must not lead to a new one being made in the standard
      // place. The second condition exempts the rows whose own folder is the standard one, since
      // it exists anyway.
      EXPECT_FALSE(ward::dir_exists(h.wx() + wxT("/.config/wardl/x_secrets")) &&
                   std::string(r.place) != ".config/wardl/x_secrets");
    }
  }
}

TEST_F(Folders, LocalFolderGroupMayWriteToIsPassedOverWithTheFix) {
  // Write access for the group alone is enough to reject the folder, although others have no
  // access at all. The advice names it by its relative path, as the search found it.
  mkdirs(work.file("x_secrets"), 0770);
  ward::test::write_text(work.file("x_secrets/local.flg"), "");
  mkdirs(home.file(".config/wardl/x_secrets"));
  mkdirs(home.file(".config/wardl/key_tray"));
  ASSERT_TRUE(find_both());
  EXPECT_EQ(local_secrets, 0);
  EXPECT_TRUE(said.saw(wxT("not used!\nMake it your own and private with\n chmod 700 x_secrets")));
}

// A folder of another user: only root can make one, so the case runs as root.
TEST_F(Folders, KeyTrayOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
  mkdirs(home.file(".config/wardl/x_secrets"));
  mkdirs(home.file(".config/wardl/key_tray"), 0777);  // open to all: only the owner counts
  ASSERT_TRUE(find_both());
  EXPECT_EQ(key_tray_dir, at_home("/.config/wardl/key_tray/"));

  key_tray_dir = wxT("key_tray/");
  // An arbitrary user id, different from root's. The mode is still 0777, accepted a moment ago, so
  // the refusal can only come from the owner.
  ASSERT_EQ(::chown(home.file(".config/wardl/key_tray").c_str(), 4321, 4321), 0);
  said.clear();
  EXPECT_FALSE(ward::shell::find_key_tray_dir());
  EXPECT_EQ(said.texts("message"),
            std::vector<wxString>{wxT("The key_tray folder ") + at_home("/.config/wardl/key_tray/") +
                                  wxT("\nis not yours: not used!\nFatal->aborting")});
  // At 0700 the write bits are in order, so the secrets folder too is refused for its owner alone.
  ASSERT_EQ(::chown(home.file(".config/wardl/x_secrets").c_str(), 4321, 4321), 0);
  ::chmod(home.file(".config/wardl/x_secrets").c_str(), 0700);
  secrets_dir = wxT("x_secrets");
  EXPECT_FALSE(ward::shell::find_secrets_dir());
}

// ---------------------------------------------------------------------------
// The secrets folder's lock and recovery

// Every entry of a folder with its bytes ("<dir>" for a folder).
std::map<std::string, std::string> folder_bytes(const std::string& dir) {
  // A snapshot to compare with ==. It goes one level deep: a subfolder counts by its name, and
  // changes inside it go unnoticed.
  std::map<std::string, std::string> m;
  for (const std::string& n : ward::test::list_dir(dir))
    m[n] = ward::file_exists(wxString::FromUTF8((dir + "/" + n).c_str()))
               ? ward::test::read_text(dir + "/" + n)
               : "<dir>";
  return m;
}

TEST_F(Startup, SecondInstanceIsRefusedAndTouchesNothing) {
  prepare(true, true);
  const std::string dir = home.file(".config/wardl/x_secrets");
  // Left-overs that a start would clean up.
  ward::test::write_text(dir + "/.salt.txt.tmpAb12Cd", "half");
  ASSERT_EQ(::mkdir((dir + "/.stage-Qw12Er").c_str(), 0700), 0);
  // The first instance: a child holding the lock until told to end.
  int go[2], ready[2];
  // Two pipes, one for each direction: the child reports on ready and then waits on go. Without
  // them the second start might run before the lock is taken or after it is gone.
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t first = ::fork();
  if (first == 0) {
    // The child drops any lock state inherited through fork before it takes the lock itself.
    ward::unlock_folder();
    char c = static_cast<char>(ward::lock_folder(wxString::FromUTF8(dir.c_str())));
    // Blocks here with the lock held. _exit is used because a normal exit would run the test
    // program's own exit handlers a second time, in the child.
    if (::write(ready[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1) ::_exit(2);
    ::_exit(0);
  }
  char c = 0;
  // Returns once the child has tried for the lock; the byte carries its result, so a failed
  // attempt stops the test here.
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, static_cast<char>(ward::folder_lock::taken));
  // The parent must hold nothing itself, or its own earlier lock could blur who owns the folder.
  ward::unlock_folder();
  // Taken after the child has its lock, so whatever locking changed in the folder is in both
  // snapshots and only the refused start can cause a difference.
  const auto before = folder_bytes(dir);
  EXPECT_FALSE(ward::shell::run_startup(recording()));
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(said.texts("message").back(),
            wxT("Wardlight is running already on the secrets folder\n") +
                wxString::FromUTF8(dir.c_str()) + wxT("\nOnly one at a time: aborting."));
  EXPECT_EQ(folder_bytes(dir), before);
  // Any byte will do: the child only waits for one to arrive. The waitpid that follows makes sure
  // it has ended, and its lock with it, before the next start.
  ASSERT_EQ(::write(go[1], &c, 1), 1);
  int status = 0;
  ::waitpid(first, &status, 0);
  // Once the first has ended, a start takes the folder and sweeps it.
  said.clear();
  // The refused start had already found the folders and overwritten these names, so they are put
  // back as a new process would have them.
  secrets_dir = wxT("x_secrets");
  key_tray_dir = wxT("key_tray/");
  EXPECT_TRUE(ward::shell::run_startup(recording()));
  EXPECT_FALSE(ward::test::exists(dir + "/.salt.txt.tmpAb12Cd"));
  EXPECT_FALSE(ward::test::exists(dir + "/.stage-Qw12Er"));
  for (int fd : {go[0], go[1], ready[0], ready[1]}) ::close(fd);
  // The successful start keeps its lock in this process; released here so that it does not reach
  // into later tests.
  ward::unlock_folder();
}

}  // namespace
