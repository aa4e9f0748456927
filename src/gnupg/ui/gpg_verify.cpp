/*
 * Lets the user pick a document, a detached signature and a signer key, and shows whether
 * gpg_verify_detached accepts the combination. Choosing or dropping a document runs
 * find_signature, which looks for a signature beside it and fills the signature field; the
 * signature and the signer can also be chosen by button. These steps end in reset_job, which turns
 * the verdict field back to grey, and OnDoVerify then colours it green or red. The text fields are
 * the only store for the three inputs, and sign_work_path carries the last used folder from one
 * file selector to the next.
 */
#include "gnupg/ui/gpg_verify.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/sizer.h>

#include "common/files.h"
#include "common/messages.h"
#include "common/responder.h"
#include "common/ui/thrower.h"
#include "gnupg/gpg_keys.h"
#include "gnupg/gpg_signing.h"
#include "gnupg/ui/key_list_actions.h"
#include "session/process_state.h"

using ward::gnupg::key_button;
using ward::gnupg::task_field;
using ward::gnupg::task_label;

const long gpg_verify::ID_BUTTON1 = wxNewId();
const long gpg_verify::ID_STATICTEXT1 = wxNewId();
const long gpg_verify::ID_STATICTEXT3 = wxNewId();
const long gpg_verify::ID_TEXTCTRL2 = wxNewId();
const long gpg_verify::ID_BUTTON5 = wxNewId();
const long gpg_verify::ID_STATICTEXT2 = wxNewId();
const long gpg_verify::ID_TEXTCTRL1 = wxNewId();
const long gpg_verify::ID_BUTTON2 = wxNewId();
const long gpg_verify::ID_STATICTEXT4 = wxNewId();
const long gpg_verify::ID_TEXTCTRL4 = wxNewId();
const long gpg_verify::ID_TEXTCTRL5 = wxNewId();
const long gpg_verify::ID_BUTTON6 = wxNewId();
const long gpg_verify::ID_BUTTON3 = wxNewId();
const long gpg_verify::ID_TEXTCTRL3 = wxNewId();

// Left empty because the constructor connects the buttons with Bind.
wxBEGIN_EVENT_TABLE(gpg_verify, wxDialog)
wxEND_EVENT_TABLE()

gpg_verify::gpg_verify(wxWindow* parent, wxWindowID id, const wxPoint&, const wxSize&) {
  Create(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
         wxT("id"));
  // Three columns, filled in the order of the Add calls: label, field, button. Only the middle
  // column (index 1) grows, so extra width goes to the file and key fields.
  wxFlexGridSizer* grid = new wxFlexGridSizer(0, 3, 0, 0);
  grid->AddGrowableCol(1);
  const int flags = wxALL | wxALIGN_CENTER_VERTICAL;

  Button1 = key_button(this, ID_BUTTON1, "Exit", "ID_BUTTON1", 11);
  Button1->SetBackgroundColour(wxColour(253, 208, 208));
  grid->Add(Button1, 1, flags, 5);
  StaticText1 =
      task_label(this, ID_STATICTEXT1, "GnuPG verify detached signature", "ID_STATICTEXT1", 14);
  grid->Add(StaticText1, 1, flags, 5);
  // Fills the third cell of the heading row; without it the "Document File:" label would move up
  // into that cell and shift the rows after it.
  grid->AddStretchSpacer();

  StaticText3 = task_label(this, ID_STATICTEXT3, "Document File:", "ID_STATICTEXT3", 8);
  grid->Add(StaticText3, 1, flags, 5);
  TextCtrl2 = task_field(this, ID_TEXTCTRL2, "ID_TEXTCTRL2", 7, 420);
  grid->Add(TextCtrl2, 1, flags | wxEXPAND, 5);
  Button5 = key_button(this, ID_BUTTON5, "Select Signed\nDocument", "ID_BUTTON5", 8);
  grid->Add(Button5, 1, flags, 5);

  StaticText2 = task_label(this, ID_STATICTEXT2, "Signature File:", "ID_STATICTEXT2", 8);
  grid->Add(StaticText2, 1, flags, 5);
  TextCtrl1 = task_field(this, ID_TEXTCTRL1, "ID_TEXTCTRL1", 7, 420);
  grid->Add(TextCtrl1, 1, flags | wxEXPAND, 5);
  Button2 = key_button(this, ID_BUTTON2, "Select\nSignature File", "ID_BUTTON2", 8);
  grid->Add(Button2, 1, flags, 5);

  // The two zero-size spacers around the warning keep it in the middle column.
  grid->AddSpacer(0);
  StaticText4 = new wxStaticText(
      this, ID_STATICTEXT4,
      tr("Public Key of presumed Signer.\nDo not fetch from Keyserver! \nExplicitly imported from "
         "Source !YOU! evaluated as trustworthy."),
      wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE | wxBORDER_SIMPLE, wxT("ID_STATICTEXT4"));
  StaticText4->SetFont(ward::sans_font(11));
  StaticText4->SetForegroundColour(wxColour(213, 5, 5));
  grid->Add(StaticText4, 1, wxALL | wxALIGN_CENTER, 5);
  grid->AddSpacer(0);

  // This row has no label: the key ID field stands in the first column, the key's display line in
  // the second.
  TextCtrl4 = task_field(this, ID_TEXTCTRL4, "ID_TEXTCTRL4", 8, 310);
  TextCtrl4->SetForegroundColour(*wxBLACK);
  TextCtrl4->SetBackgroundColour(wxColour(221, 244, 220));
  grid->Add(TextCtrl4, 1, flags | wxEXPAND, 5);
  TextCtrl5 = task_field(this, ID_TEXTCTRL5, "ID_TEXTCTRL5", 8, 420);
  TextCtrl5->SetBackgroundColour(wxColour(209, 248, 210));
  grid->Add(TextCtrl5, 1, flags | wxEXPAND, 5);
  Button6 = key_button(this, ID_BUTTON6, "Select\nsigner key", "ID_BUTTON6", 8);
  grid->Add(Button6, 1, flags, 5);

  Button3 = key_button(this, ID_BUTTON3, "Do Verify Signature", "ID_BUTTON3", 10);
  Button3->SetBackgroundColour(wxColour(197, 198, 252));
  grid->Add(Button3, 1, flags, 5);
  // The verdict field is multi-line, since a verdict can take more than one line, as the text in
  // reset_job does.
  TextCtrl3 = new wxTextCtrl(this, ID_TEXTCTRL3, tr("Undetermined"), wxDefaultPosition,
                             wxSize(420, 200), wxTE_MULTILINE, wxDefaultValidator,
                             wxT("ID_TEXTCTRL3"));
  TextCtrl3->SetFont(ward::sans_font(11));
  grid->Add(TextCtrl3, 1, wxALL | wxEXPAND, 5);

  SetSizer(grid);
  start_close_timer();
  grid->Fit(this);
  grid->SetSizeHints(this);

  Bind(wxEVT_BUTTON, &gpg_verify::OnExit, this, ID_BUTTON1);
  ward::escape_presses(this, ID_BUTTON1);
  Bind(wxEVT_BUTTON, &gpg_verify::OnSelectDocument, this, ID_BUTTON5);
  Bind(wxEVT_BUTTON, &gpg_verify::OnSelectSignature, this, ID_BUTTON2);
  Bind(wxEVT_BUTTON, &gpg_verify::OnSelectSigner, this, ID_BUTTON6);
  Bind(wxEVT_BUTTON, &gpg_verify::OnDoVerify, this, ID_BUTTON3);
  TextCtrl3->SetBackgroundColour(grey);
  // A dropped path is passed with chosen false, so find_signature looks for the signature but
  // leaves the document field alone.
  accept_drops(TextCtrl2,
               [this](const wxString& path) { find_signature(path, false); });

  // Comes after the layout because it is handed both key fields, which must exist by then.
  show_public_keys(TextCtrl4, TextCtrl5);
}

gpg_verify::~gpg_verify() = default;

// Run after a new document, signature or signer has been chosen, so that a verdict on the earlier
// inputs isn't taken for one on the new ones.
void gpg_verify::reset_job() {
  TextCtrl3->SetBackgroundColour(grey);
  TextCtrl3->ChangeValue(tr("New Job\nValidity of Signature not determined yet."));
}

// The endings are compared with case. Answering no returns before any field is touched, so the
// earlier inputs and their verdict stay as they were.
void gpg_verify::find_signature(const wxString& document, bool chosen) {
  if ((document.EndsWith(wxT(".ecsg")) || document.EndsWith(wxT(".ects")) ||
       document.EndsWith(wxT(".sig"))) &&
      !ask_yes_no(tr("Do you really want to verify\na signature file or timestamp ?\nThis would "
                     "be very unusual!")))
    return;
  if (chosen) TextCtrl2->ChangeValue(document);
  // The ending is added to the full name, not put in place of the old one: for "a.pdf" it tries
  // "a.pdf.sig", then "a.pdf.asc". If both exist, ".sig" wins and the other isn't mentioned.
  if (ward::file_exists(document + wxT(".sig"))) {
    TextCtrl1->ChangeValue(document + wxT(".sig"));
  } else if (ward::file_exists(document + wxT(".asc"))) {
    show_message(tr("Couldn't find standard sig-file.\nfound and inserted candidate for asc "
                    "representation ..."),
                 3);
    TextCtrl1->ChangeValue(document + wxT(".asc"));
  } else {
    // The signature field keeps its content here; only a found file replaces it.
    show_message(tr("Could not find *.sig or *.asc signature file.\nYou must select one "
                    "manually!"),
                 10);
  }
  // Reached whether or not a signature was found, as the document is new in either case.
  reset_job();
}

void gpg_verify::OnSelectDocument(wxCommandEvent&) {
  // The selector opens in the folder of the last chosen file, or in docpath as long as there is
  // none.
  const wxString start = sign_work_path.empty() ? docpath : sign_work_path;
  const wxString path = ward::current_responder().choose_file(
      tr("Open a file for gpg verifying"), start, wxEmptyString, wxFileSelectorDefaultWildcardStr,
      ward::fd_open);
  // An empty path has no test of its own here and goes through file_exists like any other name,
  // whereas OnSelectSignature returns silently on it.
  if (!ward::file_exists(path)) {
    show_message(tr("file does not exist!\nDo Nothing."), 3);
    return;
  }
  // GetPath drops the file name, so "/home/u/a.pdf" leaves "/home/u". The folder is kept even if
  // the user then answers no in find_signature.
  sign_work_path = wxFileName(path).GetPath();
  find_signature(path, true);
}

void gpg_verify::OnSelectSignature(wxCommandEvent&) {
  const wxString start = sign_work_path.empty() ? docpath : sign_work_path;
  const wxString path = ward::current_responder().choose_file(
      tr("Select a signature file"), start, wxEmptyString,
      tr("sig file (*.sig)|*.sig|all files(*.*)|*.*"), ward::fd_open);
  if (path.empty()) return;
  if (!ward::file_exists(path)) {
    show_message(tr("Signature file does not exist"), 2);
    return;
  }
  // Written only once the file is known to exist, so a cancelled or failed choice leaves the
  // earlier signature in place.
  TextCtrl1->ChangeValue(path);
  sign_work_path = wxFileName(path).GetPath();
  reset_job();
}

void gpg_verify::OnSelectSigner(wxCommandEvent&) {
  ward::gnupg::choose_public_key(this, TextCtrl4, TextCtrl5);
  // Runs whatever the chooser did, so merely opening it and closing it again also clears the
  // verdict.
  reset_job();
}

// Takes the inputs from the fields at the moment of the press and tests both files again, because
// a field may have been edited or a file removed since it was chosen. A missing file ends the
// attempt with a message and leaves the verdict field unchanged.
void gpg_verify::OnDoVerify(wxCommandEvent&) {
  // This text is what shows if gpg_verify_detached leaves verdict as it is.
  wxString verdict = tr("undetermined");
  const wxString signer = TextCtrl4->GetValue();
  const wxString document = TextCtrl2->GetValue();
  if (!ward::file_exists(document)) {
    show_message(tr("file to verify does not exist!\nDo Nothing."), 3);
    return;
  }
  const wxString signature = TextCtrl1->GetValue();
  if (!ward::file_exists(signature)) {
    show_message(tr("signature file does not exist!\nDo Nothing."), 3);
    return;
  }
  // The presumed signer goes into the call, so the result concerns this key and not just any valid
  // signature. The colour follows the returned bool alone; the text comes from verdict.
  const bool accepted = gpg_verify_detached(signer, document, signature, verdict);
  TextCtrl3->SetBackgroundColour(accepted ? green : red);
  TextCtrl3->ChangeValue(verdict);
}
