/*
 * Runs one child process from start to report. gpg_run and gpg_run_secret_input differ only in how
 * they write the input; both go through run_collecting, which opens the process, writes, closes
 * the input and lets watch_child deliver lines until the end or the deadline. finish_report then
 * records how it went. The status helpers work afterwards on the collected lines, so they need no
 * live process.
 */
#include "gnupg/gpg_run.h"

#include <cstdlib>

#include "common/clock.h"
#include "common/files.h"
#include "common/messages.h"
#include "common/secure.h"
#include "gnupg/gnupg_internal.h"

namespace ward::gnupg {

namespace {
// Longest wait of one pass for output; the loop never spins without one.
constexpr int kPassMs = 25;
// How long the streams are still read once the child has ended.
constexpr long long kDrainMs = 200;
}  // namespace

// Returns true when the child ended by itself and false when the deadline stopped it. The deadline
// is a reference read anew on each turn, so a callback that shares the variable can move it.
bool watch_child(gpg_process& p, long long& deadline,
                 const std::function<void(const wxString&)>& on_out,
                 const std::function<void(const wxString&)>& on_err) {
  wxString line;
  long long drain_until = -1;  // set once the child has ended
  for (;;) {
    while (p.next_out_line(line)) on_out(line);
    while (p.next_err_line(line)) on_err(line);
    if (p.out_ended()) p.close_input();
    const bool streams_ended = p.out_ended() && p.err_ended();
    // Both conditions are needed: a child can close its streams and still run, or exit while
    // output is waiting to be read.
    if (streams_ended && p.exited()) return true;
    const long long now = current_clock().now_ms();
    // Set once, at the first turn that sees the exit with a stream open: an exit seen at 5000 ms
    // gives 5200.
    if (!streams_ended && drain_until < 0 && p.exited()) drain_until = now + kDrainMs;
    if (drain_until >= 0 && now >= drain_until) {
      // What the child wrote is in; what is still to come is a
      // grandchild's, which holds the streams open.
      p.stop_reading();
      p.close_input();
      // Another turn delivers lines still queued. It relies on stop_reading making both streams
      // count as ended, so that the check above can return.
      continue;
    }
    if (now >= deadline) {
      p.end();
      return false;
    }
    p.pass(kPassMs);
  }
}

gpg_run_report& fresh_report(gpg_run_report* report, gpg_run_report& local) {
  gpg_run_report& r = report ? *report : local;
  // A report reused by the caller must not carry results over from its previous run.
  r = gpg_run_report();
  return r;
}

void finish_report(gpg_run_report& r, bool whole, gpg_process& p) {
  r.timed_out = !whole;
  r.exited = whole;
  // A stopped child has no status of its own; -1 also keeps ok() false.
  r.exit_code = whole ? p.exit_code() : -1;
  r.cut = p.budget().cut();
  r.lines_left_out = p.budget().dropped_lines();
  r.bytes_left_out = p.budget().dropped_bytes();
}

// The order matters: a run that never started has no other facts to tell, and a cut is named
// before a timeout when both happened. A nonzero exit alone gives an empty text.
wxString run_failure_text(const gpg_run_report& r) {
  if (!r.started)
    return tr("GnuPG could not be started.") +
           (r.why_not_started.empty() ? wxString() : wxT("\n") + r.why_not_started);
  if (r.cut)
    return wxString::Format(tr("GnuPG's output was cut: more than %u MiB or %u lines,\n"
                               "%llu more lines (%llu bytes) left out."),
                            static_cast<unsigned>(gpg_keep_bytes >> 20),
                            static_cast<unsigned>(gpg_keep_lines), r.lines_left_out,
                            r.bytes_left_out);
  if (r.timed_out) return tr("GnuPG did not end in time and was stopped.");
  return wxString();
}

void write_lines(gpg_process& p, const wxArrayString& lines, long long deadline) {
  for (const wxString& l : lines) {
    const wxScopedCharBuffer bytes = l.utf8_str();
    if (!p.write_input(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.length(),
                       deadline))
      return;
  }
}

bool has_status(const wxArrayString& lines, const wxString& keyword) {
  const wxString head = wxT("[GNUPG:] ") + keyword;
  // The keyword must end at the line's end or at a space, so "SIG" does not match "SIG_CREATED".
  for (const wxString& l : lines)
    if (l.StartsWith(head) && (l.length() == head.length() || l[head.length()] == wxT(' ')))
      return true;
  return false;
}

int status_error_code(const wxArrayString& lines) {
  for (const wxString& l : lines) {
    wxString rest;
    if (l.StartsWith(wxT("[GNUPG:] BAD_PASSPHRASE"))) return gpg_err_bad_passphrase;
    if (!l.StartsWith(wxT("[GNUPG:] ERROR "), &rest) &&
        !l.StartsWith(wxT("[GNUPG:] FAILURE "), &rest))
      continue;
    // "<location> <code> [more]": the code carries its source in bits 24-30.
    rest = rest.AfterFirst(wxT(' ')).BeforeFirst(wxT(' '));
    unsigned long code = 0;
    // In "ERROR pkdecrypt 67108875" the number is 0x0400000B, and the mask leaves 11, the bad
    // passphrase code. If the field is not a number, the search goes on with the next line.
    if (rest.ToULong(&code)) return static_cast<int>(code & 0xFFFF);
  }
  return 0;
}

bool bad_passphrase(const wxArrayString& status_lines) {
  return status_error_code(status_lines) == gpg_err_bad_passphrase;
}

long long bound_for_file(const wxString& path) {
  const long long size = ward::file_size(path);
  // Whole MiB only: 5.5 MiB adds 5000 ms, and a file under 1 MiB or with no positive size adds
  // nothing.
  return gpg_bound_default_ms + (size > 0 ? size / (1024 * 1024) * 1000 : 0);
}

std::unique_ptr<gpg_process> gpg_open_process(const gpg_command& command, wxString* why) {
  // This is where the empty command from gpg_cmd ends up: the caller gets a run that did not
  // start, with a reason.
  if (command.empty()) {
    if (why) *why = tr("no GnuPG program chosen");
    return nullptr;
  }
  return gpg_process::start(command.args(), why);
}

namespace {

// gpg_run with the input written by write_input.
bool run_collecting(const gpg_command& command,
                    const std::function<void(gpg_process&, long long)>& write_input,
                    wxArrayString& stdout_lines, wxArrayString& stderr_lines,
                    const wxString& token, gpg_run_report* report) {
  gpg_run_report local;
  gpg_run_report& r = fresh_report(report, local);
  stdout_lines.Empty();
  std::unique_ptr<gpg_process> p = gpg_open_process(command, &r.why_not_started);
  if (!p) return false;
  r.started = true;
  stderr_lines.Empty();

  // The clock starts before the input is written, so a child slow to read uses up the same bound.
  long long deadline = ward::current_clock().now_ms() + command.bound_ms();
  write_input(*p, deadline);
  // Without this, a child that reads to the end of its input would wait until the deadline.
  p->close_input();

  bool found = token == wxT("no error");
  auto take = [&](wxArrayString& into, const wxString& line) {
    into.Add(line);
    if (!found && (token.empty() || line.Contains(token))) found = true;
  };
  const bool whole = watch_child(
      *p, deadline, [&](const wxString& line) { take(stdout_lines, line); },
      [&](const wxString& line) { take(stderr_lines, line); });
  finish_report(r, whole, *p);
  // The exit status is not part of this result; callers that need it ask the report's ok().
  return found && whole && !r.cut;
}

}  // namespace

bool gpg_run(const gpg_command& command, const wxArrayString& stdin_lines,
             wxArrayString& stdout_lines, wxArrayString& stderr_lines, const wxString& token,
             gpg_run_report* report) {
  return run_collecting(
      command,
      [&](gpg_process& p, long long deadline) { write_lines(p, stdin_lines, deadline); },
      stdout_lines, stderr_lines, token, report);
}

bool gpg_run_secret_input(const gpg_command& command, const ward::secret_bytes& input,
                          wxArrayString& stdout_lines, wxArrayString& stderr_lines,
                          const wxString& token, gpg_run_report* report) {
  return run_collecting(
      command,
      [&](gpg_process& p, long long deadline) { p.write_input(input.data(), input.size(), deadline); },
      stdout_lines, stderr_lines, token, report);
}

bool lines_contain(const wxString& text, const wxArrayString& lines) {
  if (text.empty()) return false;
  for (const wxString& l : lines)
    if (l.Contains(text)) return true;
  return false;
}

}  // namespace ward::gnupg
