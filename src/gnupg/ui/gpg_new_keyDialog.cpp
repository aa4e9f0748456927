/*
 * Builds a two-column form for a new GnuPG key and, when the make button is pressed, turns its
 * contents into the arguments of gpg_gen_key. OnMakeKey first compares the two passphrase fields,
 * then has key_block check the values, and only then starts the generation; a mismatch or a
 * refusal leads back to the open form. The passphrase lives in the two text fields and in local
 * strings of the handler, which wipes those strings before it returns and empties or overwrites
 * the fields. The constructor and the handler share kLengths and must agree on the order of the
 * choice entries.
 */
#include "gnupg/ui/gpg_new_keyDialog.h"

#include <wx/sizer.h>
#include <wx/utils.h>

#include "common/messages.h"
#include "common/secure.h"
#include "common/ui/thrower.h"
#include "gnupg/gpg_keygen.h"

const long gpg_new_keyDialog::ID_BUTTON2 = wxNewId();
const long gpg_new_keyDialog::ID_STATICTEXT1 = wxNewId();
const long gpg_new_keyDialog::ID_STATICTEXT2 = wxNewId();
const long gpg_new_keyDialog::ID_TEXTCTRL1 = wxNewId();
const long gpg_new_keyDialog::ID_STATICTEXT3 = wxNewId();
const long gpg_new_keyDialog::ID_TEXTCTRL2 = wxNewId();
const long gpg_new_keyDialog::ID_STATICTEXT4 = wxNewId();
const long gpg_new_keyDialog::ID_TEXTCTRL3 = wxNewId();
const long gpg_new_keyDialog::ID_STATICTEXT5 = wxNewId();
const long gpg_new_keyDialog::ID_CHOICE1 = wxNewId();
const long gpg_new_keyDialog::ID_STATICTEXT6 = wxNewId();
const long gpg_new_keyDialog::ID_CHOICE2 = wxNewId();
const long gpg_new_keyDialog::ID_STATICTEXT9 = wxNewId();
const long gpg_new_keyDialog::ID_SLIDER1 = wxNewId();
const long gpg_new_keyDialog::ID_STATICTEXT7 = wxNewId();
const long gpg_new_keyDialog::ID_TEXTCTRL4 = wxNewId();
const long gpg_new_keyDialog::ID_STATICTEXT8 = wxNewId();
const long gpg_new_keyDialog::ID_TEXTCTRL5 = wxNewId();
const long gpg_new_keyDialog::ID_BUTTON1 = wxNewId();

// The table stays empty because the constructor connects the buttons with Bind; a new control
// needs its Bind call there.
wxBEGIN_EVENT_TABLE(gpg_new_keyDialog, wxDialog)
wxEND_EVENT_TABLE()

namespace {

// The position in this array is also the position in Choice2, and OnMakeKey reads the length back
// by that index. Adding, removing or reordering entries means adjusting the preselected index 2 in
// the constructor and the bound 4 in OnMakeKey.
const char* const kLengths[] = {"1024", "2048", "3072", "4096"};

wxStaticText* label(wxWindow* parent, long id, const char* text, const char* name) {
  wxStaticText* l = new wxStaticText(parent, id, tr(text), wxDefaultPosition, wxDefaultSize, 0,
                                     wxString::FromUTF8(name));
  l->SetFont(ward::sans_font(10));
  return l;
}

// Style 0 gives a plain field and wxTE_PASSWORD a masked one; the height -1 leaves the height to
// the toolkit.
wxTextCtrl* field(wxWindow* parent, long id, long style, int points, const char* name) {
  wxTextCtrl* t = new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxSize(220, -1),
                                 style, wxDefaultValidator, wxString::FromUTF8(name));
  t->SetFont(ward::sans_font(points));
  return t;
}

}  // namespace

gpg_new_keyDialog::gpg_new_keyDialog(wxWindow* parent, wxWindowID id, const wxPoint&,
                                     const wxSize&) {
  Create(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
         wxT("id"));
  // With 0 rows and 2 columns the sizer fills row by row in the order of the Add calls, so each
  // label must be added directly before its field.
  wxFlexGridSizer* grid = new wxFlexGridSizer(0, 2, 0, 0);
  const int flags = wxALL | wxALIGN_CENTER_VERTICAL;

  Button2 = new wxButton(this, ID_BUTTON2, tr("Cancel/Exit"), wxDefaultPosition, wxDefaultSize, 0,
                         wxDefaultValidator, wxT("ID_BUTTON2"));
  Button2->SetBackgroundColour(wxColour(246, 181, 150));
  Button2->SetFont(ward::sans_font(11));
  grid->Add(Button2, 1, flags, 5);
  wxStaticText* heading = new wxStaticText(this, ID_STATICTEXT1, tr("GnuPG make new key"),
                                           wxDefaultPosition, wxDefaultSize, 0,
                                           wxT("ID_STATICTEXT1"));
  heading->SetFont(ward::sans_font(13));
  grid->Add(heading, 1, flags, 5);

  grid->Add(label(this, ID_STATICTEXT2, "Your Name:", "ID_STATICTEXT2"), 1, flags, 5);
  TextCtrl1 = field(this, ID_TEXTCTRL1, 0, 8, "ID_TEXTCTRL1");
  grid->Add(TextCtrl1, 1, flags | wxEXPAND, 5);
  grid->Add(label(this, ID_STATICTEXT3, "Add comment:", "ID_STATICTEXT3"), 1, flags, 5);
  TextCtrl2 = field(this, ID_TEXTCTRL2, 0, 10, "ID_TEXTCTRL2");
  grid->Add(TextCtrl2, 1, flags | wxEXPAND, 5);
  grid->Add(label(this, ID_STATICTEXT4, "Your email:", "ID_STATICTEXT4"), 1, flags, 5);
  TextCtrl3 = field(this, ID_TEXTCTRL3, 0, 10, "ID_TEXTCTRL3");
  grid->Add(TextCtrl3, 1, flags | wxEXPAND, 5);

  grid->Add(label(this, ID_STATICTEXT5, "asymm.Algorithm:", "ID_STATICTEXT5"), 1, flags, 5);
  Choice1 = new wxChoice(this, ID_CHOICE1, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                         wxDefaultValidator, wxT("ID_CHOICE1"));
  // OnMakeKey goes by position, 0 for RSA and 1 for DSA, so the translated texts may change freely
  // but the order may not.
  Choice1->Append(tr("RSA"));
  Choice1->Append(tr("DSA"));
  Choice1->SetSelection(0);
  Choice1->SetFont(ward::sans_font(10));
  grid->Add(Choice1, 1, flags, 5);

  grid->Add(label(this, ID_STATICTEXT6, "Keylength:", "ID_STATICTEXT6"), 1, flags, 5);
  Choice2 = new wxChoice(this, ID_CHOICE2, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                         wxDefaultValidator, wxT("ID_CHOICE2"));
  for (const char* l : kLengths) Choice2->Append(tr(l));
  // Index 2 in kLengths preselects "3072".
  Choice2->SetSelection(2);
  Choice2->SetFont(ward::sans_font(10));
  grid->Add(Choice2, 1, flags, 5);

  grid->Add(label(this, ID_STATICTEXT9, "validity[years]:", "ID_STATICTEXT9"), 1, flags, 5);
  // Starts at 5 within the range 1 to 20, so the expiry is at least one year and needs no check of
  // its own later.
  Slider1 = new wxSlider(this, ID_SLIDER1, 5, 1, 20, wxDefaultPosition, wxSize(220, -1),
                         wxSL_HORIZONTAL | wxSL_AUTOTICKS | wxSL_LABELS, wxDefaultValidator,
                         wxT("ID_SLIDER1"));
  Slider1->SetFont(ward::sans_font(8));
  grid->Add(Slider1, 1, flags | wxEXPAND, 5);

  grid->Add(label(this, ID_STATICTEXT7, "Passphrase:", "ID_STATICTEXT7"), 1, flags, 5);
  TextCtrl4 = field(this, ID_TEXTCTRL4, wxTE_PASSWORD, 7, "ID_TEXTCTRL4");
  grid->Add(TextCtrl4, 1, flags | wxEXPAND, 5);
  grid->Add(label(this, ID_STATICTEXT8, "Passphrase again:", "ID_STATICTEXT8"), 1, flags, 5);
  TextCtrl5 = field(this, ID_TEXTCTRL5, wxTE_PASSWORD, 7, "ID_TEXTCTRL5");
  grid->Add(TextCtrl5, 1, flags | wxEXPAND, 5);

  Button1 = new wxButton(this, ID_BUTTON1, tr("Go'n make\nkey"), wxDefaultPosition, wxDefaultSize,
                         0, wxDefaultValidator, wxT("ID_BUTTON1"));
  Button1->SetBackgroundColour(wxColour(157, 241, 192));
  Button1->SetFont(ward::sans_font(11));
  grid->Add(Button1, 1, flags, 5);
  // An empty spacer takes the cell to the right of the make button and completes the last row.
  grid->Add(-1, -1, 1, flags, 5);

  SetSizer(grid);
  grid->Fit(this);
  grid->SetSizeHints(this);
  Bind(wxEVT_BUTTON, &gpg_new_keyDialog::OnCancel, this, ID_BUTTON2);
  ward::escape_presses(this, ID_BUTTON2);
  Bind(wxEVT_BUTTON, &gpg_new_keyDialog::OnMakeKey, this, ID_BUTTON1);
}

// The text controls still exist here, since the toolkit deletes child windows in the base class
// destructor, which runs after this body. Whatever way the dialog ended, the fields are
// overwritten before they go.
gpg_new_keyDialog::~gpg_new_keyDialog() { set_passphrase_fields(ward::passphrase_filler); }

// ChangeValue, unlike SetValue, sends no text event, so no handler sees these replacements as
// typing.
void gpg_new_keyDialog::set_passphrase_fields(const wxString& text) {
  TextCtrl4->ChangeValue(text);
  TextCtrl5->ChangeValue(text);
}

void gpg_new_keyDialog::OnCancel(wxCommandEvent&) { EndModal(0); }

// A failed generation and "Cancel/Exit" both end the dialog with 0, so the caller can't tell them
// apart by the result.
void gpg_new_keyDialog::OnMakeKey(wxCommandEvent&) {
  wxString passphrase = TextCtrl4->GetValue();
  wxString again = TextCtrl5->GetValue();
  // The comparison has to be stored before again is wiped; from then on only one local copy of the
  // passphrase is left. Two empty fields count as a match, so an empty passphrase goes on to
  // key_block.
  const bool match = passphrase == again;
  ward::wipe(again);
  if (!match) {
    ward::wipe(passphrase);
    show_message(tr("Passphrases don't match!\n enter anew."), 2);
    set_passphrase_fields(wxEmptyString);
    return;
  }
  const wxString name = TextCtrl1->GetValue();
  const wxString comment = TextCtrl2->GetValue();
  const wxString email = TextCtrl3->GetValue();
  // Any selection other than 1, including none at all, gives RSA.
  const wxString algorithm = Choice1->GetSelection() == 1 ? wxT("DSA") : wxT("RSA");
  // A slider value of 5 becomes "5y", the form in which gpg takes a period of years.
  const wxString expiry = wxString::Format(wxT("%dy"), Slider1->GetValue());
  // Index 2 gives "3072". The range test guards the array access: with nothing selected the index
  // is -1 and the length falls back to "2048".
  const int l = Choice2->GetSelection();
  const wxString length = l >= 0 && l < 4 ? wxString::FromUTF8(kLengths[l]) : wxT("2048");

  // A refused value keeps the dialog open for a new try.
  wxString refusal;
  // This call serves as a check only: what counts is whether refusal gets a text. The returned
  // lines are built from values that include the passphrase, so they are wiped at once, before the
  // branch, for the accepted and the refused case alike.
  wxArrayString block = ward::gnupg::key_block(name, comment, email, algorithm, length,
                                               passphrase, expiry, refusal);
  for (wxString& line : block) ward::wipe(line);
  if (!refusal.empty()) {
    ward::wipe(passphrase);
    show_message(refusal, 5);
    set_passphrase_fields(wxEmptyString);
    return;
  }
  // From here on the generation works from the local passphrase alone, so the fields needn't hold
  // it while gpg runs.
  set_passphrase_fields(ward::passphrase_filler);
  // Declared outside the block because it is needed after the block; the block itself ends the
  // busy cursor as soon as the generation returns.
  bool made;
  {
    wxBusyCursor busy;
    made = gpg_gen_key(name, comment, email, algorithm, length, passphrase, expiry);
  }
  ward::wipe(passphrase);
  EndModal(made ? 1 : 0);
}
