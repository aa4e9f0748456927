#include "gnupg/gpg_run.h"

#include <cstdlib>

#include "common/clock.h"
#include "common/files.h"
#include "common/secure.h"
#include "gnupg/gnupg_internal.h"

namespace ward::gnupg {

namespace {
// Longest wait of one pass for output; the loop never spins without one.
constexpr int kPassMs = 25;
}  // namespace

bool watch_child(gpg_process& p, long long& deadline,
                 const std::function<void(const wxString&)>& on_out,
                 const std::function<void(const wxString&)>& on_err) {
  wxString line;
  for (;;) {
    while (p.next_out_line(line)) on_out(line);
    while (p.next_err_line(line)) on_err(line);
    if (p.out_ended()) p.close_input();
    if (p.out_ended() && p.err_ended() && p.exited()) return true;
    if (current_clock().now_ms() >= deadline) {
      p.end();
      return false;
    }
    p.pass(kPassMs);
  }
}

gpg_run_report& fresh_report(gpg_run_report* report, gpg_run_report& local) {
  gpg_run_report& r = report ? *report : local;
  r = gpg_run_report();
  return r;
}

void finish_report(gpg_run_report& r, bool whole, gpg_process& p) {
  r.timed_out = !whole;
  r.exited = whole;
  r.exit_code = whole ? p.exit_code() : -1;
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
    if (rest.ToULong(&code)) return static_cast<int>(code & 0xFFFF);
  }
  return 0;
}

bool bad_passphrase(const wxArrayString& status_lines) {
  return status_error_code(status_lines) == gpg_err_bad_passphrase;
}

long long bound_for_file(const wxString& path) {
  const long long size = ward::file_size(path);
  return gpg_bound_default_ms + (size > 0 ? size / (1024 * 1024) * 1000 : 0);
}

}  // namespace ward::gnupg

std::unique_ptr<gpg_process> gpg_open_process(const gpg_command& command) {
  if (command.empty()) return nullptr;
  return gpg_process::start(command.args());
}

namespace {

// gpg_run with the input written by write_input.
bool run_collecting(const gpg_command& command,
                    const std::function<void(gpg_process&, long long)>& write_input,
                    wxArrayString& stdout_lines, wxArrayString& stderr_lines,
                    const wxString& token, gpg_run_report* report) {
  gpg_run_report local;
  gpg_run_report& r = ward::gnupg::fresh_report(report, local);
  stdout_lines.Empty();
  std::unique_ptr<gpg_process> p = gpg_open_process(command);
  if (!p) return false;
  r.started = true;
  stderr_lines.Empty();

  long long deadline = ward::current_clock().now_ms() + command.bound_ms();
  write_input(*p, deadline);
  p->close_input();

  bool found = token == wxT("no error");
  auto take = [&](wxArrayString& into, const wxString& line) {
    into.Add(line);
    if (!found && (token.empty() || line.Contains(token))) found = true;
  };
  const bool whole = ward::gnupg::watch_child(
      *p, deadline, [&](const wxString& line) { take(stdout_lines, line); },
      [&](const wxString& line) { take(stderr_lines, line); });
  ward::gnupg::finish_report(r, whole, *p);
  return found && whole;
}

}  // namespace

bool gpg_run(const gpg_command& command, const wxArrayString& stdin_lines,
             wxArrayString& stdout_lines, wxArrayString& stderr_lines, const wxString& token,
             gpg_run_report* report) {
  return run_collecting(
      command,
      [&](gpg_process& p, long long deadline) { ward::gnupg::write_lines(p, stdin_lines, deadline); },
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
