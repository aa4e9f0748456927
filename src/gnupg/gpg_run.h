// The command layer under every GnuPG task: start a command, write its input
// lines, collect its output and error lines, and tell whether a token came.
// Besides the token the runner reports whether the child started, how it
// ended and its exit status: operations judge by GnuPG's status words and
// the exit status.
#pragma once

#include <memory>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "common/secret_memory.h"
#include "gnupg/gpg_process.h"

namespace ward::gnupg {

// How one run went.
struct gpg_run_report {
  bool started = false;
  wxString why_not_started;  // when it did not start
  bool exited = false;       // the child ended by itself
  int exit_code = -1;        // its exit status; -1 when it did not end by itself
  bool timed_out = false;    // the run bound passed: the child was ended
  bool cancelled = false;    // the passphrase channel gave up (see gpg_channel.h)
  // Output left out beyond gpg_keep_bytes / gpg_keep_lines (gpg_process.h).
  bool cut = false;
  unsigned long long lines_left_out = 0, bytes_left_out = 0;
  // Started, ended by itself with status 0, nothing cut short.
  bool ok() const {
    return started && exited && exit_code == 0 && !timed_out && !cancelled && !cut;
  }
};

// The reason a run failed that gpg's own lines cannot tell (not started,
// output cut, ended at its bound), for the user; empty when gpg ran whole.
wxString run_failure_text(const gpg_run_report& r);

// Starts the command with its three standard streams redirected; nullptr
// when it cannot be started (the reason in *why when given).
std::unique_ptr<gpg_process> gpg_open_process(const gpg_command& command, wxString* why = nullptr);

// Runs the command: writes stdin_lines (each unchanged, nothing added),
// closes the child's input, and collects every non-empty line of both
// streams until the child has ended and its streams have (or a short drain
// after its end has passed: a grandchild that holds them keeps nothing
// waiting).  stdout_lines is emptied first, stderr_lines once the child has
// started.  True when a line of either stream contains token (for the
// token "no error": as soon as the child has started) and the run was
// neither cut short by its bound nor its output cut.
bool gpg_run(const gpg_command& command, const wxArrayString& stdin_lines,
             wxArrayString& stdout_lines, wxArrayString& stderr_lines, const wxString& token,
             gpg_run_report* report = nullptr);

// As gpg_run, with the input taken from secret bytes as they stand (a block
// that holds a passphrase); no copy of them is made.
bool gpg_run_secret_input(const gpg_command& command, const ward::secret_bytes& input,
                          wxArrayString& stdout_lines, wxArrayString& stderr_lines,
                          const wxString& token, gpg_run_report* report = nullptr);

// True when text is not empty and some line contains it (case-sensitive).
bool lines_contain(const wxString& text, const wxArrayString& lines);

// GnuPG's status lines ("[GNUPG:] KEYWORD args") among the lines.
bool has_status(const wxArrayString& lines, const wxString& keyword);
// The error code (without its source) of the first "ERROR", "FAILURE" or
// "BAD_PASSPHRASE" status line; 0 when there is none.
int status_error_code(const wxArrayString& lines);
// GnuPG's error code for a wrong passphrase.
constexpr int gpg_err_bad_passphrase = 11;
// A wrong passphrase, known by its status line.
bool bad_passphrase(const wxArrayString& status_lines);

// The run bound for a task over a file (signing, checking, enciphering,
// deciphering): the default, and a second more for every MiB of the file.
long long bound_for_file(const wxString& path);

}  // namespace ward::gnupg
