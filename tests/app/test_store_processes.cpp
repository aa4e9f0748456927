// Processes on one secrets folder (tests/app/store_driver.cpp does the work).
//
// Crashes: a recoding, a filing and the first run are killed at every
// write, rename and removal they make; a new process then starts on the
// folder: exactly one passphrase logs in, every store opens under its key,
// no record is lost or left without its other half, and the folder holds no
// plain text and no temporary.  Before, 14 of 68 kill points of a recoding
// left some stores under the old key and some under the new.
//
// Two processes: while one files keys, a second is refused at its start.
// With the lock switched off and the first paused between the read and the
// write of an append, records are lost every time (so the test can fail).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/test_util.h"

namespace {

using ward::test::temp_dir;

// A driver process with its standard input and output on pipes.
class driver {
 public:
  explicit driver(const std::vector<std::string>& args) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      std::vector<char*> argv;
      static std::string program = STORE_DRIVER;
      argv.push_back(&program[0]);
      std::vector<std::string> copy = args;
      for (std::string& a : copy) argv.push_back(&a[0]);
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    in_ = in[1];
    out_ = out[0];
  }
  ~driver() {
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
    if (pid_ > 0 && !ended_) ::kill(pid_, SIGKILL), wait();
  }
  // The next line of its output; empty at its end.
  std::string line() {
    for (;;) {
      const size_t nl = buf_.find('\n');
      if (nl != std::string::npos) {
        std::string l = buf_.substr(0, nl);
        buf_.erase(0, nl + 1);
        return l;
      }
      char b[256];
      const ssize_t n = ::read(out_, b, sizeof b);
      if (n <= 0) {
        std::string l;
        l.swap(buf_);
        return l;
      }
      buf_.append(b, static_cast<size_t>(n));
    }
  }
  void release() {
    const char c = 'g';
    ASSERT_EQ(::write(in_, &c, 1), 1);
  }
  // The exit status (-signal when killed by one).
  int wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ended_ = true;
    return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  bool ended_ = false;
  std::string buf_;
};

struct outcome {
  int status;
  std::string out;  // the first line of output
};

outcome run(const std::vector<std::string>& args) {
  driver d(args);
  std::string first = d.line();
  while (!d.line().empty()) {
  }
  return {d.wait(), first};
}

void copy_folder(const temp_dir& from, const temp_dir& to) {
  for (const std::string& n : ward::test::list_dir(from.path()))
    ward::test::write_bytes(to.file(n), ward::test::read_bytes(from.file(n)));
}

// ---- crashes ------------------------------------------------------------------

struct tally {
  int points = 0, kills = 0, stores = 0, losses = 0;
};

// The number after word in a driver's line ("points 12", "stores 4").
int number_after(const std::string& line, const std::string& word) {
  const size_t at = line.find(word + " ");
  return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + word.size() + 1);
}

tally kill_everywhere(const std::string& scenario) {
  tally t;
  temp_dir before;
  EXPECT_EQ(run({"setup", scenario, before.path()}).status, 0);
  {
    temp_dir d;
    copy_folder(before, d);
    const outcome whole = run({"run", scenario, d.path(), "0"});
    EXPECT_EQ(whole.status, 0) << whole.out;
    t.points = number_after(whole.out, "points");
    const outcome after = run({"check", scenario, d.path()});
    EXPECT_EQ(after.out.compare(0, 3, "ok "), 0) << "without a kill: " << after.out;
  }
  EXPECT_GT(t.points, 10);
  std::atomic<int> next{1};
  std::mutex m;
  std::vector<std::string> faults;
  auto worker = [&] {
    for (int n; (n = next++) <= t.points;) {
      temp_dir d;
      copy_folder(before, d);
      const outcome killed = run({"run", scenario, d.path(), std::to_string(n)});
      const outcome after = run({"check", scenario, d.path()});
      std::lock_guard<std::mutex> hold(m);
      if (killed.status != -SIGKILL)
        faults.push_back("point " + std::to_string(n) + ": not killed (" + killed.out + ")");
      else
        ++t.kills;
      if (after.out.compare(0, 3, "ok ") != 0) {
        ++t.losses;
        faults.push_back("point " + std::to_string(n) + ": " + after.out);
      }
      t.stores += std::max(0, number_after(after.out, "stores"));
    }
  };
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i) workers.emplace_back(worker);
  for (std::thread& w : workers) w.join();
  for (const std::string& f : faults) ADD_FAILURE() << scenario << ", " << f;
  return t;
}

TEST(StoreCrash, KilledAtEveryWriteRenameAndRemoval) {
  for (const char* scenario : {"recode", "filing", "first"}) {
    SCOPED_TRACE(scenario);
    const tally t = kill_everywhere(scenario);
    EXPECT_EQ(t.kills, t.points);
    EXPECT_EQ(t.losses, 0);
    std::printf("%s: %d points, %d kills, %d stores checked, %d losses\n", scenario, t.points,
                t.kills, t.stores, t.losses);
    ::testing::Test::RecordProperty(std::string(scenario) + "_points", t.points);
    ::testing::Test::RecordProperty(std::string(scenario) + "_stores_checked", t.stores);
  }
}

// ---- two processes ------------------------------------------------------------

// Records lost when two processes each file 5 private and 5 public keys, the
// second starting while the first waits between a read and its write.
int lost_records(bool lock, bool& second_refused) {
  temp_dir d;
  EXPECT_EQ(run({"setup", "filing", d.path()}).status, 0);
  const std::string lock_arg = lock ? "1" : "0";
  const outcome base = run({"count", d.path()});
  const int before = number_after(base.out, "private") + number_after(base.out, "public");

  driver first({"file", d.path(), "first", "5", lock_arg, "1"});
  EXPECT_EQ(first.line(), "paused");
  driver second({"file", d.path(), "second", "5", lock_arg, "1"});
  const std::string said = second.line();
  second_refused = said == "refused";
  if (!second_refused) {
    EXPECT_EQ(said, "paused");  // it has read the same stores as the first
    second.release();
    EXPECT_EQ(second.line(), "done");
  }
  const int second_status = second.wait();
  EXPECT_EQ(second_status, second_refused ? 3 : 0);
  first.release();
  EXPECT_EQ(first.line(), "done");
  EXPECT_EQ(first.wait(), 0);

  const outcome after = run({"count", d.path()});
  EXPECT_EQ(after.status, 0) << after.out;
  const int filed = 2 * 5 * (second_refused ? 1 : 2);
  return before + filed -
         (number_after(after.out, "private") + number_after(after.out, "public"));
}

TEST(TwoProcesses, TheSecondIsRefusedAndNothingIsLost) {
  for (int round = 0; round < 2; ++round) {
    bool refused = false;
    EXPECT_EQ(lost_records(true, refused), 0);
    EXPECT_TRUE(refused);
  }
}

TEST(TwoProcesses, WithoutTheLockRecordsAreLostEveryTime) {
  for (int round = 0; round < 2; ++round) {
    bool refused = true;
    EXPECT_GT(lost_records(false, refused), 0);
    EXPECT_FALSE(refused);
  }
}

}  // namespace
