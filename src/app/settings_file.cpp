/*
 * Forwards both calls to ward::settings; reading returns true even without a file.
 */
#include "app/settings_file.h"

#include "app/settings.h"

bool read_settings_file() {
  ward::settings::load_process_settings();
  return true;
}

bool write_settings_file() { return ward::settings::save_process_settings(); }
