/*
 * Runs the passphrase change as a modal dialog. The constructor builds and binds the controls,
 * OnChangeSalt puts a new salt into the disabled salt field, and OnDoChange gathers the entries,
 * compares the two new ones and hands old, new, salt and factor to change_passphrase(). Once the
 * dialog is open, the salt is taken from the field's text and not from login_salt. The outcome
 * sets the modal result, and an outcome that is neither a change nor a refused recoding leaves the
 * dialog open.
 */
#include "session/ui/changPasphr.h"

#include <wx/sizer.h>

#include "common/messages.h"
#include "common/secure.h"
#include "common/ui/thrower.h"
#include "longnumber/longnumber.h"
#include "keys/key_change.h"
#include "session/process_state.h"
#include "session/session_files.h"
#include "session/session_state.h"

const long changPasphr::ID_BUTTON1 = wxNewId();
const long changPasphr::ID_STATICTEXT1 = wxNewId();
const long changPasphr::ID_TEXTCTRL1 = wxNewId();
const long changPasphr::ID_STATICTEXT2 = wxNewId();
const long changPasphr::ID_TEXTCTRL2 = wxNewId();
const long changPasphr::ID_STATICTEXT3 = wxNewId();
const long changPasphr::ID_TEXTCTRL3 = wxNewId();
const long changPasphr::ID_BUTTON2 = wxNewId();
const long changPasphr::ID_BUTTON3 = wxNewId();
const long changPasphr::ID_STATICTEXT5 = wxNewId();
const long changPasphr::ID_TEXTCTRL5 = wxNewId();
const long changPasphr::ID_STATICTEXT4 = wxNewId();
const long changPasphr::ID_SPINCTRL1 = wxNewId();

// The factor the login accepts from salt.txt.
static constexpr int max_stretch_factor = 400;

changPasphr::changPasphr(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size) {
  // The guard is asked before the window exists, but its answer is used only after Create, since a
  // constructor cannot return a refusal.
  const bool allowed = check_activity();
  Create(parent, id, wxEmptyString, pos, size, wxDEFAULT_DIALOG_STYLE, wxT("id"));
  // Refused by the guard: the modal run ends at once with 0.
  if (!allowed) CallAfter([this] {
      // ShowModal cannot have started while the constructor runs, so the end is queued as an
      // event. If that event is handled outside a modal run, EndModal must not be called.
      if (IsModal()) EndModal(0);
    });
  wxFlexGridSizer* grid = new wxFlexGridSizer(0, 2, 0, 0);
  const int flags = wxALL | wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL;
  auto label = [&](long lid, const wxString& text, const char* name) {
    grid->Add(new wxStaticText(this, lid, text, wxDefaultPosition, wxDefaultSize, 0,
                               wxString::FromUTF8(name)),
              1, flags, 5);
  };
  // Adds the field to the grid as well as building it, so the order of the calls below fixes the
  // layout: each label is followed by its field.
  auto entry = [&](long eid, long style, const char* name) {
    wxTextCtrl* t = new wxTextCtrl(this, eid, wxEmptyString, wxDefaultPosition, wxSize(300, -1),
                                   style, wxDefaultValidator, wxString::FromUTF8(name));
    grid->Add(t, 1, flags | wxEXPAND, 5);
    return t;
  };
  Button1 = new wxButton(this, ID_BUTTON1, tr("Cancel/exit"), wxDefaultPosition, wxDefaultSize, 0,
                         wxDefaultValidator, wxT("ID_BUTTON1"));
  grid->Add(Button1, 1, flags, 5);
  // An empty cell beside the cancel button; without it the first label would land in the second
  // column and every later pair would be shifted.
  grid->Add(-1, -1, 1, flags, 5);
  label(ID_STATICTEXT1, tr("Type old Passphrase:"), "ID_STATICTEXT1");
  TextCtrl1 = entry(ID_TEXTCTRL1, wxTE_PASSWORD, "ID_TEXTCTRL1");
  label(ID_STATICTEXT2, tr("New Passphrase:"), "ID_STATICTEXT2");
  TextCtrl2 = entry(ID_TEXTCTRL2, wxTE_PASSWORD, "ID_TEXTCTRL2");
  label(ID_STATICTEXT3, tr("Type Again:"), "ID_STATICTEXT3");
  TextCtrl3 = entry(ID_TEXTCTRL3, wxTE_PASSWORD | wxTE_PROCESS_ENTER, "ID_TEXTCTRL3");
  Button2 = new wxButton(this, ID_BUTTON2, tr("Do Change"), wxDefaultPosition, wxDefaultSize, 0,
                         wxDefaultValidator, wxT("ID_BUTTON2"));
  grid->Add(Button2, 1, flags, 5);
  Button3 = new wxButton(this, ID_BUTTON3, tr("Change Salt"), wxDefaultPosition, wxDefaultSize, 0,
                         wxDefaultValidator, wxT("ID_BUTTON3"));
  grid->Add(Button3, 1, flags, 5);
  label(ID_STATICTEXT5, tr("Salt:"), "ID_STATICTEXT5");
  TextCtrl5 = entry(ID_TEXTCTRL5, 0, "ID_TEXTCTRL5");
  // Starts with the salt in use, so a change made without "Change Salt" passes the same salt on.
  TextCtrl5->SetValue(wxString::FromUTF8(ward::session::salt_text(login_salt).c_str()));
  // Typing is blocked, but GetValue still returns the text for OnDoChange.
  TextCtrl5->Disable();
  label(ID_STATICTEXT4, tr("Stretch factor:"), "ID_STATICTEXT4");
  SpinCtrl1 = new wxSpinCtrl(this, ID_SPINCTRL1, wxT("1"), wxDefaultPosition, wxDefaultSize,
                             wxSP_ARROW_KEYS, 1, max_stretch_factor, 1, wxT("ID_SPINCTRL1"));
  SpinCtrl1->SetValue(stretch_factor);
  grid->Add(SpinCtrl1, 1, flags, 5);
  SetSizer(grid);
  grid->Fit(this);
  grid->SetSizeHints(this);
  TextCtrl1->SetFocus();

  Bind(wxEVT_BUTTON, &changPasphr::OnCancel, this, ID_BUTTON1);
  ward::escape_presses(this, ID_BUTTON1);
  Bind(wxEVT_BUTTON, &changPasphr::OnDoChange, this, ID_BUTTON2);
  // Enter in the repeat field acts like "Do Change". The text control sends this event only
  // because it was given wxTE_PROCESS_ENTER.
  Bind(wxEVT_TEXT_ENTER, &changPasphr::OnDoChange, this, ID_TEXTCTRL3);
  Bind(wxEVT_BUTTON, &changPasphr::OnChangeSalt, this, ID_BUTTON3);
}

changPasphr::~changPasphr() = default;

void changPasphr::OnCancel(wxCommandEvent&) { EndModal(0); }

void changPasphr::OnChangeSalt(wxCommandEvent&) {
  // The new salt goes into a local number and from there only into the field. login_salt is left
  // alone here, so cancelling the dialog drops the new salt.
  longnumber salt(8);
  salt.makerandom(32);
  TextCtrl5->SetValue(wxString::FromUTF8(ward::session::salt_text(salt).c_str()));
}

void changPasphr::OnDoChange(wxCommandEvent&) {
  wxString fresh = TextCtrl2->GetValue();
  wxString again = TextCtrl3->GetValue();
  wxString old = TextCtrl1->GetValue();
  const wxString salt = TextCtrl5->GetValue();
  const int factor = SpinCtrl1->GetValue();
  // Has to run on each way out of this method, because the three strings hold passphrases.
  auto forget = [&] {
    ward::wipe(fresh);
    ward::wipe(again);
    ward::wipe(old);
  };
  // Only the first new entry is tested. If it is empty and the repeat is not, the user gets the
  // question first and the mismatch message after it.
  if (fresh.empty()) {
    if (!ask_yes_no(tr("Do you really want an empty password??\nThis would be very unusual!"))) {
      show_message(tr("Aborting ..try again"), 2);
      forget();
      return;
    }
    info_box(tr("Well then, so be it.....\ndon't complain to me later!"));
  }
  if (fresh != again) {
    info_box(tr("two new passphrase entries dont match"));
    forget();
    return;
  }
  const ward::session::change_outcome got =
      ward::session::change_passphrase(old, fresh, salt, factor);
  // Wiped before the outcome is looked at, so success and failure alike leave no text in these
  // strings.
  forget();
  if (got == ward::session::change_outcome::changed) EndModal(1);
  if (got == ward::session::change_outcome::recode_refused) EndModal(0);
}
