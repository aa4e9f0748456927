/*
 * Edits a partner's public key through five text fields backed by the private record working_. The
 * constructor copies the session's current key into working_, and fill_fields shows it; import and
 * retrieval change working_ first and refresh the fields afterwards. Typed text stays in the
 * controls until OnSaveLocally hands it over. Each of the three actions asks guard, and retrieval
 * does so only after the picker has closed.
 */
#include "keys/ui/LoadSave_ell_pub.h"

#include <wx/sizer.h>

#include "common/messages.h"
#include "common/responder.h"
#include "common/ui/thrower.h"
#include "keys/partner_key.h"
#include "keys/ui/LoadEllKey.h"
#include "session/session_guard.h"
#include "session/session_state.h"

const long LoadSave_ell_pub::ID_BUTTON4 = wxNewId();
const long LoadSave_ell_pub::ID_STATICTEXT1 = wxNewId();
const long LoadSave_ell_pub::ID_STATICTEXT2 = wxNewId();
const long LoadSave_ell_pub::ID_STATICTEXT3 = wxNewId();
const long LoadSave_ell_pub::ID_STATICTEXT4 = wxNewId();
const long LoadSave_ell_pub::ID_TEXTCTRL1 = wxNewId();
const long LoadSave_ell_pub::ID_TEXTCTRL2 = wxNewId();
const long LoadSave_ell_pub::ID_TEXTCTRL3 = wxNewId();
const long LoadSave_ell_pub::ID_STATICTEXT5 = wxNewId();
const long LoadSave_ell_pub::ID_TEXTCTRL4 = wxNewId();
const long LoadSave_ell_pub::ID_STATICTEXT6 = wxNewId();
const long LoadSave_ell_pub::ID_TEXTCTRL5 = wxNewId();
const long LoadSave_ell_pub::ID_BUTTON1 = wxNewId();
const long LoadSave_ell_pub::ID_BUTTON2 = wxNewId();
const long LoadSave_ell_pub::ID_BUTTON3 = wxNewId();

LoadSave_ell_pub::LoadSave_ell_pub(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                   const wxSize& size) {
  // Asked before anything else, but the window is still built in full; a refusal leaves the fields
  // blank and makes ShowModal return at once.
  refused_ = !check_activity();
  Create(parent, id, wxEmptyString, pos, size, wxDEFAULT_DIALOG_STYLE, wxT("id"));
  SetBackgroundColour(wxColour(204, 249, 204));
  // Three cells make a row, filled in the order of the calls. The spacers complete rows that hold
  // only two controls: the heading row, the Ax row and the Ay row. Without one of them every later
  // control would move up a cell.
  wxFlexGridSizer* grid = new wxFlexGridSizer(0, 3, 0, 0);
  // Sets the font before the sizer is fitted, so the font counts in the measured size. It returns
  // the window so that callers can chain a colour call.
  auto place = [&](wxWindow* w, int points) {
    w->SetFont(ward::sans_font(points));
    grid->Add(w, 1, wxALL | wxALIGN_CENTER, 5);
    return w;
  };
  auto button = [&](long cid, const char* label, const char* name, int points) {
    return place(new wxButton(this, cid, tr(label), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, wxString::FromUTF8(name)),
                 points);
  };
  auto text = [&](long cid, const char* label, const char* name, int points) {
    return place(new wxStaticText(this, cid, tr(label), wxDefaultPosition, wxDefaultSize, 0,
                                  wxString::FromUTF8(name)),
                 points);
  };
  auto field = [&](long cid, const char* name, int points) {
    wxTextCtrl* t = new wxTextCtrl(this, cid, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                   0, wxDefaultValidator, wxString::FromUTF8(name));
    // The result of place is only a wxWindow pointer, so the typed pointer is returned instead;
    // the members need it to read and set text.
    place(t, points);
    return t;
  };
  button(ID_BUTTON4, "Cance/Exit", "ID_BUTTON4", 11)->SetBackgroundColour(wxColour(242, 174, 174));
  text(ID_STATICTEXT1, "Load/Save extern public elliptic key", "ID_STATICTEXT1", 14)
      ->SetForegroundColour(wxColour(14, 163, 40));
  grid->AddStretchSpacer(1);
  text(ID_STATICTEXT2, "ID:", "ID_STATICTEXT2", 8);
  text(ID_STATICTEXT3, "Name:", "ID_STATICTEXT3", 8);
  text(ID_STATICTEXT4, "Domain Name:", "ID_STATICTEXT4", 8);
  IdField = field(ID_TEXTCTRL1, "ID_TEXTCTRL1", 8);
  NameField = field(ID_TEXTCTRL2, "ID_TEXTCTRL2", 8);
  DomainField = field(ID_TEXTCTRL3, "ID_TEXTCTRL3", 7);
  text(ID_STATICTEXT5, "Ax:", "ID_STATICTEXT5", 8);
  AxField = field(ID_TEXTCTRL4, "ID_TEXTCTRL4", 7);
  grid->AddStretchSpacer(1);
  text(ID_STATICTEXT6, "Ay:", "ID_STATICTEXT6", 8);
  AyField = field(ID_TEXTCTRL5, "ID_TEXTCTRL5", 7);
  grid->AddStretchSpacer(1);
  button(ID_BUTTON1, "Save Locally", "ID_BUTTON1", 8);
  button(ID_BUTTON2, "Retrieve Locally", "ID_BUTTON2", 8);
  button(ID_BUTTON3, "Import from File", "ID_BUTTON3", 8);
  SetSizer(grid);
  grid->Fit(this);
  grid->SetSizeHints(this);

  Bind(wxEVT_BUTTON, &LoadSave_ell_pub::OnSaveLocally, this, ID_BUTTON1);
  Bind(wxEVT_BUTTON, &LoadSave_ell_pub::OnRetrieveLocally, this, ID_BUTTON2);
  Bind(wxEVT_BUTTON, &LoadSave_ell_pub::OnImportFromFile, this, ID_BUTTON3);
  Bind(wxEVT_BUTTON, &LoadSave_ell_pub::OnCancel, this, ID_BUTTON4);
  ward::escape_presses(this, ID_BUTTON4);

  if (refused_) return;
  // Working on a copy keeps the session's key unchanged while the user loads or edits, until a
  // handler passes a key on.
  working_.assign(ward::session::current_pubkey());
  fill_fields();
}

LoadSave_ell_pub::~LoadSave_ell_pub() = default;

int LoadSave_ell_pub::ShowModal() {
  if (refused_) return wxID_CANCEL;
  return wxDialog::ShowModal();
}

void LoadSave_ell_pub::fill_fields() {
  // ChangeValue, unlike SetValue, sends no text event, so filling the fields does not look like
  // typing. All five are overwritten, and unsaved text in them is lost.
  IdField->ChangeValue(working_.id);
  NameField->ChangeValue(working_.holder);
  DomainField->ChangeValue(working_.domain_name);
  AxField->ChangeValue(wxString::FromUTF8(hex_of(working_.q.x)));
  AyField->ChangeValue(wxString::FromUTF8(hex_of(working_.q.y)));
}

bool LoadSave_ell_pub::guard() {
  if (check_activity()) return true;
  // Close is requested only during a modal run. The caller must return at once when guard gives
  // false, since the dialog is on its way out.
  if (IsModal()) Close();
  return false;
}

void LoadSave_ell_pub::OnSaveLocally(wxCommandEvent&) {
  if (!guard()) return;
  // All five texts are passed as typed, next to working_; nothing is parsed or checked here, and
  // the dialog stays open whatever the outcome.
  ward::keys::save_partner_key(working_, IdField->GetValue(), NameField->GetValue(),
                               DomainField->GetValue(), AxField->GetValue(),
                               AyField->GetValue());
}

void LoadSave_ell_pub::OnImportFromFile(wxCommandEvent&) {
  if (!guard()) return;
  const wxString path = ward::current_responder().choose_file(
      tr("Choose a file to open"), ward::session::key_tray_dir(), wxEmptyString,
      wxT("regular pell|*.pell|anyfile|*"), ward::fd_open);
  // The fields are refreshed only after a successful import, so a failed one leaves the typed text
  // in place.
  if (ward::keys::import_partner_key(working_, path)) fill_fields();
}

void LoadSave_ell_pub::OnRetrieveLocally(wxCommandEvent&) {
  {
    // The picker writes straight into working_, which as a member outlives it. The inner block
    // destroys the picker before the key is used.
    LoadEllKey pick(this, &working_);
    pick.ShowModal();
  }
  // The picker's return value cannot tell success from cancelling, because it ends with the cancel
  // code in both cases. The content of working_ decides instead.
  if (!ward::keys::retrieved_key_usable(working_)) return;
  // Time has passed in the picker, so activity is checked again. On refusal neither the fields nor
  // the session's key change, although working_ may already hold the new key.
  if (!guard()) return;
  fill_fields();
  ward::session::current_pubkey().assign(working_);
}

void LoadSave_ell_pub::OnCancel(wxCommandEvent&) {
  if (IsModal()) EndModal(wxID_CANCEL);
}
