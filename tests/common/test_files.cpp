#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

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

// Bytes put in the mapped room sit between what was written before and
// after it; unmap keeps only the part asked for; the write fault counts the
// room's bytes as written.
TEST(AtomicFile, MappedRoomSitsBetweenWrites) {
  temp_dir d;
  struct layout {
    std::size_t lead, room, kept;
  };
  // Leads that leave the room off a page boundary and on one; rooms over
  // several pages.
  for (const layout& l : {layout{5, 10000, 10000}, layout{4096, 9000, 8000}, layout{0, 5, 0}}) {
    const std::string where = std::to_string(l.lead) + " " + std::to_string(l.room);
    ward::atomic_file f(d.wxfile("store"));
    ASSERT_TRUE(f.write(std::string(l.lead, 'a'))) << where;
    unsigned char* room = f.map_ahead(l.room);
    ASSERT_NE(room, nullptr) << where;
    // Two parts, the second readied and filled first.
    const std::size_t half = l.room / 2;
    ASSERT_TRUE(f.ready(room + half, l.room - half)) << where;
    std::memset(room + half, 'c', l.room - half);
    ASSERT_TRUE(f.ready(room, half)) << where;
    std::memset(room, 'b', half);
    EXPECT_FALSE(f.ready(room + l.room - 1, 2)) << where;  // beyond the room
    EXPECT_TRUE(f.wrote(l.kept)) << where;
    ASSERT_TRUE(f.unmap(l.kept)) << where;
    ASSERT_TRUE(f.write(std::string("z"))) << where;
    ASSERT_TRUE(f.commit()) << where;
    const std::string want = std::string(l.lead, 'a') + std::string(std::min(half, l.kept), 'b') +
                             std::string(l.kept - std::min(half, l.kept), 'c') + "z";
    EXPECT_EQ(ward::test::read_text(d.file("store")), want) << where;
  }
  {
    ward::atomic_file f(d.wxfile("store"));
    unsigned char* room = f.map_ahead(6000);
    ASSERT_NE(room, nullptr);
    ASSERT_TRUE(f.ready(room, 6000));
    ward::write_fault_scope fault(4000);
    EXPECT_TRUE(f.wrote(3000));
    EXPECT_FALSE(f.wrote(3000));
    EXPECT_FALSE(f.commit());
  }
  EXPECT_EQ(ward::test::read_text(d.file("store")), "z");  // the last commit's
  EXPECT_EQ(ward::test::list_dir(d.path()), std::vector<std::string>{"store"});
}

}  // namespace
