#include <gtest/gtest.h>

#include <sys/stat.h>

#include "common/files.h"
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
    EXPECT_FALSE(f.commit());
  }
  {
    ward::atomic_file f(d.wxfile("store"));
    EXPECT_TRUE(f.write(std::string("fine")));
    {
      ward::rename_fault_scope renames_fail(true);
      EXPECT_FALSE(f.commit());
    }
  }
  { ward::atomic_file f(d.wxfile("store")); }  // dropped uncommitted
  EXPECT_EQ(ward::test::read_text(d.file("store")), "old");
  EXPECT_EQ(ward::test::list_dir(d.path()), std::vector<std::string>{"store"});
}

}  // namespace
