/*
 * Starts a program with pipes on its three standard streams and turns what it prints into queues
 * of text lines. A gpg_command gathers the argument list, which gpg_process::start spawns; pass
 * and write_input then poll the pipes, and read_ready sends the bytes through a line_splitter into
 * the queue that next_out_line or next_err_line empties. Both streams draw on one output_budget,
 * so a flood on either uses up the room of the other. A descriptor of -1 stands for a closed
 * stream, and reaped_ for a child whose pid must no longer be waited for or signalled.
 */
#include "gnupg/gpg_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <mutex>

#include "common/clock.h"

extern char** environ;

namespace ward::gnupg {

// ---------------------------------------------------------------------------
// Commands

gpg_command::gpg_command(const wxString& program) { args_.push_back(program); }

// Inserting at options_end_ keeps options ahead of values added earlier: with gpg, --, f and
// options_end_ 1, opt("--batch") gives gpg, --batch, --, f and options_end_ 2.
gpg_command& gpg_command::opt(const wxString& word) {
  args_.insert(args_.begin() + static_cast<std::ptrdiff_t>(options_end_), word);
  ++options_end_;
  return *this;
}

gpg_command& gpg_command::opts(std::initializer_list<const char*> words) {
  for (const char* w : words) opt(wxString::FromUTF8(w));
  return *this;
}

gpg_command& gpg_command::opt(const wxString& word, const wxString& value) {
  opt(word);
  return opt(value);
}

gpg_command& gpg_command::value(const wxString& v) {
  if (!values_) {
    args_.push_back(wxT("--"));
    values_ = true;
  }
  args_.push_back(v);
  return *this;
}

gpg_command& gpg_command::arg(const wxString& a) {
  args_.push_back(a);
  return *this;
}

bool gpg_command::has(const wxString& word) const {
  for (std::size_t i = 1; i < options_end_ && i < args_.size(); ++i)
    if (args_[i] == word) return true;
  return false;
}

void gpg_command::insert_option(const wxString& word, const wxString& value) {
  if (args_.empty() || has(word)) return;
  std::vector<wxString> words{word};
  if (!value.empty()) words.push_back(value);
  args_.insert(args_.begin() + 1, words.begin(), words.end());
  options_end_ += words.size();
}

wxString gpg_command::text() const {
  wxString t;
  for (std::size_t i = 0; i < args_.size(); ++i) {
    if (i) t += wxT(' ');
    t += args_[i];
  }
  return t;
}

// ---------------------------------------------------------------------------
// Lines

wxString decode_line(const std::string& bytes) {
  if (bytes.empty()) return wxString();
  wxString s = wxString::FromUTF8(bytes.data(), bytes.size());
  // wxString::FromUTF8 returns an empty string for invalid input; Latin-1 gives every byte a
  // character, so the line is not lost.
  if (s.empty()) s = wxString(bytes.data(), wxConvISO8859_1, bytes.size());
  return s;
}

// With 10 bytes left, a line of 12 sets full_, and a later one of 3 is refused too although it
// would fit.
bool output_budget::take(std::size_t n) {
  if (!full_ && n <= bytes_left_ && lines_left_ > 0) {
    bytes_left_ -= n;
    --lines_left_;
    return true;
  }
  full_ = true;
  ++dropped_lines_;
  dropped_bytes_ += n;
  return false;
}

void output_budget::drop(const char* p, std::size_t n) {
  if (n == 0) return;
  full_ = true;
  dropped_bytes_ += n;
  const char* const end = p + n;
  for (const char* q = p; (q = static_cast<const char*>(std::memchr(q, '\n', end - q))); ++q)
    ++dropped_lines_;
  // For "ab\ncd" this has counted 5 bytes and 1 line; in_line_ becomes true so that end_of_stream
  // can count the unfinished cd.
  in_line_ = end[-1] != '\n';
}

void output_budget::end_of_stream() {
  if (in_line_) ++dropped_lines_;
  in_line_ = false;
}

void line_splitter::emit(std::deque<wxString>& out) {
  if (at_start_) {
    at_start_ = false;
    if (pending_.compare(0, 3, "\xEF\xBB\xBF") == 0) pending_.erase(0, 3);
  }
  if (!pending_.empty() && budget_.take(pending_.size())) out.push_back(decode_line(pending_));
  pending_.clear();
}

void line_splitter::feed(const char* p, std::size_t n, std::deque<wxString>& out) {
  for (std::size_t i = 0; i < n; ++i) {
    // Tested for each byte because emit can fill the budget in mid-buffer, and the other stream
    // may have filled it since the last call, leaving a partial line in pending_ that still has to
    // be counted.
    if (budget_.full()) {  // nothing more is kept: count the rest
      drop_pending();
      budget_.drop(p + i, n - i);
      return;
    }
    const char c = p[i];
    // In "a\r\nb" the CR has already sent out a, so its LF is skipped. As a member, after_cr_ also
    // covers a pair split between two reads.
    if (c == '\n' && after_cr_) {
      after_cr_ = false;
      continue;
    }
    after_cr_ = c == '\r';
    if (c == '\n' || c == '\r') {
      emit(out);
    } else if (pending_.size() < gpg_keep_line_bytes) {
      pending_ += c;
    } else {  // a line too long to keep: it and everything after are left out
      drop_pending();
      budget_.drop(p + i, n - i);
      return;
    }
  }
}

void line_splitter::drop_pending() {
  budget_.drop(pending_.data(), pending_.size());
  pending_.clear();
}

void line_splitter::finish(std::deque<wxString>& out) {
  if (budget_.full()) {
    drop_pending();
    budget_.end_of_stream();
  }
  emit(out);
  after_cr_ = false;
}

// ---------------------------------------------------------------------------
// The child

namespace {

// Writing to a pipe whose reader has gone would otherwise end the whole process by SIGPIPE;
// ignored, it makes write fail with EPIPE, and write_input returns false.
void ignore_sigpipe() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGPIPE, &sa, nullptr);
  });
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A pipe whose ends are close-on-exec and above the standard descriptors.
bool make_pipe(int fds[2]) {
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  // If our own standard descriptors are closed, pipe2 can hand out 0 to 2. Were out[1] 0, copying
  // in[0] to 0 in the child would overwrite it before it is copied to 1.
  for (int k = 0; k < 2; ++k)
    if (fds[k] <= 2) {
      int moved = fcntl(fds[k], F_DUPFD_CLOEXEC, 3);
      ::close(fds[k]);
      fds[k] = moved;
    }
  if (fds[0] < 0 || fds[1] < 0) {
    close_fd(fds[0]);
    close_fd(fds[1]);
    return false;
  }
  return true;
}

// Steps 1 to 8 fail before the spawn, 9 to 11 in set_nonblocking with the child already running; 0
// matches none, as step_ is raised before it is compared.
int spawn_fault = 0;

// Counts the set-up calls of one start; the one set_spawn_fault names fails.
class setup_steps {
 public:
  // The call's result: 0 or an error number (posix_spawn_* style).
  int check(int rc) { return ++step_ == spawn_fault ? EINVAL : rc; }

 private:
  int step_ = 0;
};

// 0 or the error number.
int set_nonblocking(setup_steps& steps, int fd) {
  const int flags = fcntl(fd, F_GETFL);
  const int rc = flags < 0 ? errno : (fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0 ? errno : 0);
  return steps.check(rc);
}

// The child's environment: ours without LC_ALL and LANGUAGE, then LC_ALL=C.
std::vector<std::string> child_environment() {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    if (std::strncmp(*e, "LC_ALL=", 7) == 0 || std::strncmp(*e, "LANGUAGE=", 9) == 0) continue;
    env.emplace_back(*e);
  }
  env.emplace_back("LC_ALL=C");
  return env;
}

int64_t real_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int set_spawn_fault(int step) {
  std::swap(spawn_fault, step);
  return step;
}

std::unique_ptr<gpg_process> gpg_process::start(const std::vector<wxString>& argv, wxString* why) {
  auto refuse = [why](const wxString& reason) {
    if (why) *why = reason;
    return nullptr;
  };
  if (argv.empty() || argv[0].empty()) return refuse(wxT("no program named"));
  ignore_sigpipe();

  std::vector<std::string> args;
  for (const wxString& a : argv) {
    wxCharBuffer b = a.fn_str();
    if (!b.data() || (b.length() == 0 && !a.empty()))
      return refuse(wxT("an argument the file-name encoding cannot carry"));
    args.emplace_back(b.data(), b.length());
  }
  std::vector<char*> cargv;
  // Pointers are taken once args is complete, since growing the vector can move its strings; args
  // and env must then outlive the spawn.
  for (std::string& a : args) cargv.push_back(&a[0]);
  cargv.push_back(nullptr);
  std::vector<std::string> env = child_environment();
  std::vector<char*> cenv;
  for (std::string& e : env) cenv.push_back(&e[0]);
  cenv.push_back(nullptr);

  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  auto close_all = [&] {
    close_fd(in[0]), close_fd(in[1]), close_fd(out[0]), close_fd(out[1]);
    close_fd(err[0]), close_fd(err[1]);
  };
  if (!make_pipe(in) || !make_pipe(out) || !make_pipe(err)) {
    close_all();
    return refuse(wxT("no pipes: ") + wxString::FromUTF8(std::strerror(errno)));
  }

  // Every set-up call is checked: a child with a standard stream left
  // unconnected would read our terminal or write into our output.
  setup_steps steps;
  posix_spawn_file_actions_t fa;
  posix_spawnattr_t attr;
  int made = posix_spawn_file_actions_init(&fa);
  // made holds the real result while rc may be a fault from setup_steps, so have_fa and have_attr
  // tell what truly needs destroying.
  const bool have_fa = made == 0;
  int rc = steps.check(made);
  bool have_attr = false;
  if (rc == 0) {
    made = posix_spawnattr_init(&attr);
    have_attr = made == 0;
    rc = steps.check(made);
  }
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  if (rc == 0) rc = steps.check(posix_spawn_file_actions_adddup2(&fa, in[0], 0));
  if (rc == 0) rc = steps.check(posix_spawn_file_actions_adddup2(&fa, out[1], 1));
  if (rc == 0) rc = steps.check(posix_spawn_file_actions_adddup2(&fa, err[1], 2));
  // SIGPIPE is ignored here, not there.
  if (rc == 0) rc = steps.check(posix_spawnattr_setsigdefault(&attr, &all));
  // The child would inherit the calling thread's blocked signals; an empty mask lets the SIGTERM
  // from end reach it.
  if (rc == 0) rc = steps.check(posix_spawnattr_setsigmask(&attr, &none));
  if (rc == 0)
    rc = steps.check(posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK));
  const bool set_up = rc == 0;

  pid_t pid = -1;
  if (set_up) rc = posix_spawnp(&pid, cargv[0], &fa, &attr, cargv.data(), cenv.data());
  if (have_attr) posix_spawnattr_destroy(&attr);
  if (have_fa) posix_spawn_file_actions_destroy(&fa);
  // Our copies of the child's ends must go: an open write end here would keep its output from
  // reaching end of file, and an open read end of its input would hide that it stopped reading.
  close_fd(in[0]);
  close_fd(out[1]);
  close_fd(err[1]);
  if (rc != 0) {
    close_all();
    return refuse((set_up ? wxT("not started: ") : wxT("start not prepared: ")) +
                  wxString::FromUTF8(std::strerror(rc)));
  }

  std::unique_ptr<gpg_process> p(new gpg_process());
  p->pid_ = pid;
  p->in_fd_ = in[1];
  p->out_fd_ = out[0];
  p->err_fd_ = err[0];
  // Blocking pipes would hang the run on a child that neither writes nor
  // ends: such a child is ended here at once.
  for (int fd : {p->in_fd_, p->out_fd_, p->err_fd_})
    if ((rc = set_nonblocking(steps, fd)) != 0)
      return refuse(wxT("pipes not set up: ") + wxString::FromUTF8(std::strerror(rc)));
  return p;
}

gpg_process::~gpg_process() {
  close_fd(in_fd_);
  close_fd(out_fd_);
  close_fd(err_fd_);
  if (!reaped_) end();
}

// True while the stream stays open. One call takes at most 16 times 65536 bytes, 1 MiB; what is
// left waits in the pipe for the next poll. fd is the member itself, so closing it here makes
// out_ended or err_ended true.
bool gpg_process::read_ready(int& fd, line_splitter& split, std::deque<wxString>& lines) {
  // At most this many reads at a time, so that a child that writes without
  // pause cannot keep the run from looking at its clock.
  constexpr int kReadsAtATime = 16;
  char buf[65536];
  for (int reads = 0; reads < kReadsAtATime; ++reads) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      split.feed(buf, static_cast<std::size_t>(n), lines);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    split.finish(lines);  // end of the stream (or an error: the same)
    close_fd(fd);
    return false;
  }
  return true;
}

// read_ready may itself meet the end, finish the splitter and set the descriptor to -1; hence the
// second look before finish.
void gpg_process::stop_reading() {
  if (out_fd_ >= 0) read_ready(out_fd_, out_split_, out_lines_);
  if (err_fd_ >= 0) read_ready(err_fd_, err_split_, err_lines_);
  if (out_fd_ >= 0) out_split_.finish(out_lines_);
  if (err_fd_ >= 0) err_split_.finish(err_lines_);
  close_fd(out_fd_);
  close_fd(err_fd_);
}

void gpg_process::pass(int wait_ms) {
  struct pollfd fds[2];
  int n = 0;
  if (out_fd_ >= 0) fds[n++] = {out_fd_, POLLIN, 0};
  if (err_fd_ >= 0) fds[n++] = {err_fd_, POLLIN, 0};
  // With both streams ended, poll serves as a sleep, so a caller that loops until the child exits
  // does not spin.
  if (n == 0) {
    if (wait_ms > 0) poll(nullptr, 0, wait_ms);
    return;
  }
  if (poll(fds, static_cast<nfds_t>(n), wait_ms) <= 0) return;
  read_polled(fds, n);
}

void gpg_process::read_polled(const pollfd* fds, int n) {
  for (int i = 0; i < n; ++i) {
    if (!fds[i].revents) continue;
    // Matched by descriptor, not by index: once standard output has ended, standard error moves up
    // to entry 0.
    if (fds[i].fd == out_fd_)
      read_ready(out_fd_, out_split_, out_lines_);
    else if (fds[i].fd == err_fd_)
      read_ready(err_fd_, err_split_, err_lines_);
  }
}

// Output is read between writes because a child blocked on a full output pipe would stop reading
// its input, and both sides would wait. Waits are cut to 25 ms, or to what is left if less, so
// that the deadline is looked at again.
bool gpg_process::write_input(const unsigned char* p, std::size_t n, long long deadline_ms) {
  while (n > 0) {
    if (in_fd_ < 0) return false;
    const long long left = deadline_ms - ward::current_clock().now_ms();
    if (left <= 0) return false;
    struct pollfd fds[3];
    int k = 0;
    fds[k++] = {in_fd_, POLLOUT, 0};
    if (out_fd_ >= 0) fds[k++] = {out_fd_, POLLIN, 0};
    if (err_fd_ >= 0) fds[k++] = {err_fd_, POLLIN, 0};
    if (poll(fds, static_cast<nfds_t>(k), static_cast<int>(left < 25 ? left : 25)) < 0 &&
        errno != EINTR)
      return false;
    read_polled(fds + 1, k - 1);
    if (fds[0].revents & (POLLERR | POLLNVAL)) return false;
    if (!(fds[0].revents & (POLLOUT | POLLHUP))) continue;
    const ssize_t w = ::write(in_fd_, p, n);
    if (w > 0) {
      p += w;
      n -= static_cast<std::size_t>(w);
      continue;
    }
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    return false;  // EPIPE: the child has closed its input
  }
  return true;
}

void gpg_process::close_input() { close_fd(in_fd_); }

bool gpg_process::next_out_line(wxString& line) {
  if (out_lines_.empty()) return false;
  line = out_lines_.front();
  out_lines_.pop_front();
  return true;
}

bool gpg_process::next_err_line(wxString& line) {
  if (err_lines_.empty()) return false;
  line = err_lines_.front();
  err_lines_.pop_front();
  return true;
}

bool gpg_process::exited() {
  if (reaped_) return true;
  int status = 0;
  const pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == 0) return false;
  if (r == pid_ && WIFEXITED(status)) exit_code_ = WEXITSTATUS(status);
  reaped_ = true;  // also when somebody else collected it (ECHILD)
  return true;
}

// exited is asked first, so a child already gone keeps its own exit code. One that had to be
// signalled gets -1, even if it caught SIGTERM and ended with 0 within the 2 seconds.
void gpg_process::end() {
  if (!reaped_ && pid_ > 0 && !exited()) {
    kill(pid_, SIGTERM);
    const int64_t give_up = real_ms() + 2000;
    while (!exited() && real_ms() < give_up) poll(nullptr, 0, 10);
    if (!reaped_) {
      kill(pid_, SIGKILL);
      int status = 0;
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      reaped_ = true;
    }
    exit_code_ = -1;
  }
  close_input();
}

}  // namespace ward::gnupg
