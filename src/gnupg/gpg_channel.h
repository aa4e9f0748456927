// The passphrase channel: runs one gpg command that may ask for the
// passphrase of a private key and answers each request on gpg's command
// channel (its standard input).  The user is asked through a seam: the
// passphrase request dialog in the program, a script in tests.
#pragma once

#include <functional>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "common/seam_scope.h"
#include "gnupg/gpg_run.h"

namespace ward::gnupg {

// How a passphrase request ended.
enum class pw_outcome {
  submitted,  // Submit or Enter: answer holds the field's text
  timed_out,  // the dialog's own time-out: answer holds what was typed
  closed,     // the close box: answer untouched; the run is cancelled
};

// Asks the user: prompt in, typed text out.
using passphrase_asker = std::function<pw_outcome(const wxString& prompt, wxString& answer)>;

// Installs the asker; an empty one restores the default, which cancels
// every request.  Returns the asker installed before.
passphrase_asker set_passphrase_asker(passphrase_asker asker);

// Installs an asker for the life of the scope (tests), then the one before
// again.
using asker_scope = seam_scope<passphrase_asker, set_passphrase_asker>;

// The prompt's fixed first line.
extern const char* const pw_prompt_head;

// What the prompt shows of gpg's latest "_HINT" line: the user ID of a
// "USERID_HINT <key ID> <user ID>" status line (its "%XX" escapes
// undone, control characters kept escaped), any other line as it is.
wxString hint_text(const wxString& hint_line);

// Runs command like gpg_run, but keeps gpg's input open while it runs: every
// passphrase request on standard output ("GET_HIDDEN passphrase.enter", or
// a line with "passphrase to unlock") is put to the user with the latest
// "_HINT" line (hint_text), and the answer goes to gpg at once, followed by "\n".  The
// command gets "--command-fd 0", and "--pinentry-mode loopback" when the
// program is GnuPG 2.1 or later, so that the requests reach the channel.
// The run is cancelled (result false, report->cancelled) when the user
// closes the request, when an answer holds a line break, or when gpg asks a
// question that is not a passphrase request: nothing is written, gpg's input
// is closed, and gpg cancels and ends by itself (or is ended at the bound).  Standard
// error is drained all along and handed back once standard output has
// ended; the token is looked for in standard output only.  Time spent in
// the request does not count against the run bound.
bool gpg_run_with_passphrase(const gpg_command& command, const wxArrayString& stdin_lines,
                             wxArrayString& stdout_lines, wxArrayString& stderr_lines,
                             const wxString& token, gpg_run_report* report = nullptr);

}  // namespace ward::gnupg
