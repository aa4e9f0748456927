/*
 * Takes a snapshot of a folder, then runs one writer again and again with a fault or a kill at
 * successive points and compares the folder with that snapshot after each run. drive_output passes
 * the case's callbacks to the fault driver, and strays does the comparison for both kinds of run.
 * The snapshot is taken once, so prepare must bring back the same folder contents every time.
 */
#include "support/output_points.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "common/files.h"
#include "support/fault_driver.h"
#include "support/test_util.h"

namespace ward::test {

namespace {

using folder = std::map<std::string, std::string>;

folder contents(const std::string& dir) {
  folder f;
  for (const std::string& n : list_dir(dir)) f[n] = read_text(dir + "/" + n);
  return f;
}

// Without a slash rfind gives npos, and npos + 1 is 0, so the whole path comes back.
std::string name_of(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The folder as before but for the target, which is as before or whole;
// the count of entries that should not be there.
int strays(const output_case& c, const folder& before, const folder& now) {
  const std::string t = name_of(c.target);
  int odd = 0;
  for (const auto& e : now) {
    const auto was = before.find(e.first);
    const bool same = was != before.end() && was->second == e.second;
    // A changed or new entry passes only if it is the target and complete; a half-written target
    // and a leftover temporary file would count 2.
    if (!same && !(e.first == t && c.whole(e.second))) {
      ++odd;
      ADD_FAILURE() << "left or changed: " << e.first;
    }
  }
  for (const auto& e : before)
    if (!now.count(e.first)) {
      ++odd;
      ADD_FAILURE() << "gone: " << e.first;
    }
  return odd;
}

}  // namespace

output_counts drive_output(const output_case& c) {
  output_counts n;
  c.prepare();
  const folder before = contents(c.folder);
  n.fail_points = fail_at_every_point(
      [&] {
        c.prepare();
        c.ui->clear();
      },
      c.write,
      [&](int at, fault_point kind, bool written) {
        SCOPED_TRACE(name_of(c.target) + ": point " + std::to_string(at) + " (" +
                     point_name(kind) + ") failing");
        const folder now = contents(c.folder);
        // A run may succeed in spite of the fault, and then has to show the success message and
        // leave a complete target.
        if (written) {
          EXPECT_TRUE(c.ui->saw(c.done));
          EXPECT_TRUE(now.count(name_of(c.target)) && c.whole(now.at(name_of(c.target))));
        } else {
          ++n.failed;
          EXPECT_FALSE(c.ui->saw(c.done));
          EXPECT_FALSE(c.ui->texts("message").empty() && c.ui->texts("info").empty() &&
                       c.ui->texts("box").empty());
          // Stricter than strays: after a reported failure even a complete new target is wrong.
          EXPECT_EQ(now, before);
        }
        strays(c, before, now);
      });
  for (bool named : {false, true}) {
    unnamed_files_scope unnamed(!named);
    const kill_counts k = kill_at_every_point(
        [&] { c.prepare(); }, [&] { c.write(); },
        [&](int at) {
          SCOPED_TRACE(name_of(c.target) + ": killed at point " + std::to_string(at) +
                       (named ? ", named temporaries" : ""));
          // A killed process cannot tidy up after itself, so the folder is compared only after the
          // sweep.
          sweep_folder(wxString::FromUTF8(c.folder.c_str()));
          n.leftovers += strays(c, before, contents(c.folder));
        });
    n.kill_points += k.points;
    n.kills += k.kills;
  }
  // Keeps the test from passing when hardly any faults took effect; the kills are summed over both
  // passes.
  EXPECT_GT(n.failed, 2) << c.name;
  EXPECT_GT(n.kills, 2) << c.name;
  std::printf("%s: %d fault points (%d failed runs), %d kill points, %d kills, %d leftovers\n",
              c.name.c_str(), n.fail_points, n.failed, n.kill_points, n.kills, n.leftovers);
  return n;
}

}  // namespace ward::test
