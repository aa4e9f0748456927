// The random-bytes seam: which source serves a draw.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/random_source.h"

namespace {

void fill_installed(unsigned char* out, std::size_t n) { std::memset(out, 0x11, n); }

struct source_case {
  const char* what;
  bool scripted;
  bool installed;
  unsigned char expected;  // every byte of the draw
};

TEST(RandomSource, EachDrawComesFromTheSourceInForce) {
  const source_case cases[] = {
      {"the system's bytes when nothing is installed", false, false, 0x33},
      {"the installed source before the system", false, true, 0x11},
      {"a script before the installed source", true, true, 0x22},
      {"a script without an installed source", true, false, 0x22},
  };
  ward::set_os_random_source([](unsigned char* out, std::size_t n) { std::memset(out, 0x33, n); });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.scripted) ward::set_random_source([] { return static_cast<unsigned char>(0x22); });
    if (c.installed) ward::set_installed_random_source(&fill_installed);
    std::vector<unsigned char> got(24, 0);
    ward::random_bytes(got.data(), got.size());
    EXPECT_EQ(got, std::vector<unsigned char>(24, c.expected));
    EXPECT_EQ(ward::random_byte(), c.expected);
    ward::set_random_source(nullptr);
    ward::set_installed_random_source(nullptr);
  }
  ward::set_os_random_source(nullptr);
}

TEST(RandomSource, ScriptedDrawsFollowTheScriptInOrder) {
  unsigned char next = 5;
  ward::set_random_source([&next] { return next++; });
  unsigned char got[4];
  ward::random_bytes(got, 3);
  got[3] = ward::random_byte();
  ward::set_random_source(nullptr);
  const unsigned char want[4] = {5, 6, 7, 8};
  EXPECT_EQ(std::memcmp(got, want, 4), 0);
}

}  // namespace
