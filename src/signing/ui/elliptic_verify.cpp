/*
 * Lets the user name a document, its signature file and a public key, and has the signature proved
 * against them. The constructor copies the current public key into signer_key and the fields, and
 * the handlers then replace the document, the key or the system domain. A successful change of
 * these puts the verdict field back to "Not evaluated yet", so that a verdict does not outlive the
 * input it was reached with. OnProve works from the texts in the fields, so typed changes count,
 * and turns the result of the job into a text and a colour.
 */
#include "signing/ui/elliptic_verify.h"

#include <wx/sizer.h>

#include "common/files.h"
#include "common/messages.h"
#include "common/responder.h"
#include "common/ui/drop_files.h"
#include "common/ui/thrower.h"
#include "ellkeys/ell_keys.h"
#include "ellkeys/maintainer.h"
#include "keys/ui/LoadEllKey.h"
#include "session/process_state.h"
#include "session/session_state.h"
#include "signing/sign_session.h"
#include "signing/verify_job.h"

// The ids are drawn while the program's static objects are initialised, so their values depend on
// the order of the draws and must not be stored or compared with literals. The constructor gives
// each one to its control and binds the handlers by it. The numbers in the names do not follow the
// layout.
const long elliptic_verify::ID_BUTTON5 = wxNewId();
const long elliptic_verify::ID_STATICTEXT1 = wxNewId();
const long elliptic_verify::ID_STATICTEXT2 = wxNewId();
const long elliptic_verify::ID_TEXTCTRL1 = wxNewId();
const long elliptic_verify::ID_BUTTON1 = wxNewId();
const long elliptic_verify::ID_STATICTEXT11 = wxNewId();
const long elliptic_verify::ID_TEXTCTRL9 = wxNewId();
const long elliptic_verify::ID_STATICTEXT3 = wxNewId();
const long elliptic_verify::ID_STATICTEXT10 = wxNewId();
const long elliptic_verify::ID_BUTTON2 = wxNewId();
const long elliptic_verify::ID_STATICTEXT4 = wxNewId();
const long elliptic_verify::ID_STATICTEXT5 = wxNewId();
const long elliptic_verify::ID_STATICTEXT6 = wxNewId();
const long elliptic_verify::ID_TEXTCTRL2 = wxNewId();
const long elliptic_verify::ID_TEXTCTRL3 = wxNewId();
const long elliptic_verify::ID_TEXTCTRL4 = wxNewId();
const long elliptic_verify::ID_STATICTEXT7 = wxNewId();
const long elliptic_verify::ID_TEXTCTRL5 = wxNewId();
const long elliptic_verify::ID_STATICTEXT9 = wxNewId();
const long elliptic_verify::ID_STATICTEXT8 = wxNewId();
const long elliptic_verify::ID_TEXTCTRL6 = wxNewId();
const long elliptic_verify::ID_TEXTCTRL7 = wxNewId();
const long elliptic_verify::ID_BUTTON4 = wxNewId();
const long elliptic_verify::ID_BUTTON6 = wxNewId();
const long elliptic_verify::ID_BUTTON7 = wxNewId();
const long elliptic_verify::ID_BUTTON3 = wxNewId();
const long elliptic_verify::ID_TEXTCTRL8 = wxNewId();

namespace {

// Holds one untranslated text for both places that report a missing signature file, so they look
// up the same entry. The callers pass it through tr() at each use; the static itself is built on
// the first call and lives until the program ends.
const wxString& missing_signature_text() {
  static const wxString t = wxT(
      "Watch out!\nThe given Signature File\ndoes not exist in the documents folder!\nVerification "
      "not possible.");
  return t;
}

}  // namespace

// Checks the session first but builds the whole window in either case, so the control pointers are
// valid even when the opening is refused. The check's result is used at the end, where it decides
// whether the key store may be read.
elliptic_verify::elliptic_verify(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                 const wxSize& size) {
  const bool armed_ok = check_activity();
  Create(parent, id, wxEmptyString, pos, size, wxDEFAULT_DIALOG_STYLE, wxT("id"));
  SetBackgroundColour(wxColour(224, 228, 250));
  // Three columns, filled row by row in the order of the calls below. The helpers create a control
  // and add it at once, so moving a call moves its cell and shifts all that follow. The 30 cells
  // make ten rows; stretch spacers fill the empty ones.
  wxFlexGridSizer* grid = new wxFlexGridSizer(0, 3, 0, 0);
  auto text = [&](long cid, const wxString& t, const char* name) {
    wxStaticText* s = new wxStaticText(this, cid, t, wxDefaultPosition, wxDefaultSize, 0,
                                       wxString::FromUTF8(name));
    grid->Add(s, 1, wxALL | wxALIGN_CENTER, 5);
    return s;
  };
  auto entry = [&](long cid, const char* name, long style = 0) {
    wxTextCtrl* t = new wxTextCtrl(this, cid, wxEmptyString, wxDefaultPosition, wxSize(220, -1),
                                   style, wxDefaultValidator, wxString::FromUTF8(name));
    grid->Add(t, 1, wxALL | wxEXPAND, 5);
    return t;
  };
  auto push = [&](long cid, const wxString& t, const char* name, long style = 0) {
    wxButton* b = new wxButton(this, cid, t, wxDefaultPosition, wxDefaultSize, style,
                               wxDefaultValidator, wxString::FromUTF8(name));
    grid->Add(b, 1, wxALL | wxALIGN_CENTER, 5);
    return b;
  };
  Button5 = push(ID_BUTTON5, tr("Cancel/Exit"), "ID_BUTTON5");
  Button5->SetBackgroundColour(wxColour(238, 153, 153));
  text(ID_STATICTEXT1, tr("Verify VIDA Signature"), "ID_STATICTEXT1")->SetFont(ward::sans_font(14));
  grid->AddStretchSpacer();
  text(ID_STATICTEXT2, tr("File to prove:"), "ID_STATICTEXT2");
  // Without wxTE_PROCESS_ENTER the field would not send the wxEVT_TEXT_ENTER event that
  // OnFileEnter is bound to.
  TextCtrl1 = entry(ID_TEXTCTRL1, "ID_TEXTCTRL1", wxTE_PROCESS_ENTER);
  Button1 = push(ID_BUTTON1, tr("Select File to Prove"), "ID_BUTTON1");
  text(ID_STATICTEXT11, tr("signature file:"), "ID_STATICTEXT11");
  TextCtrl9 = entry(ID_TEXTCTRL9, "ID_TEXTCTRL9");
  TextCtrl9->SetForegroundColour(wxColour(164, 67, 67));
  grid->AddStretchSpacer();
  text(ID_STATICTEXT3, tr("Public Key of Signer"), "ID_STATICTEXT3");
  text(ID_STATICTEXT10,
       tr("You may paste Ax,Ay and Domain Name from the verification website and  choose ID \nand "
         "Name as you please or else import from keyfile or else select from local storage"),
       "ID_STATICTEXT10")
      ->SetFont(ward::sans_font(7));
  Button2 = push(ID_BUTTON2, tr("Get Stored Pubkey"), "ID_BUTTON2");
  text(ID_STATICTEXT4, tr("Key ID:"), "ID_STATICTEXT4");
  text(ID_STATICTEXT5, tr("Name of Signer "), "ID_STATICTEXT5");
  text(ID_STATICTEXT6, tr("Key Domain"), "ID_STATICTEXT6");
  TextCtrl2 = entry(ID_TEXTCTRL2, "ID_TEXTCTRL2");
  TextCtrl3 = entry(ID_TEXTCTRL3, "ID_TEXTCTRL3");
  TextCtrl4 = entry(ID_TEXTCTRL4, "ID_TEXTCTRL4");
  text(ID_STATICTEXT7, tr("Publc key components Ax:"), "ID_STATICTEXT7");
  TextCtrl5 = entry(ID_TEXTCTRL5, "ID_TEXTCTRL5");
  // This heading fills the third column beside the Ax field. The next row holds the Ay label,
  // TextCtrl6 and TextCtrl7, so the system domain's name appears directly below its heading.
  text(ID_STATICTEXT9, tr("System Domain"), "ID_STATICTEXT9");
  text(ID_STATICTEXT8, tr("Ay:"), "ID_STATICTEXT8");
  TextCtrl6 = entry(ID_TEXTCTRL6, "ID_TEXTCTRL6");
  TextCtrl7 = entry(ID_TEXTCTRL7, "ID_TEXTCTRL7");
  // Disabled because the system domain is not typed in: show_key and OnNewSystemDomain fill this
  // field from current_domain.
  TextCtrl7->Enable(false);
  Button4 = push(ID_BUTTON4, tr("Import Pubkey from file"), "ID_BUTTON4");
  Button6 = push(ID_BUTTON6, tr("Prove VIDA Signature"), "ID_BUTTON6", wxBU_EXACTFIT);
  Button6->SetBackgroundColour(wxColour(199, 230, 245));
  Button7 = push(ID_BUTTON7, tr("New System Domain"), "ID_BUTTON7");
  Button3 = push(ID_BUTTON3, tr("Add key to local storage"), "ID_BUTTON3");
  TextCtrl8 = entry(ID_TEXTCTRL8, "ID_TEXTCTRL8", wxTE_READONLY | wxTE_CENTRE);
  TextCtrl8->SetFont(wxFont(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
  TextCtrl8->SetForegroundColour(wxColour(97, 14, 14));
  grid->AddStretchSpacer();
  SetSizer(grid);
  grid->Fit(this);
  grid->SetSizeHints(this);

  Bind(wxEVT_BUTTON, &elliptic_verify::OnCancel, this, ID_BUTTON5);
  ward::escape_presses(this, ID_BUTTON5);
  Bind(wxEVT_TEXT_ENTER, &elliptic_verify::OnFileEnter, this, ID_TEXTCTRL1);
  Bind(wxEVT_BUTTON, &elliptic_verify::OnSelectFile, this, ID_BUTTON1);
  Bind(wxEVT_BUTTON, &elliptic_verify::OnProve, this, ID_BUTTON6);
  Bind(wxEVT_BUTTON, &elliptic_verify::OnGetStoredPubkey, this, ID_BUTTON2);
  Bind(wxEVT_BUTTON, &elliptic_verify::OnImportPubkey, this, ID_BUTTON4);
  Bind(wxEVT_BUTTON, &elliptic_verify::OnAddKeyToStore, this, ID_BUTTON3);
  Bind(wxEVT_BUTTON, &elliptic_verify::OnNewSystemDomain, this, ID_BUTTON7);
  // The control takes ownership of the drop target. The lambda keeps this dialog's pointer, which
  // stays valid because the control is a child and goes with the dialog.
  TextCtrl1->SetDropTarget(new ward::drop_files([this](const wxArrayString& f) { OnDropFile(f); }));

  // No store is read under a key that is not the user's.
  if (!armed_ok) {
    // A constructor cannot hand back a result, so the refusal is noted here and ShowModal acts on
    // it.
    refused_ = true;
  } else if (is_trivial_pubkey(current_pubkey) &&
             !current_pubkey.load_by_id(default_pubkey_name)) {
    show_message(tr("Could not load default public key!"), 5);
    default_pubkey_name = wxT("empty");
  }
  // The dialog works on its own key object. Importing a key file changes only signer_key, so a
  // dialog opened later starts again from current_pubkey; OnGetStoredPubkey is the handler that
  // writes the choice back.
  signer_key.assign(current_pubkey);
  show_key(signer_key);
  reset_verdict();
}

elliptic_verify::~elliptic_verify() = default;

int elliptic_verify::ShowModal() {
  if (refused_) return wxID_CANCEL;
  return wxDialog::ShowModal();
}

// Asks for the dialog to close when the session check fails. Close() does not leave the calling
// handler, so the caller has to test the returned value if it is to stop there.
bool elliptic_verify::guard() {
  if (check_activity()) return true;
  Close();
  return false;
}

// Fills the key fields from the given key, with both coordinates of its point as hex text. The
// system domain comes from current_domain instead, so that it can be compared with the key's own
// domain name. ChangeValue sends no text events.
void elliptic_verify::show_key(const ell_pubkey& key) {
  TextCtrl2->ChangeValue(key.id);
  TextCtrl3->ChangeValue(key.holder);
  TextCtrl4->ChangeValue(key.domain_name);
  TextCtrl7->ChangeValue(current_domain.name);
  TextCtrl5->ChangeValue(hex_of(key.q.x));
  TextCtrl6->ChangeValue(hex_of(key.q.y));
}

void elliptic_verify::reset_verdict() {
  TextCtrl8->ChangeValue(tr("Not evaluated yet"));
  TextCtrl8->SetBackgroundColour(colour_neutral);
}

void elliptic_verify::set_verdict(bool verified) {
  TextCtrl8->ChangeValue(verified ? tr("Signature Verified") : tr("Signature rejected"));
  TextCtrl8->SetBackgroundColour(verified ? colour_verified : colour_rejected);
  // Repaints the field at once, so that the new background colour appears together with the text.
  TextCtrl8->Refresh();
}

void elliptic_verify::OnCancel(wxCommandEvent&) { Close(); }

// Takes over the name that the caller has left in file_name: derives the signature name, shows
// both and clears the verdict. Callers must set file_name first. sign_work_path moves to the
// document's folder only when the signature file exists; otherwise it stays and a message is
// shown.
void elliptic_verify::take_document() {
  if (!ward::signing::take_document_name(
          file_name, tr("Do you really want to verify a signature of\na signature file or a timestamp "
                        "?\nThis would be very unusual!")))
    return;
  // The suffix is added to the complete name and does not replace the extension: "/docs/a.txt"
  // gives "/docs/a.txt.ecsg", in the same folder as the document.
  sig_file_name = file_name + wxT(".ecsg");
  // With no name, the fields are left alone, so the earlier document, signature name and verdict
  // stay on show.
  if (file_name.empty()) return;
  TextCtrl1->ChangeValue(file_name);
  TextCtrl9->ChangeValue(sig_file_name);
  reset_verdict();
  if (ward::file_exists(sig_file_name))
    sign_work_path = ward::signing::folder_of(file_name);
  else
    show_message(tr(missing_signature_text()), 10);
}

void elliptic_verify::OnSelectFile(wxCommandEvent&) {
  guard();
  file_name = ward::current_responder().choose_file(
      tr("Select a file to have its signature tested"), ward::signing::start_folder(), wxEmptyString,
      wxT("*"), ward::fd_open);
  take_document();
}

// A drop that is not accepted changes nothing. An accepted path is put in the field before
// take_document runs, so it shows even when that method returns early.
void elliptic_verify::OnDropFile(const wxArrayString& files) {
  wxString path;
  if (!ward::accept_dropped_file(files, path)) return;
  TextCtrl1->ChangeValue(path);
  file_name = path;
  take_document();
}

// Handles a name typed in and confirmed with Enter. The signature name is derived again from the
// text, and the old verdict is dropped even when no such signature file exists. OnProve reads both
// paths from these fields.
void elliptic_verify::OnFileEnter(wxCommandEvent&) {
  const wxString entered = TextCtrl1->GetValue();
  TextCtrl9->ChangeValue(entered + wxT(".ecsg"));
  reset_verdict();
  if (ward::file_exists(entered + wxT(".ecsg")))
    sign_work_path = ward::signing::folder_of(entered);
  else
    show_message(tr(missing_signature_text()), 10);
  show_message(tr("signature file name updated!"), 1);
}

// Collects the field texts and a pointer to signer_key, then runs the job through run_long. The
// verdict is set only after the job has returned.
void elliptic_verify::OnProve(wxCommandEvent&) {
  guard();
  ward::signing::prove_input in;
  in.document = TextCtrl1->GetValue();
  in.signature_file = TextCtrl9->GetValue();
  in.key_domain = TextCtrl4->GetValue();
  in.ax = TextCtrl5->GetValue();
  in.ay = TextCtrl6->GetValue();
  in.signer = &signer_key;
  // Starting from stopped means that a job which delivers no result leaves the verdict field as it
  // was.
  auto result = ward::signing::prove_result::stopped;
  // The lambda refers to locals of this method, so run_long must not return while the job can
  // still use them.
  ward::current_responder().run_long(
      [&] { result = ward::signing::prove_signature(in, file_name); });
  switch (result) {
    case ward::signing::prove_result::stopped:
      return;
    case ward::signing::prove_result::rejected_off_curve:
      // This rejection sets the field only, while the ordinary one below also opens a box.
      set_verdict(false);
      return;
    case ward::signing::prove_result::verified:
      set_verdict(true);
      show_message(tr("Verified!\nHolder of public Key signed this file\n with corresponding private Key."), 20);
      return;
    case ward::signing::prove_result::rejected:
      set_verdict(false);
      info_box(tr("Rejected!\nSignature does not correspond\n to File and/or public Key."));
      return;
  }
}

void elliptic_verify::OnGetStoredPubkey(wxCommandEvent&) {
  // The store is listed only for an armed session.
  if (!guard()) return;
  {
    // The selection dialog is given the address of signer_key, and its return code is not
    // examined. The steps below therefore run after a cancelled selection too: the key is shown
    // again and the verdict is cleared.
    LoadEllKey select(this, &signer_key);
    select.ShowModal();
  }
  show_key(signer_key);
  current_pubkey.assign(signer_key);
  reset_verdict();
  // Remembers the id by which the constructor loads a key when current_pubkey is trivial.
  default_pubkey_name = current_pubkey.id;
}

void elliptic_verify::OnImportPubkey(wxCommandEvent&) {
  guard();
  const wxString path = ward::current_responder().choose_file(
      tr("Choose a public key-file to use just now."), key_tray_dir, wxEmptyString, wxT("*.pell"),
      ward::fd_open);
  // Fields and verdict change only after a successful import; on failure the shown key and its
  // verdict stay.
  if (ward::signing::import_pubkey_file(signer_key, path)) {
    show_key(signer_key);
    reset_verdict();
  }
}

// Passes the field texts along with signer_key, so an id, name or coordinate edited by hand
// reaches the store routine. Nothing shown in the dialog changes, and the verdict stays.
void elliptic_verify::OnAddKeyToStore(wxCommandEvent&) {
  if (!guard()) return;
  ward::signing::add_key_to_store(signer_key, TextCtrl2->GetValue(), TextCtrl3->GetValue(),
                                  TextCtrl4->GetValue(), TextCtrl5->GetValue(), TextCtrl6->GetValue());
}

void elliptic_verify::OnNewSystemDomain(wxCommandEvent&) {
  guard();
  const wxString path = ward::current_responder().choose_file(
      tr("Choose an ellipcurve domain-file to load"), key_tray_dir, wxEmptyString, wxT("*.elps"),
      ward::fd_open);
  if (path.empty()) return;
  ward::signing::load_system_domain(path);
  // The name is read back from current_domain and not taken from the chosen path, so the field
  // shows the domain in force whatever the load did. The verdict goes too, since it was reached
  // before the load.
  TextCtrl7->ChangeValue(current_domain.name);
  reset_verdict();
}
