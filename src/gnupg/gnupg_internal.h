// Shared by the two runners: the watch loop over a started child.
#pragma once

#include <functional>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "gnupg/gpg_process.h"

namespace ward::gnupg {

// Drains both streams of the child in every pass and hands each non-empty
// line to its callback, in order of arrival, until both streams have ended
// and the child is gone.  When standard output ends, the child's input is
// closed.  At the deadline (milliseconds of the clock in force; the
// callbacks may move it) the child is ended and the result is false.
bool watch_child(gpg_process& p, long long& deadline,
                 const std::function<void(const wxString&)>& on_out,
                 const std::function<void(const wxString&)>& on_err);

// Writes each line (UTF-8, nothing added) to the child's input; a child that
// no longer reads loses the rest.
void write_lines(gpg_process& p, const wxArrayString& lines, long long deadline);

}  // namespace ward::gnupg
