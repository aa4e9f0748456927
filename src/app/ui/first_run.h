// The first run: runs when the secrets folder holds no paphr_hash.vort.
#pragma once

class wxWindow;

// The first-run dialog's modal result (1: set up).
int run_first_run(wxWindow* parent);
