/*
 * Repeats an operation with n = 1, 2, ... and stops it by a kill, or makes it fail, at the n-th
 * fault point. The number of points is not known beforehand: the first run that gets past its last
 * point ends the loop. A killed run happens in a forked child, so its files stay behind for the
 * caller to examine while its memory is lost.
 */
#include "support/fault_driver.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace ward::test {

bool killed_at_point(const std::function<void()>& op, int n) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    int seen = 0;
    ward::set_fault_hook([&](ward::fault_point p) {
      if (p != ward::fault_point::pause && ++seen == n) ::raise(SIGKILL);
    });
    op();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

kill_counts kill_at_every_point(const std::function<void()>& prepare,
                                const std::function<void()>& op,
                                const std::function<void(int)>& after) {
  kill_counts c;
  for (int n = 1;; ++n) {
    prepare();
    if (!killed_at_point(op, n)) {
      after(0);
      break;
    }
    ++c.kills;
    c.points = n;
    after(n);
  }
  return c;
}

int fail_at_every_point(const std::function<void()>& prepare, const std::function<bool()>& op,
                        const std::function<void(int, ward::fault_point, bool)>& check) {
  for (int n = 1;; ++n) {
    prepare();
    ward::fault_point kind = ward::fault_point::pause;
    int seen = 0;
    bool result = false;
    long long left = 0;
    {
      ward::fault_hook_scope hook([&](ward::fault_point p) {
        // The hook only notes the kind of the n-th point; set_failing_point makes it fail. It
        // skips pause and renamed, so that both count alike.
        if (p != ward::fault_point::pause && p != ward::fault_point::renamed && ++seen == n)
          kind = p;
      });
      ward::set_failing_point(n);
      result = op();
      left = ward::set_failing_point(0);
    }
    // A remainder means point n was never reached: with 4 points, n = 5 returns 4, without a
    // check.
    if (left > 0) return n - 1;  // the run passed every point
    check(n, kind, result);
  }
}

const char* point_name(ward::fault_point p) {
  switch (p) {
    case ward::fault_point::write: return "write";
    case ward::fault_point::rename: return "rename";
    case ward::fault_point::renamed: return "renamed";
    case ward::fault_point::remove: return "remove";
    case ward::fault_point::pause: return "pause";
    case ward::fault_point::open: return "open";
    case ward::fault_point::read: return "read";
    case ward::fault_point::sync: return "sync";
    case ward::fault_point::link: return "link";
    case ward::fault_point::close: return "close";
  }
  return "?";
}

}  // namespace ward::test
