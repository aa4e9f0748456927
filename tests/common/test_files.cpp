/*
 * Checks that a file replaced through ward::atomic_file holds either its old or its complete new
 * text, and that no temporary stays in the folder. The tests work in a fresh temp_dir, drive a
 * writer, then compare the file's text and the folder listing. Faults and the choice between
 * unnamed and named temporaries come from scope objects, so they end with their block. The last
 * two tests cover the sweep of left-over temporaries and a scratch file that is never committed.
 */
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include "common/files.h"
#include "support/fault_driver.h"
#include "support/test_util.h"

namespace {

using ward::test::temp_dir;

TEST(AtomicFile, ReplacesTargetOnlyWhenComplete) {
  temp_dir d;
  ward::test::write_text(d.file("store"), "old");
  {
    ward::atomic_file f(d.wxfile("store"));
    ASSERT_TRUE(f.ok());
    EXPECT_TRUE(f.write(std::string("new contents")));
    // Still the old text: written bytes reach the target's name only through commit().
    EXPECT_EQ(ward::test::read_text(d.file("store")), "old");
    EXPECT_TRUE(f.commit());
  }
  EXPECT_EQ(ward::test::read_text(d.file("store")), "new contents");
  struct stat st;
  ASSERT_EQ(stat(d.file("store").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ward::test::list_dir(d.path()), std::vector<std::string>{"store"});
}

TEST(AtomicFile, InjectedFaultsLeaveTargetUntouched) {
  temp_dir d;
  ward::test::write_text(d.file("store"), "old");
  {
    ward::atomic_file f(d.wxfile("store"));
    {
      ward::write_fault_scope fault(4);
      EXPECT_FALSE(f.write(std::string("too long")));
    }
    // The write fault's scope has ended, so this failure comes from the earlier write: once one
    // write has failed, the writer refuses to commit.
    EXPECT_FALSE(f.commit());
  }
  {
    ward::atomic_file f(d.wxfile("store"));
    EXPECT_TRUE(f.write(std::string("fine")));
    {
      // Here the write succeeded and only the rename fails, which commit() must report.
      ward::rename_fault_scope renames_fail(true);
      EXPECT_FALSE(f.commit());
    }
  }
  { ward::atomic_file f(d.wxfile("store")); }  // dropped uncommitted
  EXPECT_EQ(ward::test::read_text(d.file("store")), "old");
  // One check for all three abandoned writers: a temporary left by any of them would show as a
  // second name.
  EXPECT_EQ(ward::test::list_dir(d.path()), std::vector<std::string>{"store"});
}


using names = std::vector<std::string>;

// Both ways of making the file: without a name, and under a swept temporary
// name where the file system has no files without names.
const bool file_kinds[] = {true, false};

TEST(AtomicFile, HasNoNameInTheFolderBeforeCommit) {
  for (bool unnamed : file_kinds) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    ward::unnamed_files_scope kind(unnamed);
    temp_dir d;
    ward::atomic_file f(d.wxfile("out"));
    ASSERT_TRUE(f.ok());
    EXPECT_TRUE(f.write(std::string("secret")));
    EXPECT_EQ(ward::test::list_dir(d.path()).size(), unnamed ? 0u : 1u);
    // The file reads back by its temporary path while open.
    EXPECT_EQ(std::fflush(f.stream()), 0);
    // Without the flush above, the six bytes could still sit in the stdio buffer, and this
    // separate read would miss them.
    EXPECT_EQ(ward::test::read_text(std::string(f.temp_path().fn_str())), "secret");
    ASSERT_TRUE(f.commit());
    EXPECT_EQ(ward::test::list_dir(d.path()), names{"out"});
    EXPECT_EQ(ward::test::read_text(d.file("out")), "secret");
  }
}

// Every failable point of a replacement in turn: the old target stays and
// nothing else is left; a kill at every point leaves the old or the new
// file and, after the next writer's sweep, nothing else.
TEST(AtomicFile, EveryPointFailedOrKilledLeavesOldOrNew) {
  for (bool unnamed : file_kinds) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    ward::unnamed_files_scope kind(unnamed);
    temp_dir d;
    const auto prepare = [&] { ward::test::write_text(d.file("store"), "old"); };
    const auto replace = [&] {
      ward::atomic_file f(d.wxfile("store"));
      // The chain stops at the first failed step, and f is destroyed before the caller sees the
      // result, so the checks look at the folder after the writer's cleanup.
      return f.ok() && f.write(std::string("new")) && f.write(std::string(" bytes")) &&
             f.commit();
    };
    const int points = ward::test::fail_at_every_point(
        prepare, replace, [&](int n, ward::fault_point p, bool ok) {
          SCOPED_TRACE(std::to_string(n) + " " + ward::test::point_name(p));
          EXPECT_FALSE(ok);
          EXPECT_EQ(ward::test::read_text(d.file("store")), "old");
          EXPECT_EQ(ward::test::list_dir(d.path()), names{"store"});
        });
    EXPECT_GE(points, 5);  // open, two writes, sync, close, link
    const auto counts = ward::test::kill_at_every_point(
        prepare, [&] { replace(); },
        [&](int) {
          // A killed writer runs no destructor, so a named temporary can remain until this sweep.
          ward::sweep_folder(d.wx());
          const std::string now = ward::test::read_text(d.file("store"));
          // Which text is right depends on whether the kill came before or after the replacement;
          // "new" alone, the first write without the second, would fail.
          EXPECT_TRUE(now == "old" || now == "new bytes") << now;
          EXPECT_EQ(ward::test::list_dir(d.path()), names{"store"});
        });
    // With no kills the checks above would have proved nothing.
    EXPECT_GT(counts.kills, 0);
  }
}

TEST(SweepFolder, RemovesOnlyUnheldTemporariesOfThisUser) {
  temp_dir d;
  ward::test::write_text(d.file(".doc.tmpAbC123"), "left by an ended run");
  ward::test::write_text(d.file(".doc.tmpheld01"), "held");
  ward::test::write_text(d.file("doc.tmpAbC123"), "no leading dot");
  ward::test::write_text(d.file(".doc.tmp12"), "too short");
  ASSERT_EQ(::mkdir(d.file(".dir.tmpAbC123").c_str(), 0700), 0);
  const int held = ::open(d.file(".doc.tmpheld01").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  // A flock lock belongs to this open of the file, so a separate open conflicts with it even
  // within the same process.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  // Only .doc.tmpAbC123 goes. Each of the others misses one condition: it is locked, has no
  // leading dot, ends in 2 characters instead of 6, or is a directory.
  EXPECT_EQ(ward::sweep_folder(d.wx()), 1);
  EXPECT_EQ(ward::test::list_dir(d.path()),
            (names{".dir.tmpAbC123", ".doc.tmp12", ".doc.tmpheld01", "doc.tmpAbC123"}));
  ::close(held);
}

TEST(WorkingFile, HasNoNameAndReadsBack) {
  for (bool unnamed : file_kinds) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    ward::unnamed_files_scope kind(unnamed);
    temp_dir d;
    {
      ward::working_file w(d.wx());
      ASSERT_TRUE(w.ok());
      EXPECT_TRUE(w.write(std::string("inner stream")));
      // Empty for both kinds, unlike atomic_file, whose named kind shows one entry while open.
      EXPECT_TRUE(ward::test::list_dir(d.path()).empty());
      ASSERT_TRUE(w.rewind());
      EXPECT_EQ(ward::test::read_text(std::string(w.path().fn_str())), "inner stream");
    }
    EXPECT_TRUE(ward::test::list_dir(d.path()).empty());
  }
}

}  // namespace
