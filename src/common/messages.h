// Messages, questions and choosers: every window the engines and dialogs open
// to tell the user something or to ask, routed through one responder.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include "common/seam_scope.h"

// Process-wide flags of the application shell.  They live here so that engines
// link without the shell.  gui_ready is set from program start; cleared, the
// message helpers write to standard output instead of showing windows.
extern unsigned char gui_ready;
extern wxString secrets_dir;
// Sets secrets_dir and returns the folder it held (secrets_dir_scope).
wxString set_secrets_dir(wxString dir);

// The translation lookup every user-visible text passes through; text in
// UTF-8, as the sources hold it.
wxString tr(const char* text);
wxString tr(const wxString& text);

// Shows text for `seconds` (0: until "Ok", above 31: 31).  1 = "Ok", 0 = timer.
int show_message(const wxString& text, int seconds);
// The "News:" box; always 1.
int info_box(const wxString& text);
// info_box and show_message of a text in the sources, passed through tr.
int info_box(const char* text);
int show_message(const char* text, int seconds);
// The toolkit's plain message box: OK, centred, its standard caption.
int plain_box(const wxString& text);
// Yes/no question (AskDialog): 1 = "Ok", 0 = "No" or closed.
int ask_yes_no(const wxString& question);
// One line of input (AskInput); answer pre-fills the field and receives the
// text.  1 = answer holds the text, 0 = cancelled or timed out (answer empty).
// masked hides the typed characters (passwords, pass phrases).
int ask_input(const wxString& prompt, wxString& answer, bool masked = false);
// The toolkit's password dialog captioned "Passphrase Dialog", with no time
// limit: 1 = answer holds the text, 0 = cancelled (answer empty).
int ask_passphrase(const wxString& message, wxString& answer);

namespace ward {
using secrets_dir_scope = seam_scope<wxString, set_secrets_dir>;
}  // namespace ward
