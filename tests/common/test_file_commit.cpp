// Changes of several files: all or nothing in the process, and after a
// process that ends at any write, rename or removal, the start-up recovery
// leaves either every old file or every new one, and nothing else.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "common/file_commit.h"
#include "common/files.h"
#include "common/instance_lock.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"

namespace {

using ward::test::temp_dir;
using folder = std::map<std::string, std::string>;

folder contents(const temp_dir& d) {
  folder m;
  for (const std::string& n : ward::test::list_dir(d.path()))
    m[n] = ward::file_exists(d.wxfile(n)) ? ward::test::read_text(d.file(n)) : "<dir>";
  return m;
}

void fill(const temp_dir& d, const folder& f) {
  for (const auto& [name, bytes] : f) ward::test::write_text(d.file(name), bytes);
}

// The change every case below makes: two files replaced, one made, one removed.
const folder kOld = {{"a", "old a"}, {"b", "old b"}, {"gone", "old gone"}, {"keep", "kept"}};
const folder kNew = {{"a", "new a, longer"}, {"b", ""}, {"c", "new c"}, {"keep", "kept"}};

bool change(const temp_dir& d) {
  ward::file_commit c(d.wx());
  return c.put(wxT("a"), "new a, longer") && c.put(wxT("b"), "") && c.put(wxT("c"), "new c") &&
         c.remove(wxT("gone")) && c.commit();
}

TEST(FileCommit, PutsEveryFileInPlaceAndLeavesNothingElse) {
  temp_dir d;
  fill(d, kOld);
  ASSERT_TRUE(change(d));
  EXPECT_EQ(contents(d), kNew);
  struct stat st;
  ASSERT_EQ(::stat(d.file("c").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// After the intent record and "a" are in place, b's staged file is gone.
ward::fault_hook staged_file_lost(const std::string& dir) {
  auto renamed = std::make_shared<int>(0);
  return [dir, renamed](ward::fault_point p) {
    if (p != ward::fault_point::renamed || ++*renamed != 2) return;
    for (const std::string& n : ward::test::list_dir(dir))
      if (n.compare(0, 7, ".stage-") == 0) ::unlink((dir + "/" + n + "/new-1").c_str());
  };
}

TEST(FileCommit, AFailureAnywhereChangesNothing) {
  enum class fault { write, every_rename, folder_in_the_way, rename_half_way };
  const struct {
    const char* name;
    fault kind;
  } rows[] = {
      {"a write fails", fault::write},
      {"every rename fails", fault::every_rename},
      {"a folder stands where a file goes", fault::folder_in_the_way},
      // The rename of b fails and "a" is put back.
      {"a rename fails half way", fault::rename_half_way},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    temp_dir d;
    fill(d, kOld);
    if (r.kind == fault::folder_in_the_way) {
      ASSERT_EQ(::mkdir(d.file("c").c_str(), 0700), 0);
      ward::test::write_text(d.file("c/x"), "x");
    }
    const folder before = contents(d);
    {
      ward::write_fault_scope writes(r.kind == fault::write ? 3 : -1);
      ward::rename_fault_scope renames(r.kind == fault::every_rename);
      ward::fault_hook_scope hook(r.kind == fault::rename_half_way ? staged_file_lost(d.path())
                                                                   : nullptr);
      EXPECT_FALSE(change(d));
    }
    EXPECT_EQ(contents(d), before);
  }
}

TEST(FileCommit, BadNamesAreRefused) {
  temp_dir d;
  for (const wxString& bad : {wxString(), wxString(wxT("x/y")), wxString(wxT("a b")),
                              wxString(wxT("..")), wxString(wxT("a\nb"))}) {
    ward::file_commit c(d.wx());
    EXPECT_FALSE(c.put(bad, "x")) << bad;
    EXPECT_FALSE(c.commit());
  }
  EXPECT_TRUE(ward::test::list_dir(d.path()).empty());
}

// Runs the change in a child process that is killed at its n-th fault
// point; true when the child reached that point.
bool killed_at(const temp_dir& d, int n) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    int seen = 0;
    ward::fault_hook_scope kill([&](ward::fault_point p) {
      if (p != ward::fault_point::pause && ++seen == n) ::raise(SIGKILL);
    });
    change(d);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

TEST(FileCommit, RecoveryAfterAKillAtEveryPoint) {
  ward::test::scripted_responder said;
  int points = 0, forward = 0, back = 0;
  for (int n = 1;; ++n) {
    temp_dir d;
    fill(d, kOld);
    if (!killed_at(d, n)) {
      EXPECT_EQ(contents(d), kNew);  // past the last point: the change is whole
      break;
    }
    ++points;
    said.clear();
    ASSERT_TRUE(ward::recover_folder(d.wx()));
    const folder after = contents(d);
    if (after == kNew)
      ++forward;
    else
      EXPECT_EQ(after, kOld) << "killed at point " << n;
    if (after == kOld) ++back;
  }
  // Kills before the intent record leave the old files, later ones the new.
  EXPECT_GT(forward, 0);
  EXPECT_GT(back, 0);
  EXPECT_EQ(forward + back, points);
}

TEST(FileCommit, RecoveryRollsBackWhenAStagedFileIsNotWhole) {
  ward::test::scripted_responder said;
  temp_dir d;
  fill(d, kOld);
  // Killed right after the first rename ("a" new, the rest staged) ...
  int n = 0;
  for (int k = 1;; ++k) {
    temp_dir probe;
    fill(probe, kOld);
    if (!killed_at(probe, k)) break;
    if (ward::test::read_text(probe.file("a")) == "new a, longer") {
      n = k;
      break;
    }
  }
  ASSERT_GT(n, 0);
  ASSERT_TRUE(killed_at(d, n));
  // ... then a staged file damaged: the change cannot be finished, so it is undone.
  std::string stage;
  for (const std::string& e : ward::test::list_dir(d.path()))
    if (e.compare(0, 7, ".stage-") == 0) stage = e;
  ASSERT_FALSE(stage.empty());
  ward::test::write_text(d.file(stage + "/new-2"), "new c, damaged");
  ASSERT_TRUE(ward::recover_folder(d.wx()));
  EXPECT_EQ(contents(d), kOld);
  EXPECT_TRUE(said.saw(wxT("was undone")));
}

TEST(FileCommit, UnreadableIntentRecordStopsAndTouchesNothing) {
  ward::test::scripted_responder said;
  temp_dir d;
  fill(d, kOld);
  ward::test::write_text(d.file(".intent"), "ward_intent: 1\nstage: .stage-x\nput: broken\n");
  const folder before = contents(d);
  EXPECT_FALSE(ward::recover_folder(d.wx()));
  EXPECT_EQ(contents(d), before);
  EXPECT_TRUE(said.saw(wxT("cannot be read")));
  // And no change starts over it.
  EXPECT_FALSE(change(d));
  EXPECT_EQ(contents(d), before);
}

// Records that name what recovery must not touch: each stops the start-up
// with every file as it was.  Fixed: a name that was not UTF-8 became the
// empty name, so a staging folder ".stage-\xff" named the secrets folder
// itself and recovery removed every file in it; a target so named, or a
// folder as a target, was acted on up to that entry, leaving half a change.
TEST(FileCommit, IntentRecordsThatCannotBeActedOnChangeNothing) {
  char sum[17];
  std::snprintf(sum, sizeof sum, "%016llx",
                static_cast<unsigned long long>(ward::commit_checksum("new a")));
  const std::string head = "ward_intent: 1\nstage: .stage-Zx81pQ\n";
  const std::string put_a = "put: new-0 5 " + std::string(sum) + " a -\n";
  const struct {
    std::string record;
    const wchar_t* said;
  } cases[] = {
      {"ward_intent: 1\nstage: .stage-\xff\nremove: a -\nend\n", L"cannot be read"},
      {head + put_a + "put: new-0 5 " + sum + " \x9e\xd4 -\nend\n", L"cannot be read"},
      {head + "put: \xc3 5 " + sum + " a -\nend\n", L"cannot be read"},
      {head + "remove: b \xe2\x82\nend\n", L"cannot be read"},
      {head + put_a + "remove: sub -\nend\n", L"could not be completed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    ward::test::scripted_responder said;
    temp_dir d;
    fill(d, kOld);
    ASSERT_EQ(::mkdir(d.file(".stage-Zx81pQ").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(d.file("sub").c_str(), 0700), 0);
    ward::test::write_text(d.file(".stage-Zx81pQ/new-0"), "new a");
    ward::test::write_text(d.file(".intent"), c.record);
    const folder before = contents(d);
    EXPECT_FALSE(ward::recover_folder(d.wx()));
    EXPECT_EQ(contents(d), before);
    EXPECT_EQ(ward::test::read_text(d.file(".stage-Zx81pQ/new-0")), "new a");
    EXPECT_TRUE(said.saw(wxString(c.said)));
  }
}

TEST(FileCommit, RecoverySweepsLeftOvers) {
  temp_dir d;
  fill(d, {{"salt.txt", "s"},
           {".salt.txt.tmpAb12Cd", "half"},
           {".cph_bodyQw34Er", "body"},
           {"x.tmp", "kept: not a temporary name"}});
  for (const char* dir : {".stage-Zx81pQ", ".recode-Lk02mN"}) {
    ASSERT_EQ(::mkdir(d.file(dir).c_str(), 0700), 0);
    ward::test::write_text(d.file(std::string(dir) + "/old-0"), "plain store");
  }
  ASSERT_TRUE(ward::recover_folder(d.wx()));
  EXPECT_EQ(contents(d), (folder{{"salt.txt", "s"}, {"x.tmp", "kept: not a temporary name"}}));
}

TEST(FileCommit, TemporaryNames) {
  const struct {
    const char* name;
    bool temp;
  } rows[] = {{".salt.txt.tmpAb12Cd", true}, {"..intent.tmpZZZZZZ", true},
              {"salt.txt.tmpAb12Cd", false}, {".tmpAb12Cd", false},
              {".a.tmpAb12C", false},        {"ell_Keyfile.kyf_cph", false}};
  for (const auto& r : rows) EXPECT_EQ(ward::is_atomic_temp_name(r.name), r.temp) << r.name;
}

// ---- one process per folder ----

// Whether a child process gets the folder's lock (the child first drops
// the copy of the parent's lock file it inherits, as a new process has none).
ward::folder_lock lock_in_child(const temp_dir& d) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ward::unlock_folder();
    ::_exit(static_cast<int>(ward::lock_folder(d.wx())));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return static_cast<ward::folder_lock>(WEXITSTATUS(status));
}

TEST(FolderLock, ASecondProcessIsRefusedUntilTheFirstLetsGo) {
  temp_dir d, other;
  ASSERT_EQ(ward::lock_folder(d.wx()), ward::folder_lock::taken);
  EXPECT_EQ(ward::lock_folder(d.wx()), ward::folder_lock::taken);  // held already
  EXPECT_EQ(lock_in_child(d), ward::folder_lock::busy);
  EXPECT_EQ(lock_in_child(other), ward::folder_lock::taken);
  // Locking another folder lets the first go.
  ASSERT_EQ(ward::lock_folder(other.wx()), ward::folder_lock::taken);
  EXPECT_EQ(lock_in_child(d), ward::folder_lock::taken);
  EXPECT_EQ(lock_in_child(other), ward::folder_lock::busy);
  ward::unlock_folder();
  EXPECT_EQ(lock_in_child(other), ward::folder_lock::taken);
  EXPECT_EQ(ward::test::list_dir(d.path()), std::vector<std::string>{"wardlight.lock"});
}

TEST(FolderLock, TheTestSwitchTakesNothing) {
  temp_dir d;
  ASSERT_EQ(ward::lock_folder(d.wx()), ward::folder_lock::taken);
  {
    ward::folder_locking_scope off(false);
    EXPECT_EQ(lock_in_child(d), ward::folder_lock::taken);
  }
  EXPECT_EQ(lock_in_child(d), ward::folder_lock::busy);
  ward::unlock_folder();
}

}  // namespace
