/*
 * Shows the caller's key text for editing and writes it back only on acceptance. Each edit
 * restarts a 30 s countdown; when it runs out the dialog ends with 0, as it does on cancel, and
 * the caller's text stays as it was. Acceptance ends with 1. All these ways out meet in Finish,
 * where done makes sure that only the first one sets the result.
 */
#include "keys/ui/PWShow.h"

#include <wx/sizer.h>

#include "common/messages.h"
#include "common/secure.h"
#include "common/ui/thrower.h"

const long PWShow::ID_BUTTON1 = wxNewId();
const long PWShow::ID_STATICTEXT1 = wxNewId();
const long PWShow::ID_BUTTON2 = wxNewId();
const long PWShow::ID_TEXTCTRL1 = wxNewId();
// Not a key: only ever seen before the caller's text is put in.
const char* const PWShow::initial_text = "7c19e4a2b6f03d58e";

namespace {
constexpr int kCloseMs = 30000;
}

// The dialog keeps the pointer and writes through it later, so the string must outlive the dialog.
// A null pointer is allowed and shows an empty field.
PWShow::PWShow(wxWindow* parent, wxString* text, wxWindowID id, const wxPoint& pos,
               const wxSize& size)
    : Timer1([this] { OnTimeout(); }), caller_text(text) {
  Create(parent, id, tr("Show Private Key"), pos, size, wxDEFAULT_DIALOG_STYLE, wxT("id"));
  wxFlexGridSizer* grid = new wxFlexGridSizer(0, 2, 0, 0);
  Button1 = new wxButton(this, ID_BUTTON1, tr("Exit and Cancel"), wxDefaultPosition,
                         wxDefaultSize, 0, wxDefaultValidator, wxT("ID_BUTTON1"));
  Button1->SetFont(ward::sans_font(7));
  grid->Add(Button1, 1, wxALL | wxALIGN_CENTER, 5);
  StaticText1 = new wxStaticText(
      this, ID_STATICTEXT1,
      tr("See secret private key below, you have 30 seconds to edit and update."),
      wxDefaultPosition, wxDefaultSize, 0, wxT("ID_STATICTEXT1"));
  StaticText1->SetFont(ward::sans_font(11));
  grid->Add(StaticText1, 1, wxALL | wxALIGN_CENTER, 5);
  Button2 = new wxButton(this, ID_BUTTON2, tr("Exit and update"), wxDefaultPosition,
                         wxDefaultSize, 0, wxDefaultValidator, wxT("ID_BUTTON2"));
  Button2->SetFont(ward::sans_font(7));
  grid->Add(Button2, 1, wxALL | wxALIGN_CENTER, 5);
  TextCtrl1 = new wxTextCtrl(this, ID_TEXTCTRL1, wxString::FromAscii(initial_text),
                             wxDefaultPosition, wxSize(754, 67),
                             wxTE_MULTILINE | wxTE_PROCESS_ENTER, wxDefaultValidator,
                             wxT("ID_TEXTCTRL1"));
  TextCtrl1->SetFont(ward::sans_font(7));
  grid->Add(TextCtrl1, 1, wxALL | wxEXPAND, 5);
  SetSizer(grid);
  grid->Fit(this);
  grid->SetSizeHints(this);

  Timer1.start(kCloseMs, true);
  Bind(wxEVT_BUTTON, &PWShow::OnCancel, this, ID_BUTTON1);
  ward::escape_presses(this, ID_BUTTON1);
  Bind(wxEVT_BUTTON, &PWShow::OnUpdate, this, ID_BUTTON2);
  Bind(wxEVT_TEXT, &PWShow::OnTextChanged, this, ID_TEXTCTRL1);
  // With wxTE_PROCESS_ENTER set on the field, Enter accepts the text just like the update button.
  Bind(wxEVT_TEXT_ENTER, &PWShow::OnUpdate, this, ID_TEXTCTRL1);
  // Counts as a change: the 30 s start again here.
  TextCtrl1->SetValue(caller_text ? *caller_text : wxString());
}

// The timer is stopped first, and the field is emptied with ChangeValue, which sends no text
// event; SetValue would call OnTextChanged and could start the timer again.
PWShow::~PWShow() {
  Timer1.stop();
  // The clear text of the key goes with the dialog.
  TextCtrl1->ChangeValue(wxString());
}

void PWShow::Finish(int code) {
  // Either button stops the timer, so no timeout follows an accepted text.
  Timer1.stop();
  if (done) return;
  done = true;
  if (IsModal()) EndModal(code);
}

void PWShow::OnTextChanged(wxCommandEvent&) {
  // Starting again replaces the running countdown: an edit after 20 s moves the close to 50 s
  // after opening.
  if (!done) Timer1.start(kCloseMs, true);
}

void PWShow::OnTimeout() {
  if (done) return;
  show_message(tr("Timeout\nnothing changed!"), 3);
  Finish(0);
}

void PWShow::OnCancel(wxCommandEvent&) { Finish(0); }

void PWShow::OnUpdate(wxCommandEvent&) {
  if (done) return;
  Timer1.stop();
  wxString joined;
  const int n = TextCtrl1->GetNumberOfLines();
  // Lines are joined without a separator, so a key spread over the lines "ab" and "cd" comes back
  // as "abcd".
  for (int i = 0; i < n; ++i) joined += TextCtrl1->GetLineText(i);
  if (caller_text) *caller_text = joined;
  // The local copy is wiped as soon as the caller has the text, before the message is shown. With
  // a null caller_text the edit is dropped, yet the result is still 1.
  ward::wipe(joined);
  show_message(tr("Changes\naccepted!"), 3);
  Finish(1);
}
