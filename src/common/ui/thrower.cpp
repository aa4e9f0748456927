#include "common/ui/thrower.h"

#include <wx/sizer.h>

#include "common/messages.h"

const long thrower::ID_TEXTCTRL1 = wxNewId();
const long thrower::ID_BUTTON1 = wxNewId();
const long thrower::ID_TIMER1 = wxNewId();

wxBEGIN_EVENT_TABLE(thrower, wxDialog)
wxEND_EVENT_TABLE()

namespace ward {
wxFont sans_font(int points) {
  return wxFont(points, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                wxT("Sans"));
}

// Not SetEscapeId: the toolkit's close box would then press the button too,
// and a button whose handler closes the dialog would close it never.
void escape_presses(wxDialog* d, wxWindowID id) {
  d->Bind(wxEVT_CHAR_HOOK, [d, id](wxKeyEvent& ev) {
    if (ev.GetKeyCode() != WXK_ESCAPE) {
      ev.Skip();
      return;
    }
    wxButton* b = dynamic_cast<wxButton*>(d->FindWindow(id));
    if (!b || !b->IsEnabled()) return;
    wxCommandEvent press(wxEVT_BUTTON, id);
    press.SetEventObject(b);
    b->GetEventHandler()->ProcessEvent(press);
  });
}
}  // namespace ward

namespace {
// Caption, system menu and close box, kept on top.
constexpr long kThrowerStyle = wxDEFAULT_DIALOG_STYLE | wxSTAY_ON_TOP;
constexpr int kLongestMs = 31000;
}  // namespace

thrower::thrower(wxWindow* parent, const wxString& text, int seconds, wxWindowID id,
                 const wxPoint&, const wxSize&)
    : Button1(nullptr), TextCtrl1(nullptr), Timer1([this] { OnTimer(); }), interval_(0) {
  Create(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, kThrowerStyle, wxT("id"));
  SetClientSize(wxSize(348, 265));
  Move(wxDefaultPosition);
  wxFlexGridSizer* grid = new wxFlexGridSizer(0, 1, 0, 0);

  TextCtrl1 = new wxTextCtrl(this, ID_TEXTCTRL1, tr("Text"), wxDefaultPosition, wxSize(379, 207),
                             wxTE_MULTILINE | wxTE_READONLY | wxVSCROLL | wxHSCROLL,
                             wxDefaultValidator, wxT("ID_TEXTCTRL1"));
  TextCtrl1->SetForegroundColour(wxColour(15, 48, 210));
  TextCtrl1->SetFont(ward::sans_font(8));
  grid->Add(TextCtrl1, 1, wxALL | wxALIGN_BOTTOM, 5);

  Button1 = new wxButton(this, ID_BUTTON1, tr("Ok"), wxDefaultPosition, wxDefaultSize, 0,
                         wxDefaultValidator, wxT("ID_BUTTON1"));
  Button1->SetFocus();
  Button1->SetFont(ward::sans_font(11));
  grid->Add(Button1, 1, wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_BOTTOM, 5);

  SetSizer(grid);
  // The window grows to hold the text box and the button; it never shrinks
  // below its own client size.
  wxSize room = GetClientSize();
  room.IncTo(grid->GetMinSize());
  SetClientSize(room);
  Layout();

  Bind(wxEVT_BUTTON, &thrower::OnOk, this, ID_BUTTON1);

  TextCtrl1->SetValue(text);

  if (seconds > 31) {
    interval_ = kLongestMs;
    Timer1.start(interval_, true);
  } else {
    interval_ = seconds * 1000;
    if (seconds > 0)
      Timer1.start(interval_, true);
    else
      Timer1.stop();  // 0 (and a negative count): stays until "Ok"
  }
}

thrower::~thrower() { Timer1.stop(); }

void thrower::OnOk(wxCommandEvent&) { EndModal(1); }

void thrower::OnTimer() {
  if (IsModal()) EndModal(0);
}
