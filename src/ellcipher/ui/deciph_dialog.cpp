/*
 * Provides the window for deciphering a file and links it to the work done in decipher_session.
 * Choosing a file passes it to take_cipher_file and, if that succeeds, leads on to the private key
 * selector; a dropped file stops after the first step. The chosen key lives in the session's
 * current_privkey, which the three disabled fields only mirror. "Do Decipher" starts a long run,
 * and the small accessors carry that run's reads, questions and display updates over to the
 * window's thread.
 */
#include "ellcipher/ui/deciph_dialog.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/sizer.h>

#include "common/messages.h"
#include "common/responder.h"
#include "common/ui/drop_files.h"
#include "common/ui/thrower.h"
#include "ellcipher/ui/Cap_Questn.h"
#include "keys/ui/ellky_load1.h"
#include "session/process_state.h"
#include "session/session_state.h"

// Each control gets its own id because the button handlers are bound by id to the dialog, not to
// the buttons themselves.
const long deciph_dialog::ID_BUTTON3 = wxNewId();
const long deciph_dialog::ID_STATICTEXT1 = wxNewId();
const long deciph_dialog::ID_STATICTEXT2 = wxNewId();
const long deciph_dialog::ID_TEXTCTRL1 = wxNewId();
const long deciph_dialog::ID_BUTTON1 = wxNewId();
const long deciph_dialog::ID_STATICTEXT3 = wxNewId();
const long deciph_dialog::ID_BUTTON2 = wxNewId();
const long deciph_dialog::ID_STATICTEXT5 = wxNewId();
const long deciph_dialog::ID_STATICTEXT6 = wxNewId();
const long deciph_dialog::ID_STATICTEXT4 = wxNewId();
const long deciph_dialog::ID_TEXTCTRL2 = wxNewId();
const long deciph_dialog::ID_TEXTCTRL3 = wxNewId();
const long deciph_dialog::ID_TEXTCTRL4 = wxNewId();
const long deciph_dialog::ID_CHECKBOX1 = wxNewId();
const long deciph_dialog::ID_BUTTON4 = wxNewId();

namespace {
wxString name_of(const char* id) { return wxString::FromAscii(id); }
}  // namespace

deciph_dialog::deciph_dialog(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                             const wxSize& size) {
  // A constructor cannot return a refusal, so it is stored for ShowModal. The controls are still
  // built, which leaves a refused dialog a complete object that can be destroyed as usual.
  refused_at_opening_ = !guard();
  Create(parent, id, wxEmptyString, pos, size, wxDEFAULT_DIALOG_STYLE, wxT("id"));
  // Three columns, filled from left to right in the order of the calls below; each row needs three
  // cells, so gaps are filled with spacers.
  wxFlexGridSizer* grid = new wxFlexGridSizer(0, 3, 0, 0);
  const int cell = wxALL | wxALIGN_CENTER;
  auto place = [&](wxWindow* w, int points, int flags = wxALL | wxALIGN_CENTER) {
    w->SetFont(ward::sans_font(points));
    grid->Add(w, 1, flags, 5);
  };
  // Returns nothing, unlike button and field, since the labels are not touched again after layout.
  auto label = [&](long cid, const char* text, const char* name, int points,
                   int flags = wxALL | wxALIGN_CENTER, wxSize sz = wxDefaultSize, long style = 0) {
    place(new wxStaticText(this, cid, tr(text), wxDefaultPosition, sz, style, name_of(name)),
          points, flags);
  };
  auto button = [&](long cid, const char* text, const char* name, int points,
                    int flags = wxALL | wxALIGN_CENTER, wxSize sz = wxDefaultSize) {
    wxButton* b = new wxButton(this, cid, tr(text), wxDefaultPosition, sz, 0, wxDefaultValidator,
                               name_of(name));
    place(b, points, flags);
    return b;
  };
  auto field = [&](long cid, const wxString& text, const char* name, wxSize sz, int points) {
    wxTextCtrl* t = new wxTextCtrl(this, cid, text, wxDefaultPosition, sz, 0, wxDefaultValidator,
                                   name_of(name));
    place(t, points);
    return t;
  };

  Button3 = button(ID_BUTTON3, "Close/Exit", "ID_BUTTON3", 11);
  Button3->SetBackgroundColour(wxColour(245, 171, 171));
  label(ID_STATICTEXT1, "Decipher EllipseCryptFile", "ID_STATICTEXT1", 14, cell, wxSize(348, 25),
        wxALIGN_CENTRE_HORIZONTAL);
  // Fills the third cell of the title row; without it "File to decipher" would move up beside the
  // title and shift each later control by one cell.
  grid->Add(74, 20, 1, cell, 5);

  label(ID_STATICTEXT2, "File to\ndecipher", "ID_STATICTEXT2", 8,
        wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
  TextCtrl1 = field(ID_TEXTCTRL1, wxEmptyString, "ID_TEXTCTRL1", wxSize(653, 23), 7);
  Button1 = button(ID_BUTTON1, "Select File", "ID_BUTTON1", 8);

  grid->Add(20, 27, 1, cell, 5);
  label(ID_STATICTEXT3, "Select Private Key", "ID_STATICTEXT3", 11,
        wxALL | wxALIGN_BOTTOM | wxALIGN_CENTER_HORIZONTAL);
  Button2 = button(ID_BUTTON2, "Select\nprivKey\nfrom Store", "ID_BUTTON2", 8,
                   wxALL | wxALIGN_BOTTOM | wxALIGN_CENTER_HORIZONTAL);

  // Three captions make one row and the three fields below the next, so each caption stands over
  // its field only while both keep the same order.
  label(ID_STATICTEXT5, "Key ID", "ID_STATICTEXT5", 8);
  label(ID_STATICTEXT6, "Full Name", "ID_STATICTEXT6", 8);
  label(ID_STATICTEXT4, "Domain Name", "ID_STATICTEXT4", 8);

  TextCtrl2 = field(ID_TEXTCTRL2, wxEmptyString, "ID_TEXTCTRL2", wxSize(131, 26), 8);
  TextCtrl3 = field(ID_TEXTCTRL3, wxEmptyString, "ID_TEXTCTRL3", wxSize(445, 26), 8);
  // The text "domnam" stays until show_session_key puts the session key's domain in its place.
  TextCtrl4 = field(ID_TEXTCTRL4, wxT("domnam"), "ID_TEXTCTRL4", wxSize(136, 23), 7);

  CheckBox1 = new wxCheckBox(this, ID_CHECKBOX1, tr("enforce decipher only\nno automatic splicing"),
                             wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                             wxT("ID_CHECKBOX1"));
  place(CheckBox1, 7, wxALL | wxALIGN_BOTTOM | wxALIGN_CENTER_HORIZONTAL);
  Button4 = button(ID_BUTTON4, "Do Decipher", "ID_BUTTON4", 11, cell, wxSize(212, 44));
  Button4->SetBackgroundColour(wxColour(156, 179, 242));
  grid->AddStretchSpacer();

  // Disabled for the user only: show_session_key can still change their text.
  TextCtrl2->Enable(false);
  TextCtrl3->Enable(false);
  TextCtrl4->Enable(false);
  CheckBox1->SetValue(false);
  SetSizer(grid);
  grid->Fit(this);
  grid->SetSizeHints(this);

  Bind(wxEVT_BUTTON, &deciph_dialog::OnClose, this, ID_BUTTON3);
  ward::escape_presses(this, ID_BUTTON3);
  Bind(wxEVT_BUTTON, &deciph_dialog::OnSelectFile, this, ID_BUTTON1);
  Bind(wxEVT_BUTTON, &deciph_dialog::OnSelectKey, this, ID_BUTTON2);
  Bind(wxEVT_BUTTON, &deciph_dialog::OnDoDecipher, this, ID_BUTTON4);
  // The window takes ownership of the drop target and deletes it, so no pointer is kept here.
  TextCtrl1->SetDropTarget(
      new ward::drop_files([this](const wxArrayString& f) { OnDropFile(f); }));
  pars_set = 0;
}

deciph_dialog::~deciph_dialog() = default;

// A refused dialog reports a cancel without appearing, so callers need no separate test for the
// refusal.
int deciph_dialog::ShowModal() {
  if (refused_at_opening_) return wxID_CANCEL;
  return wxDialog::ShowModal();
}

// The decipherment runs on the worker of a long run: what it reads from or
// shows in the dialog is done where the dialog lives.
wxString deciph_dialog::file_field() const {
  // The text is handed back as a value, so the worker goes on with its own copy and holds no
  // reference into the control.
  return ward::on_window_thread([this] { return TextCtrl1->GetValue(); });
}

bool deciph_dialog::enforce_only() const {
  return ward::on_window_thread([this] { return CheckBox1->GetValue(); });
}

// The question is built, shown and destroyed inside the lambda, all on the window's thread. It
// uses the default single entry, so no repetition is asked for. The result is 1 with word and
// legacy filled in, or 0 with the word wiped.
int deciph_dialog::ask_cap_word(const wxString& prompt, wxString& word, bool& legacy) {
  return ward::on_window_thread([&] {
    Cap_Questn question(this, prompt, &word, &legacy);
    return question.ShowModal();
  });
}

void deciph_dialog::request_close() {
  ward::current_responder().on_window_thread([this] {
    // Without a native window there is nothing to close, so the request is dropped.
    if (GetHandle()) Close();
  });
}

// Copies id, holder and domain name from the session into the fields. Nothing flows back, so this
// has to be called again after each change of the session key.
void deciph_dialog::show_session_key() {
  ward::current_responder().on_window_thread([this] {
    TextCtrl2->ChangeValue(current_privkey.id);
    TextCtrl3->ChangeValue(current_privkey.holder);
    TextCtrl4->ChangeValue(current_privkey.domain_name);
  });
}

void deciph_dialog::OnClose(wxCommandEvent&) { Close(); }

void deciph_dialog::OnSelectFile(wxCommandEvent&) {
  if (!guard()) return;
  // The folder of the last selection wins; cryptpath serves until there has been one.
  const wxString folder = cipher_work_path.empty() ? cryptpath : cipher_work_path;
  cipher_path = ward::current_responder().choose_file(
      tr("Choose a file to decipher"), folder, wxEmptyString,
      wxString(wxFileSelectorDefaultWildcardStr), ward::fd_open);
  // The selector's result went straight into cipher_path, so an empty one has already replaced the
  // former path; the text field still shows what it held.
  if (cipher_path.empty()) {
    show_message(tr("Empty filename, aborting!"), 2);
    return;
  }
  TextCtrl1->ChangeValue(cipher_path);
  // Remembered for the next selection: after "/a/b.txt" the selector opens in "/a".
  cipher_work_path = wxFileName(cipher_path).GetPath(wxPATH_GET_VOLUME);
  // The key selector opens only if the file was taken with result 0 and the session has not
  // stopped meanwhile; the file is examined first.
  if (take_cipher_file(cipher_path) == 0 && !stopped()) select_key();
}

// accept_dropped_file reduces the drop to one path or rejects it, and a rejected drop leaves the
// field as it was. The key is left to the user's own click.
void deciph_dialog::OnDropFile(const wxArrayString& files) {
  wxString path;
  if (!ward::accept_dropped_file(files, path)) return;
  TextCtrl1->Clear();
  TextCtrl1->ChangeValue(path);
  take_cipher_file(path);
}

void deciph_dialog::select_key() {
  if (!guard()) return;
  {
    ellky_load1 select(this, -1);
    select.ShowModal();
  }
  // Done whatever the selector returned: the fields show the key the session holds now, be it new
  // or unchanged.
  show_session_key();
  key_selected();
}

void deciph_dialog::OnSelectKey(wxCommandEvent&) { select_key(); }

void deciph_dialog::OnDoDecipher(wxCommandEvent&) {
  // The qualified name is needed: this class's own OnDoDecipher, which takes an event, hides the
  // one without arguments. The lambda holds this, so the dialog must stay alive until the run has
  // ended.
  ward::current_responder().run_long([this] { decipher_session::OnDoDecipher(); });
}
