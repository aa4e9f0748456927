/*
 * Edits the process-wide defaults docpath, cryptpath, def_cip_index and def_hash_index in a modal
 * dialog. The constructor fills the fields from these values and binds the buttons. Accept copies
 * the fields back and then writes the settings file, while a folder button changes its path
 * variable at once and refreshes the field from it. Field and variable must agree after a pick,
 * because Accept takes its paths from the fields.
 */
#include "app/ui/settings_dialog.h"

#include <wx/sizer.h>

#include "app/settings.h"
#include "app/settings_file.h"
#include "common/messages.h"
#include "common/responder.h"
#include "common/ui/thrower.h"
#include "session/process_state.h"
#include "session/session_state.h"

// Ids are drawn at run time, once per process, and tie each control to its Bind call in the
// constructor.
const long Settings::ID_BUTTON3 = wxNewId();
const long Settings::ID_STATICTEXT2 = wxNewId();
const long Settings::ID_BUTTON1 = wxNewId();
const long Settings::ID_STATICTEXT1 = wxNewId();
const long Settings::ID_TEXTCTRL1 = wxNewId();
const long Settings::ID_BUTTON2 = wxNewId();
const long Settings::ID_STATICTEXT3 = wxNewId();
const long Settings::ID_TEXTCTRL2 = wxNewId();
const long Settings::ID_BUTTON4 = wxNewId();
const long Settings::ID_STATICTEXT4 = wxNewId();
const long Settings::ID_CHOICE1 = wxNewId();
const long Settings::ID_STATICTEXT5 = wxNewId();
const long Settings::ID_CHOICE2 = wxNewId();

// The order of the calls below is the layout: the grid has three columns and as many rows as
// needed. Heading and exit buttons fill row 1, each folder's label, field and button fill rows 2
// and 3, then label, choice, label make row 4, and the hash choice starts row 5. Adding or
// removing one control shifts all that follow.
Settings::Settings(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size) {
  using namespace ward::settings;
  Create(parent, id, wxEmptyString, pos, size, wxDEFAULT_DIALOG_STYLE, wxT("id"));
  wxFlexGridSizer* grid = new wxFlexGridSizer(0, 3, 0, 0);
  const int flags = wxALL | wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL;
  auto button = [&](long bid, const wxString& text, const char* name) {
    grid->Add(new wxButton(this, bid, text, wxDefaultPosition, wxDefaultSize, 0,
                           wxDefaultValidator, wxString::FromUTF8(name)),
              1, flags, 5);
  };
  auto label = [&](long lid, const wxString& text, const char* name) {
    wxStaticText* t = new wxStaticText(this, lid, text, wxDefaultPosition, wxDefaultSize, 0,
                                       wxString::FromUTF8(name));
    grid->Add(t, 1, flags, 5);
    return t;
  };
  auto field = [&](long fid, const wxString& value, const char* name) {
    wxTextCtrl* t = new wxTextCtrl(this, fid, value, wxDefaultPosition, wxSize(300, -1), 0,
                                   wxDefaultValidator, wxString::FromUTF8(name));
    grid->Add(t, 1, flags | wxEXPAND, 5);
    return t;
  };
  // The list is built unsorted, so entry k is texts[k] and the selected position is itself the
  // index OnAccept stores.
  auto choice = [&](long cid, const char* const* texts, int count, int32_t shown,
                    const char* name) {
    wxArrayString items;
    for (int i = 0; i < count; ++i) items.Add(tr(texts[i]));
    wxChoice* c = new wxChoice(this, cid, wxDefaultPosition, wxDefaultSize, items, 0,
                               wxDefaultValidator, wxString::FromUTF8(name));
    c->SetSelection(shown);
    grid->Add(c, 1, flags, 5);
    return c;
  };

  button(ID_BUTTON3, tr("Exit/Cancel"), "ID_BUTTON3");
  wxStaticText* heading = label(ID_STATICTEXT2, tr("Set some  permanent defaults here"), "ID_STATICTEXT2");
  heading->SetFont(heading->GetFont().Larger());
  button(ID_BUTTON1, tr("Exit/accept"), "ID_BUTTON1");
  label(ID_STATICTEXT1, tr("Directory for Signing"), "ID_STATICTEXT1");
  TextCtrl1 = field(ID_TEXTCTRL1, docpath, "ID_TEXTCTRL1");
  button(ID_BUTTON2, tr("Select Directory"), "ID_BUTTON2");
  label(ID_STATICTEXT3, tr("Directory for En/Deciphering"), "ID_STATICTEXT3");
  TextCtrl2 = field(ID_TEXTCTRL2, cryptpath, "ID_TEXTCTRL2");
  button(ID_BUTTON4, tr("Select Directory"), "ID_BUTTON4");
  label(ID_STATICTEXT4, tr("Default Cipher"), "ID_STATICTEXT4");
  Choice1 = choice(ID_CHOICE1, cipher_texts, cipher_count, shown_cip_index(), "ID_CHOICE1");
  label(ID_STATICTEXT5, tr("Default Hash"), "ID_STATICTEXT5");
  Choice2 = choice(ID_CHOICE2, hash_texts, hash_count, shown_hash_index(), "ID_CHOICE2");
  SetSizer(grid);
  grid->Fit(this);
  grid->SetSizeHints(this);

  Bind(wxEVT_BUTTON, &Settings::OnCancel, this, ID_BUTTON3);
  ward::escape_presses(this, ID_BUTTON3);
  Bind(wxEVT_BUTTON, &Settings::OnAccept, this, ID_BUTTON1);
  Bind(wxEVT_BUTTON, &Settings::OnSelectDocDir, this, ID_BUTTON2);
  Bind(wxEVT_BUTTON, &Settings::OnSelectCryptDir, this, ID_BUTTON4);
}

Settings::~Settings() = default;

// Typed text and changed choices are dropped, but a folder already picked stays in docpath or
// cryptpath.
void Settings::OnCancel(wxCommandEvent&) { Close(); }

void Settings::OnAccept(wxCommandEvent&) {
  if (!check_activity()) Close();
  // All four values must be in the globals before write_settings_file, which takes no arguments.
  cryptpath = TextCtrl2->GetValue();
  docpath = TextCtrl1->GetValue();
  def_cip_index = Choice1->GetSelection();
  def_hash_index = Choice2->GetSelection();
  write_settings_file();  // kept also when the session ends without "Logout and Quit"
  Close(true);
}

// target is docpath or cryptpath itself, passed by reference, so a pick changes the setting
// without Accept. An empty answer counts as cancelled and leaves target as it was.
void Settings::select_dir(wxString& target, wxTextCtrl* field, const char* message) {
  if (!check_activity()) Close();
  const wxString chosen =
      ward::current_responder().choose_dir(tr(message), target, 0);
  if (!chosen.empty())
    target = chosen;
  else
    show_message(tr("cancelled, old value retained"), 3);
  // Runs after a cancel too, so text typed into the field but not accepted gives way to the stored
  // path. Without it, a later Accept would write the old text back over the folder just picked.
  field->SetValue(target);
}

void Settings::OnSelectDocDir(wxCommandEvent&) {
  select_dir(docpath, TextCtrl1, "select the working directory for signing and proving");
}

void Settings::OnSelectCryptDir(wxCommandEvent&) {
  select_dir(cryptpath, TextCtrl2, "select the working directory for enciphering or deciphering");
}
