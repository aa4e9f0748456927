/*
 * Lays out a modal question for the cap word and carries the answer back through two pointers the
 * caller lends. The constructor builds a three-column grid, fills the fields from the caller's
 * word and binds the handlers. From there two ways lead out: OnDoCappedCrypt compares the fields
 * and writes word and flag back, while give_up wipes the caller's word. Both blank the fields and
 * stop the timer before EndModal. The pointers are used until then, so the caller's variables must
 * outlive the modal loop.
 */
#include "ellcipher/ui/Cap_Questn.h"

#include <wx/sizer.h>

#include "common/messages.h"
#include "common/secure.h"
#include "common/ui/thrower.h"
#include "ellcipher/ellcipher.h"

// Drawn during static initialization, so the numbers can differ between builds; refer to the
// controls by these names, not by value.
const long Cap_Questn::ID_BUTTON1 = wxNewId();
const long Cap_Questn::ID_STATICTEXT1 = wxNewId();
const long Cap_Questn::ID_BUTTON2 = wxNewId();
const long Cap_Questn::ID_TEXTCTRL1 = wxNewId();
const long Cap_Questn::ID_CHECKBOX1 = wxNewId();
const long Cap_Questn::ID_TIMER1 = wxNewId();
const long Cap_Questn::ID_STATICTEXT2 = wxNewId();
const long Cap_Questn::ID_TEXTCTRL2 = wxNewId();

// Left empty because the constructor connects the handlers with Bind; a handler added here as well
// would be a second route for the same event.
wxBEGIN_EVENT_TABLE(Cap_Questn, wxDialog)
wxEND_EVENT_TABLE()

namespace {
// Were the timer started: three restarts of 30 s, the question ends 120 s
// after it opened.
constexpr int kTickMs = 30000;
constexpr int kRestarts = 2;
}  // namespace

Cap_Questn::Cap_Questn(wxWindow* parent, const wxString& prompt, wxString* answer_,
                       bool* use_legacy_kdf_, cap_entry entry, wxWindowID id, const wxPoint&,
                       const wxSize&)
    : abort_button(nullptr),
      key_field(nullptr),
      repeat_field(nullptr),
      heading(nullptr),
      timer([this] { OnTimer(); }),
      legacy_kdf_box(nullptr),
      crypt_button(nullptr),
      tick_count(0),
      answer(nullptr),
      use_legacy_kdf(nullptr) {
  Create(parent, id, prompt, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
         wxT("id"));
  SetClientSize(wxDefaultSize);
  Move(wxDefaultPosition);
  // Cells fill from left to right in the order of the Add calls, three to a row, so the order of
  // the blocks below is the layout.
  wxFlexGridSizer* grid = new wxFlexGridSizer(0, 3, 0, 0);
  const int flags = wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL;
  auto spacer = [&] { grid->Add(-1, -1, 1, flags, 5); };

  abort_button = new wxButton(this, ID_BUTTON1, tr("Abort"), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, wxT("ID_BUTTON1"));
  abort_button->SetBackgroundColour(wxColour(247, 112, 112));
  abort_button->SetFont(ward::sans_font(9));
  grid->Add(abort_button, 1, flags, 5);

  heading = new wxStaticText(this, ID_STATICTEXT1,
                             tr("Replace \"intrinsic\" by Passwd for extrinsic Capping"),
                             wxDefaultPosition, wxDefaultSize, 0, wxT("ID_STATICTEXT1"));
  heading->SetFont(ward::sans_font(9));
  grid->Add(heading, 1, flags, 5);

  crypt_button = new wxButton(this, ID_BUTTON2, tr("Do Capped crypt"), wxDefaultPosition,
                              wxDefaultSize, 0, wxDefaultValidator, wxT("ID_BUTTON2"));
  crypt_button->SetBackgroundColour(wxColour(137, 228, 252));
  crypt_button->SetFont(ward::sans_font(9));
  crypt_button->SetDefault();
  grid->Add(crypt_button, 1, flags, 5);

  spacer();
  // The cap word is a format word: never translated.
  key_field = new wxTextCtrl(this, ID_TEXTCTRL1, wxString::FromAscii(ward::ellcipher::intrinsic_word),
                             wxDefaultPosition, wxSize(314, 20),
                             wxTE_PROCESS_ENTER | wxTE_PASSWORD, wxDefaultValidator,
                             wxT("ID_TEXTCTRL1"));
  key_field->SetBackgroundColour(wxColour(247, 169, 143));
  key_field->SetFont(ward::sans_font(9));
  grid->Add(key_field, 1, flags, 5);
  spacer();

  // Both branches add exactly two cells. That keeps the checkbox in the third column of the third
  // row, whether or not the word is asked twice.
  if (entry == cap_entry::twice) {
    wxStaticText* again = new wxStaticText(this, ID_STATICTEXT2, tr("once more:"),
                                           wxDefaultPosition, wxDefaultSize, 0,
                                           wxT("ID_STATICTEXT2"));
    again->SetFont(ward::sans_font(9));
    grid->Add(again, 1, flags, 5);
    repeat_field = new wxTextCtrl(this, ID_TEXTCTRL2, wxEmptyString, wxDefaultPosition,
                                  wxSize(314, 20), wxTE_PROCESS_ENTER | wxTE_PASSWORD,
                                  wxDefaultValidator, wxT("ID_TEXTCTRL2"));
    repeat_field->SetBackgroundColour(wxColour(247, 169, 143));
    repeat_field->SetFont(ward::sans_font(9));
    grid->Add(repeat_field, 1, flags, 5);
  } else {
    spacer();
    spacer();
  }
  legacy_kdf_box = new wxCheckBox(this, ID_CHECKBOX1, tr("use legacy KDF"), wxDefaultPosition,
                                  wxDefaultSize, 0, wxDefaultValidator, wxT("ID_CHECKBOX1"));
  legacy_kdf_box->SetValue(false);
  legacy_kdf_box->SetFont(ward::sans_font(7));
  grid->Add(legacy_kdf_box, 1, flags, 5);

  SetSizer(grid);
  grid->Fit(this);
  grid->SetSizeHints(this);

  Bind(wxEVT_BUTTON, &Cap_Questn::OnAbort, this, ID_BUTTON1);
  ward::escape_presses(this, ID_BUTTON1);
  Bind(wxEVT_BUTTON, &Cap_Questn::OnDoCappedCrypt, this, ID_BUTTON2);
  Bind(wxEVT_TEXT_ENTER, &Cap_Questn::OnEnterWord, this, ID_TEXTCTRL1);
  // Without a second field no control carries this id, and the binding simply stays idle.
  Bind(wxEVT_TEXT_ENTER, &Cap_Questn::OnDoCappedCrypt, this, ID_TEXTCTRL2);
  Bind(wxEVT_CLOSE_WINDOW, &Cap_Questn::OnClose, this);

  tick_count = 0;
  // The wording the user sees; the dialog keeps the size fitted above.
  heading->SetLabel(
      wxControl::EscapeMnemonics(tr("Replace \"intrinsic\" by Password for extrinsic Capping")));
  answer = answer_;
  use_legacy_kdf = use_legacy_kdf_;
  // The caller's word replaces the "intrinsic" set at creation, and a null answer leaves the field
  // empty. ChangeValue, unlike SetValue, sends no text event.
  key_field->ChangeValue(answer ? *answer : wxString());
  // Starting equal lets a user who keeps the proposed word confirm at once; editing either field
  // makes the comparison fail until both match again.
  if (repeat_field) repeat_field->ChangeValue(key_field->GetValue());
}

// The timer's callback holds this, so it is stopped first. Blanking here also covers a dialog
// destroyed without passing through either ending.
Cap_Questn::~Cap_Questn() {
  timer.stop();
  blank_field();
}

// The toolkit keeps its own copy of the field's text.
void Cap_Questn::blank_field() {
  if (key_field) key_field->ChangeValue(ward::passphrase_filler);
  if (repeat_field) repeat_field->ChangeValue(ward::passphrase_filler);
}

// Enter in the first field: while the second still differs it goes on to
// the second, else it confirms.
void Cap_Questn::OnEnterWord(wxCommandEvent& event) {
  if (repeat_field && repeat_field->GetValue() != key_field->GetValue()) {
    repeat_field->SetFocus();
    // With the old content selected, the first key typed replaces it.
    repeat_field->SelectAll();
    return;
  }
  OnDoCappedCrypt(event);
}

void Cap_Questn::OnDoCappedCrypt(wxCommandEvent&) {
  // EndModal is valid only while the modal loop runs, so a call outside it is ignored.
  if (!IsModal()) return;
  if (repeat_field && repeat_field->GetValue() != key_field->GetValue()) {
    show_message(tr("The two cap keys differ!\nPlease type the same key twice."), 3);
    // The first field keeps its text; only the repetition has to be typed again.
    repeat_field->ChangeValue(wxString());
    repeat_field->SetFocus();
    return;
  }
  // Has to come before blank_field, or the caller would receive the filler as its word.
  if (answer) *answer = key_field->GetValue();
  if (use_legacy_kdf) *use_legacy_kdf = legacy_kdf_box->GetValue();
  blank_field();
  timer.stop();
  EndModal(1);
}

// The caller's word is emptied even if it held a proposal on opening, so a caller must look at the
// result before using it.
void Cap_Questn::give_up() {
  if (answer) ward::wipe(*answer);
  blank_field();
  timer.stop();
  EndModal(0);
}

void Cap_Questn::OnAbort(wxCommandEvent&) {
  if (IsModal()) give_up();
}

void Cap_Questn::OnClose(wxCloseEvent&) {
  if (IsModal()) give_up();
}

void Cap_Questn::OnTimer() {
  // Counts 0, 1 and 2 restart the timer; the fourth tick finds 3 and gives up.
  if (tick_count <= kRestarts) {
    timer.start(kTickMs, true);
    ++tick_count;
    return;
  }
  if (!IsModal()) return;
  give_up();
  show_message(tr("timeout\ncancelling dialog!"), 2);
}
