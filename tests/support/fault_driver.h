// Drivers over the fault points of common/files.h: a run stopped by a kill
// at each point in turn, and a run with each point failing in turn.
#pragma once

#include <functional>

#include "common/files.h"

namespace ward::test {

// Runs op in a forked child that is killed (SIGKILL) at its n-th fault point
// (every kind but `pause`); true when the child was killed there, false when
// it ran to its end first.
bool killed_at_point(const std::function<void()>& op, int n);

struct kill_counts {
  int points = 0;  // fault points of the whole run
  int kills = 0;   // runs killed, one at each point
};
// For n = 1, 2, ... until a run ends unkilled: prepare(), op in a child
// killed at point n, then after(n) in this process (the next run: sweeps,
// checks).  The complete run is followed by after(0).
kill_counts kill_at_every_point(const std::function<void()>& prepare,
                                const std::function<void()>& op,
                                const std::function<void(int)>& after);

// For n = 1, 2, ... until a run passes all its points: prepare(), op with
// the n-th failable point failing (the kind passed to check), check(n, kind,
// op's result).  The count of points.
int fail_at_every_point(const std::function<void()>& prepare, const std::function<bool()>& op,
                        const std::function<void(int, ward::fault_point, bool)>& check);

const char* point_name(ward::fault_point p);

}  // namespace ward::test
