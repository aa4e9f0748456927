// Shared by the two runners: the report they fill and the watch loop over a
// started child.
#pragma once

#include <functional>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "gnupg/gpg_process.h"
#include "gnupg/gpg_run.h"

namespace ward::gnupg {

// The report a run fills: the caller's, else local; reset either way.
gpg_run_report& fresh_report(gpg_run_report* report, gpg_run_report& local);
// Records how the watch over p ended (whole: the child ended in time).
void finish_report(gpg_run_report& r, bool whole, gpg_process& p);

// Drains both streams of the child in every pass and hands each non-empty
// line to its callback, in order of arrival, until both streams have ended
// and the child is gone, or a short drain after the child's end has passed
// (a grandchild may hold the streams open: what it writes is not read).
// When standard output ends, the child's input is closed.  At the deadline (milliseconds of the clock in force; the
// callbacks may move it) the child is ended and the result is false.
bool watch_child(gpg_process& p, long long& deadline,
                 const std::function<void(const wxString&)>& on_out,
                 const std::function<void(const wxString&)>& on_err);

// Writes each line (UTF-8, nothing added) to the child's input; a child that
// no longer reads loses the rest.
void write_lines(gpg_process& p, const wxArrayString& lines, long long deadline);

}  // namespace ward::gnupg
