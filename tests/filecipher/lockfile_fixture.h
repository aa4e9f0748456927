// Fixture of the store-lock tests: a folder, a scripted responder, a key
// number and repeatable pool draws.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/files.h"
#include "common/random_source.h"
#include "support/draws.h"
#include "longnumber/longnumber.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"

namespace lockfile_test {

using bytes = std::vector<unsigned char>;

using ward::test::pattern;

inline void seed_draws(unsigned seed) {
  ward::set_random_source(ward::test::draws_from(seed * 7919u + 3));
}

class lock_fixture : public ::testing::Test {
 protected:
  lock_fixture() : key(8) {
    bytes k = pattern(64, 99);
    k[63] |= 1;
    key.set_bytes(k.data(), 64);
    seed_draws(1);
  }
  std::string file(const std::string& name) const { return dir.file(name); }
  wxString wxfile(const std::string& name) const { return dir.wxfile(name); }
  std::vector<std::string> files() const { return ward::test::list_dir(dir.path()); }

  ward::test::temp_dir dir;
  ward::test::scripted_responder ui;
  longnumber key;
  ward::random_source_scope draws_kept{nullptr};
};

// Every text the responder showed as a box, a message or a News box.
inline bool shown_anywhere(const ward::test::scripted_responder& ui, const wxString& needle) {
  for (const auto& s : ui.log())
    if (s.text.Find(needle) != wxNOT_FOUND) return true;
  return false;
}

}  // namespace lockfile_test
