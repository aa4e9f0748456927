/*
 * Modal picker that loads one stored private elliptic key straight into the session's current
 * private key. The constructor builds the window, starts the timeout and fills the list, provided
 * check_activity() agrees. OnLoadSelected runs the load under busy_, and a timeout arriving
 * meanwhile is noted in timed_out_ and handled once the load returns. Cancel, success and timeout
 * leave through Finish, which ends the modal run with 1 after a load and 0 otherwise.
 */
#include "keys/ellky_load1.h"

#include <wx/intl.h>
#include <wx/sizer.h>

#include "common/messages.h"
#include "common/thrower.h"
#include "keys/key_select.h"
#include "session/session_state.h"

const long ellky_load1::ID_BUTTON1 = wxNewId();
const long ellky_load1::ID_STATICTEXT1 = wxNewId();
const long ellky_load1::ID_STATICTEXT2 = wxNewId();
const long ellky_load1::ID_BUTTON2 = wxNewId();
const long ellky_load1::ID_LISTBOX1 = wxNewId();

namespace {
constexpr int kTimeoutMs = 30000;
}

ellky_load1::ellky_load1(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : Timer1([this] { OnTimer(); }), end_code(0) {
  // No caption, system menu or close box.
  Create(parent, id, wxEmptyString, pos, size, wxBORDER_DEFAULT, wxT("id"));
  SetForegroundColour(wxColour(170, 2, 2));
  SetBackgroundColour(wxColour(253, 229, 229));
  wxFlexGridSizer* grid = new wxFlexGridSizer(0, 2, 0, 0);

  Button1 = new wxButton(this, ID_BUTTON1, _("Exit/Cancel"), wxDefaultPosition, wxDefaultSize, 0,
                         wxDefaultValidator, wxT("ID_BUTTON1"));
  Button1->SetFont(ward::sans_font(11));
  Button1->SetBackgroundColour(wxColour(243, 181, 181));
  grid->Add(Button1, 1, wxALL | wxALIGN_CENTER, 5);
  StaticText1 = new wxStaticText(this, ID_STATICTEXT1, _("Select Private elliptic\nkey to load"),
                                 wxDefaultPosition, wxDefaultSize, 0, wxT("ID_STATICTEXT1"));
  StaticText1->SetFont(ward::sans_font(11));
  StaticText1->SetForegroundColour(wxColour(142, 14, 14));
  StaticText1->SetBackgroundColour(wxColour(242, 162, 162));
  grid->Add(StaticText1, 1, wxALL | wxALIGN_CENTER, 5);

  grid->AddSpacer(0);
  StaticText2 = new wxStaticText(this, ID_STATICTEXT2, _("closing in 30 seconds"),
                                 wxDefaultPosition, wxDefaultSize, 0, wxT("ID_STATICTEXT2"));
  StaticText2->SetFont(ward::sans_font(8));
  grid->Add(StaticText2, 1, wxALL | wxALIGN_CENTER, 5);

  Button2 = new wxButton(this, ID_BUTTON2, _("Load Selected\n Private Key"), wxDefaultPosition,
                         wxDefaultSize, 0, wxDefaultValidator, wxT("ID_BUTTON2"));
  Button2->SetFont(ward::sans_font(8));
  Button2->SetBackgroundColour(wxColour(248, 210, 210));
  grid->Add(Button2, 1, wxALL | wxALIGN_CENTER, 5);
  ListBox1 = new wxListBox(this, ID_LISTBOX1, wxDefaultPosition, wxSize(260, 160), 0, nullptr,
                           wxLB_SINGLE, wxDefaultValidator, wxT("ID_LISTBOX1"));
  ListBox1->SetFont(ward::sans_font(8));
  ListBox1->SetForegroundColour(wxColour(161, 3, 3));
  grid->Add(ListBox1, 1, wxALL | wxEXPAND, 5);
  SetSizer(grid);
  grid->Fit(this);
  grid->SetSizeHints(this);

  // On a refusal the window stays without handlers, timer and list lines, and ShowModal() reads
  // refused_ instead of showing it.
  if (!check_activity()) {
    refused_ = true;
    return;
  }
  Bind(wxEVT_BUTTON, &ellky_load1::OnCancel, this, ID_BUTTON1);
  Bind(wxEVT_BUTTON, &ellky_load1::OnLoadSelected, this, ID_BUTTON2);
  Bind(wxEVT_LISTBOX_DCLICK, &ellky_load1::OnLoadSelected, this, ID_LISTBOX1);
  Timer1.start(kTimeoutMs, false);

  wxArrayString lines;
  // Fills lines and key_ids in step, so a line's index in the list box is also the index of its
  // id. LoadSelected() depends on this.
  ward::keys::list_key_names(ward::keys::priv_name_store(), 500, lines, key_ids);
  ListBox1->Set(lines);
  end_code = 0;
}

ellky_load1::~ellky_load1() { Timer1.stop(); }

int ellky_load1::ShowModal() {
  // end_code is still the 0 from the initializer list here, so a refusal looks like a cancel to
  // the caller.
  if (refused_) return end_code;
  return wxDialog::ShowModal();
}

// Stops the timer first, so no timeout follows a finished dialog. EndModal() may only be called on
// a dialog that is running modally, hence the test.
void ellky_load1::Finish(int code) {
  Timer1.stop();
  if (IsModal()) EndModal(code);
}

void ellky_load1::OnCancel(wxCommandEvent&) { Finish(end_code); }

void ellky_load1::OnLoadSelected(wxCommandEvent&) {
  // Messages shown during a load can let events through; without this guard a second double-click
  // would start a load inside the first.
  if (busy_) return;
  busy_ = true;
  LoadSelected();
  busy_ = false;
  // A timeout that came while the load was showing its messages.
  if (timed_out_ && IsModal()) {
    show_message(_("Timeout\nWindow closing."), 3);
    Finish(end_code);
  }
}

void ellky_load1::LoadSelected() {
  // Asked again because the window may have stood open for a while since the constructor's check.
  if (!check_activity()) {
    Finish(end_code);
    return;
  }
  const int sel = ListBox1->GetSelection();
  // Negative values are turned away before the cast to size_t; with two ids only 0 and 1 pass.
  if (sel == wxNOT_FOUND || sel < 0 || static_cast<size_t>(sel) >= key_ids.GetCount()) {
    show_message(_("nothing selected!\nDo nothing!"), 3);
    return;
  }
  // The target is the session's key itself, not a copy. A failed load returns with the window
  // still open and end_code still 0.
  if (!ward::keys::load_stored_privkey(key_ids[static_cast<size_t>(sel)],
                                       ward::session::current_privkey()))
    return;
  // Set as well as passed to Finish(), so that a later exit through end_code would also report the
  // load.
  end_code = 1;
  Finish(1);
}

// Closing now would end the dialog underneath a running load, so during one only the flag is set
// and OnLoadSelected() does the closing.
void ellky_load1::OnTimer() {
  if (busy_) {
    timed_out_ = true;
    return;
  }
  show_message(_("Timeout\nWindow closing."), 3);
  Finish(end_code);
}
