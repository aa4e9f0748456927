/*
 * Asks a yes/no question in a modal window and hands the choice back as the result of ShowModal.
 * The constructor builds the controls, lays them out and binds the handlers; each handler then
 * ends the modal loop with 1 or 0. Escape and the close box lead to the same 0 as the No button.
 */
#include "common/ui/AskDialog.h"

#include "common/messages.h"
#include "common/ui/thrower.h"

#include <wx/sizer.h>

// Own identifiers, not wxID_OK / wxID_CANCEL: the toolkit attaches no
// built-in meaning to either button.
const long AskDialog::ID_TEXTCTRL1 = wxNewId();
const long AskDialog::ID_OK = wxNewId();
const long AskDialog::ID_CANCEL = wxNewId();

wxBEGIN_EVENT_TABLE(AskDialog, wxDialog)
wxEND_EVENT_TABLE()

AskDialog::AskDialog(wxWindow* parent, const wxString& question)
    : Button_No(nullptr), Button_Ok(nullptr), TextCtrl1(nullptr) {
  Create(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
         wxDEFAULT_DIALOG_STYLE | wxSTAY_ON_TOP, wxT("wxID_ANY"));
  wxFlexGridSizer* grid = new wxFlexGridSizer(0, 2, 0, 0);
  const int flags = wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL;

  TextCtrl1 = new wxTextCtrl(this, ID_TEXTCTRL1, tr("Text"), wxDefaultPosition, wxSize(277, 113),
                             wxTE_MULTILINE | wxTE_READONLY, wxDefaultValidator,
                             wxT("ID_TEXTCTRL1"));
  TextCtrl1->SetFont(ward::sans_font(8));
  grid->Add(TextCtrl1, 1, flags, 5);

  Button_Ok = new wxButton(this, ID_OK, tr("Ok"), wxDefaultPosition, wxDefaultSize, 0,
                           wxDefaultValidator, wxT("ID_OK"));
  Button_Ok->SetDefault();
  Button_Ok->SetFont(ward::sans_font(11));
  grid->Add(Button_Ok, 1, flags, 5);

  // Fills the first cell of the second row, so that No lands under Ok instead of under the
  // question.
  grid->Add(-1, -1, 1, flags, 5);

  Button_No = new wxButton(this, ID_CANCEL, tr("No"), wxDefaultPosition, wxDefaultSize, 0,
                           wxDefaultValidator, wxT("ID_CANCEL"));
  Button_No->SetFont(ward::sans_font(11));
  grid->Add(Button_No, 1, flags, 5);

  SetSizer(grid);
  grid->Fit(this);
  grid->SetSizeHints(this);

  Bind(wxEVT_BUTTON, &AskDialog::OnOk, this, ID_OK);
  Bind(wxEVT_BUTTON, &AskDialog::OnNo, this, ID_CANCEL);
  // Escape is turned into a press of the No button, so it runs OnNo and gives 0.
  ward::escape_presses(this, ID_CANCEL);
  Bind(wxEVT_CLOSE_WINDOW, &AskDialog::OnClose, this);

  TextCtrl1->SetValue(question);
}

AskDialog::~AskDialog() = default;

void AskDialog::OnOk(wxCommandEvent&) { EndModal(1); }

void AskDialog::OnNo(wxCommandEvent&) { EndModal(0); }

void AskDialog::OnClose(wxCloseEvent&) {
  // EndModal is valid only while ShowModal is running, hence the check.
  if (IsModal()) EndModal(0);
}
