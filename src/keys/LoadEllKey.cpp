/*
 * Modal picker that loads one stored public elliptic key into an object the caller passes in. When
 * check_activity() agrees, the constructor binds the handlers, starts the timeout and fills the
 * list. A load runs from OnLoad through Load to load_stored_pubkey, and cancel, success and
 * timeout close through Finish. OnLoad and OnTimer share busy_ and timed_out_, so a timeout that
 * arrives during a load is acted on only afterwards.
 */
#include "keys/LoadEllKey.h"

#include <wx/intl.h>
#include <wx/sizer.h>

#include "common/messages.h"
#include "common/thrower.h"
#include "elliptic/ellkeys.h"
#include "keys/key_select.h"
#include "session/session_state.h"

const long LoadEllKey::ID_BUTTON1 = wxNewId();
const long LoadEllKey::ID_STATICTEXT1 = wxNewId();
const long LoadEllKey::ID_STATICTEXT2 = wxNewId();
const long LoadEllKey::ID_BUTTON2 = wxNewId();
const long LoadEllKey::ID_LISTBOX1 = wxNewId();

namespace {
constexpr int kTimeoutMs = 31000;
}

// key is kept as a bare pointer and has to outlive the dialog. With null the dialog still opens,
// but Load() then answers as if nothing were selected.
LoadEllKey::LoadEllKey(wxWindow* parent, ell_pubkey* key, wxWindowID id, const wxPoint& pos,
                       const wxSize& size)
    : Timer1([this] { OnTimer(); }), target_key(key) {
  Create(parent, id, wxEmptyString, pos, size, wxDEFAULT_DIALOG_STYLE, wxT("id"));
  SetForegroundColour(wxColour(7, 96, 12));
  SetBackgroundColour(wxColour(216, 245, 219));
  wxFlexGridSizer* grid = new wxFlexGridSizer(0, 2, 0, 0);

  Button1 = new wxButton(this, ID_BUTTON1, _("Cancel/Exit"), wxDefaultPosition, wxDefaultSize, 0,
                         wxDefaultValidator, wxT("ID_BUTTON1"));
  Button1->SetFont(ward::sans_font(11));
  Button1->SetBackgroundColour(wxColour(251, 198, 198));
  grid->Add(Button1, 1, wxALL | wxALIGN_CENTER, 5);
  StaticText1 = new wxStaticText(this, ID_STATICTEXT1, _("Load Public Elliptic Key"),
                                 wxDefaultPosition, wxDefaultSize, 0, wxT("ID_STATICTEXT1"));
  StaticText1->SetFont(ward::sans_font(13));
  StaticText1->SetForegroundColour(wxColour(10, 179, 12));
  grid->Add(StaticText1, 1, wxALL | wxALIGN_CENTER, 5);

  grid->AddSpacer(0);
  StaticText2 = new wxStaticText(this, ID_STATICTEXT2, _("30 seconds to select."),
                                 wxDefaultPosition, wxDefaultSize, 0, wxT("ID_STATICTEXT2"));
  StaticText2->SetFont(ward::sans_font(8));
  grid->Add(StaticText2, 1, wxALL | wxALIGN_CENTER, 5);

  Button2 = new wxButton(this, ID_BUTTON2, _("Load"), wxDefaultPosition, wxDefaultSize, 0,
                         wxDefaultValidator, wxT("ID_BUTTON2"));
  Button2->SetFont(ward::sans_font(11));
  Button2->SetBackgroundColour(wxColour(189, 241, 199));
  grid->Add(Button2, 1, wxALL | wxALIGN_CENTER, 5);
  ListBox1 = new wxListBox(this, ID_LISTBOX1, wxDefaultPosition, wxSize(260, 160), 0, nullptr,
                           wxLB_SINGLE, wxDefaultValidator, wxT("ID_LISTBOX1"));
  ListBox1->SetFont(ward::sans_font(8));
  ListBox1->SetForegroundColour(wxColour(7, 112, 15));
  grid->Add(ListBox1, 1, wxALL | wxEXPAND, 5);
  SetSizer(grid);
  grid->Fit(this);
  grid->SetSizeHints(this);

  // A constructor cannot return a refusal, so refused_ carries it to ShowModal(); the handlers
  // stay unbound and the timer is not started.
  if (!check_activity()) {
    refused_ = true;
    return;
  }
  Bind(wxEVT_BUTTON, &LoadEllKey::OnCancel, this, ID_BUTTON1);
  Bind(wxEVT_BUTTON, &LoadEllKey::OnLoad, this, ID_BUTTON2);
  Bind(wxEVT_LISTBOX_DCLICK, &LoadEllKey::OnLoad, this, ID_LISTBOX1);
  Timer1.start(kTimeoutMs, false);

  wxArrayString lines;
  // key_ids is filled by the same call as the lines: line i of the list box stands for key_ids[i].
  // Sorting the list box alone would make Load() fetch the wrong key.
  ward::keys::list_key_names(ward::keys::pub_name_store(), 1000, lines, key_ids);
  ListBox1->Set(lines);
}

LoadEllKey::~LoadEllKey() { Timer1.stop(); }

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
  // A message shown by Load() can let further events in, so a second click or double-click during
  // a load is dropped here.
  if (busy_) return;
  busy_ = true;
  Load();
  busy_ = false;
  if (timed_out_ && IsModal()) {
    show_message(_("timeout\nclosing window now"), 4);
    Finish();
  }
}

void LoadEllKey::Load() {
  if (!check_activity()) {
    Finish();
    return;
  }
  const int sel = ListBox1->GetSelection();
  // The index is checked for its sign before the cast to size_t. With three ids only 0, 1 and 2
  // pass.
  if (!target_key || sel == wxNOT_FOUND || sel < 0 ||
      static_cast<size_t>(sel) >= key_ids.GetCount()) {
    show_message(_("nothing selected!\nDo nothing!"), 3);
    return;
  }
  // A failed load leaves the window open, so another key can be chosen.
  if (!ward::keys::load_stored_pubkey(key_ids[static_cast<size_t>(sel)], *target_key)) return;
  // Finish() stops the timer before the message appears. It closes with the cancel code after a
  // success too, so the modal result does not tell a load from a cancel.
  Finish();
  show_message(_("new public key accepted"), 2);
}

void LoadEllKey::OnTimer() {
  if (busy_) {
    timed_out_ = true;
    return;
  }
  show_message(_("timeout\nclosing window now"), 4);
  Finish();
}
