// The start-up sequence after the main window and its menus exist, in this
// order: core dumps off, secrets folder, its lock and recovery, key tray
// folder, the built-in key word as the secret-file key with the built-in
// stretching domain and maintainer key, the random pool, login
// (paphr_hash.vort present) or first run, the legacy stores' conversion,
// settings, domain list.  The first step that fails ends the sequence: no
// later step runs and the caller closes the main window.
#pragma once

#include <functional>

namespace ward::shell {

// The steps the sequence hands to dialogs and to other parts of the shell.
struct startup_steps {
  std::function<int()> login;          // login dialog, modal result
  std::function<int()> first_run;      // first-run dialog, modal result
  std::function<void()> settings;      // read_settings_file
  std::function<void()> domain_list;   // load_domain_list
};

// True when every step went through.
bool run_startup(const startup_steps& steps);

// Core dumps off for the process (not dumpable, core size 0) and a refused
// memory lock reported to the user (once).
void protect_process();

// The secrets folder's lock (one instance at a time; a second one says so
// and touches nothing), then the recovery of a change an ended process left
// (common/file_commit.h) and the removal of left-over temporaries and plain
// store copies.  False after the message.
bool open_secrets_dir();

// scratch_number and secret_file_key := the key word's UTF-8 bytes,
// stretch_domain := "stretchdom_253", maintainer_pubkey := the built-in key.
void install_builtin_key();

}  // namespace ward::shell
