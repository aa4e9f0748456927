// Finding the secrets folder x_secrets and the key tray folder key_tray/.
//
// Secrets folder, first found wins:
//   ./x_secrets holding local.flg       (local; both folders stay relative)
//   $HOME/.config/wardl/x_secrets
//   $HOME/.wardl/x_secrets
//   else, on "Ok", $HOME/.config/wardl/x_secrets is created (mode 0700),
//   and the key tray $HOME/.config/wardl/key_tray/ beside it (0700).
// A secrets folder is taken only when the user owns it and neither group nor
// others may write to it: a local one is otherwise passed over, one under
// HOME refused (start-up ends); both messages say how to fix it (chmod 700).
// Key tray (not with a local secrets folder): $HOME/.config/wardl/key_tray/,
// then $HOME/.wardl/key_tray/ (announced as the old location), else a folder
// the user chooses (a folder made in the chooser is 0700); it must be the
// user's own (start-up ends otherwise).
#pragma once

#include <wx/string.h>

namespace ward::shell {

// Sets secrets_dir (and local_secrets); false after the message of the
// failure (no HOME, creation refused or failed).
bool find_secrets_dir();
// Sets key_tray_dir, ending in "/"; false when the user chose no folder.
bool find_key_tray_dir();
// The folder is owned by the user and not writable by group or others.
bool folder_is_private(const wxString& dir);
// The folder is owned by the user.
bool folder_is_owned(const wxString& dir);

}  // namespace ward::shell
