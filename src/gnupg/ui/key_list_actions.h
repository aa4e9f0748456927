// What the private and the public key dialog do alike: the list box over a
// key table, the import of a chosen file and the export of a chosen key; and
// the chosen key as the task dialogs show it.
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gnupg/gpg_keys.h"

namespace ward::gnupg {

enum class list_pick { none, first, last };

// Empties the list, shows the table's display lines and selects as asked.
void refill_list(wxListBox* list, const gpg_key_table& table, list_pick pick);
// The selected row when it lies inside the table, else -1.
int chosen_row(const wxListBox* list, const gpg_key_table& table);
// The selected row made the chosen key of its table with choose; -1 after
// "No key selected!" when there is none.
int take_row(const wxListBox* list, const gpg_key_table& table, void (*choose)(int row));
// The row's fingerprint, or its key ID when none was listed.
wxString key_name(const gpg_key_table& table, int row);
// The key of the row into a task dialog's key ID field (key_name) and its
// key line field (the display line); both emptied when row is no row of
// the table.
void show_key(const gpg_key_table& table, int row, wxTextCtrl* id_field, wxTextCtrl* line_field);
// The recipient and signer choice of a task dialog: the inactivity guard
// (refused, or the main window to close: dialog is asked to close, as its
// close box does, once the chooser has run), the public key chooser over
// dialog, then the chosen key shown.
void choose_public_key(wxDialog* dialog, wxTextCtrl* id_field, wxTextCtrl* line_field);

// A button of the key dialogs: the label translated, face "Sans" at points
// (0: the toolkit's font).
wxButton* key_button(wxWindow* parent, long id, const char* label, const char* name, int points);
// A label and an empty text field of the task dialogs, the same way; the
// field width pixels wide.
wxStaticText* task_label(wxWindow* parent, long id, const char* text, const char* name, int points);
wxTextCtrl* task_field(wxWindow* parent, long id, const char* name, int points, int width,
                       long style = 0);

// The open selector in the key tray, then the import; true when a key was
// imported.  A cancelled selector does nothing; a name that is no file and
// a failed import are told.
bool import_chosen_file(bool secret);
// The save selector with the proposed name, then the export of key; a
// cancelled selector runs nothing.
void export_chosen_key(bool secret, const wxString& display_line, const wxString& key);

}  // namespace ward::gnupg
