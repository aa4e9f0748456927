/*
 * Builds a one-column dialog around a hidden text field and passes the typed sentence to
 * global_pool.reseed. Control leaves through Develop, Cancel or the window's close event, each of
 * which wipes the field before ending the modal loop. The result is 1 only after a successful
 * reseed, so the dialog has to be run with ShowModal.
 */
#include "randpool/ui/Seedial.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "common/messages.h"
#include "common/secure.h"
#include "randpool/randpool.h"

Seedial::Seedial(wxWindow* parent, wxWindowID id, const wxPoint&, const wxSize&)
    : wxDialog(parent, id, tr("Develop/rejuvenate Random Generator with long Pass-sentence"),
               wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, wxT("id")) {
  wxFlexGridSizer* grid = new wxFlexGridSizer(1, 0, 0);
  wxFont small(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxT("Sans"));
  wxFont large(11, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxT("Sans"));
  wxStaticText* label = new wxStaticText(
      this, wxID_ANY, tr("Type a long sentence (the longer, the better); it is mixed into the pool:"));
  label->SetFont(small);
  grid->Add(label, 1, wxALL | wxALIGN_LEFT, 5);
  // Hidden as typed; the toolkit hides single-line entries only.
  sentence = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(460, -1),
                            wxTE_PASSWORD, wxDefaultValidator, wxT("ID_TEXTCTRL1"));
  sentence->SetFont(small);
  grid->Add(sentence, 1, wxALL | wxEXPAND, 5);
  wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
  cancel_button = new wxButton(this, wxID_ANY, tr("Cancel"), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, wxT("ID_BUTTON1"));
  cancel_button->SetBackgroundColour(wxColour(246, 208, 208));
  cancel_button->SetFont(large);
  develop_button = new wxButton(this, wxID_ANY, tr("Develop"), wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, wxT("ID_BUTTON2"));
  develop_button->SetBackgroundColour(wxColour(186, 242, 204));
  develop_button->SetFont(large);
  buttons->Add(cancel_button, 1, wxALL, 5);
  buttons->Add(develop_button, 1, wxALL, 5);
  grid->Add(buttons, 1, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
  SetSizer(grid);
  grid->Fit(this);
  grid->SetSizeHints(this);
  develop_button->Bind(wxEVT_BUTTON, &Seedial::OnDevelop, this);
  cancel_button->Bind(wxEVT_BUTTON, &Seedial::OnCancel, this);
  SetEscapeId(cancel_button->GetId());  // Escape presses it
  // The close box bypasses both button handlers, so it needs its own wipe and its own result of 0.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
    wipe_field();
    EndModal(0);
  });
  sentence->SetFocus();
}

Seedial::~Seedial() = default;

void Seedial::wipe_field() {
  // Overwriting with filler before clearing replaces the typed text in the control first.
  // ChangeValue, unlike SetValue, sends no text event.
  sentence->ChangeValue(ward::passphrase_filler);
  sentence->Clear();
}

void Seedial::OnDevelop(wxCommandEvent&) {
  // The sentence is copied out before the field is wiped, and from then on each path must wipe
  // this copy too. At 19 characters the dialog stays open with an empty field for another try; 20
  // are accepted.
  wxString text = sentence->GetValue();
  wipe_field();
  if (text.length() < 20) {
    ward::wipe(text);
    show_message(tr("Sentence too short;\nplease type at least 20 characters."), 3);
    return;
  }
  bool ok = global_pool.reseed(text);
  ward::wipe(text);
  show_message(ok ? tr("Random generator rejuvenated.") : tr("Could not develop the random pool!"),
               2);
  // A failed reseed also closes the dialog, and its 0 looks the same to the caller as a cancel.
  EndModal(ok ? 1 : 0);
}

void Seedial::OnCancel(wxCommandEvent&) {
  wipe_field();
  EndModal(0);
}
