// What the private and the public key dialog do alike: the list box over a
// key table, the import of a chosen file and the export of a chosen key.
#pragma once

#include <wx/button.h>
#include <wx/listbox.h>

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

// A button of the key dialogs: the label translated, face "Sans" at points
// (0: the toolkit's font).
wxButton* key_button(wxWindow* parent, long id, const char* label, const char* name, int points);

// The open selector in the key tray, then the import; true when a key was
// imported.  A cancelled selector does nothing; a name that is no file and
// a failed import are told.
bool import_chosen_file(bool secret);
// The save selector with the proposed name, then the export of key; a
// cancelled selector runs nothing.
void export_chosen_key(bool secret, const wxString& display_line, const wxString& key);

}  // namespace ward::gnupg
