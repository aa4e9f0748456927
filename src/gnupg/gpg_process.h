// One child program with its three standard streams on pipes.  The child is
// started from an argument list (no shell, no splitting of a command text),
// with LC_ALL=C and LANGUAGE unset, so that the words it prints are the
// untranslated ones.  The object owns the child: destroying it ends a child
// that still runs and collects its exit status.  Of the child's output at
// most gpg_keep_bytes in gpg_keep_lines lines is kept; the rest is counted.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "common/seam_scope.h"

struct pollfd;

namespace ward::gnupg {

// The default run bound and the one for key generation (milliseconds of the
// clock in force).
constexpr long long gpg_bound_default_ms = 120 * 1000;
constexpr long long gpg_bound_keygen_ms = 15 * 60 * 1000;

// A command: the program and its arguments, each reaching the child as one
// argument whatever characters it holds.  Option words come first; the
// positional values (paths, key IDs) follow a "--".
class gpg_command {
 public:
  gpg_command() = default;
  explicit gpg_command(const wxString& program);

  // Fixed option words, each one argument.
  gpg_command& opt(const wxString& word);
  gpg_command& opts(std::initializer_list<const char*> words);
  // An option and its value as two arguments ("--output", path).
  gpg_command& opt(const wxString& word, const wxString& value);
  // A positional value; the first one is preceded by "--".
  gpg_command& value(const wxString& v);
  // A plain argument without "--" (programs that take no options).
  gpg_command& arg(const wxString& a);
  // Inserts option words right after the program, unless word is there.
  void insert_option(const wxString& word, const wxString& value = wxString());
  bool has(const wxString& word) const;

  // The run bound in milliseconds of the clock in force.
  gpg_command& bound_ms(long long ms) {
    bound_ms_ = ms;
    return *this;
  }
  long long bound_ms() const { return bound_ms_; }

  // Set for a command of the chosen GnuPG program: the passphrase channel
  // then adds the options that route requests to it (loopback: GnuPG 2.1+).
  gpg_command& gnupg_program(bool loopback) {
    gnupg_ = true;
    loopback_ = loopback;
    return *this;
  }
  bool is_gnupg() const { return gnupg_; }
  bool loopback() const { return loopback_; }

  bool empty() const { return args_.empty(); }
  const wxString& program() const { return args_.front(); }
  const std::vector<wxString>& args() const { return args_; }
  // The arguments joined by blanks (for messages, never for starting).
  wxString text() const;

 private:
  std::vector<wxString> args_;
  std::size_t options_end_ = 1;  // index after the last option word
  bool values_ = false;
  long long bound_ms_ = gpg_bound_default_ms;
  bool gnupg_ = false;
  bool loopback_ = false;
};

// What a run keeps of the child's output (both streams together): enough
// for the longest listing the key tables take, and no line longer than a
// colon record or status line can sensibly be.
constexpr std::size_t gpg_keep_bytes = 4 * 1024 * 1024;
constexpr std::size_t gpg_keep_lines = 50000;
constexpr std::size_t gpg_keep_line_bytes = 64 * 1024;

// The share of the output a run may still keep, and what it left out.  Once
// a line has been left out no later one is kept, so that the kept lines are
// always the output's beginning, without a gap.
class output_budget {
 public:
  explicit output_budget(std::size_t bytes = gpg_keep_bytes, std::size_t lines = gpg_keep_lines)
      : bytes_left_(bytes), lines_left_(lines) {}
  // Takes a line of n bytes: true when it is kept.
  bool take(std::size_t n);
  // Counts bytes that are left out (their line feeds as lines).
  void drop(const char* p, std::size_t n);
  // The output ended inside a line that was left out.
  void end_of_stream();
  bool full() const { return full_; }
  // Some output was left out.
  bool cut() const { return full_; }
  unsigned long long dropped_lines() const { return dropped_lines_; }
  unsigned long long dropped_bytes() const { return dropped_bytes_; }

 private:
  std::size_t bytes_left_, lines_left_;
  bool full_ = false;
  bool in_line_ = false;  // the last byte left out was no line feed
  unsigned long long dropped_lines_ = 0, dropped_bytes_ = 0;
};

// Splits a byte stream into lines: a line ends at LF, CR or CR LF; empty
// lines are dropped; the last line counts once the stream has ended.  Text is
// read as UTF-8 (after a byte-order mark), a line that is no valid UTF-8 as
// Latin-1.  Lines go out while the budget takes them; a line longer than
// gpg_keep_line_bytes fills it.
class line_splitter {
 public:
  explicit line_splitter(output_budget& budget) : budget_(budget) {}
  void feed(const char* p, std::size_t n, std::deque<wxString>& out);
  void finish(std::deque<wxString>& out);

 private:
  void emit(std::deque<wxString>& out);
  void drop_pending();
  output_budget& budget_;
  std::string pending_;
  bool after_cr_ = false;
  bool at_start_ = true;
};

// Decodes one line's bytes (UTF-8, else Latin-1).
wxString decode_line(const std::string& bytes);

class gpg_process {
 public:
  ~gpg_process();
  gpg_process(const gpg_process&) = delete;
  gpg_process& operator=(const gpg_process&) = delete;

  // Starts argv[0] (looked up on the search path) with argv; nullptr when it
  // cannot be started (no such program, no pipes, an argument that the
  // file-name encoding cannot carry, a failed set-up of the pipes), with
  // the reason in *why when given.
  static std::unique_ptr<gpg_process> start(const std::vector<wxString>& argv,
                                            wxString* why = nullptr);

  pid_t pid() const { return pid_; }

  // Writes all n bytes to the child's standard input while draining its
  // output; false when the child no longer reads (closed pipe) or the
  // deadline of the clock in force passed.  No copy of the bytes is made.
  bool write_input(const unsigned char* p, std::size_t n, long long deadline_ms);
  void close_input();

  // One pass: waits at most wait_ms for output, then reads all that is ready
  // on both streams into their line queues.
  void pass(int wait_ms);
  bool next_out_line(wxString& line);
  bool next_err_line(wxString& line);
  bool out_ended() const { return out_fd_ < 0; }
  bool err_ended() const { return err_fd_ < 0; }
  // Stops reading both streams (what a grandchild still writes is lost);
  // a partial last line counts.
  void stop_reading();
  // What was kept of the output and what was left out.
  const output_budget& budget() const { return budget_; }

  // True once the child has ended (checked without waiting).
  bool exited();
  // The exit status of a child that ended by itself; -1 otherwise.
  int exit_code() const { return exit_code_; }
  // Ends the child: SIGTERM, then SIGKILL when it does not go; collects it.
  void end();

 private:
  gpg_process() = default;
  bool read_ready(int& fd, line_splitter& split, std::deque<wxString>& lines);
  // Reads every pipe of the n polled entries that has something ready.
  void read_polled(const pollfd* fds, int n);

  pid_t pid_ = -1;
  int in_fd_ = -1, out_fd_ = -1, err_fd_ = -1;
  bool reaped_ = false;
  int exit_code_ = -1;
  output_budget budget_;
  line_splitter out_split_{budget_}, err_split_{budget_};
  std::deque<wxString> out_lines_, err_lines_;
};

// Test seam: the set-up call of a start with this number (1 the first:
// the spawn's file actions and attributes, then the descriptors' flags)
// fails as the system would; 0 none.  Returns the setting before.
int set_spawn_fault(int step);
using spawn_fault_scope = seam_scope<int, set_spawn_fault>;

}  // namespace ward::gnupg
