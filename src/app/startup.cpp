/*
 * Runs the start of the program as one chain that stops at the first failure: process protection
 * and random pool, folders, built-in keys, the login or first-run dialog, then the optional later
 * steps. The order matters because find_secrets_dir sets the path that open_secrets_dir locks and
 * recovers.
 */
#include "app/startup.h"

#include "app/folders.h"
#include "common/builtin.h"
#include "common/file_commit.h"
#include "common/files.h"
#include "common/instance_lock.h"
#include "common/messages.h"
#include "common/secret_memory.h"
#include "ellkeys/store_file.h"
#include "ellkeys/maintainer.h"
#include "randpool/randpool.h"
#include "session/process_state.h"
#include "session/session_files.h"

namespace ward::shell {

namespace {

void report_lock_refusal(int) {
  show_message(tr("Warning: secret memory could not be locked;\nkeys may reach the swap area.\n"
                  "(the locked-memory limit is too low)"),
               10);
}

}  // namespace

void protect_process() {
  ward::disable_core_dumps();
  ward::set_lock_refusal_report(report_lock_refusal);
}

void install_builtin_key() {
  scratch_number.set_from_wxstring(wxString::FromUTF8(ward::builtin::key_word));
  secret_file_key.copy(scratch_number, 0);
  // stretch_domain has to be set before the maintainer key, which is installed on it.
  stretch_domain.set_stretchdom_253();
  install_maintainer_key(maintainer_pubkey, stretch_domain);
}

bool open_secrets_dir() {
  switch (ward::lock_folder(secrets_dir)) {
    case ward::folder_lock::taken:
      break;
    case ward::folder_lock::busy:
      show_message(tr("Wardlight is running already on the secrets folder\n") + secrets_dir +
                       tr("\nOnly one at a time: aborting."),
                   10);
      return false;
    case ward::folder_lock::failed:
      show_message(tr("Could not lock the secrets folder\n") + secrets_dir +
                       tr("\nFatal->aborting"),
                   10);
      return false;
  }
  // Recovery and the sweep start only once this process holds the folder lock.
  if (!ward::recover_folder(secrets_dir)) return false;
  ward::keys::sweep_plain_stores();
  return true;
}

bool run_startup(const startup_steps& steps) {
  protect_process();
  ward::install_global_pool();
  if (!find_secrets_dir()) return false;
  if (!open_secrets_dir()) return false;
  if (!find_key_tray_dir()) return false;
  install_builtin_key();
  if (global_pool.not_loaded && !global_pool.ensure_ready()) return false;

  const bool returning = ward::file_exists(ward::session::check_file_path());
  const auto& dialog = returning ? steps.login : steps.first_run;
  // An unset dialog counts as 0, and any result but 1 ends the start before the stores are
  // converted and the settings are read.
  const int result = dialog ? dialog() : 0;
  secret_file_key.lock_memory();
  if (result != 1) return false;
  ward::keys::convert_legacy_stores();

  if (steps.settings) steps.settings();
  if (steps.domain_list) steps.domain_list();
  return true;
}

}  // namespace ward::shell
