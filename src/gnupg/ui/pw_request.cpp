/*
 * Asks the user for a passphrase in a modal dialog and reports how the dialog ended. The installed
 * asker builds a pw_request on the stack, shows it and maps the modal result to an outcome.
 * Submit, time-out and the close box all leave through end_with, which overwrites the field, stops
 * the timer and ends the modal loop. The first two must therefore copy the field to the caller's
 * string before they call it.
 */
#include "gnupg/ui/pw_request.h"

#include <wx/sizer.h>

#include "common/messages.h"
#include "common/secure.h"
#include "common/ui/thrower.h"
#include "gnupg/gpg_channel.h"

const long pw_request::ID_STATICTEXT1 = wxNewId();
const long pw_request::ID_TEXTCTRL1 = wxNewId();
const long pw_request::ID_TEXTCTRL2 = wxNewId();
const long pw_request::ID_BUTTON1 = wxNewId();
const long pw_request::ID_TIMER1 = wxNewId();

wxBEGIN_EVENT_TABLE(pw_request, wxDialog)
wxEND_EVENT_TABLE()

namespace {
// Three ticks of 30 s: the request submits 90 s after it was built.
constexpr int kTickMs = 30000;
// The first two ticks only raise ticks_ from 0 to 2; the third finds it no longer below 2 and
// submits.
constexpr int32_t kQuietTicks = 2;
}  // namespace

pw_request::pw_request(wxWindow* parent, const wxString& prompt, wxString* answer,
                       wxWindowID id, const wxPoint&, const wxSize&)
    : Button1(nullptr),
      TextCtrl2(nullptr),
      StaticText1(nullptr),
      Timer1([this] { OnTimer(); }),
      TextCtrl1(nullptr),
      ticks_(0),
      answer_(answer) {
  Create(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
         wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxSTAY_ON_TOP, wxT("id"));
  wxFlexGridSizer* column = new wxFlexGridSizer(0, 1, 0, 0);
  const int flags = wxALL | wxEXPAND;

  StaticText1 = new wxStaticText(this, ID_STATICTEXT1, tr("Passphrase request(autosubmit after 90s)"),
                                 wxDefaultPosition, wxDefaultSize, 0, wxT("ID_STATICTEXT1"));
  StaticText1->SetFont(ward::sans_font(11));
  column->Add(StaticText1, 1, flags, 5);

  TextCtrl1 = new wxTextCtrl(this, ID_TEXTCTRL1, wxEmptyString, wxDefaultPosition,
                             wxSize(420, -1), 0, wxDefaultValidator, wxT("ID_TEXTCTRL1"));
  TextCtrl1->SetFont(ward::sans_font(8));
  column->Add(TextCtrl1, 1, flags, 5);

  // Without wxTE_PROCESS_ENTER the control sends no wxEVT_TEXT_ENTER, and the Enter binding below
  // would have nothing to catch.
  TextCtrl2 = new wxTextCtrl(this, ID_TEXTCTRL2, wxEmptyString, wxDefaultPosition,
                             wxSize(420, -1), wxTE_PASSWORD | wxTE_PROCESS_ENTER,
                             wxDefaultValidator, wxT("ID_TEXTCTRL2"));
  TextCtrl2->SetFont(ward::sans_font(8));
  TextCtrl2->SetBackgroundColour(wxColour(253, 208, 208));
  TextCtrl2->SetFocus();
  column->Add(TextCtrl2, 1, flags, 5);

  Button1 = new wxButton(this, ID_BUTTON1, tr("Submit"), wxDefaultPosition, wxDefaultSize, 0,
                         wxDefaultValidator, wxT("ID_BUTTON1"));
  Button1->SetFont(ward::sans_font(8));
  Button1->SetBackgroundColour(wxColour(195, 253, 200));
  column->Add(Button1, 1, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

  SetSizer(column);
  // The count starts here and not in ShowModal, so any time between building and showing the
  // dialog is taken off the 90 s.
  Timer1.start(kTickMs, false);
  column->Fit(this);
  column->SetSizeHints(this);
  Bind(wxEVT_TEXT_ENTER, &pw_request::OnSubmit, this, ID_TEXTCTRL2);
  Bind(wxEVT_BUTTON, &pw_request::OnSubmit, this, ID_BUTTON1);
  Bind(wxEVT_CLOSE_WINDOW, &pw_request::OnClose, this);

  TextCtrl1->SetValue(prompt);
  ticks_ = 0;
}

pw_request::~pw_request() {
  // Stopped first, because the timer's callback holds this and must not run while the dialog is
  // torn down. TextCtrl2 still exists here: wxWidgets destroys child windows in the base
  // destructor, after this body.
  Timer1.stop();
  if (TextCtrl2) TextCtrl2->ChangeValue(ward::passphrase_filler);
}

void pw_request::end_with(const wxString& filler, int code) {
  TextCtrl2->ChangeValue(filler);
  Timer1.stop();
  EndModal(code);
}

void pw_request::OnSubmit(wxCommandEvent&) {
  // EndModal is only valid while the dialog runs modally, so an event outside ShowModal is
  // dropped, and the caller's string is not touched.
  if (!IsModal()) return;
  if (answer_) *answer_ = TextCtrl2->GetValue();
  end_with(tr("wpufflok nq hrh vyee mpf syd"), 1);
}

void pw_request::OnTimer() {
  if (ticks_ < kQuietTicks) {
    ++ticks_;
    return;
  }
  if (!IsModal()) return;
  if (answer_) *answer_ = TextCtrl2->GetValue();
  end_with(tr("rtsnpcij xc rhf zprm xnb tfqjo"), 0);
}

// The close box: nothing is handed back, and the field does not keep the
// typed text either.
void pw_request::OnClose(wxCloseEvent&) {
  if (IsModal()) end_with(ward::passphrase_filler, wxID_CANCEL);
}

namespace ward::gnupg {

void install_pw_request() {
  set_passphrase_asker([](const wxString& prompt, wxString& answer) {
    int r;
    {
      // The inner scope destroys the dialog before the result is mapped, so only the number r
      // outlives it.
      pw_request d(nullptr, prompt, &answer, -1, wxDefaultPosition, wxDefaultSize);
      r = d.ShowModal();
    }
    if (r == 1) return pw_outcome::submitted;
    if (r == 0) return pw_outcome::timed_out;
    return pw_outcome::closed;
  });
}

}  // namespace ward::gnupg
