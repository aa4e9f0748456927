/*
 * Takes the first passphrase, draws a salt and has the secret files set up with them. The
 * constructor draws login_salt and shows it; OnHatch compares the two entries, overwrites the
 * fields and passes the passphrase to hatch_with(). The outcome decides what follows: staying
 * open, offering a key pair and ending with 1, or offering blank stores and ending with 0. The
 * salt is not passed as an argument but left in the global login_salt, so it has to be drawn
 * before the button can be pressed.
 */
#include "session/ui/hatching.h"

#include <wx/sizer.h>

#include "common/messages.h"
#include "common/secure.h"
#include "keys/key_change.h"
#include "session/process_state.h"
#include "session/session_files.h"
#include "session/session_guard.h"

const long hatching::ID_STATICTEXT3 = wxNewId();
const long hatching::ID_STATICTEXT4 = wxNewId();
const long hatching::ID_STATICTEXT1 = wxNewId();
const long hatching::ID_TEXTCTRL1 = wxNewId();
const long hatching::ID_STATICTEXT2 = wxNewId();
const long hatching::ID_TEXTCTRL2 = wxNewId();
const long hatching::ID_STATICTEXT5 = wxNewId();
const long hatching::ID_SALT_INI = wxNewId();
const long hatching::ID_BUTTON1 = wxNewId();

hatching::hatching(wxWindow* parent, wxWindowID id) {
  Create(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
         wxT("id"));
  SetBackgroundColour(wxColour(222, 177, 177));
  wxFlexGridSizer* grid = new wxFlexGridSizer(0, 2, 0, 0);
  const int flags = wxALL | wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL;

  StaticText3 = new wxStaticText(this, ID_STATICTEXT3, tr("Select a passphrase"), wxDefaultPosition,
                                 wxDefaultSize, 0, wxT("ID_STATICTEXT3"));
  StaticText3->SetFont(wxFont(13, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
  grid->Add(StaticText3, 1, flags, 5);
  StaticText4 = new wxStaticText(this, ID_STATICTEXT4, tr("Make it long, less than 14 chars is reckless!"),
                                 wxDefaultPosition, wxDefaultSize, 0, wxT("ID_STATICTEXT4"));
  StaticText4->SetFont(wxFont(11, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
  StaticText4->SetForegroundColour(wxColour(141, 15, 15));
  grid->Add(StaticText4, 1, flags, 5);
  StaticText1 = new wxStaticText(this, ID_STATICTEXT1,
                                 tr("Carefully select a fairly \nstrong login-Passphrase:"),
                                 wxDefaultPosition, wxDefaultSize, 0, wxT("ID_STATICTEXT1"));
  grid->Add(StaticText1, 1, flags, 5);
  TextCtrl1 = new wxTextCtrl(this, ID_TEXTCTRL1, wxEmptyString, wxDefaultPosition, wxSize(467, 22),
                             wxTE_PASSWORD, wxDefaultValidator, wxT("ID_TEXTCTRL1"));
  grid->Add(TextCtrl1, 1, flags, 5);
  StaticText2 = new wxStaticText(this, ID_STATICTEXT2, tr("Type again:"), wxDefaultPosition,
                                 wxDefaultSize, 0, wxT("ID_STATICTEXT2"));
  grid->Add(StaticText2, 1, flags, 5);
  TextCtrl2 = new wxTextCtrl(this, ID_TEXTCTRL2, wxEmptyString, wxDefaultPosition, wxSize(467, 22),
                             wxTE_PASSWORD | wxTE_PROCESS_ENTER, wxDefaultValidator,
                             wxT("ID_TEXTCTRL2"));
  grid->Add(TextCtrl2, 1, flags, 5);
  StaticText5 = new wxStaticText(this, ID_STATICTEXT5, tr("Salt in hex notation:"),
                                 wxDefaultPosition, wxDefaultSize, 0, wxT("ID_STATICTEXT5"));
  grid->Add(StaticText5, 1, flags, 5);
  SaltIni = new wxTextCtrl(this, ID_SALT_INI, wxEmptyString, wxDefaultPosition, wxSize(466, 22), 0,
                           wxDefaultValidator, wxT("ID_SALT_INI"));
  grid->Add(SaltIni, 1, flags, 5);
  Button1 = new wxButton(this, ID_BUTTON1, tr("Hatch and imprint"), wxDefaultPosition, wxDefaultSize,
                         0, wxDefaultValidator, wxT("ID_BUTTON1"));
  Button1->SetBackgroundColour(wxColour(174, 245, 182));
  grid->Add(Button1, 1, flags, 5);
  SetSizer(grid);
  grid->Fit(this);
  grid->SetSizeHints(this);
  TextCtrl1->SetFocus();

  Bind(wxEVT_BUTTON, &hatching::OnHatch, this, ID_BUTTON1);
  // Enter in the repeat field hatches too; the wxTE_PROCESS_ENTER style of that field is what
  // makes wxWidgets send the event.
  Bind(wxEVT_TEXT_ENTER, &hatching::OnHatch, this, ID_TEXTCTRL2);

  // The salt files are written with the hatch itself, together with the
  // stores and the check file.
  login_salt.makerandom(32);
  // The field only shows the salt. OnHatch does not read it back, so login_salt stays the one
  // source.
  SaltIni->SetValue(wxString::FromUTF8(ward::session::salt_text(login_salt).c_str()));
}

hatching::~hatching() = default;

void hatching::OnHatch(wxCommandEvent&) {
  wxString first = TextCtrl1->GetValue();
  wxString second = TextCtrl2->GetValue();
  // On a mismatch the fields keep their text, so the user can correct one entry and press again.
  if (first != second) {
    ward::wipe(first);
    ward::wipe(second);
    info_box(tr("two passphrase entries dont match"));
    return;
  }
  // Two empty entries are equal and get past the comparison above, so the empty case needs a test
  // of its own.
  const bool empty = first.empty();
  // Overwrites the text held by the controls. From here on the method works with first alone, and
  // second, being equal to it, can be wiped at once.
  TextCtrl1->SetValue(ward::passphrase_filler);
  TextCtrl2->SetValue(ward::passphrase_filler);
  ward::wipe(second);
  // Ends the dialog before hatch_with() is called, so an empty passphrase never reaches the
  // stores. Unlike in the passphrase change dialog, the user cannot insist on it.
  if (empty) {
    info_box(tr("empty passphrase\nerror recoding file structure\n no changes and exiting."));
    EndModal(0);
    return;
  }
  const ward::session::hatch_outcome got = ward::session::hatch_with(first);
  // Wiped right after its only use, because the questions below may keep this method waiting for
  // the user for a long time.
  ward::wipe(first);
  switch (got) {
    case ward::session::hatch_outcome::key_failed:
      return;  // the dialog stays open
    case ward::session::hatch_outcome::hatched:
      // The hatch is already done at this point. Declining the key pair or cancelling the name
      // question skips only the key pair, and the dialog ends with 1 in either case.
      if (ask_yes_no(tr("Should a new private/public keypair be generated ?"))) {
        wxString holder;
        if (ask_input(tr("Please give the name, by which your comm-partners will refer to you."),
                      holder))
          ward::session::make_first_keypair(holder);
      }
      EndModal(1);
      return;
    // Goes on to the repair question below the switch; the other two outcomes have returned by
    // then.
    case ward::session::hatch_outcome::probe_failed:
      break;
  }
  // Both answers end the dialog with 0, so the caller cannot tell from the result whether blank
  // stores were written.
  if (!ask_yes_no(tr("Secret files seem damaged or missing\n overwrite with blank(OK) or Cancel?"))) {
    info_box(tr("error recoding file structure\n no changes and exiting"));
    EndModal(0);
    return;
  }
  ward::session::blank_missing_stores();
  // Armed as after a hatch; start-up still ends here (the next start hatches).
  ward::session::arm_session();
  EndModal(0);
}
