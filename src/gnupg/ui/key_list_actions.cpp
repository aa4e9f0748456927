/*
 * Helpers shared by the GnuPG key dialogs: they fill a list box from a key table, turn the
 * selection back into a table row, and run the import and export of key files with their messages.
 * They rely on list row n showing table line n, which refill_list sets up and chosen_row checks
 * against the table size. For task dialogs, choose_public_key runs the chooser and show_key copies
 * the chosen key into two text fields.
 */
#include "gnupg/ui/key_list_actions.h"

#include "common/files.h"
#include "common/messages.h"
#include "common/responder.h"
#include "common/ui/thrower.h"
#include "gnupg/gpg_key_ops.h"
#include "gnupg/ui/gpg_add_pub.h"
#include "session/process_state.h"
#include "session/session_state.h"

namespace ward::gnupg {

void refill_list(wxListBox* list, const gpg_key_table& table, list_pick pick) {
  list->Clear();
  for (const wxString& l : table.lines) list->Append(l);
  // An empty list must return here, because it has no row to select: first would ask for row 0 and
  // last for row -1. With three lines, last selects row 2.
  if (list->IsEmpty() || pick == list_pick::none) return;
  list->SetSelection(pick == list_pick::first ? 0 : static_cast<int>(list->GetCount()) - 1);
}

// The test against the table size keeps a selection from indexing past the table if the list and
// the table differ in length.
int chosen_row(const wxListBox* list, const gpg_key_table& table) {
  const int s = list->GetSelection();
  return s != wxNOT_FOUND && s >= 0 && static_cast<std::size_t>(s) < table.size() ? s : -1;
}

// choose is called only with a row inside the table, so it needs no range check for calls from
// here.
int take_row(const wxListBox* list, const gpg_key_table& table, void (*choose)(int row)) {
  const int row = chosen_row(list, table);
  if (row < 0)
    show_message(tr("No key selected!"), 1);
  else
    choose(row);
  return row;
}

wxButton* key_button(wxWindow* parent, long id, const char* label, const char* name, int points) {
  wxButton* b = new wxButton(parent, id, tr(label), wxDefaultPosition, wxDefaultSize, 0,
                             wxDefaultValidator, wxString::FromUTF8(name));
  if (points > 0) b->SetFont(sans_font(points));
  return b;
}

wxStaticText* task_label(wxWindow* parent, long id, const char* text, const char* name, int points) {
  wxStaticText* t = new wxStaticText(parent, id, tr(text), wxDefaultPosition, wxDefaultSize, 0,
                                     wxString::FromUTF8(name));
  t->SetFont(sans_font(points));
  return t;
}

wxTextCtrl* task_field(wxWindow* parent, long id, const char* name, int points, int width,
                       long style) {
  wxTextCtrl* t = new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxSize(width, -1),
                                 style, wxDefaultValidator, wxString::FromUTF8(name));
  t->SetFont(sans_font(points));
  return t;
}

// The word "empty" in fprs marks a key without a fingerprint. The row isn't checked here; callers
// must pass one inside the table, as show_key does.
wxString key_name(const gpg_key_table& table, int row) {
  return table.fprs[row] != wxT("empty") ? table.fprs[row] : table.ids[row];
}

void show_key(const gpg_key_table& table, int row, wxTextCtrl* id_field, wxTextCtrl* line_field) {
  const bool in_table = row >= 0 && static_cast<std::size_t>(row) < table.size();
  id_field->ChangeValue(in_table ? key_name(table, row) : wxString());
  line_field->ChangeValue(in_table ? table.lines[row] : wxString());
}

void choose_public_key(wxDialog* dialog, wxTextCtrl* id_field, wxTextCtrl* line_field) {
  if (!check_activity()) dialog->Close();
  if (close_after_dialog) dialog->Close();
  {
    gpg_add_pub chooser(dialog, -1);
    // The result of ShowModal isn't used: the choice comes back through gpg_pub_selected, which is
    // read once the chooser is gone.
    chooser.ShowModal();
  }
  show_key(gpg_pubkeys, gpg_pub_selected, id_field, line_field);
}

bool import_chosen_file(bool secret) {
  const wxString path = current_responder().choose_file(
      secret ? tr("Select a private key file") : tr("Select a public key file"), key_tray_dir,
      wxEmptyString, tr("asc file (*.asc)|*.asc|all files(*.*)|*.*"), fd_open);
  if (path.empty()) return false;
  if (!file_exists(path)) {
    show_message(secret ? tr("Private-key-file does not exist") : tr("Public-key-file does not exist"), 2);
    return false;
  }
  if (secret ? gpg_import_secret(path) : gpg_import_public(path)) return true;
  show_message(tr("Import failed!"), 2);
  return false;
}

// display_line only supplies the proposed file name; key decides what is exported.
void export_chosen_key(bool secret, const wxString& display_line, const wxString& key) {
  const wxString path = current_responder().choose_file(
      tr("select output filename"), key_tray_dir, export_file_name(display_line),
      tr("asc files (*.asc)|*.asc|All files (*.*)|*.*"), fd_save);
  if (path.empty()) return;
  switch (export_key(secret, path, key)) {
    case export_outcome::not_started:
      show_message(tr("Warning:no export!"), 2);
      break;
    case export_outcome::not_exported:
      show_message(secret ? tr("Private key not exported") : tr("Public key not exported"), 1);
      break;
    // Success is silent; only the other two outcomes show a message.
    case export_outcome::written:
      break;
  }
}

}  // namespace ward::gnupg
