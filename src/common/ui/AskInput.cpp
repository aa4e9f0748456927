/*
 * Asks for one line of text in a modal window that gives up by itself after a time. The
 * constructor builds the controls, starts the timer and loads the caller's string into the field;
 * OnOk writes the field back, while Cancel, the close box and the last timer expiry all go through
 * cancel(). The string behind answer_ stays the caller's and must outlive the dialog's modal run.
 */
#include "common/ui/AskInput.h"

#include <wx/sizer.h>

#include "common/messages.h"
#include "common/secure.h"
#include "common/ui/thrower.h"

const long AskInput::ID_BUTTON1 = wxNewId();
const long AskInput::ID_TEXTCTRL1 = wxNewId();
const long AskInput::ID_STATICTEXT2 = wxNewId();
const long AskInput::ID_TEXTCTRL2 = wxNewId();
const long AskInput::ID_BUTTON2 = wxNewId();
const long AskInput::ID_TIMER1 = wxNewId();

wxBEGIN_EVENT_TABLE(AskInput, wxDialog)
wxEND_EVENT_TABLE()

namespace {
// The countdown: three expiries of 30 s, 90 s after the dialog was built.
constexpr int kTickMs = 30000;
constexpr int kRestarts = 2;
}  // namespace

AskInput::AskInput(wxWindow* parent, const wxString& prompt, wxString* answer, wxWindowID id,
                   const wxPoint&, const wxSize&, bool masked)
    : TextCtrl2(nullptr),
      Button1(nullptr),
      Button2(nullptr),
      Timer1([this] { OnTimer(); }),
      TextCtrl1(nullptr),
      StaticText2(nullptr),
      restarts_(0),
      answer_(answer),
      masked_(masked) {
  Create(parent, id, tr("Answer in 90 seconds"), wxDefaultPosition, wxDefaultSize,
         wxDEFAULT_DIALOG_STYLE, wxT("id"));
  SetClientSize(wxDefaultSize);
  Move(wxDefaultPosition);
  wxFlexGridSizer* grid = new wxFlexGridSizer(0, 2, 0, 0);
  const int flags = wxALL | wxALIGN_BOTTOM;

  Button1 = new wxButton(this, ID_BUTTON1, tr("Cancel"), wxDefaultPosition, wxDefaultSize, 0,
                         wxDefaultValidator, wxT("ID_BUTTON1"));
  Button1->SetBackgroundColour(wxColour(246, 208, 208));
  Button1->SetFont(ward::sans_font(11));
  grid->Add(Button1, 1, flags, 5);
  // Two empty cells: the first ends the Cancel row, the second pushes the prompt into the right
  // column, above the input field.
  grid->Add(-1, -1, 1, flags, 5);
  grid->Add(-1, -1, 1, flags, 5);

  TextCtrl1 = new wxTextCtrl(this, ID_TEXTCTRL1, tr("-"), wxDefaultPosition, wxSize(494, 22), 0,
                             wxDefaultValidator, wxT("ID_TEXTCTRL1"));
  TextCtrl1->SetFont(ward::sans_font(8));
  grid->Add(TextCtrl1, 1, flags, 5);

  StaticText2 = new wxStaticText(this, ID_STATICTEXT2, tr("Input:"), wxDefaultPosition,
                                 wxDefaultSize, 0, wxT("ID_STATICTEXT2"));
  StaticText2->SetFont(ward::sans_font(11));
  grid->Add(StaticText2, 1, wxALL | wxALIGN_RIGHT | wxALIGN_BOTTOM, 5);

  // Without wxTE_PROCESS_ENTER the field would send no wxEVT_TEXT_ENTER, and Enter would not reach
  // OnOk.
  TextCtrl2 = new wxTextCtrl(this, ID_TEXTCTRL2, wxEmptyString, wxDefaultPosition,
                             wxSize(493, 22), wxTE_PROCESS_ENTER | (masked ? wxTE_PASSWORD : 0),
                             wxDefaultValidator, wxT("ID_TEXTCTRL2"));
  TextCtrl2->SetFocus();
  TextCtrl2->SetFont(ward::sans_font(8));
  grid->Add(TextCtrl2, 1, flags, 5);
  grid->Add(19, 20, 1, flags, 5);

  Button2 = new wxButton(this, ID_BUTTON2, tr("OK"), wxDefaultPosition, wxDefaultSize, 0,
                         wxDefaultValidator, wxT("ID_BUTTON2"));
  Button2->SetBackgroundColour(wxColour(186, 242, 204));
  Button2->SetFont(ward::sans_font(11));
  grid->Add(Button2, 1, wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_BOTTOM, 5);

  SetSizer(grid);
  Timer1.start(kTickMs, false);
  grid->Fit(this);
  grid->SetSizeHints(this);

  Bind(wxEVT_BUTTON, &AskInput::OnCancel, this, ID_BUTTON1);
  ward::escape_presses(this, ID_BUTTON1);
  Bind(wxEVT_TEXT_ENTER, &AskInput::OnOk, this, ID_TEXTCTRL2);
  Bind(wxEVT_BUTTON, &AskInput::OnOk, this, ID_BUTTON2);
  Bind(wxEVT_CLOSE_WINDOW, &AskInput::OnClose, this);

  restarts_ = 0;
  TextCtrl1->SetValue(prompt);
  if (answer_) TextCtrl2->SetValue(*answer_);
}

AskInput::~AskInput() {
  Timer1.stop();
  // Covers a dialog destroyed without passing through OnOk or cancel().
  blank_masked_field();
}

// The toolkit keeps its own copy of the field's text; a typed password is
// overwritten there as soon as it is no longer needed.
void AskInput::blank_masked_field() {
  // ChangeValue, unlike SetValue, sends no text-changed event.
  if (masked_ && TextCtrl2) TextCtrl2->ChangeValue(ward::passphrase_filler);
}

void AskInput::OnOk(wxCommandEvent&) {
  if (!IsModal()) return;
  // Must come before the blanking, which in a masked dialog would otherwise put the filler into
  // the answer.
  if (answer_) *answer_ = TextCtrl2->GetValue();
  blank_masked_field();
  Timer1.stop();
  EndModal(1);
}

// Common negative ending. The callers check IsModal() first, since EndModal needs a running modal
// loop.
void AskInput::cancel() {
  if (answer_) ward::wipe(*answer_);
  blank_masked_field();
  Timer1.stop();
  EndModal(0);
}

void AskInput::OnCancel(wxCommandEvent&) {
  if (IsModal()) cancel();
}

void AskInput::OnClose(wxCloseEvent&) {
  if (IsModal()) cancel();
}

void AskInput::OnTimer() {
  // restarts_ is 0 at the first expiry and 1 at the second, and each starts another 30 s; at the
  // third it is 2 and the dialog is cancelled.
  if (restarts_ <= 1) {
    Timer1.start(kTickMs, true);
    ++restarts_;
    return;
  }
  if (!IsModal()) return;
  // Runs before the message, so the answer is wiped and the timer stopped by the time the timeout
  // is reported.
  cancel();
  show_message(tr("timeout\ncancelling dialog!"), 2);
}
