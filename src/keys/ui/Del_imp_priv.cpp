/*
 * Shows the private key store in a modal dialog and runs deletes and imports from it. A button
 * action starts with begin_action, which restarts the idle count and holds nostop, so the timer
 * cannot close the dialog under a running action; the action must clear nostop when it ends.
 * Closing goes through Finish, which lets only the first result code count. The list is filled
 * once, in the constructor, so a completed delete or import closes the dialog instead of
 * refreshing it.
 */
#include "keys/ui/Del_imp_priv.h"

#include <wx/sizer.h>

#include "common/messages.h"
#include "common/responder.h"
#include "common/ui/thrower.h"
#include "keys/key_select.h"
#include "keys/key_store.h"
#include "keys/privkey_list.h"
#include "keys/privkey_transfer.h"
#include "session/process_state.h"
#include "session/session_guard.h"
#include "session/session_state.h"

using namespace ward::keys;

const long Del_imp_priv::ID_BUTTON2 = wxNewId();
const long Del_imp_priv::ID_STATICTEXT2 = wxNewId();
const long Del_imp_priv::ID_STATICTEXT1 = wxNewId();
const long Del_imp_priv::ID_BUTTON1 = wxNewId();
const long Del_imp_priv::ID_LISTBOX1 = wxNewId();
const long Del_imp_priv::ID_BUTTON3 = wxNewId();

namespace {
constexpr int kTickMs = 6000;
// The limit itself still passes: tick 20 (120 s) leaves the dialog open, tick 21 (126 s) closes
// it.
constexpr int kTickLimit = 20;
}  // namespace

Del_imp_priv::Del_imp_priv(wxWindow* parent, wxWindowID id, const wxPoint&, const wxSize&)
    : Timer1([this] { OnTimer(); }) {
  // On a refusal the window is never created and the timer never started, so ShowModal must test
  // refused_ before it hands over to wxDialog.
  if (!check_activity()) {
    refused_ = true;
    return;
  }
  idle_ticks = 0;
  nostop = false;
  Create(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
         wxT("id"));
  SetBackgroundColour(wxColour(250, 207, 207));
  wxFlexGridSizer* grid = new wxFlexGridSizer(0, 2, 0, 0);
  Button2 = new wxButton(this, ID_BUTTON2, tr("Exit"), wxDefaultPosition, wxDefaultSize, 0,
                         wxDefaultValidator, wxT("ID_BUTTON2"));
  Button2->SetBackgroundColour(wxColour(250, 195, 195));
  Button2->SetFont(ward::sans_font(11));
  grid->Add(Button2, 1, wxALL, 5);
  StaticText2 = new wxStaticText(this, ID_STATICTEXT2, tr("Choose Private\nelliptic key to delete"),
                                 wxDefaultPosition, wxDefaultSize, 0, wxT("ID_STATICTEXT2"));
  StaticText2->SetForegroundColour(wxColour(206, 12, 12));
  StaticText2->SetFont(ward::sans_font(13));
  grid->Add(StaticText2, 1, wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_BOTTOM, 5);
  grid->Add(-1, -1, 1, wxALL | wxALIGN_CENTER, 5);
  StaticText1 = new wxStaticText(this, ID_STATICTEXT1,
                                 tr("Closing after 2 minutes of inactivity for security reasons!"),
                                 wxDefaultPosition, wxDefaultSize, 0, wxT("ID_STATICTEXT1"));
  StaticText1->SetFont(ward::sans_font(8));
  grid->Add(StaticText1, 1, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
  Button1 = new wxButton(this, ID_BUTTON1, tr("Delete Key"), wxDefaultPosition, wxSize(85, 30), 0,
                         wxDefaultValidator, wxT("ID_BUTTON1"));
  Button1->SetFont(ward::sans_font(8));
  grid->Add(Button1, 1, wxALL, 5);
  ListBox1 = new wxListBox(this, ID_LISTBOX1, wxDefaultPosition, wxSize(347, 397), 0, nullptr,
                           wxLB_SINGLE | wxLB_ALWAYS_SB, wxDefaultValidator, wxT("ID_LISTBOX1"));
  ListBox1->SetForegroundColour(wxColour(155, 17, 17));
  ListBox1->SetFont(ward::sans_font(8));
  grid->Add(ListBox1, 1, wxALL | wxALIGN_BOTTOM, 5);
  grid->Add(-1, -1, 1, wxALL | wxALIGN_BOTTOM, 5);
  Button3 = new wxButton(this, ID_BUTTON3, tr("Import private elliptic key from file"),
                         wxDefaultPosition, wxSize(273, 27), 0, wxDefaultValidator,
                         wxT("ID_BUTTON3"));
  Button3->SetBackgroundColour(wxColour(252, 209, 209));
  Button3->SetFont(ward::sans_font(11));
  grid->Add(Button3, 1, wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_BOTTOM, 5);
  SetSizer(grid);
  Timer1.start(kTickMs, false);
  grid->Fit(this);
  grid->SetSizeHints(this);
  Bind(wxEVT_BUTTON, &Del_imp_priv::OnExit, this, ID_BUTTON2);
  ward::escape_presses(this, ID_BUTTON2);
  Bind(wxEVT_BUTTON, &Del_imp_priv::OnDeleteKey, this, ID_BUTTON1);
  Bind(wxEVT_BUTTON, &Del_imp_priv::OnImportKey, this, ID_BUTTON3);

  nostop = true;
  wxArrayString lines;
  // Fills lines and key_ids together; OnDeleteKey uses the selected row as an index into key_ids,
  // so the list box must keep this order and stay unsorted.
  list_key_names(priv_name_store(), 500, lines, key_ids);
  if (!lines.empty()) ListBox1->InsertItems(lines, 0);
  nostop = false;
}

// The timer's callback holds this, so it must not fire once the dialog is gone.
Del_imp_priv::~Del_imp_priv() { Timer1.stop(); }

int Del_imp_priv::ShowModal() {
  if (refused_) return wxID_CANCEL;
  return wxDialog::ShowModal();
}

void Del_imp_priv::Finish(int code) {
  Timer1.stop();
  // A second call changes nothing: the first code stands and EndModal is not called twice.
  if (done_) return;
  done_ = true;
  if (IsModal()) EndModal(code);
}

void Del_imp_priv::OnExit(wxCommandEvent&) { Finish(0); }

void Del_imp_priv::OnTimer() {
  ++idle_ticks;
  // Ticks are counted under nostop too, and only the start of an action resets them. After an
  // action longer than 20 ticks, the next tick with nostop clear closes the dialog.
  if (idle_ticks <= kTickLimit || nostop) return;
  disarm();
  Finish(0);
}

// On true nostop stays set and the caller must clear it on each way out; on false it is already
// clear and the dialog is finished.
bool Del_imp_priv::begin_action() {
  idle_ticks = 0;
  nostop = true;
  if (check_activity()) return true;
  nostop = false;
  Finish(wxID_CANCEL);
  return false;
}

void Del_imp_priv::OnDeleteKey(wxCommandEvent&) {
  if (!begin_action()) return;
  const int sel = ListBox1->GetSelection();
  if (sel == wxNOT_FOUND || sel < 0 || static_cast<size_t>(sel) >= key_ids.GetCount()) {
    show_message(tr("Nothing selected!\nDo nothing!"), 2);
    nostop = false;
    return;
  }
  // The record is found by its ID, never by its place in the list.
  const wxString id = key_ids[static_cast<size_t>(sel)];
  if (!confirm_privkey_delete(id)) {
    nostop = false;
    return;
  }
  const delete_result r = delete_privkey(id);
  nostop = false;
  // A refused delete leaves the dialog open for another choice; any other result closes it, as the
  // rows shown may no longer match the store.
  if (r != delete_result::refused) Finish(1);
}

void Del_imp_priv::OnImportKey(wxCommandEvent&) {
  if (!begin_action()) return;
  // import_key returns early in many places, so nostop is cleared here, once for all of them.
  import_key();
  nostop = false;
}

void Del_imp_priv::import_key() {
  const wxString path = ward::current_responder().choose_file(
      tr("Choose a file to import"), key_tray_dir, wxEmptyString,
      wxT("salted&stretched (*.ciph)|*.ciph|o5 encoded nude(*.prv_o5)|*.prv_o5"), ward::fd_open);
  if (path.empty()) {
    ward::current_responder().message_box(tr("importfile doesn't exist!\nDo nothing!"),
                                          tr("Message"), wxOK | wxCENTRE);
    return;
  }
  import_record rec;
  if (!read_privkey_export(path, list_import, rec)) return;
  // A false result is the one treated as "ID taken", here and for the public store below. Both
  // tests come before decipher(), so a conflicting file is turned away with its secret still
  // enciphered.
  if (!priv_key_id_in_use(rec.id, 0)) {
    info_box(rec.id + tr("\nKey ID already in use for private key\ncannot import!\nyou must "
                         "first remove conflicting key!"));
    return;
  }
  if (!pub_key_id_in_use(rec.id, 0)) {
    info_box(rec.id + tr("\nKey ID already in use for public key\nwill not import for data "
                         "sanity!\nyou must first remove/re-ID conflicting public key!"));
    return;
  }
  if (!rec.decipher()) return;
  ell_domain dom;
  // The session's current domain is copied without a lookup in the list; for other names a
  // negative index means unknown, and secret_refused then gets null in place of a domain.
  const bool known = rec.domain == current_domain.name
                         ? (dom.assign(current_domain), true)
                         : domain_list.get_by_name(dom, rec.domain) >= 0;
  if (secret_refused(rec.d, known ? &dom : nullptr)) return;
  if (!append_privkey_record(rec.id, rec.holder, rec.domain, rec.d)) return;
  info_box(tr("Private key securely stored\n in internal storage"));
  // Reached only once the record is stored; each earlier return leaves the dialog open.
  Finish(1);
}
