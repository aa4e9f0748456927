// Secret memory: the secret-bytes type (bytes kept across growth, moves,
// the UTF-8 form of a text written straight into it, locked memory), the
// constant-time comparison and the per-page memory locks.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "common/secure.h"
#include "support/test_util.h"

namespace {

std::string bytes_of(const ward::secret_bytes& b) {
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

TEST(SecretBytes, KeepsItsBytesWhileGrowing) {
  ward::secret_bytes b;
  EXPECT_TRUE(b.empty());
  std::string want;
  for (int i = 0; i < 1000; ++i) {
    b.push_back(static_cast<unsigned char>(i * 7));
    want += static_cast<char>(i * 7);
  }
  EXPECT_EQ(bytes_of(b), want);
  const unsigned char two[2] = {1, 2};
  b.assign(two, 2);
  EXPECT_EQ(bytes_of(b), std::string("\x01\x02", 2));
  b.clear();
  EXPECT_EQ(b.size(), 0u);
  EXPECT_EQ(bytes_of(ward::secret_bytes(3)), std::string(3, '\0'));
}

TEST(SecretBytes, Utf8OfAText) {
  const struct {
    const wchar_t* text;
    const char* utf8;
  } cases[] = {
      {L"", ""},
      {L"abc", "abc"},
      {L"\u00fc\u00df", "\xc3\xbc\xc3\x9f"},
      {L"\u20ac", "\xe2\x82\xac"},
      {L"\U0001F511", "\xf0\x9f\x94\x91"},
      {L"a\u007f\u0080\u07ff\u0800\uffff", "a\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf"},
  };
  for (const auto& c : cases) {
    ward::secret_bytes b;
    ward::append_utf8(wxString(c.text), b);
    EXPECT_EQ(bytes_of(b), c.utf8);
    EXPECT_EQ(bytes_of(b), std::string(wxString(c.text).utf8_str().data()));
  }
}

}  // namespace

namespace {

using ward::test::has_flag;
using ward::test::mapping_flags;

// The one constant-time comparison: equal only for equal lengths and bytes.
TEST(EqualBytes, EqualOnlyForTheSameLengthAndBytes) {
  const struct {
    std::string a, b;
    bool equal;
  } cases[] = {
      {"", "", true},         {"abc", "abc", true},
      {"abc", "abd", false},  {"abc", "xbc", false},
      {"abc", "ab", false},   {"ab", "abc", false},
      {std::string("\0\1", 2), std::string("\0\2", 2), false},
      {std::string("\0\1", 2), std::string("\0\1", 2), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ward::equal_bytes(c.a.data(), c.a.size(), c.b.data(), c.b.size()), c.equal)
        << c.a << " / " << c.b;
    if (c.a.size() == c.b.size()) {
      EXPECT_EQ(ward::equal_bytes(c.a.data(), c.b.data(), c.a.size()), c.equal) << c.a;
    }
  }
}

TEST(SecretBuffer, MovesWipesAndKeepsWhatItSays) {
  // Inline room: a move copies the elements over and wipes the source's.
  ward::secret_buffer<uint64_t, 4, false> w(3);
  w[0] = 7;
  w[2] = 9;
  ward::secret_buffer<uint64_t, 4, false> moved(std::move(w));
  EXPECT_EQ(moved.size(), 3u);
  EXPECT_EQ(moved[0], 7u);
  EXPECT_EQ(moved[2], 9u);
  EXPECT_TRUE(w.empty());
  // Past the inline room the bytes are kept by resize, not by reset.
  moved.resize(100);
  EXPECT_EQ(moved[0], 7u);
  EXPECT_EQ(moved[99], 0u);
  moved.reset(200, false);
  EXPECT_EQ(moved.size(), 200u);
  moved.reset(2);
  EXPECT_EQ(moved[0], 0u);
  // A heap buffer moves by its pointer.
  ward::secret_bytes b(reinterpret_cast<const unsigned char*>("secret"), 6);
  const unsigned char* at = b.data();
  ward::secret_bytes c = std::move(b);
  EXPECT_EQ(c.data(), at);
  EXPECT_EQ(bytes_of(c), "secret");
  EXPECT_TRUE(b.empty());
}

// Secret bytes live in locked memory that core dumps leave out.
TEST(SecretBuffer, LivesInLockedMemoryLeftOutOfDumps) {
  if (ward::test::sanitizer_build) GTEST_SKIP() << "mlock is a no-op under the sanitizers";
  ward::secret_bytes small(40), large(20000);
  for (const unsigned char* p : {small.data(), large.data()}) {
    const std::string flags = mapping_flags(p);
    EXPECT_TRUE(has_flag(flags, "lo")) << flags;
    EXPECT_TRUE(has_flag(flags, "dd")) << flags;
  }
}

// Before: freeing one locked buffer unlocked the page another one still
// held.  Locks are counted per page.
TEST(MemoryLocks, ThePageStaysLockedUntilItsLastLockGoes) {
  if (ward::test::sanitizer_build) GTEST_SKIP() << "mlock is a no-op under the sanitizers";
  const long page = sysconf(_SC_PAGESIZE);
  void* mem = mmap(nullptr, static_cast<std::size_t>(2 * page), PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mem, MAP_FAILED);
  unsigned char* a = static_cast<unsigned char*>(mem) + 100;  // two secrets on the first page,
  unsigned char* b = static_cast<unsigned char*>(mem) + 900;  // b reaching into the second
  const std::size_t before = ward::locked_pages();
  ASSERT_TRUE(ward::lock_memory(a, 64));
  ASSERT_TRUE(ward::lock_memory(b, static_cast<std::size_t>(page)));
  EXPECT_EQ(ward::locked_pages(), before + 2);
  EXPECT_TRUE(has_flag(mapping_flags(a), "lo"));
  EXPECT_TRUE(has_flag(mapping_flags(a), "dd"));
  ward::unlock_memory(a, 64);
  EXPECT_TRUE(has_flag(mapping_flags(b), "lo")) << "b lost its lock with a";
  EXPECT_EQ(ward::locked_pages(), before + 2);
  ward::unlock_memory(b, static_cast<std::size_t>(page));
  EXPECT_FALSE(has_flag(mapping_flags(a), "lo"));
  EXPECT_FALSE(has_flag(mapping_flags(a), "dd"));
  EXPECT_EQ(ward::locked_pages(), before);
  munmap(mem, static_cast<std::size_t>(2 * page));
}

int refusals = 0;
void count_refusal(int) { ++refusals; }

// A refused lock is reported once, however often it happens.
TEST(MemoryLocks, ARefusedLockIsReportedOnce) {
  if (ward::test::sanitizer_build) GTEST_SKIP() << "mlock is a no-op under the sanitizers";
  const long page = sysconf(_SC_PAGESIZE);
  void* gone = mmap(nullptr, static_cast<std::size_t>(page), PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(gone, MAP_FAILED);
  munmap(gone, static_cast<std::size_t>(page));  // mlock refuses a page that is not mapped
  const ward::lock_refusal_report before = ward::set_lock_refusal_report(count_refusal);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(ward::lock_memory(gone, 16));
    ward::unlock_memory(gone, 16);
  }
  ward::set_lock_refusal_report(before);
  EXPECT_EQ(refusals, 1);
}

}  // namespace
