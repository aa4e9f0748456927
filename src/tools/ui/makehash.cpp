/*
 * Builds the dialog that hashes one file and carries the file's path from the field, the chooser
 * or a drop to the hash routine. The constructor creates the controls, then connects the three
 * buttons and the drop target to their handlers. Choosing or dropping a file writes the path to
 * both TextCtrl1 and file_name. "Make Hash" reads the field again, so a path edited by hand after
 * a choice is the one used. The work runs through the responder's run_long, and the texts it
 * reports come back through on_window_thread into TextCtrl2.
 */
#include "tools/ui/makehash.h"

#include <wx/filedlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "common/messages.h"
#include "common/responder.h"
#include "common/ui/control_grid.h"
#include "common/ui/drop_files.h"
#include "common/ui/thrower.h"
#include "session/process_state.h"
#include "signing/sign_session.h"
#include "tools/hash_text.h"

const long makehash::ID_BUTTON2 = wxNewId();
const long makehash::ID_STATICTEXT1 = wxNewId();
const long makehash::ID_BUTTON3 = wxNewId();
const long makehash::ID_STATICTEXT2 = wxNewId();
const long makehash::ID_TEXTCTRL1 = wxNewId();
const long makehash::ID_BUTTON1 = wxNewId();
const long makehash::ID_STATICTEXT3 = wxNewId();
const long makehash::ID_STATICTEXT4 = wxNewId();
const long makehash::ID_STATICTEXT5 = wxNewId();
const long makehash::ID_TEXTCTRL2 = wxNewId();
const long makehash::ID_CHOICE1 = wxNewId();

namespace {

// The explanation's face: the fixed-width font, else the GUI font, at 8 pt.
wxFont explanation_font() {
  wxFont f = wxSystemSettings::GetFont(wxSYS_ANSI_FIXED_FONT);
  if (!f.IsOk()) f = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  f.SetPointSize(8);
  f.SetStyle(wxFONTSTYLE_NORMAL);
  f.SetWeight(wxFONTWEIGHT_NORMAL);
  f.SetFaceName(wxT("Sans"));
  return f;
}

}  // namespace

makehash::makehash(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size) {
  // The base part was default-constructed, so the window itself exists only after Create; the
  // controls below need it as their parent.
  Create(parent, id, wxEmptyString, pos, size, wxDEFAULT_DIALOG_STYLE, wxT("id"));
  ward::control_grid g(this);
  Button2 = g.button(ID_BUTTON2, "ID_BUTTON2", tr("Exit/Cancel"));
  Button2->SetBackgroundColour(wxColour(243, 206, 206));
  Button2->SetFont(ward::sans_font(11));
  StaticText1 =
      g.text(ID_STATICTEXT1, "ID_STATICTEXT1", tr("Calculate Hash Value and write it to File"));
  StaticText1->SetFont(ward::sans_font(14));
  Button3 = g.button(ID_BUTTON3, "ID_BUTTON3", tr("Make Hash"));
  Button3->SetBackgroundColour(wxColour(203, 213, 242));
  Button3->SetFont(ward::sans_font(11));
  StaticText2 = g.text(ID_STATICTEXT2, "ID_STATICTEXT2", tr("File to Hash:"));
  StaticText2->SetFont(ward::sans_font(8));
  TextCtrl1 = g.field(ID_TEXTCTRL1, "ID_TEXTCTRL1", wxT("-"), 0, wxSize(420, -1));
  TextCtrl1->SetFont(ward::sans_font(7));
  Button1 = g.button(ID_BUTTON1, "ID_BUTTON1", tr("Select File"));
  Button1->SetFont(ward::sans_font(11));
  g.gap();
  StaticText3 = g.text(ID_STATICTEXT3, "ID_STATICTEXT3",
                       tr("File containing Hash has same name,\nlies in same directory and has "
                          "hash as text in hex"));
  StaticText3->SetFont(explanation_font());
  StaticText4 = g.text(ID_STATICTEXT4, "ID_STATICTEXT4", tr("Select Hash Algorithm"));
  StaticText4->SetFont(ward::sans_font(8));
  StaticText5 = g.text(ID_STATICTEXT5, "ID_STATICTEXT5", tr("Hash Value:"));
  StaticText5->SetFont(ward::sans_font(8));
  TextCtrl2 =
      g.field(ID_TEXTCTRL2, "ID_TEXTCTRL2", wxT("-"), wxTE_MULTILINE | wxVSCROLL, wxSize(420, 120));
  TextCtrl2->SetFont(ward::sans_font(8));
  wxArrayString labels;
  // The labels go in by table row and the choice is left unsorted, so its selection index is the
  // row number that OnMakeHash passes to make_hash.
  for (int i = 0; i < ward::tools::hash_row_count; ++i)
    labels.Add(tr(ward::tools::hash_row_at(i).label));
  Choice1 = new wxChoice(this, ID_CHOICE1, wxDefaultPosition, wxDefaultSize, labels, 0,
                         wxDefaultValidator, wxT("ID_CHOICE1"));
  Choice1->SetFont(ward::sans_font(8));
  Choice1->SetSelection(ward::tools::hash_preselected_row);
  // Choice1 is built without the grid helper, so it has to be put into the grid's sizer by hand.
  g.sizer()->Add(Choice1, 1, wxALL | wxALIGN_TOP, 4);
  g.finish();

  Bind(wxEVT_BUTTON, &makehash::OnCancel, this, ID_BUTTON2);
  ward::escape_presses(this, ID_BUTTON2);
  Bind(wxEVT_BUTTON, &makehash::OnMakeHash, this, ID_BUTTON3);
  Bind(wxEVT_BUTTON, &makehash::OnSelectFile, this, ID_BUTTON1);
  // The window owns its drop target and deletes it, so the captured this stays valid for as long
  // as a drop can arrive.
  TextCtrl1->SetDropTarget(new ward::drop_files([this](const wxArrayString& f) { OnDropFile(f); }));
}

makehash::~makehash() { file_name.clear(); }

void makehash::OnCancel(wxCommandEvent&) { EndModal(0); }

void makehash::OnMakeHash(wxCommandEvent&) {
  file_name = TextCtrl1->GetValue();
  // Read before run_long starts, so that the work touches no control itself; its one way back to
  // the window is on_window_thread.
  const int row = Choice1->GetSelection();
  ward::current_responder().run_long([&] {
    ward::tools::make_hash(file_name, row, [this](const wxString& text) {
      // ChangeValue sets the text without sending a text event, unlike SetValue.
      ward::current_responder().on_window_thread([&] { TextCtrl2->ChangeValue(text); });
    });
  });
}

void makehash::OnSelectFile(wxCommandEvent&) {
  const wxString path = ward::current_responder().choose_file(
      tr("Open a file to hash"), ::docpath, wxEmptyString,
      wxString(wxFileSelectorDefaultWildcardStr), ward::fd_open);
  // An empty path means that no file was chosen: the field and file_name keep what they held.
  if (path.empty()) return;
  file_name = path;
  TextCtrl1->SetValue(path);
}

// A refused drop changes nothing. An accepted one also moves sign_work_path to the file's folder,
// which OnSelectFile does not do.
void makehash::OnDropFile(const wxArrayString& files) {
  wxString path;
  if (!ward::accept_dropped_file(files, path)) return;
  TextCtrl1->SetValue(path);
  file_name = path;
  ::sign_work_path = ward::signing::folder_of(path);
}
