/*
 * Lets the user pick a stored public key and loads it into the record given by the caller. A
 * button or double click goes through OnLoad, which wraps Load in busy_ so that the timer cannot
 * close the dialog in the middle of it. A timeout arriving then is only noted in timed_out_ and
 * carried out once Load is back.
 */
#include "keys/ui/LoadEllKey.h"

#include "common/messages.h"
#include "ellkeys/ell_keys.h"
#include "keys/key_select.h"
#include "keys/ui/key_select_layout.h"
#include "session/session_state.h"

namespace {
constexpr int kTimeoutMs = 31000;
}

LoadEllKey::LoadEllKey(wxWindow* parent, ell_pubkey* key, wxWindowID id, const wxPoint& pos,
                       const wxSize& size)
    : selection_dialog([this] { OnTimer(); }), target_key(key) {
  Create(parent, id, wxEmptyString, pos, size, wxDEFAULT_DIALOG_STYLE, wxT("id"));
  static const ward::keys::selection_look look{
      wxColour(7, 96, 12),     wxColour(216, 245, 219),
      wxT("Cancel/Exit"),      11,
      wxColour(251, 198, 198), wxT("Load Public Elliptic Key"),
      13,                      wxColour(10, 179, 12),
      wxColour(),              wxT("30 seconds to select."),
      wxT("Load"),             11,
      wxColour(189, 241, 199), wxColour(7, 112, 15)};
  // If build fails, no handler is bound, the timer does not start and the store is not read.
  if (!build(look)) return;
  Bind(wxEVT_BUTTON, &LoadEllKey::OnCancel, this, ID_BUTTON1);
  Bind(wxEVT_BUTTON, &LoadEllKey::OnLoad, this, ID_BUTTON2);
  Bind(wxEVT_LISTBOX_DCLICK, &LoadEllKey::OnLoad, this, ID_LISTBOX1);
  Timer1.start(kTimeoutMs, false);

  list_names(ward::keys::pub_name_store(), 1000);
}

int LoadEllKey::ShowModal() {
  if (refused_) return wxID_CANCEL;
  return wxDialog::ShowModal();
}

// A close request: the toolkit ends the modal run with its cancel code.
void LoadEllKey::Finish() {
  Timer1.stop();
  if (IsModal()) Close();
}

void LoadEllKey::OnCancel(wxCommandEvent&) { Finish(); }

void LoadEllKey::OnLoad(wxCommandEvent&) {
  // Messages shown during a load can let further events in; a second press or double click is
  // dropped here.
  if (busy_) return;
  busy_ = true;
  Load();
  busy_ = false;
  // Catches up on a postponed timeout, but only if the dialog is still running modally.
  if (timed_out_ && IsModal()) {
    show_message(tr("timeout\nclosing window now"), 4);
    Finish();
  }
}

void LoadEllKey::Load() {
  if (!check_activity()) {
    Finish();
    return;
  }
  const int sel = ListBox1->GetSelection();
  // A null target is treated like a missing selection, so the key is never loaded through it.
  if (!target_key || sel == wxNOT_FOUND || sel < 0 ||
      static_cast<size_t>(sel) >= key_ids.GetCount()) {
    show_message(tr("nothing selected!\nDo nothing!"), 3);
    return;
  }
  // On failure the dialog stays open for another choice, and the timer keeps running.
  if (!ward::keys::load_stored_pubkey(key_ids[static_cast<size_t>(sel)], *target_key)) return;
  Finish();
  show_message(tr("new public key accepted"), 2);
}

void LoadEllKey::OnTimer() {
  if (busy_) {
    timed_out_ = true;
    return;
  }
  show_message(tr("timeout\nclosing window now"), 4);
  Finish();
}
