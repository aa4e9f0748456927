/*
 * Builds the dialog that enciphers or deciphers one file under a password and hands the work to
 * the password cipher functions. The controls hold the user's choices: a handler reads them when
 * its button is pressed, starts the run through run_long and wipes its copy of the password
 * afterwards. The salt exists twice, as the text in the salt field and as a number that is not a
 * member of the class. The text leads, so enciphering and the preview parse it into the number
 * first, while deciphering hands the number over to be filled. Picking or dropping a file also
 * moves the shared working folder.
 */
#include "tools/ui/advancd_symm.h"

#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include "common/files.h"
#include "common/messages.h"
#include "common/responder.h"
#include "common/ui/control_grid.h"
#include "common/secure.h"
#include "common/ui/drop_files.h"
#include "common/ui/thrower.h"
#include "session/process_state.h"
#include "tools/password_cipher.h"

// The values are drawn while the program starts, so they are unique within a run but not fixed
// numbers. The window names given to the controls are the part that stays the same.
const long advancd_symm::ID_BUTTON1 = wxNewId();
const long advancd_symm::ID_STATICTEXT1 = wxNewId();
const long advancd_symm::ID_STATICTEXT2 = wxNewId();
const long advancd_symm::ID_TEXTCTRL1 = wxNewId();
const long advancd_symm::ID_BUTTON3 = wxNewId();
const long advancd_symm::ID_STATICTEXT7 = wxNewId();
const long advancd_symm::ID_TEXTCTRL4 = wxNewId();
const long advancd_symm::ID_LEGACY_BOX = wxNewId();
const long advancd_symm::ID_STATICTEXT8 = wxNewId();
const long advancd_symm::ID_TEXTCTRL5 = wxNewId();
const long advancd_symm::ID_BUTTON7 = wxNewId();
const long advancd_symm::ID_STATICTEXT3 = wxNewId();
const long advancd_symm::ID_TEXTCTRL2 = wxNewId();
const long advancd_symm::ID_BUTTON4 = wxNewId();
const long advancd_symm::ID_STATICTEXT4 = wxNewId();
const long advancd_symm::ID_SPINCTRL1 = wxNewId();
const long advancd_symm::ID_STATICTEXT5 = wxNewId();
const long advancd_symm::ID_CHOICE1 = wxNewId();
const long advancd_symm::ID_STATICTEXT6 = wxNewId();
const long advancd_symm::ID_PLSC = wxNewId();
const long advancd_symm::ID_BUTTON2 = wxNewId();
const long advancd_symm::ID_TEXTCTRL3 = wxNewId();
const long advancd_symm::ID_BUTTON5 = wxNewId();
const long advancd_symm::ID_STATICTEXT9 = wxNewId();
const long advancd_symm::ID_BUTTON6 = wxNewId();

namespace {

using ward::tools::ciph_inputs;
using ward::tools::ciph_outcome;

// The volume flag keeps the drive: on Windows "C:\data\a.txt" gives "C:\data", where the path
// alone would be "\data".
wxString folder_with_volume(const wxString& path) {
  return wxFileName(path).GetPath(wxPATH_GET_VOLUME);
}

// Places the box in the next free grid cell, so the position of the call among the other controls
// decides where it appears. The dialog is its parent and deletes it.
wxCheckBox* check_box(wxDialog* d, wxSizer* grid, long id, const char* name, const wxString& label,
                      bool ticked) {
  auto* box = new wxCheckBox(d, id, label, wxDefaultPosition, wxDefaultSize, 0,
                             wxDefaultValidator, wxString::FromUTF8(name));
  box->SetValue(ticked);
  box->SetFont(ward::sans_font(9));
  grid->Add(box, 1, wxALL | wxALIGN_CENTER_VERTICAL, 4);
  return box;
}

}  // namespace

advancd_symm::advancd_symm(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                           const wxSize& size) {
  // The base class was default-constructed, so the window exists only from here on. Controls need
  // it as their parent and must come later.
  Create(parent, id, wxEmptyString, pos, size, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX,
         wxT("id"));
  ward::control_grid g(this);
  wxSizer* grid = g.sizer();
  const wxSize line(520, -1);
  Button1 = g.button(ID_BUTTON1, "ID_BUTTON1", tr("Abort/Exit"));
  StaticText1 = g.text(ID_STATICTEXT1, "ID_STATICTEXT1",
                       tr("Advanced(Salt+Stretch) symmetric en/deciphering"));
  StaticText1->SetFont(ward::sans_font(12));
  // An empty cell stands where the rows below have their button, so the next label starts a new
  // row.
  grid->Add(0, 0, 1);
  StaticText2 = g.text(ID_STATICTEXT2, "ID_STATICTEXT2", tr("File to\noperate on:"));
  TextCtrl1 = g.field(ID_TEXTCTRL1, "ID_TEXTCTRL1", wxEmptyString, 0, line);
  Button3 = g.button(ID_BUTTON3, "ID_BUTTON3", tr("Select File"));
  StaticText7 = g.text(ID_STATICTEXT7, "ID_STATICTEXT7", tr("Password here:"));
  // Without wxTE_PROCESS_ENTER the field would send no wxEVT_TEXT_ENTER, and the binding to
  // OnDoSymmetric below would stay silent.
  TextCtrl4 = g.field(ID_TEXTCTRL4, "ID_TEXTCTRL4", wxEmptyString,
                      wxTE_PASSWORD | wxTE_PROCESS_ENTER, line);
  LegacyBox = check_box(this, grid, ID_LEGACY_BOX, "ID_LEGACY_BOX", tr("legacy passwd\n KDF"), false);
  StaticText8 = g.text(ID_STATICTEXT8, "ID_STATICTEXT8",
                       tr("enhanced key\nmade by stretching\nand salting:"));
  TextCtrl5 = g.field(ID_TEXTCTRL5, "ID_TEXTCTRL5", wxEmptyString,
                      wxTE_MULTILINE | wxTE_READONLY | wxVSCROLL, wxSize(520, 90));
  Button7 = g.button(ID_BUTTON7, "ID_BUTTON7", tr("preview\nKDF result"));
  StaticText3 = g.text(ID_STATICTEXT3, "ID_STATICTEXT3", tr("Salt:"));
  TextCtrl2 = g.field(ID_TEXTCTRL2, "ID_TEXTCTRL2", wxEmptyString, wxTE_READONLY, line);
  Button4 = g.button(ID_BUTTON4, "ID_BUTTON4", tr("New/other salt"));
  StaticText4 = g.text(ID_STATICTEXT4, "ID_STATICTEXT4", tr("stretch\nfactor:"));
  // The range 0 to 800 bounds the stretch factor for the preview and for enciphering; deciphering
  // does not read this control.
  SpinCtrl1 = new wxSpinCtrl(this, ID_SPINCTRL1, wxT("40"), wxDefaultPosition, wxDefaultSize,
                             wxSP_ARROW_KEYS, 0, 800, 40, wxT("ID_SPINCTRL1"));
  SpinCtrl1->SetValue(40);
  SpinCtrl1->SetFont(ward::sans_font(9));
  grid->Add(SpinCtrl1, 1, wxALL | wxALIGN_CENTER_VERTICAL, 4);
  grid->Add(0, 0, 1);
  StaticText5 = g.text(ID_STATICTEXT5, "ID_STATICTEXT5", tr("cipher\nalgortihm"));
  // Labels go in by table order and the control is not sorted, so a selection index is also the
  // row number for ciph_algo_at. OnEncipher passes it on as in.pos; sorting the list would select
  // the wrong cipher.
  wxArrayString labels;
  for (int i = 0; i < ward::tools::ciph_algo_count; ++i)
    labels.Add(tr(ward::tools::ciph_algo_at(i).label));
  Choice1 = new wxChoice(this, ID_CHOICE1, wxDefaultPosition, wxDefaultSize, labels, 0,
                         wxDefaultValidator, wxT("ID_CHOICE1"));
  Choice1->SetFont(ward::sans_font(9));
  grid->Add(Choice1, 1, wxALL | wxEXPAND, 4);
  StaticText6 = g.text(ID_STATICTEXT6, "ID_STATICTEXT6", tr("stretch elliptic\ndomain name"));
  PlscBox = check_box(this, grid, ID_PLSC, "ID_PLSC", tr("Payload size \ncamouflage"), true);
  Button2 = g.button(ID_BUTTON2, "ID_BUTTON2", tr("Do symmetric"));
  TextCtrl3 = g.field(ID_TEXTCTRL3, "ID_TEXTCTRL3", wxEmptyString, wxTE_READONLY, wxSize(200, -1));
  Button5 = g.button(ID_BUTTON5, "ID_BUTTON5", tr("Force\nENcipher"));
  StaticText9 = g.text(ID_STATICTEXT9, "ID_STATICTEXT9",
                       tr("<- Use these lower buttons to override  EN/DE-cipher action based on "
                         "filname extension ->"));
  // Wrapped to the 520 pixels of the fields above, as the long single line would otherwise widen
  // the whole column.
  StaticText9->Wrap(520);
  Button6 = g.button(ID_BUTTON6, "ID_BUTTON6", tr("Force\nDEcipher"));
  g.finish();

  Bind(wxEVT_BUTTON, &advancd_symm::OnAbort, this, ID_BUTTON1);
  ward::escape_presses(this, ID_BUTTON1);
  Bind(wxEVT_BUTTON, &advancd_symm::OnSelectFile, this, ID_BUTTON3);
  Bind(wxEVT_TEXT_ENTER, &advancd_symm::OnDoSymmetric, this, ID_TEXTCTRL4);
  Bind(wxEVT_BUTTON, &advancd_symm::OnDoSymmetric, this, ID_BUTTON2);
  Bind(wxEVT_BUTTON, &advancd_symm::OnPreviewKdf, this, ID_BUTTON7);
  Bind(wxEVT_BUTTON, &advancd_symm::OnNewSalt, this, ID_BUTTON4);
  Bind(wxEVT_BUTTON, &advancd_symm::OnEncipher, this, ID_BUTTON5);
  Bind(wxEVT_BUTTON, &advancd_symm::OnDecipher, this, ID_BUTTON6);

  // The text control takes ownership of the drop target. The captured this stays valid because the
  // control is a child of this dialog.
  TextCtrl1->SetDropTarget(
      new ward::drop_files([this](const wxArrayString& f) { OnDropFile(f); }));
  TextCtrl3->ChangeValue(::stretch_domain.name);
  // A salt is made on opening, so the first enciphering or preview has one without a press of the
  // salt button.
  ward::tools::make_ciph_salt(salt, salt_text);
  TextCtrl2->ChangeValue(salt_text);
  kdf_keylen = ward::tools::ciph_keylen;
  // A negative answer means there is no row to preselect, and the choice is then left as created.
  const int item = ward::tools::ciph_choice_for_default(shown_cip_index());
  if (item >= 0) Choice1->SetSelection(item);
}

// The salt number is declared outside the class and would outlive the dialog, so it is wiped here
// explicitly.
advancd_symm::~advancd_symm() {
  salt.wipe();
  salt_text.clear();
}

void advancd_symm::OnAbort(wxCommandEvent&) { EndModal(0); }

void advancd_symm::OnSelectFile(wxCommandEvent&) {
  // Starts in the folder of the last file taken, or in cryptpath while none has been recorded.
  const wxString start = ::cipher_work_path.empty() ? ::cryptpath : ::cipher_work_path;
  const wxString path = ward::current_responder().choose_file(
      tr("Choose a file to operate on"), start, wxEmptyString,
      tr("plainfiles (*.*)|*|ciphers(*.ciph)|*.ciph"), ward::fd_open);
  // An empty path also comes from a cancelled selection; the file field and the working folder
  // then keep their values.
  if (path.empty()) {
    ward::current_responder().message_box(tr("file doesn't exist!\nDo nothing!"),
                                          wxMessageBoxCaptionStr, wxOK | wxCENTRE);
    return;
  }
  take_file(path);
}

// Shared end of selecting and dropping, so that both set the field and the working folder
// together.
void advancd_symm::take_file(const wxString& path) {
  TextCtrl1->Clear();
  TextCtrl1->SetValue(path);
  ::cipher_work_path = folder_with_volume(path);
}

void advancd_symm::OnDropFile(const wxArrayString& files) {
  wxString path;
  if (ward::accept_dropped_file(files, path)) take_file(path);
}

void advancd_symm::OnDoSymmetric(wxCommandEvent& event) {
  const wxString name = TextCtrl1->GetValue();
  if (!ward::file_exists(name)) {
    show_message(tr("file to encipher does not exist!\nDo Nothing."), 3);
    return;
  }
  // Only the name decides, not the content. The comparison is case-sensitive and asks for no dot:
  // "a.ciph" and "a_ciph" are deciphered, "a.txt" is enciphered.
  if (name.EndsWith(wxT("ciph")))
    OnDecipher(event);
  else
    OnEncipher(event);
}

// Derives the key from the values now in the controls and shows it as hex, without touching the
// file. The memory is locked before the key is derived into it, and the key, its hex buffer and
// the password copy are wiped at the end.
void advancd_symm::OnPreviewKdf(wxCommandEvent&) {
  wxString password = TextCtrl4->GetValue();
  salt_text = TextCtrl2->GetValue();
  ward::tools::ciph_salt_from_hex(salt_text, salt);
  longnumber key;
  key.lock_memory();
  if (ward::tools::derive_ciph_key(key, password, salt_text, SpinCtrl1->GetValue(),
                                   LegacyBox->GetValue(), &::stretch_domain)) {
    std::wstring hex;
    key.to_hex(hex, 0);
    TextCtrl5->ChangeValue(wxString(hex));
    // The wipe counts bytes, not characters: 10 digits with a 4-byte wchar_t are 40 bytes.
    ward::wipe(hex.data(), hex.size() * sizeof(wchar_t));
  }
  key.wipe();
  ward::wipe(password);
}

// Number and field must change together, since the next enciphering reads the salt back from the
// field.
void advancd_symm::OnNewSalt(wxCommandEvent&) {
  ward::tools::make_ciph_salt(salt, salt_text);
  TextCtrl2->SetValue(salt_text);
}

void advancd_symm::OnEncipher(wxCommandEvent& event) {
  // Clears an earlier preview, which may belong to another salt, password or stretch factor.
  TextCtrl5->ChangeValue(wxEmptyString);
  ciph_inputs in;
  in.file = TextCtrl1->GetValue();
  in.camouflage = PlscBox->GetValue();
  in.password = TextCtrl4->GetValue();
  salt_text = TextCtrl2->GetValue();
  ward::tools::ciph_salt_from_hex(salt_text, salt);
  in.salt_hex = salt_text;
  in.pos = Choice1->GetSelection();
  in.stretch = SpinCtrl1->GetValue();
  in.legacy = LegacyBox->GetValue();
  in.domain = &::stretch_domain;
  // Starts as stopped, so a run that never assigns an outcome does not trigger a new salt. The
  // lambda holds references to locals, which relies on run_long returning only after the work has
  // ended.
  ciph_outcome done = ciph_outcome::stopped;
  ward::current_responder().run_long([&] { done = ward::tools::encipher_ciph(in); });
  ward::wipe(in.password);
  // After a run that was neither stopped nor aborted, rows above 10 get a fresh salt: row 11 does,
  // row 10 keeps its salt. A stopped or aborted run leaves the salt in place for another try.
  if (done != ciph_outcome::stopped && done != ciph_outcome::aborted && in.pos > 10)
    OnNewSalt(event);
}

// Passes no salt, stretch factor or cipher row from the controls. The salt number is handed over
// for the callee to fill; the salt field is not updated, and the next enciphering or preview
// parses that field again.
void advancd_symm::OnDecipher(wxCommandEvent&) {
  TextCtrl5->ChangeValue(wxEmptyString);
  ciph_inputs in;
  in.file = TextCtrl1->GetValue();
  in.password = TextCtrl4->GetValue();
  in.legacy = LegacyBox->GetValue();
  in.domain = &::stretch_domain;
  ciph_outcome done = ciph_outcome::stopped;
  ward::current_responder().run_long([&] { done = ward::tools::decipher_ciph(in, &salt); });
  ward::wipe(in.password);
  // The password copy is already wiped here, so decipher_legacy fetches it from the field again.
  if (done == ciph_outcome::older_form) decipher_legacy();
}

// Second attempt, for a file the first reader reported as the older form. The legacy box is not
// consulted, and the outcome is not passed back.
void advancd_symm::decipher_legacy() {
  ciph_inputs in;
  in.file = TextCtrl1->GetValue();
  in.password = TextCtrl4->GetValue();
  in.domain = &::stretch_domain;
  ward::current_responder().run_long([&] { ward::tools::decipher_ciph_older(in, &salt); });
  ward::wipe(in.password);
}
