/*
 * Lets the user pick a file, a key and a hash and creates one signature or several through the
 * signing session `work`. The handlers read the controls, pass the values to `work` inside
 * run_long and then show the current key again. A repeating timer counts idle time in tick_count
 * and ends the dialog past the limit; `busy` holds that off while a handler is at work, so a
 * handler that sets it must clear it on its way out. The modal result is 1 for the cancel button
 * and 0 for a refusal, a failed session check or a timeout.
 */
#include "signing/ui/sign_ellip.h"

#include <wx/dnd.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "common/files.h"
#include "common/messages.h"
#include "common/responder.h"
#include "common/ui/thrower.h"
#include "keys/ui/ellky_load1.h"
#include "session/process_state.h"
#include "session/session_guard.h"
#include "session/session_state.h"
#include "common/ui/drop_files.h"
#include "signing/signature_file.h"

// The ids are drawn at program start in this order and have no fixed values. The constructor uses
// them to create the controls and to bind their handlers.
const long sign_ellip::ID_BUTTON4 = wxNewId();
const long sign_ellip::ID_STATICTEXT1 = wxNewId();
const long sign_ellip::ID_CHECKBOX1 = wxNewId();
const long sign_ellip::ID_STATICTEXT2 = wxNewId();
const long sign_ellip::ID_TEXTCTRL1 = wxNewId();
const long sign_ellip::ID_BUTTON1 = wxNewId();
const long sign_ellip::ID_STATICTEXT3 = wxNewId();
const long sign_ellip::ID_TEXTCTRL2 = wxNewId();
const long sign_ellip::ID_BUTTON2 = wxNewId();
const long sign_ellip::ID_STATICTEXT5 = wxNewId();
const long sign_ellip::ID_TEXTCTRL5 = wxNewId();
const long sign_ellip::ID_STATICTEXT6 = wxNewId();
const long sign_ellip::ID_STATICTEXT4 = wxNewId();
const long sign_ellip::ID_STATICBITMAP1 = wxNewId();
const long sign_ellip::ID_CHOICE1 = wxNewId();
const long sign_ellip::ID_TEXTCTRL3 = wxNewId();
const long sign_ellip::ID_BUTTON3 = wxNewId();
const long sign_ellip::ID_BUTTON5 = wxNewId();
const long sign_ellip::ID_TEXTCTRL4 = wxNewId();

namespace {

// The count must exceed the limit, so the dialog ends on the 31st tick: 31 times 6 s, about 186 s
// after the start if nothing sets the count in between.
constexpr int tick_ms = 6000;
constexpr int tick_limit = 30;

wxStaticText* label(wxWindow* parent, long id, const wxString& text, const wxString& name) {
  return new wxStaticText(parent, id, text, wxDefaultPosition, wxDefaultSize, 0, name);
}

wxButton* button(wxWindow* parent, long id, const wxString& text, const wxString& name) {
  return new wxButton(parent, id, text, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, name);
}

// Creates an empty text field. The fields passed `false` only display key and domain data; they
// cannot be edited, but show_key can still fill them.
wxTextCtrl* field(wxWindow* parent, long id, const wxString& name, bool enabled,
                  const wxSize& size = wxDefaultSize) {
  wxTextCtrl* t = new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, size, 0,
                                 wxDefaultValidator, name);
  t->Enable(enabled);
  return t;
}

}  // namespace

// The timer callback is stored before the window exists, which works because the timer is started
// only after the controls are built. A refused opening returns before Create, leaving no window
// and no usable control pointers, so such an object may only be asked for ShowModal and destroyed.
sign_ellip::sign_ellip(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : Timer1([this] { OnTimer(); }) {
  if (!check_activity()) {
    refused_ = true;
    return;
  }
  tick_count = 0;
  // Held until the last line of the constructor, so that no tick can end the dialog while it is
  // being set up.
  busy = 1;
  Create(parent, id, wxEmptyString, pos, size, wxDEFAULT_DIALOG_STYLE, wxT("id"));
  SetBackgroundColour(wxColour(248, 226, 226));
  // Three columns, filled in the order of the Add calls. The label with two lines opens the fifth
  // row, and the first cells of the next two rows are TextCtrl3 and TextCtrl4, so the system
  // domain stands above the key domain as the label says.
  wxFlexGridSizer* grid = new wxFlexGridSizer(0, 3, 0, 0);
  Button4 = button(this, ID_BUTTON4, tr("Cancel/Exit"), wxT("ID_BUTTON4"));
  Button4->SetBackgroundColour(wxColour(249, 175, 175));
  grid->Add(Button4, 1, wxALL | wxALIGN_CENTER, 5);
  StaticText1 = label(this, ID_STATICTEXT1, tr("VIDA Sign File"), wxT("ID_STATICTEXT1"));
  StaticText1->SetFont(ward::sans_font(16));
  grid->Add(StaticText1, 1, wxALL | wxALIGN_CENTER, 5);
  CheckBox1 = new wxCheckBox(this, ID_CHECKBOX1, tr("Deterministic Signature"), wxDefaultPosition,
                             wxDefaultSize, 0, wxDefaultValidator, wxT("ID_CHECKBOX1"));
  CheckBox1->SetValue(false);
  grid->Add(CheckBox1, 1, wxALL | wxALIGN_CENTER, 5);
  StaticText2 = label(this, ID_STATICTEXT2, tr("File to Sign:"), wxT("ID_STATICTEXT2"));
  grid->Add(StaticText2, 1, wxALL | wxALIGN_CENTER, 5);
  TextCtrl1 = field(this, ID_TEXTCTRL1, wxT("ID_TEXTCTRL1"), true, wxSize(452, 25));
  grid->Add(TextCtrl1, 1, wxALL | wxEXPAND, 5);
  Button1 = button(this, ID_BUTTON1, tr("Select File"), wxT("ID_BUTTON1"));
  grid->Add(Button1, 1, wxALL | wxALIGN_CENTER, 5);
  StaticText3 = label(this, ID_STATICTEXT3, tr("VIDA-Key ID: "), wxT("ID_STATICTEXT3"));
  grid->Add(StaticText3, 1, wxALL | wxALIGN_CENTER, 5);
  TextCtrl2 = field(this, ID_TEXTCTRL2, wxT("ID_TEXTCTRL2"), false);
  TextCtrl2->SetForegroundColour(wxColour(128, 0, 0));
  grid->Add(TextCtrl2, 1, wxALL | wxEXPAND, 5);
  Button2 = button(this, ID_BUTTON2, tr("Select other Key"), wxT("ID_BUTTON2"));
  grid->Add(Button2, 1, wxALL | wxALIGN_CENTER, 5);
  StaticText5 = label(this, ID_STATICTEXT5, tr("Full Name:"), wxT("ID_STATICTEXT5"));
  grid->Add(StaticText5, 1, wxALL | wxALIGN_CENTER, 5);
  TextCtrl5 = field(this, ID_TEXTCTRL5, wxT("ID_TEXTCTRL5"), false);
  grid->Add(TextCtrl5, 1, wxALL | wxEXPAND, 5);
  StaticText6 = label(this, ID_STATICTEXT6, tr("Select Hash"), wxT("ID_STATICTEXT6"));
  grid->Add(StaticText6, 1, wxALL | wxALIGN_CENTER, 5);
  StaticText4 = label(this, ID_STATICTEXT4, tr("Current System Domain \nKey Domain"), wxT("ID_STATICTEXT4"));
  StaticText4->SetFont(ward::sans_font(7));
  grid->Add(StaticText4, 1, wxALL | wxALIGN_CENTER, 5);
  wxBitmap picture;
  {
    // Keeps a missing or unreadable picture from raising a log message; the dialog then shows an
    // empty bitmap. The inner block limits the silence to this load.
    wxLogNull quiet;
    wxImage img;
    if (img.LoadFile(wxT("unterschrift.png"), wxBITMAP_TYPE_PNG)) picture = wxBitmap(img);
  }
  StaticBitmap1 = new wxStaticBitmap(this, ID_STATICBITMAP1, picture, wxDefaultPosition,
                                     wxDefaultSize, 0, wxT("ID_STATICBITMAP1"));
  grid->Add(StaticBitmap1, 1, wxALL | wxALIGN_CENTER, 5);
  Choice1 = new wxChoice(this, ID_CHOICE1, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                         wxDefaultValidator, wxT("ID_CHOICE1"));
  // The handlers pass the selected position on as the hash, so the items must stay in the order of
  // this table, without sorting or extra entries.
  for (const auto& h : ward::signing::sign_hash_choice) Choice1->Append(tr(h.label));
  Choice1->SetSelection(1);
  grid->Add(Choice1, 1, wxALL | wxALIGN_CENTER, 5);
  TextCtrl3 = field(this, ID_TEXTCTRL3, wxT("ID_TEXTCTRL3"), false);
  grid->Add(TextCtrl3, 1, wxALL | wxEXPAND, 5);
  Button3 = button(this, ID_BUTTON3, tr("Create Signature"), wxT("ID_BUTTON3"));
  Button3->SetBackgroundColour(wxColour(160, 230, 160));
  grid->Add(Button3, 1, wxALL | wxALIGN_CENTER, 5);
  Button5 = button(this, ID_BUTTON5, tr("Multiple Signatures"), wxT("ID_BUTTON5"));
  Button5->SetBackgroundColour(wxColour(160, 190, 240));
  grid->Add(Button5, 1, wxALL | wxALIGN_CENTER, 5);
  TextCtrl4 = field(this, ID_TEXTCTRL4, wxT("ID_TEXTCTRL4"), false);
  grid->Add(TextCtrl4, 1, wxALL | wxEXPAND, 5);
  SetSizer(grid);
  grid->Fit(this);
  grid->SetSizeHints(this);

  Timer1.start(tick_ms, false);
  Bind(wxEVT_BUTTON, &sign_ellip::OnCancel, this, ID_BUTTON4);
  ward::escape_presses(this, ID_BUTTON4);
  Bind(wxEVT_BUTTON, &sign_ellip::OnSelectFile, this, ID_BUTTON1);
  Bind(wxEVT_BUTTON, &sign_ellip::OnSelectKey, this, ID_BUTTON2);
  Bind(wxEVT_BUTTON, &sign_ellip::OnCreateSignature, this, ID_BUTTON3);
  Bind(wxEVT_BUTTON, &sign_ellip::OnMultipleSignatures, this, ID_BUTTON5);
  TextCtrl1->SetDropTarget(new ward::drop_files([this](const wxArrayString& f) { OnDropFile(f); }));

  work.open();
  // Comes after work.open() so that the fields show the current key as opening left it. The
  // preselected hash is likewise set only now and replaces the provisional item 1.
  show_key();
  Choice1->SetSelection(ward::signing::sign_hash_preselect(shown_hash_index()));
  busy = 0;
}

// The timer's callback holds this object's pointer, so the timer is stopped before the members go.
sign_ellip::~sign_ellip() { Timer1.stop(); }

int sign_ellip::ShowModal() {
  if (refused_) return 0;
  return wxDialog::ShowModal();
}

void sign_ellip::show_key() {
  TextCtrl3->ChangeValue(current_domain.name);
  TextCtrl2->ChangeValue(current_privkey.id);
  TextCtrl5->ChangeValue(current_privkey.holder);
  TextCtrl4->ChangeValue(current_privkey.domain_name);
}

void sign_ellip::OnCancel(wxCommandEvent&) {
  Timer1.stop();
  work.discard_thread();
  EndModal(1);
}

// An empty path leaves the field and sign_work_path as they were. `busy` is set because a file
// chooser runs its own event loop, in which ticks can still arrive.
void sign_ellip::OnSelectFile(wxCommandEvent&) {
  busy = 1;
  const wxString path = ward::current_responder().choose_file(
      tr("Open a file for signing"), ward::signing::start_folder(), wxEmptyString, wxT("*"), ward::fd_open);
  if (!path.empty()) {
    TextCtrl1->SetValue(path);
    sign_work_path = ward::signing::folder_of(path);
  }
  busy = 0;
}

void sign_ellip::OnDropFile(const wxArrayString& files) {
  wxString path;
  if (!ward::accept_dropped_file(files, path)) return;
  TextCtrl1->Clear();
  TextCtrl1->SetValue(path);
  sign_work_path = ward::signing::folder_of(path);
}

void sign_ellip::OnSelectKey(wxCommandEvent&) {
  if (!check_activity()) {
    EndModal(0);
    return;
  }
  busy = 1;
  {
    // The key dialog is modal on top of this one. Without `busy`, a tick in its event loop could
    // end this dialog underneath it. Its result is not examined, so the key is shown and
    // key_selected() is called after a cancelled selection too.
    ellky_load1 select(this);
    select.ShowModal();
  }
  show_key();
  work.key_selected();
  busy = 0;
}

// Reads file, hash and mode from the controls before the job starts, so the job works with the
// values as they were at the click and needs no control. The lambda refers to these locals, so
// run_long must not return before the job is done.
void sign_ellip::OnCreateSignature(wxCommandEvent&) {
  if (!check_activity()) {
    EndModal(0);
    return;
  }
  busy = 1;
  const wxString field = TextCtrl1->GetValue();
  const int hash = Choice1->GetSelection();
  const bool deterministic = CheckBox1->GetValue();
  int signed_one = 0;
  ward::current_responder().run_long(
      [&] { signed_one = work.create_signature(field, hash, deterministic); });
  // A signature sets the count to 10, whatever it was, which leaves 21 ticks or about 126 s. After
  // a failure the count stands, and if it passed 30 during the job, the next tick ends the dialog.
  if (signed_one) tick_count = 10;
  show_key();  // a reloaded key shows
  busy = 0;
}

// Works like OnCreateSignature, but the file field is not read: sign_several gets only the hash,
// the mode and the result object. A true return sets the tick count in the same way.
void sign_ellip::OnMultipleSignatures(wxCommandEvent&) {
  if (!check_activity()) {
    EndModal(0);
    return;
  }
  busy = 1;
  ward::signing::several_result result;
  const int hash = Choice1->GetSelection();
  const bool deterministic = CheckBox1->GetValue();
  bool signed_all = false;
  ward::current_responder().run_long(
      [&] { signed_all = work.sign_several(hash, deterministic, result); });
  if (signed_all) tick_count = 10;
  show_key();
  busy = 0;
}

void sign_ellip::OnTimer() {
  ++tick_count;
  // Ticks are counted while `busy` too, so a long operation only postpones the end: the first tick
  // after it closes the dialog if the count is over the limit.
  if (tick_count <= tick_limit || busy) return;
  Timer1.stop();
  if (work.thread_present) {
    show_message(tr("Timeout"), 2);
    work.discard_thread();
  }
  // Stands outside the test above, so the session is disarmed on every timeout, with or without a
  // thread to discard.
  disarm();
  // EndModal may only be called while the dialog is modal; a tick can also arrive before ShowModal
  // or after another handler has ended it.
  if (IsModal()) EndModal(0);
}
