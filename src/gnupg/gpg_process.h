// One child program with its three standard streams on pipes.  The child is
// started from an argument list (no shell, no splitting of a command text),
// with LC_ALL=C and LANGUAGE unset, so that the words it prints are the
// untranslated ones.  The object owns the child: destroying it ends a child
// that still runs and collects its exit status.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

struct pollfd;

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

// Splits a byte stream into lines: a line ends at LF, CR or CR LF; empty
// lines are dropped; the last line counts once the stream has ended.  Text is
// read as UTF-8 (after a byte-order mark), a line that is no valid UTF-8 as
// Latin-1.
class line_splitter {
 public:
  void feed(const char* p, std::size_t n, std::deque<wxString>& out);
  void finish(std::deque<wxString>& out);

 private:
  void emit(std::deque<wxString>& out);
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
  // file-name encoding cannot carry).
  static std::unique_ptr<gpg_process> start(const std::vector<wxString>& argv);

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
  line_splitter out_split_, err_split_;
  std::deque<wxString> out_lines_, err_lines_;
};
