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
  // Each source fills with its own value, 0x33 here, 0x22 for the script and 0x11 for the
  // installed one, so a drawn byte tells which source served it.
  ward::os_random_source_scope system([](unsigned char* out, std::size_t n) { std::memset(out, 0x33, n); });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty draw_source means no script, as the null pointer below means no installed source,
    // so every row runs through the same scopes.
    ward::random_source_scope script(c.scripted ? ward::draw_source([] { return static_cast<unsigned char>(0x22); })
                                                : ward::draw_source());
    ward::installed_random_source_scope installed(c.installed ? &fill_installed : nullptr);
    std::vector<unsigned char> got(24, 0);
    ward::random_bytes(got.data(), got.size());
    // The buffer started as zeros, which no source gives, so an unfilled byte fails here as well
    // as one from the wrong source.
    EXPECT_EQ(got, std::vector<unsigned char>(24, c.expected));
    EXPECT_EQ(ward::random_byte(), c.expected);
  }
}

TEST(RandomSource, ScriptedDrawsFollowTheScriptInOrder) {
  unsigned char next = 5;
  unsigned char got[4];
  {
    ward::random_source_scope script([&next] { return next++; });
    ward::random_bytes(got, 3);
    // Both calls draw from one script: the first takes 5, 6 and 7, leaving 8 for this one.
    got[3] = ward::random_byte();
  }
  const unsigned char want[4] = {5, 6, 7, 8};
  EXPECT_EQ(std::memcmp(got, want, 4), 0);
}

}  // namespace
