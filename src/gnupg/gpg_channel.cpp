/*
 * Runs one gpg command while holding a conversation with it. watch_child passes each output line
 * to a callback, which keeps the latest hint, asks the user when a passphrase is wanted and writes
 * the answer back to the child's input. The callback and the watch loop share one deadline
 * variable, so the callback can push it forward while the user thinks. The asker lives in a single
 * variable that must be set before a run; with none installed, the first passphrase request
 * cancels the run.
 */
#include "gnupg/gpg_channel.h"

#include <utility>

#include "common/clock.h"
#include "common/secure.h"
#include "gnupg/gnupg_internal.h"

namespace ward::gnupg {

const char* const pw_prompt_head = "Enter password for GnuPG private key access! \n";

namespace {

passphrase_asker installed;

pw_outcome ask_user(const wxString& prompt, wxString& answer) {
  if (!installed) return pw_outcome::closed;
  return installed(prompt, answer);
}

bool is_passphrase_request(const wxString& line) {
  return line.Contains(wxT("GET_HIDDEN passphrase.enter")) ||
         line.Contains(wxT("passphrase to unlock"));
}

// Any other question on the command channel: nobody can answer it here.
bool is_other_question(const wxString& line) {
  return line.StartsWith(wxT("[GNUPG:] GET_BOOL")) ||
         line.StartsWith(wxT("[GNUPG:] GET_LINE")) ||
         line.StartsWith(wxT("[GNUPG:] GET_HIDDEN"));
}

int hex_digit(wxUniChar c) {
  if (c >= wxT('0') && c <= wxT('9')) return static_cast<int>(c - wxT('0'));
  if (c >= wxT('A') && c <= wxT('F')) return static_cast<int>(c - wxT('A')) + 10;
  if (c >= wxT('a') && c <= wxT('f')) return static_cast<int>(c - wxT('a')) + 10;
  return -1;
}

}  // namespace

wxString hint_text(const wxString& hint_line) {
  wxString rest;
  if (!hint_line.StartsWith(wxT("[GNUPG:] USERID_HINT "), &rest)) return hint_line;
  rest = rest.AfterFirst(wxT(' '));  // after the key ID
  // Status lines carry "%XX" for '%' and the control characters.
  std::string bytes;
  const wxScopedCharBuffer utf8 = rest.utf8_str();
  for (std::size_t i = 0; i < utf8.length(); ++i) {
    const char c = utf8.data()[i];
    // Both digits must lie inside the text, so a "%4" at its end is copied as it stands. "%25"
    // gives 2 * 16 + 5 = 37, a '%'; "%0A" gives 10, below 0x20, and stays three characters. The
    // bytes are collected before decoding so that a character escaped as several bytes is decoded
    // whole.
    if (c == '%' && i + 2 < utf8.length()) {
      const int hi = hex_digit(utf8.data()[i + 1]), lo = hex_digit(utf8.data()[i + 2]);
      if (hi >= 0 && lo >= 0 && hi * 16 + lo >= 0x20 && hi * 16 + lo != 0x7f) {
        bytes += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    bytes += c;
  }
  return decode_line(bytes);
}

passphrase_asker set_passphrase_asker(passphrase_asker asker) {
  // After the swap the parameter holds the asker installed before, which is what the caller needs
  // to put it back.
  std::swap(installed, asker);
  return asker;
}

bool gpg_run_with_passphrase(const gpg_command& command, const wxArrayString& stdin_lines,
                             wxArrayString& stdout_lines, wxArrayString& stderr_lines,
                             const wxString& token, gpg_run_report* report) {
  gpg_run_report local;
  gpg_run_report& r = fresh_report(report, local);
  stdout_lines.Empty();

  gpg_command routed = command;
  if (routed.is_gnupg()) {
    routed.insert_option(wxT("--command-fd"), wxT("0"));
    if (routed.loopback()) routed.insert_option(wxT("--pinentry-mode"), wxT("loopback"));
  }
  std::unique_ptr<gpg_process> p = gpg_open_process(routed, &r.why_not_started);
  if (!p) return false;
  r.started = true;

  long long deadline = ward::current_clock().now_ms() + command.bound_ms();
  write_lines(*p, stdin_lines, deadline);

  wxArrayString err;  // handed over once standard output has ended
  wxString hint;
  bool token_seen = false;

  // Giving up closes gpg's command channel: gpg then cancels by itself,
  // cleans up its output and ends; the run fails.
  auto give_up = [&] {
    r.cancelled = true;
    p->close_input();
  };
  auto answer_request = [&] {
    wxString answer;
    const long long asked_at = ward::current_clock().now_ms();
    const pw_outcome how = ask_user(wxString::FromUTF8(pw_prompt_head) + hint_text(hint), answer);
    // With a deadline of 60000 and a request open from 1000 to 31000, the deadline moves to 90000.
    deadline += ward::current_clock().now_ms() - asked_at;  // the user's time is free
    // A line break inside the answer would end it early and leave the rest to be read as the reply
    // to a later question.
    if (how == pw_outcome::closed || answer.Contains(wxT("\n")) || answer.Contains(wxT("\r"))) {
      ward::wipe(answer);
      give_up();
      return;
    }
    ward::secret_bytes bytes;
    ward::append_utf8(answer, bytes);
    ward::wipe(answer);
    bytes.push_back('\n');
    // A child that has gone meanwhile loses the answer; its end shows below.
    p->write_input(bytes.data(), bytes.size(), deadline);
  };

  const bool whole = watch_child(
      *p, deadline,
      [&](const wxString& line) {
        stdout_lines.Add(line);
        // Once the token is seen or the run is cancelled, lines are still stored but no request is
        // answered any more.
        if (token_seen || r.cancelled) return;
        if (line.Contains(wxT("_HINT"))) hint = line;
        // The order matters: "[GNUPG:] GET_HIDDEN passphrase.enter" also matches
        // is_other_question, which would cancel the run.
        if (is_passphrase_request(line))
          answer_request();
        else if (is_other_question(line))
          give_up();
        if (!r.cancelled && line.Contains(token)) token_seen = true;
      },
      [&](const wxString& line) { err.Add(line); });

  stderr_lines = err;
  finish_report(r, whole, *p);
  return token_seen && whole && !r.cancelled && !r.cut;
}

}  // namespace ward::gnupg
