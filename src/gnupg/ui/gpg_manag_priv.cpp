/*
 * Manages the private keys in gpg_seckeys and sets the one used for signing. The constructor
 * builds the controls and reads the keys; an empty keyring keeps the dialog open, while a failed
 * reading closes it through the timer. The handlers take the selected row as an index into
 * gpg_seckeys, act on that key and refill the list box when the keys have changed. Import and key
 * making also renew the heading, since they can end the empty state.
 */
#include "gnupg/ui/gpg_manag_priv.h"

#include <wx/sizer.h>

#include "common/messages.h"
#include "common/ui/thrower.h"
#include "gnupg/gpg_key_ops.h"
#include "gnupg/gpg_keys.h"
#include "gnupg/ui/gpg_new_keyDialog.h"
#include "gnupg/ui/key_list_actions.h"

using ward::gnupg::chosen_row;
using ward::gnupg::key_button;
using ward::gnupg::list_pick;
using ward::gnupg::refill_list;

const long gpg_manag_priv::ID_BUTTON1 = wxNewId();
const long gpg_manag_priv::ID_STATICTEXT1 = wxNewId();
const long gpg_manag_priv::ID_BUTTON5 = wxNewId();
const long gpg_manag_priv::ID_LISTBOX1 = wxNewId();
const long gpg_manag_priv::ID_BUTTON4 = wxNewId();
const long gpg_manag_priv::ID_BUTTON3 = wxNewId();
const long gpg_manag_priv::ID_BUTTON6 = wxNewId();
const long gpg_manag_priv::ID_BUTTON2 = wxNewId();

wxBEGIN_EVENT_TABLE(gpg_manag_priv, wxDialog)
wxEND_EVENT_TABLE()

gpg_manag_priv::gpg_manag_priv(wxWindow* parent, wxWindowID id, const wxPoint&, const wxSize&) {
  Create(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
         wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, wxT("id"));
  wxFlexGridSizer* grid = new wxFlexGridSizer(0, 2, 0, 0);
  const int flags = wxALL | wxALIGN_CENTER_VERTICAL;

  Button1 = key_button(this, ID_BUTTON1, "Exit", "ID_BUTTON1", 11);
  Button1->SetBackgroundColour(wxColour(253, 173, 133));
  grid->Add(Button1, 1, flags, 5);
  StaticText1 = new wxStaticText(this, ID_STATICTEXT1,
                                 tr("Manage GnuPG private Keys\nSelect key and action."),
                                 wxDefaultPosition, wxDefaultSize, 0, wxT("ID_STATICTEXT1"));
  StaticText1->SetFont(ward::sans_font(13));
  grid->Add(StaticText1, 1, flags, 5);

  Button5 = key_button(this, ID_BUTTON5, "Export\nprivate key", "ID_BUTTON5", 8);
  grid->Add(Button5, 1, flags, 5);
  ListBox1 = new wxListBox(this, ID_LISTBOX1, wxDefaultPosition, wxSize(420, 140), 0, nullptr,
                           wxLB_SINGLE, wxDefaultValidator, wxT("ID_LISTBOX1"));
  ListBox1->SetFont(ward::sans_font(8));
  grid->Add(ListBox1, 1, wxALL | wxEXPAND, 5);

  Button4 = key_button(this, ID_BUTTON4, "Select for\nsigning", "ID_BUTTON4", 8);
  grid->Add(Button4, 1, flags, 5);
  Button3 = key_button(this, ID_BUTTON3, "Delete private\nkey", "ID_BUTTON3", 8);
  grid->Add(Button3, 1, flags, 5);
  Button6 = key_button(this, ID_BUTTON6, "Import\n key", "ID_BUTTON6", 8);
  grid->Add(Button6, 1, flags, 5);
  Button2 = key_button(this, ID_BUTTON2, "Make new", "ID_BUTTON2", 8);
  grid->Add(Button2, 1, flags, 5);

  SetSizer(grid);
  grid->Fit(this);
  grid->SetSizeHints(this);
  ListBox1->SetFocus();

  Bind(wxEVT_BUTTON, &gpg_manag_priv::OnExit, this, ID_BUTTON1);
  ward::escape_presses(this, ID_BUTTON1);
  // A double click goes through OnExit, which takes the clicked row as the signing key and ends
  // with 1.
  Bind(wxEVT_LISTBOX_DCLICK, &gpg_manag_priv::OnExit, this, ID_LISTBOX1);
  Bind(wxEVT_BUTTON, &gpg_manag_priv::OnExportKey, this, ID_BUTTON5);
  Bind(wxEVT_BUTTON, &gpg_manag_priv::OnSelectForSigning, this, ID_BUTTON4);
  Bind(wxEVT_BUTTON, &gpg_manag_priv::OnDeleteKey, this, ID_BUTTON3);
  Bind(wxEVT_BUTTON, &gpg_manag_priv::OnImportKey, this, ID_BUTTON6);
  Bind(wxEVT_BUTTON, &gpg_manag_priv::OnMakeNew, this, ID_BUTTON2);
  // The timer runs from here on, but it closes the dialog only if check_setup marks it failed.
  start_close_timer();

  // The count has three cases. 0 skips check_setup, so setup_failed stays false and the timer
  // leaves the dialog open. A negative count such as -1 fails check_setup, and the timer ends the
  // dialog with 0. From 1 up, the list box is filled.
  const int listed = read_gpg_seckeys();
  if (listed == 0) {
    // An empty keyring: the dialog stays, so that the first key can be made.
    show_heading();
    Button2->SetDefault();
    Button2->SetFocus();
  } else if (check_setup(listed,
                         tr("No private Key present!\nPlease Create one using GnuPG directly "
                            "first.\nAborting!"),
                         3)) {
    refill_list(ListBox1, gpg_seckeys, list_pick::none);
  }
}

void gpg_manag_priv::show_heading() {
  StaticText1->SetLabel(gpg_seckeys.size() > 0
                            ? tr("Manage GnuPG private Keys\nSelect key and action.")
                            : tr("Manage GnuPG private Keys\nThe keyring holds no private key:\n"
                                 "\"Make new\" makes the first one."));
  // The two texts differ in length and line count, so the dialog is fitted again after the label
  // changes; SetSizeHints then renews the minimum size, which was set for the old text.
  GetSizer()->Fit(this);
  GetSizer()->SetSizeHints(this);
}

gpg_manag_priv::~gpg_manag_priv() = default;

// Leaving without a selection is allowed: the signing key stays as it was and the result is 1.
// This hides OnExit of gpg_dialog, so setup_failed plays no part.
void gpg_manag_priv::OnExit(wxCommandEvent&) {
  const int row = chosen_row(ListBox1, gpg_seckeys);
  if (row >= 0) ward::gnupg::select_seckey(row);
  EndModal(1);
}

void gpg_manag_priv::OnSelectForSigning(wxCommandEvent&) {
  const int row = chosen_row(ListBox1, gpg_seckeys);
  // Here a selection is required, in contrast to OnExit: without one the dialog stays open and the
  // signing key is unchanged.
  if (row < 0) {
    show_message(tr("nothing selected!"), 2);
    return;
  }
  ward::gnupg::select_seckey(row);
  EndModal(1);
}

void gpg_manag_priv::OnDeleteKey(wxCommandEvent&) {
  const int row = ward::gnupg::take_row(ListBox1, gpg_seckeys, ward::gnupg::select_seckey);
  if (row < 0) return;
  // When this returns false, nothing is read again and the list box keeps its rows. Otherwise the
  // rows have shifted, so the keys must be read before the refill.
  if (!gpg_delete_secret(ward::gnupg::key_name(gpg_seckeys, row))) return;
  if (read_gpg_seckeys() <= 0) {
    info_box(tr("error in Delete Key,\n should not occur?!?"));
    return;
  }
  refill_list(ListBox1, gpg_seckeys, list_pick::first);
}

void gpg_manag_priv::OnExportKey(wxCommandEvent&) {
  const int row = ward::gnupg::take_row(ListBox1, gpg_seckeys, ward::gnupg::select_seckey);
  if (row < 0) return;
  // The id is taken from gpg_signing_key_id and not from the row, so this counts on take_row
  // having run select_seckey on that row first.
  ward::gnupg::export_chosen_key(true, gpg_seckeys.lines[row], gpg_signing_key_id);
}

void gpg_manag_priv::OnImportKey(wxCommandEvent&) {
  if (!ward::gnupg::import_chosen_file(true)) return;
  // The refill and the heading both use gpg_seckeys as the import left it; after a first key the
  // heading changes from the empty keyring text to the usual one.
  refill_list(ListBox1, gpg_seckeys, list_pick::last);
  show_heading();
}

void gpg_manag_priv::OnMakeNew(wxCommandEvent&) {
  gpg_new_keyDialog dlg(this, -1);
  // Any result but 1 leaves the list and heading alone. After a 1 the keys are read again first,
  // because the list box and the heading both draw on gpg_seckeys.
  if (dlg.ShowModal() != 1) return;
  if (read_gpg_seckeys() <= 0) {
    info_box(tr("error in Make Key,\n should not occur?!?"));
    return;
  }
  refill_list(ListBox1, gpg_seckeys, list_pick::first);
  show_heading();
}
