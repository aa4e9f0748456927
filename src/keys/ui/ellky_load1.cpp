/*
 * Runs a short modal selection on top of selection_dialog: the base builds the controls and asks
 * the guard, the constructor then binds events, starts the timer and fills the list. A load may
 * wait in messages, so busy_ and timed_out_ postpone a timeout until the load returns. end_code
 * stays 0 until a key is installed.
 */
#include "keys/ui/ellky_load1.h"

#include "common/messages.h"
#include "keys/key_select.h"
#include "keys/ui/key_select_layout.h"
#include "session/session_state.h"

namespace {
constexpr int kTimeoutMs = 30000;
}

ellky_load1::ellky_load1(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : selection_dialog([this] { OnTimer(); }), end_code(0) {
  // No caption, system menu or close box.
  Create(parent, id, wxEmptyString, pos, size, wxBORDER_DEFAULT, wxT("id"));
  static const ward::keys::selection_look look{
      wxColour(170, 2, 2),     wxColour(253, 229, 229),
      wxT("Exit/Cancel"),      11,
      wxColour(243, 181, 181), wxT("Select Private elliptic\nkey to load"),
      11,                      wxColour(142, 14, 14),
      wxColour(242, 162, 162), wxT("closing in 30 seconds"),
      wxT("Load Selected\n Private Key"), 8,
      wxColour(248, 210, 210), wxColour(161, 3, 3)};
  // After a refusal no event is bound and the timer never starts; ShowModal() then returns
  // end_code at once.
  if (!build(look)) return;
  Bind(wxEVT_BUTTON, &ellky_load1::OnCancel, this, ID_BUTTON1);
  Bind(wxEVT_BUTTON, &ellky_load1::OnLoadSelected, this, ID_BUTTON2);
  Bind(wxEVT_LISTBOX_DCLICK, &ellky_load1::OnLoadSelected, this, ID_LISTBOX1);
  Timer1.start(kTimeoutMs, false);

  list_names(ward::keys::priv_name_store(), 500);
  end_code = 0;
}

int ellky_load1::ShowModal() {
  if (refused_) return end_code;
  return wxDialog::ShowModal();
}

void ellky_load1::Finish(int code) {
  Timer1.stop();
  if (IsModal()) EndModal(code);
}

void ellky_load1::OnCancel(wxCommandEvent&) { Finish(end_code); }

void ellky_load1::OnLoadSelected(wxCommandEvent&) {
  // A double click or button press during a running load is dropped.
  if (busy_) return;
  busy_ = true;
  LoadSelected();
  busy_ = false;
  // A timeout that came while the load was showing its messages.
  if (timed_out_ && IsModal()) {
    show_message(tr("Timeout\nWindow closing."), 3);
    Finish(end_code);
  }
}

void ellky_load1::LoadSelected() {
  if (!check_activity()) {
    Finish(end_code);
    return;
  }
  // The row number doubles as the index into key_ids, so it is checked against that array.
  const int sel = ListBox1->GetSelection();
  if (sel == wxNOT_FOUND || sel < 0 || static_cast<size_t>(sel) >= key_ids.GetCount()) {
    show_message(tr("nothing selected!\nDo nothing!"), 3);
    return;
  }
  // A failed load leaves the dialog open for another choice.
  if (!ward::keys::load_stored_privkey(key_ids[static_cast<size_t>(sel)],
                                       ward::session::current_privkey()))
    return;
  end_code = 1;
  Finish(1);
}

void ellky_load1::OnTimer() {
  if (busy_) {
    timed_out_ = true;
    return;
  }
  show_message(tr("Timeout\nWindow closing."), 3);
  Finish(end_code);
}
