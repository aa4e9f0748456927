/*
 * Drives timers from a manual clock whose time moves only through advance, so due times can be
 * checked without waiting. A clock_scope puts a clock in force and must end before that clock
 * does.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/clock.h"

namespace {

TEST(ManualClock, FiresTimersInOrderWithoutSleeping) {
  ward::manual_clock c(1000);
  ward::clock_scope in_force(&c);
  std::vector<int> fired;
  {
    ward::timer a([&] { fired.push_back(1); });
    ward::timer b([&] { fired.push_back(2); });
    a.start(3000, true);
    b.start(1000, false);
    c.advance(2);
    EXPECT_EQ(fired, (std::vector<int>{2, 2}));
    c.advance(1);
    EXPECT_EQ(fired, (std::vector<int>{2, 2, 1, 2}));  // equal due times: the timer made first fires first
    EXPECT_FALSE(a.running());
    EXPECT_TRUE(b.running());
    EXPECT_EQ(c.wall_time(), 1003);
  }
  // b was still running when the block ended, so its destructor must have taken it off the clock.
  EXPECT_EQ(c.running_timers(), 0);
}

TEST(ManualClock, TimerMayRestartItselfFromItsHandler) {
  ward::manual_clock c;
  ward::clock_scope in_force(&c);
  int count = 0;
  ward::timer* self = nullptr;
  ward::timer t([&] {
    // Each restart counts from the moment of firing: due at 30, 60 and 90 seconds, so 89 seconds
    // give two firings.
    if (++count < 3) self->start(30000, true);
  });
  self = &t;
  t.start(30000, true);
  c.advance(89);
  EXPECT_EQ(count, 2);
  c.advance(1);
  EXPECT_EQ(count, 3);
}

// Scopes nest: each end puts back the clock before it, not the system clock.
TEST(ClockScope, PutsBackTheClockBefore) {
  ward::clock_source* system = &ward::current_clock();
  ward::manual_clock outer(100), inner(200);
  {
    ward::clock_scope a(&outer);
    EXPECT_EQ(ward::now_seconds(), 100);
    {
      ward::clock_scope b(&inner);
      EXPECT_EQ(ward::now_seconds(), 200);
    }
    EXPECT_EQ(&ward::current_clock(), &outer);
  }
  EXPECT_EQ(&ward::current_clock(), system);
}

}  // namespace
