/*
 * Builds the sign-and-encipher dialog and keeps it from staying open indefinitely. The document
 * and output name are read from their text fields when the work starts, but the key fields are
 * display only: the recipient comes from recipient_key, and the signer is the session's
 * current_privkey, never copied into the dialog. OnSignEncipher packs the choices into
 * sign_encipher_fields for sign_then_encipher and acts on its result. The busy flag links the
 * handlers with OnTimer: it is set during construction and by each busy_while, and a set flag
 * holds off the timed closing.
 */
#include "ellcipher/ui/enciph_n_authent.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "common/messages.h"
#include "common/responder.h"
#include "common/ui/drop_files.h"
#include "common/ui/thrower.h"
#include "ellcipher/encipher_op.h"
#include "ellcipher/sign_encipher.h"
#include "ellcipher/ui/Cap_Questn.h"
#include "keys/ui/LoadEllKey.h"
#include "keys/ui/ellky_load1.h"
#include "session/process_state.h"
#include "session/session_guard.h"
#include "session/session_state.h"

// Drawn at start-up like the other dialog's ids, and used below to tie each button to its handler;
// the values can differ between runs.
const long enciph_n_authent::ID_BUTTON1 = wxNewId();
const long enciph_n_authent::ID_STATICTEXT1 = wxNewId();
const long enciph_n_authent::ID_STATICTEXT2 = wxNewId();
const long enciph_n_authent::ID_TEXTCTRL1 = wxNewId();
const long enciph_n_authent::ID_BUTTON2 = wxNewId();
const long enciph_n_authent::ID_STATICTEXT5 = wxNewId();
const long enciph_n_authent::ID_TEXTCTRL4 = wxNewId();
const long enciph_n_authent::ID_BUTTON7 = wxNewId();
const long enciph_n_authent::ID_STATICTEXT3 = wxNewId();
const long enciph_n_authent::ID_TEXTCTRL2 = wxNewId();
const long enciph_n_authent::ID_BUTTON3 = wxNewId();
const long enciph_n_authent::ID_STATICTEXT4 = wxNewId();
const long enciph_n_authent::ID_TEXTCTRL3 = wxNewId();
const long enciph_n_authent::ID_BUTTON4 = wxNewId();
const long enciph_n_authent::ID_CHECKBOX2 = wxNewId();
const long enciph_n_authent::ID_BUTTON5 = wxNewId();
const long enciph_n_authent::ID_NADACHECKBOX = wxNewId();
const long enciph_n_authent::ID_STATICTEXT10 = wxNewId();
const long enciph_n_authent::ID_STATICTEXT11 = wxNewId();
const long enciph_n_authent::ID_BUTTON6 = wxNewId();
const long enciph_n_authent::ID_CHOICE2 = wxNewId();
const long enciph_n_authent::ID_CHOICE1 = wxNewId();

namespace {

// The time the dialog may stay open is (tick_limit + 1) * tick_ms, so both constants matter: a
// limit of 20 would give 21 * 6 s = 126 s.
constexpr int tick_ms = 6000;
constexpr int tick_limit = 40;

constexpr int kCentre = wxALIGN_CENTER;
constexpr int kTopLeft = wxALIGN_TOP | wxALIGN_LEFT;
constexpr int kTopCentre = wxALIGN_TOP | wxALIGN_CENTER_HORIZONTAL;
constexpr int kBottomLeft = wxALIGN_BOTTOM | wxALIGN_LEFT;
constexpr int kBottomRight = wxALIGN_BOTTOM | wxALIGN_RIGHT;
constexpr int kBottomCentre = wxALIGN_BOTTOM | wxALIGN_CENTER_HORIZONTAL;

wxString name_of(const char* id) { return wxString::FromAscii(id); }

// The flag set for the life of a handler, cleared on every way out.
class busy_while {
 public:
  // The flag is not a counter: if two of these were nested on one flag, the inner one's end would
  // clear it while the outer handler still ran. Use one per handler.
  explicit busy_while(unsigned char& flag) : flag_(flag) { flag_ = 1; }
  ~busy_while() { flag_ = 0; }
  // A copy would clear the flag when it died, while the original was still in scope.
  busy_while(const busy_while&) = delete;
  busy_while& operator=(const busy_while&) = delete;

 private:
  unsigned char& flag_;
};

}  // namespace

// The timer's callback captures this before the window exists, which works because the timer is
// started only after the controls have been made.
enciph_n_authent::enciph_n_authent(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                   const wxSize& size)
    : timer([this] { OnTimer(); }) {
  // A constructor cannot report a refusal, so it is remembered for ShowModal. The window is still
  // built in full, which leaves all control pointers valid and the object fit for normal
  // destruction.
  refused_at_opening_ = !check_activity();
  tick_count = 0;
  // Stays set until the last line of the constructor, so a tick arriving during the key set-up
  // below cannot close a half-filled dialog.
  busy = 1;
  Create(parent, id, wxEmptyString, pos, size, wxDEFAULT_DIALOG_STYLE, wxT("id"));
  SetBackgroundColour(wxColour(235, 236, 252));
  // Cells are filled left to right in the order of the calls, three to a row. The calls below make
  // 8 rows, 24 cells, two of them spacers; keep the total a multiple of three when adding a
  // control.
  wxFlexGridSizer* grid = new wxFlexGridSizer(0, 3, 0, 0);
  auto place = [&](wxWindow* w, int points, int align) {
    w->SetFont(ward::sans_font(points));
    grid->Add(w, 1, wxALL | align, 5);
  };
  // Returns the control so that the title can be coloured where it is made.
  auto label = [&](long wid, const char* text, const char* name, int points, int align) {
    wxStaticText* t = new wxStaticText(this, wid, tr(text), wxDefaultPosition, wxDefaultSize, 0,
                                       name_of(name));
    place(t, points, align);
    return t;
  };
  auto button = [&](long wid, const char* text, const char* name, int points, int align,
                    wxSize sz = wxDefaultSize) {
    wxButton* b = new wxButton(this, wid, tr(text), wxDefaultPosition, sz, 0, wxDefaultValidator,
                               name_of(name));
    place(b, points, align);
    return b;
  };
  // Fields start as "-". The two key fields are overwritten before the constructor ends; the
  // document and output fields keep it until a document is taken or the user types.
  auto field = [&](long wid, const char* name, wxSize sz) {
    wxTextCtrl* t = new wxTextCtrl(this, wid, wxT("-"), wxDefaultPosition, sz, 0,
                                   wxDefaultValidator, name_of(name));
    place(t, 7, kBottomLeft);
    return t;
  };
  auto check = [&](long wid, const char* text, const char* name, wxSize sz) {
    wxCheckBox* c = new wxCheckBox(this, wid, tr(text), wxDefaultPosition, sz, 0,
                                   wxDefaultValidator, name_of(name));
    c->SetValue(false);
    place(c, 8, kBottomCentre);
    return c;
  };
  auto choice = [&](long wid, const char* name, wxSize sz, int align) {
    wxChoice* c = new wxChoice(this, wid, wxDefaultPosition, sz, 0, nullptr, 0,
                               wxDefaultValidator, name_of(name));
    place(c, 8, align);
    return c;
  };

  Button1 = button(ID_BUTTON1, "Exit/Cancel", "ID_BUTTON1", 11, kTopLeft);
  Button1->SetBackgroundColour(wxColour(254, 199, 199));
  label(ID_STATICTEXT1, "Encipher and Authenticate", "ID_STATICTEXT1", 14, kBottomCentre)
      ->SetForegroundColour(wxColour(20, 99, 187));
  grid->Add(29, 17, 1, wxALL | kCentre, 5);

  label(ID_STATICTEXT2, "File to encipher\nand authenticate:", "ID_STATICTEXT2", 8, kBottomRight);
  TextCtrl1 = field(ID_TEXTCTRL1, "ID_TEXTCTRL1", wxSize(458, 22));
  Button2 = button(ID_BUTTON2, "select file", "ID_BUTTON2", 8, kBottomCentre, wxSize(138, 32));

  label(ID_STATICTEXT5, "output filename:", "ID_STATICTEXT5", 8, kBottomRight);
  TextCtrl4 = field(ID_TEXTCTRL4, "ID_TEXTCTRL4", wxSize(456, 22));
  Button7 = button(ID_BUTTON7, "change output folder", "ID_BUTTON7", 8, kCentre, wxSize(135, 31));

  label(ID_STATICTEXT3, "Pubkey of recipient:", "ID_STATICTEXT3", 8, kBottomRight);
  TextCtrl2 = field(ID_TEXTCTRL2, "ID_TEXTCTRL2", wxSize(453, 22));
  TextCtrl2->SetBackgroundColour(wxColour(171, 251, 198));
  Button3 = button(ID_BUTTON3, "sel. key of recipient", "ID_BUTTON3", 8, kBottomCentre,
                   wxSize(137, 34));
  Button3->SetBackgroundColour(wxColour(207, 247, 217));

  label(ID_STATICTEXT4, "Privkey of signer:", "ID_STATICTEXT4", 8, kBottomRight);
  TextCtrl3 = field(ID_TEXTCTRL3, "ID_TEXTCTRL3", wxSize(451, 22));
  TextCtrl3->SetBackgroundColour(wxColour(250, 191, 191));
  Button4 = button(ID_BUTTON4, "sel. signing key", "ID_BUTTON4", 8, kBottomCentre,
                   wxSize(126, 32));
  Button4->SetBackgroundColour(wxColour(249, 204, 204));

  CheckBox2 = check(ID_CHECKBOX2, "deterministic signature", "ID_CHECKBOX2", wxSize(158, 22));
  // The doubled ampersand shows as a single one; a lone & would mark a keyboard shortcut.
  Button5 = button(ID_BUTTON5, "Do Sign && Enciph", "ID_BUTTON5", 11, kBottomCentre,
                   wxSize(180, 34));
  Button5->SetBackgroundColour(wxColour(36, 194, 240));
  NadaCheckBox = check(ID_NADACHECKBOX, "NADA-Capped?", "ID_NADACHECKBOX", wxDefaultSize);

  label(ID_STATICTEXT10, "signing hash", "ID_STATICTEXT10", 8, kBottomLeft);
  label(ID_STATICTEXT11, "Select Base Cipher Algorithm ", "ID_STATICTEXT11", 8, kBottomCentre);
  Button6 = button(ID_BUTTON6, "What is a NADA Cap?", "ID_BUTTON6", 8, kTopCentre);
  Button6->SetBackgroundColour(wxColour(215, 229, 244));

  Choice2 = choice(ID_CHOICE2, "ID_CHOICE2", wxSize(153, 29), kBottomLeft);
  Choice1 = choice(ID_CHOICE1, "ID_CHOICE1", wxSize(201, 29), kBottomCentre);
  grid->Add(30, 15, 1, wxALL | kCentre, 5);
  // Display texts only: the identifiers are never translated.
  for (int i = 0; i < ward::ellcipher::sign_hash_choice_count; ++i)
    Choice2->Append(tr(ward::ellcipher::sign_hash_label(i)));
  // A first selection made without a session index (-1); the end of the constructor sets both
  // lists again from shown_hash_index and shown_cip_index.
  Choice2->SetSelection(ward::ellcipher::preselected_sign_hash(-1));
  for (int i = 0; i < ward::ellcipher::sign_cipher_choice_count; ++i)
    Choice1->Append(tr(ward::ellcipher::sign_cipher_label(i)));
  Choice1->SetSelection(ward::ellcipher::preselected_sign_cipher(-1));

  SetSizer(grid);
  // The timer has to repeat, because OnTimer counts ticks instead of waiting once.
  timer.start(tick_ms, false);
  grid->Fit(this);
  grid->SetSizeHints(this);

  Bind(wxEVT_BUTTON, &enciph_n_authent::OnExit, this, ID_BUTTON1);
  ward::escape_presses(this, ID_BUTTON1);
  Bind(wxEVT_BUTTON, &enciph_n_authent::OnSelectFile, this, ID_BUTTON2);
  Bind(wxEVT_BUTTON, &enciph_n_authent::OnOutputFolder, this, ID_BUTTON7);
  Bind(wxEVT_BUTTON, &enciph_n_authent::OnSelectRecipientKey, this, ID_BUTTON3);
  Bind(wxEVT_BUTTON, &enciph_n_authent::OnSelectSigningKey, this, ID_BUTTON4);
  Bind(wxEVT_BUTTON, &enciph_n_authent::OnSignEncipher, this, ID_BUTTON5);
  Bind(wxEVT_BUTTON, &enciph_n_authent::OnNadaHelp, this, ID_BUTTON6);
  Bind(wxEVT_CHOICE, &enciph_n_authent::OnChoice, this, ID_CHOICE1);
  TextCtrl1->SetDropTarget(
      new ward::drop_files([this](const wxArrayString& f) { OnDropFile(f); }));

  // After a refusal no key is fetched or prepared; the lines below then show whatever the session
  // already holds, in a window that ShowModal will not open.
  if (!refused_at_opening_) {
    ward::ellcipher::ensure_signing_key();
    ward::ellcipher::ensure_current_pubkey();
  }
  show_signer(wxT(", "));
  recipient_key.assign(current_pubkey);
  show_recipient(wxT(", "));
  Choice2->SetSelection(ward::ellcipher::preselected_sign_hash(shown_hash_index()));
  Choice1->SetSelection(ward::ellcipher::preselected_sign_cipher(shown_cip_index()));
  // From here on the timer may close the dialog, so this must remain the last step.
  busy = 0;
}

// Stopped before any member goes: members die in reverse order of declaration, so timer outlives
// the others, and a late tick would reach OnTimer with parts of the dialog already destroyed.
enciph_n_authent::~enciph_n_authent() { timer.stop(); }

int enciph_n_authent::ShowModal() {
  if (refused_at_opening_) return wxID_CANCEL;
  return wxDialog::ShowModal();
}

// After Close the handler is still running in a living object, so callers must return on false.
bool enciph_n_authent::guard() {
  if (check_activity()) return true;
  Close();
  return false;
}

// Reads the session's key afresh at each call, so it must be called again after anything that
// changes current_privkey. Editing the text changes nothing, since OnSignEncipher passes no
// signer.
void enciph_n_authent::show_signer(const wxString& separator) {
  TextCtrl3->ChangeValue(current_privkey.id + separator + current_privkey.holder);
}

// The text is made from recipient_key and never read back, unlike the key fields of
// elliptic_encipher, where the shown text is what counts.
void enciph_n_authent::show_recipient(const wxString& separator) {
  TextCtrl2->ChangeValue(recipient_key.id + separator + recipient_key.holder);
}

// chosen_file records the last document picked or dropped; the work itself uses the text field, so
// a path typed over it wins. Setting cipher_work_path moves the starting folder of the next
// chooser, in elliptic_encipher as well.
void enciph_n_authent::take_document(const wxString& path) {
  chosen_file = path;
  TextCtrl1->ChangeValue(path);
  cipher_work_path = wxFileName(path).GetPath(wxPATH_GET_VOLUME);
  TextCtrl4->ChangeValue(ward::ellcipher::propose_cipher_name(chosen_file));
}

// Ends with 0, as the timed closing does, whereas a refused opening gives wxID_CANCEL, so the
// caller can tell the two apart. EndModal requires the dialog to be running modally.
void enciph_n_authent::OnExit(wxCommandEvent&) { EndModal(0); }

void enciph_n_authent::OnSelectFile(wxCommandEvent&) {
  if (!guard()) return;
  // A modal chooser runs its own event loop, in which timer ticks still arrive; the flag stops
  // OnTimer from ending this dialog underneath it.
  busy_while working(busy);
  const wxString folder = cipher_work_path.empty() ? cryptpath : cipher_work_path;
  const wxString path = ward::current_responder().choose_file(
      tr("Select a file to sign&encipher"), folder, wxEmptyString,
      wxString(wxFileSelectorDefaultWildcardStr), ward::fd_open);
  if (!path.empty()) take_document(path);
}

void enciph_n_authent::OnDropFile(const wxArrayString& files) {
  wxString path;
  if (!ward::accept_dropped_file(files, path)) return;
  take_document(path);
}

// The current output text serves twice: output_folder derives the starting folder from it, and
// moved_output_name builds the new text from it and the chosen folder. cipher_work_path is not
// touched, so the document chooser still opens where it did.
void enciph_n_authent::OnOutputFolder(wxCommandEvent&) {
  const wxString field = TextCtrl4->GetValue();
  const wxString folder = ward::current_responder().choose_dir(
      tr("Select other output directory"), ward::ellcipher::output_folder(field),
      wxDD_DEFAULT_STYLE);
  if (folder.empty()) {
    show_message(tr("aborted"), 1);
    return;
  }
  TextCtrl4->ChangeValue(ward::ellcipher::moved_output_name(field, folder));
}

void enciph_n_authent::OnSelectRecipientKey(wxCommandEvent&) {
  busy_while working(busy);
  {
    LoadEllKey select(this, &recipient_key);
    select.ShowModal();
  }
  // Asked after the selector has closed, so time spent in it counts towards the activity check.
  if (!guard()) return;
  if (ward::ellcipher::take_recipient_key(recipient_key)) show_recipient(wxT(",  "));
}

// The selector is given only a parent, no record to fill: the choice reaches this dialog through
// the session's key, which show_signer rereads once refresh_signing_key returns true.
void enciph_n_authent::OnSelectSigningKey(wxCommandEvent&) {
  if (!guard()) return;
  busy_while working(busy);
  {
    ellky_load1 select(this);
    select.ShowModal();
  }
  if (ward::ellcipher::refresh_signing_key()) show_signer(wxT(",  "));
}

// There is no guard call at the start; a stop is reported by sign_then_encipher through its result
// and handled at the end. All controls are read before run_long, so the work sees one fixed set of
// values.
void enciph_n_authent::OnSignEncipher(wxCommandEvent&) {
  busy_while working(busy);
  deterministic = CheckBox2->GetValue() ? 1 : 0;
  ward::ellcipher::sign_encipher_fields f;
  f.document = TextCtrl1->GetValue();
  f.output = TextCtrl4->GetValue();
  f.hash_choice = Choice2->GetSelection();
  f.cipher_choice = Choice1->GetSelection();
  f.deterministic = deterministic != 0;
  f.cap = NadaCheckBox->GetValue();
  f.recipient.assign(recipient_key);
  // Starts as failed, so the test after run_long has a defined value even if the work never
  // assigns one.
  auto result = ward::ellcipher::sign_encipher_result::failed;
  ward::current_responder().run_long([&] {
    result = ward::ellcipher::sign_then_encipher(f, [this](wxString& word, bool& legacy) {
      return ward::on_window_thread([&] {
        Cap_Questn question(this, tr("cipher will be NADA-Capped, give NADA-Cap key!"), &word,
                            &legacy, cap_entry::twice);
        // Reduces the modal result to two values: 0 stays 0, and any other code, such as
        // wxID_CANCEL, becomes 1.
        return question.ShowModal() == 0 ? 0 : 1;
      });
    });
  });
  // Only a stopped run closes the dialog; after any other result it stays open with its fields
  // intact.
  if (result == ward::ellcipher::sign_encipher_result::stopped) Close();
}

void enciph_n_authent::OnNadaHelp(wxCommandEvent&) {
  show_message(ward::ellcipher::nada_help_text(false), 100);
}

// Nothing needs storing when the cipher changes, since OnSignEncipher reads the selection itself.
void enciph_n_authent::OnChoice(wxCommandEvent&) {}

// Nothing resets the count, so it measures time since opening and not idle time. It also keeps
// rising while busy: if a handler runs past tick 50 (300 s) and ends at 303 s, tick 51 at 306 s
// closes the dialog with no further grace.
void enciph_n_authent::OnTimer() {
  ++tick_count;
  if (tick_count <= tick_limit || busy) return;
  // Stopped first so that the closing steps run once, even if ending the dialog takes longer than
  // a tick.
  timer.stop();
  disarm();
  // EndModal is valid only while the dialog is modal; otherwise the session is disarmed and the
  // window is left alone.
  if (IsModal()) EndModal(0);
}
