/*
 * Turns the choice between gpg and gpg2 into the start of a command. Detection sets the found
 * flags and gpg_prefix, the dialog's functions change the prefix, and gpg_cmd reads both whenever
 * it builds a command. The version text is kept beside them because gpg_cmd derives the loopback
 * flag from it. gpg_disable resets all of this, and gpg_cmd then gives an empty command until
 * detection has run again.
 */
#include "gnupg/gpg_program.h"

#include <wx/arrstr.h>

#include "common/messages.h"
#include "gnupg/gpg_run.h"
#include "session/process_state.h"

bool gpg_which_done = false;
bool gpg1_found = false;
bool gpg2_found = false;

using namespace ward::gnupg;

namespace {

// Version lines as last read, for the choice of the passphrase route.
wxString gpg1_version_seen;
wxString gpg2_version_seen;

bool version_line(const wxString& program, bool found, wxString& seen, wxString& line) {
  wxArrayString out, err;
  gpg_run_report r;
  // When found is false nothing runs and r keeps its defaults, so r.ok() fails below and the line
  // becomes "not present".
  if (found) gpg_run(gpg_command(program).opt(wxT("--version")), wxArrayString(), out, err,
                     wxString(), &r);
  if (!r.ok()) {
    line = wxT("not present");
    seen.clear();
    return false;
  }
  line = out.empty() ? wxString() : out[0];
  seen = line;
  return true;
}

}  // namespace

bool which_check(const wxString& name) {
  wxArrayString out, err;
  gpg_run_report r;
  const bool named = gpg_run(gpg_command(wxT("which")).arg(name), wxArrayString(), out, err,
                             name, &r);
  return named && r.ok();
}

bool gpg1_version_line(wxString& line) {
  return version_line(wxT("gpg"), gpg1_found, gpg1_version_seen, line);
}

bool gpg2_version_line(wxString& line) {
  return version_line(wxT("gpg2"), gpg2_found, gpg2_version_seen, line);
}

void gpg_disable() {
  // The message is built first because it quotes the prefix that the next line overwrites.
  show_message(tr("Invoking GnuPG failed\n disabling ") + gpg_prefix, 2);
  gpg_prefix = wxT("none");
  ward::gnupg::forget_programs();
}

namespace ward::gnupg {

void forget_programs() {
  gpg_which_done = gpg1_found = gpg2_found = false;
  gpg1_version_seen.clear();
  gpg2_version_seen.clear();
}

bool version_at_least(const wxString& version_line, int major, int minor) {
  // "gpg (GnuPG) 2.2.40": the last word that begins with a digit.
  wxString word;
  wxString rest = version_line;
  while (!rest.empty()) {
    wxString w = rest.BeforeFirst(wxT(' '));
    rest = rest.AfterFirst(wxT(' '));
    if (!w.empty() && w[0] >= wxT('0') && w[0] <= wxT('9')) word = w;
  }
  unsigned long ma = 0, mi = 0;
  // Without a word that begins with a digit, word is empty, the conversion fails and the answer is
  // false.
  if (!word.BeforeFirst(wxT('.')).ToULong(&ma)) return false;
  word.AfterFirst(wxT('.')).BeforeFirst(wxT('.')).ToULong(&mi);
  // For 2.1, "2.2.40" passes (2 equals 2, 2 >= 1), while "1.4.23" fails on the major number
  // although its minor is higher.
  return ma > static_cast<unsigned long>(major) ||
         (ma == static_cast<unsigned long>(major) && mi >= static_cast<unsigned long>(minor));
}

gpg_command gpg_cmd() {
  wxString program;
  bool loopback = false;
  wxString line;
  if (gpg_prefix == wxT("gpg ") && gpg1_found) {
    program = wxT("gpg");
    // Only the cached text matters here; line is a throwaway. An empty cache means the version was
    // not read since the last reset.
    if (gpg1_version_seen.empty()) gpg1_version_line(line);
    loopback = version_at_least(gpg1_version_seen, 2, 1);
  } else if (gpg_prefix == wxT("gpg2 ") && gpg2_found) {
    program = wxT("gpg2");
    if (gpg2_version_seen.empty()) gpg2_version_line(line);
    loopback = version_at_least(gpg2_version_seen, 2, 1);
  } else {
    return gpg_command();
  }
  gpg_command c(program);
  c.opts({"--status-fd", "1", "--no-tty"});
  c.gnupg_program(loopback);
  return c;
}

void detect_programs() {
  if (gpg_which_done) return;
  gpg1_found = which_check(wxT("gpg"));
  if (gpg1_found) gpg_prefix = wxT("gpg ");
  gpg2_found = which_check(wxT("gpg2"));
  // Detection of gpg2 must not override gpg. With neither found, the prefix stays as it was.
  if (gpg2_found && !gpg1_found) gpg_prefix = wxT("gpg2 ");
  gpg_which_done = true;
  if (!gpg1_found && !gpg2_found)
    show_message(tr("Weird! no GnuPG in Path!\ncannot access gpg!\nis there such thing as Linux "
                   "without gpg???\nif gpg was installed -> update Path-variable"),
                 20);
}

wxString program_entry(int entry) {
  wxString line;
  if (entry == 1) {
    if (!gpg1_found) return tr("GnuPG 1 not present");
    gpg1_version_line(line);
    return tr("GnuPG 1: ") + line;
  }
  if (!gpg2_found) return tr("GnuPG 2 not present");
  gpg2_version_line(line);
  return tr("GnuPG 2: ") + line;
}

int preselection() {
  // The trailing space is part of the value and must match what detect_programs and confirm_choice
  // store.
  if (gpg_prefix == wxT("gpg ")) return 1;
  if (gpg_prefix == wxT("gpg2 ")) return 2;
  return 0;
}

int after_pick(int sel) {
  if (sel == 1 && !gpg1_found) {
    show_message(tr("gpg not accressible"), 1);
    return gpg2_found ? 2 : 0;
  }
  if (sel == 2 && !gpg2_found) {
    show_message(tr("gpg2 not accressible"), 1);
    return gpg1_found ? 1 : 0;
  }
  return sel;
}

int confirm_choice(int sel) {
  switch (sel) {
    case 2:
      gpg_prefix = wxT("gpg2 ");
      return 2;
    case 1:
      gpg_prefix = wxT("gpg ");
      return 1;
    case 0:
      gpg_prefix = wxT("none ");
      // Off needs a result of its own, since 0 already stands for nothing selected.
      return 10;
    default:
      return 0;
  }
}

}  // namespace ward::gnupg
