// settings.txt in the secrets folder: the signing and enciphering folders,
// the default key names and the default hash and cipher positions.
#pragma once

// Reads secrets_dir/settings.txt, when present, into the settings values.
bool read_settings_file();
// Writes the settings values to secrets_dir/settings.txt.
bool write_settings_file();
