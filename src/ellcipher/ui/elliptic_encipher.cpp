/*
 * Lays out the dialog in its constructor, then works through button handlers that hand the real
 * work to the functions of encipher_op. A file picked or dropped passes through take_plain_file,
 * which fills the path and output fields; a loaded key lands in key_record and show_key copies it
 * to the fields. On encipher the path runs back: shown_fields gathers the controls into one
 * encipher_fields, and that alone goes to the long-running work. Handlers that open a chooser or
 * encipher ask guard first and stop when it refuses. cipher_work_path, cryptpath and
 * current_pubkey are shared with code outside the dialog.
 */
#include "ellcipher/ui/elliptic_encipher.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/sizer.h>

#include "common/messages.h"
#include "common/responder.h"
#include "common/ui/drop_files.h"
#include "common/ui/thrower.h"
#include "ellcipher/encipher_op.h"
#include "ellcipher/ui/Cap_Questn.h"
#include "keys/ui/LoadEllKey.h"
#include "session/process_state.h"
#include "session/session_state.h"

// The ids are drawn from the toolkit at start-up, so they are distinct but not compile-time
// constants: they cannot serve as case labels, and a value must not be kept from one run to the
// next.
const long elliptic_encipher::ID_BUTTON4 = wxNewId();
const long elliptic_encipher::ID_STATICTEXT1 = wxNewId();
const long elliptic_encipher::ID_STATICTEXT2 = wxNewId();
const long elliptic_encipher::ID_TEXTCTRL1 = wxNewId();
const long elliptic_encipher::ID_BUTTON1 = wxNewId();
const long elliptic_encipher::ID_STATICTEXT3 = wxNewId();
const long elliptic_encipher::ID_BUTTON2 = wxNewId();
const long elliptic_encipher::ID_STATICTEXT8 = wxNewId();
const long elliptic_encipher::ID_TEXTCTRL2 = wxNewId();
const long elliptic_encipher::ID_TEXTCTRL7 = wxNewId();
const long elliptic_encipher::ID_STATICTEXT9 = wxNewId();
const long elliptic_encipher::ID_TEXTCTRL3 = wxNewId();
const long elliptic_encipher::ID_BUTTON3 = wxNewId();
const long elliptic_encipher::ID_STATICTEXT4 = wxNewId();
const long elliptic_encipher::ID_TEXTCTRL4 = wxNewId();
const long elliptic_encipher::ID_NADABOX = wxNewId();
const long elliptic_encipher::ID_STATICTEXT5 = wxNewId();
const long elliptic_encipher::ID_TEXTCTRL5 = wxNewId();
const long elliptic_encipher::ID_BUTTON6 = wxNewId();
const long elliptic_encipher::ID_STATICTEXT7 = wxNewId();
const long elliptic_encipher::ID_TEXTCTRL6 = wxNewId();
const long elliptic_encipher::ID_STATICTEXT6 = wxNewId();
const long elliptic_encipher::ID_BUTTON5 = wxNewId();
const long elliptic_encipher::ID_CHOICE1 = wxNewId();

namespace {

// Placement flags for one grid cell; place adds wxALL to them, so the 5-pixel border applies on
// all four sides.
constexpr int kCentre = wxALIGN_CENTER;
constexpr int kRightMiddle = wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL;
constexpr int kLeftMiddle = wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL;
constexpr int kBottomLeft = wxALIGN_BOTTOM | wxALIGN_LEFT;
constexpr int kBottomRight = wxALIGN_BOTTOM | wxALIGN_RIGHT;
constexpr int kBottomCentre = wxALIGN_BOTTOM | wxALIGN_CENTER_HORIZONTAL;
constexpr int kTopCentre = wxALIGN_TOP | wxALIGN_CENTER_HORIZONTAL;
constexpr int kTopLeft = wxALIGN_TOP | wxALIGN_LEFT;

// Window names are plain ASCII and bypass tr, so a lookup by name works whatever the language.
wxString name_of(const char* id) { return wxString::FromAscii(id); }

}  // namespace

// The base is default-constructed and the window made by Create, which must come before any
// control because each takes this as its parent. The key is filled in last, when the fields it
// writes to exist.
elliptic_encipher::elliptic_encipher(wxWindow* parent) {
  Create(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
         wxDEFAULT_DIALOG_STYLE, wxT("id"));
  // Zero rows and three columns: the grid grows downwards, and a control's position follows only
  // from the order of the Add calls. The calls below fill 9 rows of 3, 27 cells; one added or
  // dropped without a matching empty_cell shifts everything after it.
  wxFlexGridSizer* grid = new wxFlexGridSizer(0, 3, 0, 0);
  auto place = [&](wxWindow* w, int points, int align) {
    w->SetFont(ward::sans_font(points));
    grid->Add(w, 1, wxALL | align, 5);
  };
  // A spacer that still takes up a cell, keeping the following controls in their columns.
  auto empty_cell = [&] { grid->Add(-1, -1, 1, wxALL | kCentre, 5); };
  auto label = [&](long id, const char* text, const char* name, int points, int align,
                   wxSize size = wxDefaultSize) {
    place(new wxStaticText(this, id, tr(text), wxDefaultPosition, size, 0, name_of(name)), points,
          align);
  };
  auto button = [&](long id, const char* text, const char* name, int points, int align,
                    wxSize size = wxDefaultSize) {
    wxButton* b = new wxButton(this, id, tr(text), wxDefaultPosition, size, 0, wxDefaultValidator,
                               name_of(name));
    place(b, points, align);
    return b;
  };
  // Unlike label and button, this does not translate its text, so the caller decides: "key_id"
  // goes in raw, the cipher file name prompt through tr.
  auto field = [&](long id, const wxString& text, const char* name, wxSize size, int points,
                   int align) {
    wxTextCtrl* t = new wxTextCtrl(this, id, text, wxDefaultPosition, size, 0, wxDefaultValidator,
                                   name_of(name));
    place(t, points, align);
    return t;
  };

  Button4 = button(ID_BUTTON4, "Exit/Cancel", "ID_BUTTON4", 11, kCentre);
  Button4->SetBackgroundColour(wxColour(232, 163, 163));
  label(ID_STATICTEXT1, "Elliptic Encipher", "ID_STATICTEXT1", 15, kCentre, wxSize(232, 36));
  empty_cell();

  label(ID_STATICTEXT2, "File to enciph:", "ID_STATICTEXT2", 8, kRightMiddle);
  TextCtrl1 = field(ID_TEXTCTRL1, wxEmptyString, "ID_TEXTCTRL1", wxSize(565, 23), 7, kCentre);
  Button1 = button(ID_BUTTON1, "Select File", "ID_BUTTON1", 8, kCentre);

  empty_cell();
  label(ID_STATICTEXT3, "Public Key of Recipient", "ID_STATICTEXT3", 11, kBottomLeft);
  Button2 = button(ID_BUTTON2, "Load_Ext_Key\n from store", "ID_BUTTON2", 8, kTopCentre);

  label(ID_STATICTEXT8, "Key ID:", "ID_STATICTEXT8", 8, kRightMiddle);
  // This text and those of the domain and name fields are placeholders; show_key overwrites them
  // before the constructor ends.
  TextCtrl2 = field(ID_TEXTCTRL2, wxT("key_id"), "ID_TEXTCTRL2", wxSize(235, 23), 8, kLeftMiddle);
  TextCtrl2->SetBackgroundColour(wxColour(191, 248, 203));
  TextCtrl7 = field(ID_TEXTCTRL7, wxT("Domnam"), "ID_TEXTCTRL7", wxSize(88, 20), 7, kCentre);

  label(ID_STATICTEXT9, "Full Name:", "ID_STATICTEXT9", 8, kRightMiddle);
  TextCtrl3 = field(ID_TEXTCTRL3, wxT("fullnam"), "ID_TEXTCTRL3", wxSize(430, 23), 8, kTopLeft);
  TextCtrl3->SetBackgroundColour(wxColour(177, 249, 187));
  Button3 = button(ID_BUTTON3, "Load_Ext_Key\nfrom File", "ID_BUTTON3", 8, kCentre);

  label(ID_STATICTEXT4, "Ax:", "ID_STATICTEXT4", 8, kBottomRight);
  TextCtrl4 = field(ID_TEXTCTRL4, wxEmptyString, "ID_TEXTCTRL4", wxSize(567, 23), 7, kBottomLeft);
  TextCtrl4->SetBackgroundColour(wxColour(187, 242, 194));
  NadaBox = new wxCheckBox(this, ID_NADABOX, tr("Apply NADA Cap"), wxDefaultPosition,
                           wxDefaultSize, 0, wxDefaultValidator, wxT("ID_NADABOX"));
  place(NadaBox, 8, kCentre);

  label(ID_STATICTEXT5, "Ay:", "ID_STATICTEXT5", 8, kRightMiddle);
  TextCtrl5 = field(ID_TEXTCTRL5, wxEmptyString, "ID_TEXTCTRL5", wxSize(569, 23), 7, kTopLeft);
  TextCtrl5->SetBackgroundColour(wxColour(203, 246, 209));
  Button6 = button(ID_BUTTON6, "What is a \nNADA Cap?", "ID_BUTTON6", 7, kCentre);
  Button6->SetBackgroundColour(wxColour(255, 255, 255));

  label(ID_STATICTEXT7, "Cipherfile\nName", "ID_STATICTEXT7", 8, kRightMiddle);
  // This prompt stays until take_plain_file puts a proposed name in its place.
  TextCtrl6 = field(ID_TEXTCTRL6, tr("Cipher Filename"), "ID_TEXTCTRL6", wxSize(572, 23), 7,
                    kLeftMiddle);
  TextCtrl6->SetBackgroundColour(wxColour(255, 207, 248));
  label(ID_STATICTEXT6, "Select Base Cipher", "ID_STATICTEXT6", 8, kBottomCentre);

  empty_cell();
  Button5 = button(ID_BUTTON5, "Do Encipher", "ID_BUTTON5", 11, kCentre, wxSize(224, 34));
  Button5->SetBackgroundColour(wxColour(81, 181, 238));
  Choice1 = new wxChoice(this, ID_CHOICE1, wxDefaultPosition, wxSize(180, 29), 0, nullptr, 0,
                         wxDefaultValidator, wxT("ID_CHOICE1"));
  place(Choice1, 8, kTopLeft);

  // The user cannot type a domain, so it changes only with a key load. ChangeValue and GetValue
  // still work on a disabled field, which show_key and shown_fields rely on.
  TextCtrl7->Enable(false);
  // Labels are appended in index order and the control is unsorted, so the selected position is
  // itself the choice number that shown_fields passes on. Sorting the list would select the wrong
  // cipher.
  for (int i = 0; i < ward::ellcipher::cipher_choice_count; ++i)
    Choice1->Append(wxString::FromUTF8(ward::ellcipher::cipher_choice_label(i)));
  // The sizer must be attached and filled before Fit measures it; SetSizeHints then makes that
  // size the minimum.
  SetSizer(grid);
  grid->Fit(this);
  grid->SetSizeHints(this);

  Bind(wxEVT_BUTTON, &elliptic_encipher::OnCancel, this, ID_BUTTON4);
  ward::escape_presses(this, ID_BUTTON4);
  Bind(wxEVT_BUTTON, &elliptic_encipher::OnSelectFile, this, ID_BUTTON1);
  Bind(wxEVT_BUTTON, &elliptic_encipher::OnLoadKeyFromStore, this, ID_BUTTON2);
  Bind(wxEVT_BUTTON, &elliptic_encipher::OnLoadKeyFromFile, this, ID_BUTTON3);
  Bind(wxEVT_BUTTON, &elliptic_encipher::OnNadaHelp, this, ID_BUTTON6);
  Bind(wxEVT_BUTTON, &elliptic_encipher::OnEncipher, this, ID_BUTTON5);
  // The text control takes ownership of the drop target and deletes it, so no pointer is kept
  // here.
  TextCtrl1->SetDropTarget(
      new ward::drop_files([this](const wxArrayString& f) { OnDropFile(f); }));

  // Must precede the assign, which reads current_pubkey; show_key then reads the record, so the
  // three calls cannot be reordered.
  ward::ellcipher::ensure_current_pubkey();
  key_record.assign(current_pubkey);
  show_key();
  // Zero is a valid position, so only a negative answer leaves the list without a selection;
  // GetSelection then yields wxNOT_FOUND (-1), which travels on as the choice.
  const int preselected = ward::ellcipher::preselected_cipher(shown_cip_index());
  if (preselected >= 0) Choice1->SetSelection(preselected);
}

elliptic_encipher::~elliptic_encipher() = default;

// Close returns here with the dialog object still alive and does not unwind the handler, so a
// caller that ignored false would go on working in a closing dialog.
bool elliptic_encipher::guard() {
  if (check_activity()) return true;
  Close();
  return false;
}

// ChangeValue is used because, unlike SetValue, it sends no text event. The point is written as
// hexadecimal text, and shown_fields later reads the same text back as ax and ay, so a change of
// format here also changes what the encipher functions receive.
void elliptic_encipher::show_key() {
  TextCtrl2->ChangeValue(key_record.id);
  TextCtrl3->ChangeValue(key_record.holder);
  TextCtrl7->ChangeValue(key_record.domain_name);
  TextCtrl4->ChangeValue(wxString::FromAscii(hex_of(key_record.q.x).c_str()));
  TextCtrl5->ChangeValue(wxString::FromAscii(hex_of(key_record.q.y).c_str()));
}

// The folder keeps its volume and has no trailing separator: C:\docs\a.txt gives C:\docs. It goes
// into the shared cipher_work_path, so the next file chooser starts there. The proposed name
// replaces whatever stood in the output field, typed text included.
void elliptic_encipher::take_plain_file(const wxString& path) {
  plain_path = path;
  TextCtrl1->ChangeValue(path);
  cipher_work_path = wxFileName(path).GetPath(wxPATH_GET_VOLUME);
  TextCtrl6->ChangeValue(ward::ellcipher::propose_cipher_name(path));
}

// Leaving does not depend on guard, so the dialog can be closed even when the activity check would
// refuse.
void elliptic_encipher::OnCancel(wxCommandEvent&) { Close(); }

void elliptic_encipher::OnSelectFile(wxCommandEvent&) {
  if (!guard()) return;
  // Until a file has been taken the shared folder may be empty, and the chooser then starts in
  // cryptpath.
  const wxString folder = cipher_work_path.empty() ? cryptpath : cipher_work_path;
  const wxString path = ward::current_responder().choose_file(
      tr("Choose a file to encipher"), folder, wxEmptyString,
      wxString(wxFileSelectorDefaultWildcardStr), ward::fd_open);
  // An empty path means the chooser was cancelled; the fields and the shared folder keep their
  // values.
  if (path.empty()) {
    show_message(tr("No file selcted\naborting!"), 2);
    return;
  }
  take_plain_file(path);
}

// The path is filled in by accept_dropped_file and used only when that returns true; a refused
// drop leaves the dialog as it was.
void elliptic_encipher::OnDropFile(const wxArrayString& files) {
  wxString path;
  if (!ward::accept_dropped_file(files, path)) return;
  TextCtrl1->Clear();
  take_plain_file(path);
}

void elliptic_encipher::OnLoadKeyFromFile(wxCommandEvent&) {
  if (!guard()) return;
  const wxString path = ward::current_responder().choose_file(
      tr("Choose a file to open"), key_tray_dir, wxEmptyString, tr("*.pell"), ward::fd_open);
  // A cancelled chooser is not singled out: its empty path goes to load_key_file too, and the
  // fields are redrawn only on true.
  if (ward::ellcipher::load_key_file(key_record, recipient_domain, path)) show_key();
}

// The selector writes through the pointer into key_record, and the inner braces destroy it before
// the record is used further. Its modal result is not consulted: if nothing was picked, show_key
// just redraws the record as it stands.
void elliptic_encipher::OnLoadKeyFromStore(wxCommandEvent&) {
  if (!guard()) return;
  {
    LoadEllKey select(this, &key_record);
    select.ShowModal();
  }
  show_key();
  ward::ellcipher::take_store_key(key_record);
}

void elliptic_encipher::OnNadaHelp(wxCommandEvent&) {
  show_message(ward::ellcipher::nada_help_text(true), 100);
}

// The controls are read before run_long starts, so the work uses a fixed snapshot and touches no
// widget itself; the cap question goes back through on_window_thread because windows must be
// handled there. The lambdas capture locals by reference, so run_long has to finish the work
// before it returns.
void elliptic_encipher::OnEncipher(wxCommandEvent&) {
  if (!guard()) return;
  const ward::ellcipher::encipher_fields f = shown_fields();
  ward::current_responder().run_long([&] {
    ward::ellcipher::encipher_from_fields(f, [this](wxString& word, bool& legacy) {
      // The answer comes back in two ways: the cap word and legacy flag through the references,
      // and the modal result as the return value, passed on unchanged.
      return ward::on_window_thread([&] {
        Cap_Questn question(this, tr("cipher will be NADA-Capped, give NADA-Cap key!"), &word,
                            &legacy, cap_entry::twice);
        return question.ShowModal();
      });
    });
  });
}

// Also copies the path field into plain_path, so a path typed by hand is what plain_file() reports
// from then on. The holder's name is display only and is not passed on.
ward::ellcipher::encipher_fields elliptic_encipher::shown_fields() {
  ward::ellcipher::encipher_fields f;
  plain_path = TextCtrl1->GetValue();
  f.plain_path = plain_path;
  f.choice = Choice1->GetSelection();
  f.key_id = TextCtrl2->GetValue();
  f.domain_name = TextCtrl7->GetValue();
  f.ax = TextCtrl4->GetValue();
  f.ay = TextCtrl5->GetValue();
  f.cipher_path = TextCtrl6->GetValue();
  f.cap = NadaBox->GetValue();
  return f;
}

// Same snapshot rule as OnEncipher, but no callback is handed over, so this route has no means of
// asking for a cap word.
void elliptic_encipher::encipher_legacy() {
  if (!guard()) return;
  const ward::ellcipher::encipher_fields f = shown_fields();
  ward::current_responder().run_long([&] { ward::ellcipher::encipher_legacy_from_fields(f); });
}

// Reads the path field directly rather than through shown_fields, so plain_path is left unchanged.
void elliptic_encipher::splice_test() { ward::ellcipher::splice_test(TextCtrl1->GetValue()); }
