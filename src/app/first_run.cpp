#include "app/first_run.h"

#include <wx/intl.h>

#include "common/messages.h"

// The set-up dialog is not part of the program yet: a secrets folder without
// paphr_hash.vort cannot be used, and the start-up ends.
int run_first_run(wxWindow*) {
  show_message(_("No passphrase is set up in this secrets folder (paphr_hash.vort is missing)\n"
                 "and the first-run set-up is not available yet.\nWardlight will be closing down"),
               0);
  return 0;
}
