#include "app/settings_file.h"

// The settings file is not read or written yet: the values keep their
// start values (empty folders and names, positions -1).
bool read_settings_file() { return true; }
bool write_settings_file() { return true; }
