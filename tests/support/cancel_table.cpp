/*
 * Cancels an operation at chosen points and compares its folders, as maps from path to bytes,
 * before and after. A hook on the cancel points serves twice: a first whole run only counts them,
 * then further runs request the cancel at one number. The counting run may change files, so its
 * folders are put back before the cancelled runs start.
 */
#include "support/cancel_table.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/cancel.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"

namespace fs = std::filesystem;

namespace ward::test {

// A trailing "/" marks a folder, so an empty one also shows in a comparison.
folder_state folder_of_files(const std::string& dir) {
  folder_state out;
  for (auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file() || e.is_symlink())
      out[fs::relative(e.path(), dir).string()] = read_text(e.path().string());
    else if (e.is_directory())
      out[fs::relative(e.path(), dir).string() + "/"] = std::string();
  return out;
}

void restore_folder(const std::string& dir, const folder_state& state) {
  for (const auto& [name, bytes] : folder_of_files(dir)) {
    const auto kept = state.find(name);
    if (kept == state.end())
      fs::remove_all(fs::path(dir) / name);
    else if (kept->second != bytes)
      write_text((fs::path(dir) / name).string(), kept->second);
  }
}

namespace {

std::vector<folder_state> states_of(const cancel_case& c) {
  std::vector<folder_state> s;
  for (const std::string& d : c.folders) s.push_back(folder_of_files(d));
  return s;
}

}  // namespace

long count_cancel_points(const cancel_case& c) {
  const std::vector<folder_state> before = states_of(c);
  long points = 0;
  {
    scripted_responder quiet;
    if (c.answers) c.answers(quiet);
    // The hook is given the running number of the point, so the last call leaves the total.
    const cancel_hook_scope count([&points](long n) { points = n; });
    c.run();
  }
  for (std::size_t i = 0; i < c.folders.size(); ++i) restore_folder(c.folders[i], before[i]);
  return points;
}

void expect_cancel_leaves_folders(const cancel_case& c) {
  const long n = count_cancel_points(c);
  // From three points on, the first, middle and last differ: n = 3 gives 1, 2 and 3.
  ASSERT_GT(n, 2) << c.operation << ": too few chunks to cancel in the middle";
  for (const long at : {1L, (n + 1) / 2, n}) {
    SCOPED_TRACE(std::string(c.operation) + ", cancelled at point " + std::to_string(at) +
                 " of " + std::to_string(n));
    const std::vector<folder_state> before = states_of(c);
    scripted_responder r;
    if (c.answers) c.answers(r);
    {
      const cancel_hook_scope cancel([at](long k) {
        if (k == at) request_cancel();
      });
      c.run();
    }
    EXPECT_EQ(states_of(c), before);
    EXPECT_TRUE(r.saw(c.aborted_text)) << "no word of the abort";
  }
}

}  // namespace ward::test
