/*
 * Runs a modal list of stored public keys in which each button performs one action on the store.
 * The constructor fills ListBox1 and key_ids in one go, and the row index is the only link between
 * a visible line and its key. Every button except Exit hands a small function to act, directly or
 * through act_on_selection, which restarts the idle count, holds off the timer and asks
 * check_activity before the function runs. A reported change ends the dialog rather than updating
 * the rows, so the index stays valid for as long as the list is on screen.
 */
#include "keys/ui/DeletePubEllky.h"

#include <wx/sizer.h>

#include "common/messages.h"
#include "common/responder.h"
#include "common/ui/thrower.h"
#include "keys/key_select.h"
#include "keys/pubkey_list.h"
#include "session/session_guard.h"
#include "session/session_state.h"

// The ids get their values during static initialisation, so the dialog must not be built from
// another file's static initialiser, where they could still be zero.
const long DeletePubEllky::ID_LISTBOX1 = wxNewId();
const long DeletePubEllky::ID_BUTTON4 = wxNewId();
const long DeletePubEllky::ID_BUTTON1 = wxNewId();
const long DeletePubEllky::ID_BUTTON2 = wxNewId();
const long DeletePubEllky::ID_BUTTON3 = wxNewId();
const long DeletePubEllky::ID_STATICTEXT1 = wxNewId();
const long DeletePubEllky::ID_TIMER1 = wxNewId();
const long DeletePubEllky::ID_STATICTEXT3 = wxNewId();
const long DeletePubEllky::ID_EXP_BUTTON = wxNewId();
const long DeletePubEllky::ID_BUTTON5 = wxNewId();
const long DeletePubEllky::ID_BUTTON7 = wxNewId();
const long DeletePubEllky::ID_BUTTON6 = wxNewId();

namespace {

constexpr int kTickMs = 6000;
// Ticks 1 to 20 pass and tick 21 closes, so at 6000 ms a tick the dialog ends about 126 s after
// the last action.
constexpr int kIdleTicks = 20;  // the 21st tick closes
constexpr size_t kNameWidth = 500;

}  // namespace

DeletePubEllky::DeletePubEllky(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                               const wxSize& size)
    : Timer1([this] { OnTimer(); }) {
  // The answer is only stored here. The controls are created either way, and a refusal takes
  // effect after the bindings and again in ShowModal.
  refused_ = !check_activity();
  Create(parent, id, wxEmptyString, pos, size, wxDEFAULT_DIALOG_STYLE, wxT("id"));
  SetBackgroundColour(wxColour(205, 243, 208));
  // Cells fill from left to right in the order of the Add calls, two to a row: Exit and heading
  // first, Delete Key and the list in the sixth row. Adding or dropping one call shifts all later
  // cells.
  wxFlexGridSizer* grid = new wxFlexGridSizer(0, 2, 0, 0);
  auto button = [&](long cid, const char* label, const char* name, wxSize sz, int points,
                    int align = wxALIGN_CENTER) {
    wxButton* b = new wxButton(this, cid, tr(label), wxDefaultPosition, sz, 0,
                               wxDefaultValidator, wxString::FromUTF8(name));
    b->SetFont(ward::sans_font(points));
    grid->Add(b, 1, wxALL | align, 5);
    return b;
  };
  auto text = [&](long cid, const char* label, const char* name, int points) {
    wxStaticText* t = new wxStaticText(this, cid, tr(label), wxDefaultPosition, wxDefaultSize,
                                       0, wxString::FromUTF8(name));
    t->SetFont(ward::sans_font(points));
    grid->Add(t, 1, wxALL | wxALIGN_CENTER, 5);
    return t;
  };
  button(ID_BUTTON2, "Exit", "ID_BUTTON2", wxDefaultSize, 11, wxALIGN_CENTER_VERTICAL)
      ->SetBackgroundColour(wxColour(250, 195, 195));
  text(ID_STATICTEXT1, "Choose Public\nelliptic key to delete", "ID_STATICTEXT1", 13)
      ->SetForegroundColour(wxColour(8, 117, 14));
  grid->AddStretchSpacer(1);
  text(ID_STATICTEXT3, "Closing after 2 min. idle time", "ID_STATICTEXT3", 8);
  button(ID_EXP_BUTTON, "Export Key", "ID_EXP_BUTTON", wxDefaultSize, 8)
      ->SetToolTip(tr("Export selected key as pell file"));
  button(ID_BUTTON3, "Import Public Elliptic Key from File", "ID_BUTTON3", wxSize(205, 27), 8);
  button(ID_BUTTON5, "Move sel onedown", "ID_BUTTON5", wxSize(121, 24), 8);
  button(ID_BUTTON4, "Move sel oneup", "ID_BUTTON4", wxSize(107, 23), 8);
  button(ID_BUTTON6, "Sel to Bottom", "ID_BUTTON6", wxSize(85, 22), 8);
  button(ID_BUTTON7, "Move sel to Top", "ID_BUTTON7", wxSize(110, 23), 8);
  button(ID_BUTTON1, "Delete Key", "ID_BUTTON1", wxSize(85, 30), 8);
  // Keep wxLB_SORT out of the style: sorted rows would no longer match key_ids, and an action
  // would hit another key than the one highlighted.
  ListBox1 = new wxListBox(this, ID_LISTBOX1, wxDefaultPosition, wxSize(347, 314), 0, nullptr,
                           wxLB_SINGLE | wxLB_ALWAYS_SB, wxDefaultValidator, wxT("ID_LISTBOX1"));
  ListBox1->SetFont(ward::sans_font(7));
  ListBox1->SetForegroundColour(wxColour(15, 124, 9));
  grid->Add(ListBox1, 1, wxALL | wxALIGN_CENTER, 5);
  SetSizer(grid);
  Timer1.start(kTickMs, false);
  grid->Fit(this);
  grid->SetSizeHints(this);

  Bind(wxEVT_BUTTON, &DeletePubEllky::OnExit, this, ID_BUTTON2);
  ward::escape_presses(this, ID_BUTTON2);
  Bind(wxEVT_BUTTON, &DeletePubEllky::OnExportKey, this, ID_EXP_BUTTON);
  Bind(wxEVT_BUTTON, &DeletePubEllky::OnImportKey, this, ID_BUTTON3);
  Bind(wxEVT_BUTTON, &DeletePubEllky::OnMoveDown, this, ID_BUTTON5);
  Bind(wxEVT_BUTTON, &DeletePubEllky::OnMoveUp, this, ID_BUTTON4);
  Bind(wxEVT_BUTTON, &DeletePubEllky::OnMoveBottom, this, ID_BUTTON6);
  Bind(wxEVT_BUTTON, &DeletePubEllky::OnMoveTop, this, ID_BUTTON7);
  Bind(wxEVT_BUTTON, &DeletePubEllky::OnDeleteKey, this, ID_BUTTON1);

  // Nothing is read under a key that is not the user's.
  if (refused_) return;
  // Without this flag a late tick during the reading could stop the timer and disarm the session
  // before the dialog is shown.
  nostop = true;
  wxArrayString lines;
  ward::keys::list_key_names(ward::keys::pub_name_store(), kNameWidth, lines, key_ids);
  ListBox1->Set(lines);
  nostop = false;
}

DeletePubEllky::~DeletePubEllky() { Timer1.stop(); }

int DeletePubEllky::ShowModal() {
  if (refused_) return wxID_CANCEL;
  return wxDialog::ShowModal();
}

void DeletePubEllky::OnTimer() {
  ++idle_ticks;
  // Ticks are counted even while nostop is set, so a close that falls due during a handler is
  // postponed to a later tick, not dropped.
  if (idle_ticks <= kIdleTicks || nostop) return;
  Timer1.stop();
  disarm();
  if (IsModal()) EndModal(0);
}

void DeletePubEllky::act(const std::function<bool()>& work, bool changes_store) {
  idle_ticks = 0;
  nostop = true;
  // On refusal nostop is cleared before Close, and work is not called, so neither the store nor
  // the selection is touched.
  if (!check_activity()) {
    nostop = false;
    Close();
    return;
  }
  const bool changed = work();
  nostop = false;
  // Both conditions are needed: a successful export returns with changes_store false and leaves
  // the dialog open, while a failed delete leaves it open because work reported no change.
  if (changed && changes_store && IsModal()) EndModal(1);
}

void DeletePubEllky::act_on_selection(const std::function<bool(const wxString&)>& work,
                                      bool changes_store) {
  // Capturing by reference is fine because act calls the function before it returns and does not
  // keep it.
  act([&] {
    const int sel = ListBox1->GetSelection();
    // The sign is tested before the cast, since -1 as size_t would be a huge index. With three
    // keys, rows 0 to 2 pass and 3 is rejected.
    if (sel == wxNOT_FOUND || sel < 0 || static_cast<size_t>(sel) >= key_ids.GetCount()) {
      show_message(tr("Nothing selected!\nDo nothing!"), 2);
      return false;
    }
    return work(key_ids[static_cast<size_t>(sel)]);
  }, changes_store);
}

void DeletePubEllky::OnExit(wxCommandEvent&) {
  // Leaving does not go through act, so it works without a check of the session's activity.
  if (IsModal()) EndModal(0);
}

void DeletePubEllky::OnImportKey(wxCommandEvent&) {
  // Import needs no selected row, hence act and not act_on_selection, so it also works on an empty
  // list.
  act([] {
    const wxString path = ward::current_responder().choose_file(
        tr("Choose a file to import"), ward::session::key_tray_dir(), wxEmptyString,
        wxT("regular pell|*.pell|anyfile|*"), ward::fd_open);
    return ward::keys::import_pubkey_file_to_store(path);
  }, true);
}

void DeletePubEllky::OnDeleteKey(wxCommandEvent&) {
  act_on_selection(ward::keys::delete_pubkey, true);
}

void DeletePubEllky::OnExportKey(wxCommandEvent&) {
  act_on_selection(ward::keys::export_stored_pubkey, false);
}

namespace {
std::function<bool(const wxString&)> mover(ward::keys::key_move m) {
  // The move is captured by value because the returned function is called after mover's parameter
  // is gone.
  return [m](const wxString& id) { return ward::keys::move_pubkey(id, m); };
}
}  // namespace

void DeletePubEllky::OnMoveUp(wxCommandEvent&) {
  act_on_selection(mover(ward::keys::key_move::up), true);
}
void DeletePubEllky::OnMoveDown(wxCommandEvent&) {
  act_on_selection(mover(ward::keys::key_move::down), true);
}
void DeletePubEllky::OnMoveTop(wxCommandEvent&) {
  act_on_selection(mover(ward::keys::key_move::top), true);
}
void DeletePubEllky::OnMoveBottom(wxCommandEvent&) {
  act_on_selection(mover(ward::keys::key_move::bottom), true);
}
