/*
 * Collects the data for a time stamp, builds the timing text from it and has make_stamp write the
 * stamp file. The fields are the source: rebuild_timing reads them together with the clock, and it
 * runs on Refresh, on edits of client, comment or zone, after a file or key selection and once
 * more right before stamping. The private key is not kept here but read from the session each
 * time, so a disarm elsewhere is noticed. OnDoStamping refuses without a known key domain and a
 * real key, then signs inside run_long with busy set.
 */
#include "signing/ui/timstamp.h"

#include <wx/filedlg.h>
#include <wx/sizer.h>

#include "common/files.h"
#include "common/messages.h"
#include "common/responder.h"
#include "common/ui/control_grid.h"
#include "common/ui/drop_files.h"
#include "common/ui/thrower.h"
#include "ellkeys/ell_keys.h"
#include "ellkeys/maintainer.h"
#include "keys/ui/ellky_load1.h"
#include "session/process_state.h"
#include "session/session_guard.h"
#include "session/session_state.h"
#include "signing/ects_file.h"
#include "signing/sign_session.h"

// wxNewId hands these out during static initialisation. Bind and the controls must use the same
// constant, as the number behind it is not fixed.
const long timstamp::ID_BUTTON1 = wxNewId();
const long timstamp::ID_STATICTEXT1 = wxNewId();
const long timstamp::ID_STATICTEXT2 = wxNewId();
const long timstamp::ID_STAMPEE_CTRL = wxNewId();
const long timstamp::ID_BUTTON3 = wxNewId();
const long timstamp::ID_STATICTEXT5 = wxNewId();
const long timstamp::ID_TIM_SIG_FIL_CTRL = wxNewId();
const long timstamp::ID_STATICTEXT3 = wxNewId();
const long timstamp::ID_TIM_INF_CTRL = wxNewId();
const long timstamp::ID_BUTTON4 = wxNewId();
const long timstamp::ID_STATICTEXT10 = wxNewId();
const long timstamp::ID_CLI_NAM = wxNewId();
const long timstamp::ID_STATICTEXT4 = wxNewId();
const long timstamp::ID_STATICTEXT11 = wxNewId();
const long timstamp::ID_COMM_CTRL = wxNewId();
const long timstamp::ID_TEXTCTRL3 = wxNewId();
const long timstamp::ID_STATICTEXT6 = wxNewId();
const long timstamp::ID_BUTTON5 = wxNewId();
const long timstamp::ID_STATICTEXT9 = wxNewId();
const long timstamp::ID_KYID_CTRL = wxNewId();
const long timstamp::ID_KYFULLNAM_CTRL = wxNewId();
const long timstamp::ID_CHOICE1 = wxNewId();
const long timstamp::ID_STATICTEXT7 = wxNewId();
const long timstamp::ID_BUTTON2 = wxNewId();
const long timstamp::ID_STATICTEXT8 = wxNewId();
const long timstamp::ID_TEXTCTRL1 = wxNewId();
const long timstamp::ID_TEXTCTRL2 = wxNewId();

using ward::stamp::busy_scope;

timstamp::timstamp(wxWindow* parent, wxWindowID, const wxPoint&, const wxSize&)
    : Timer1([this] { OnTimer(); }) {
  Create(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
         wxDEFAULT_DIALOG_STYLE, wxT("id"));
  // Leaving here means that no control exists and the timer never starts. The control pointers are
  // unset, so ShowModal's test of refused_ must stay the first thing that happens to such a
  // dialog.
  if (!check_activity()) {
    refused_ = true;
    return;
  }
  busy_scope building(busy);
  ward::control_grid g(this);
  const wxSize line(360, -1), small(140, -1);
  Button1 = g.button(ID_BUTTON1, "ID_BUTTON1", tr("Cancel/Exit"));
  StaticText1 = g.text(ID_STATICTEXT1, "ID_STATICTEXT1", tr("Make Timestamp for File"));
  StaticText1->SetFont(ward::sans_font(14));
  StaticText2 = g.text(ID_STATICTEXT2, "ID_STATICTEXT2", tr("File to stamp:"));
  StampeeCtrl = g.field(ID_STAMPEE_CTRL, "ID_STAMPEE_CTRL", wxT("-"), 0, line);
  Button3 = g.button(ID_BUTTON3, "ID_BUTTON3", tr("Select File to Stamp"));
  StaticText5 = g.text(ID_STATICTEXT5, "ID_STATICTEXT5", tr("Time Stamp File:"));
  TimSigFilCtrl = g.field(ID_TIM_SIG_FIL_CTRL, "ID_TIM_SIG_FIL_CTRL", wxT("-"), 0, line);
  StaticText3 = g.text(ID_STATICTEXT3, "ID_STATICTEXT3", tr("Timing_info\nand comment:"));
  TimInfCtrl = g.field(ID_TIM_INF_CTRL, "ID_TIM_INF_CTRL", wxT("-"), wxTE_MULTILINE | wxTE_READONLY,
                     wxSize(360, 90));
  Button4 = g.button(ID_BUTTON4, "ID_BUTTON4", tr("Refresh"));
  StaticText10 = g.text(ID_STATICTEXT10, "ID_STATICTEXT10", tr("Client Name:"));
  CliNam = g.field(ID_CLI_NAM, "ID_CLI_NAM", wxT("anonymous"), 0, line);
  StaticText4 = g.text(ID_STATICTEXT4, "ID_STATICTEXT4", tr("Time Zone"));
  StaticText11 = g.text(ID_STATICTEXT11, "ID_STATICTEXT11", tr("comment:"));
  CommCtrl = g.field(ID_COMM_CTRL, "ID_COMM_CTRL", wxT("-"), 0, line);
  ZoneCtrl = g.field(ID_TEXTCTRL3, "ID_TEXTCTRL3", wxT("MEZ"), 0, small);
  StaticText6 = g.text(ID_STATICTEXT6, "ID_STATICTEXT6", tr("use this (private) \nstamper key:"));
  Button5 = g.button(ID_BUTTON5, "ID_BUTTON5", tr("Select Private Key"));
  StaticText9 = g.text(ID_STATICTEXT9, "ID_STATICTEXT9", tr("Select Hash Algorithm"));
  KyIdCtrl = g.field(ID_KYID_CTRL, "ID_KYID_CTRL", wxT("-"), 0, small);
  KyFullNamCtrl = g.field(ID_KYFULLNAM_CTRL, "ID_KYFULLNAM_CTRL", wxT("-"), 0, line);
  wxArrayString labels;
  // Entries are added in the index order of hash_choice_at, because OnDoStamping turns the
  // selected position straight back into a hash with hash_id_of_choice. Sorting or inserting
  // labels here would select the wrong hash.
  for (int i = 0; i < ward::stamp::hash_choice_count; ++i)
    labels.Add(tr(ward::stamp::hash_choice_at(i).label));
  Choice1 = new wxChoice(this, ID_CHOICE1, wxDefaultPosition, wxDefaultSize, labels, 0,
                         wxDefaultValidator, wxT("ID_CHOICE1"));
  Choice1->SetFont(ward::sans_font(9));
  g.sizer()->Add(Choice1, 1, wxALL | wxEXPAND, 4);
  StaticText7 = g.text(ID_STATICTEXT7, "ID_STATICTEXT7", tr("Key Domain"));
  Button2 = g.button(ID_BUTTON2, "ID_BUTTON2", tr("Do Stamping"));
  StaticText8 = g.text(ID_STATICTEXT8, "ID_STATICTEXT8", tr("Current Domain"));
  KeyDomainCtrl = g.field(ID_TEXTCTRL1, "ID_TEXTCTRL1", wxT("-"), wxTE_READONLY, small);
  CurrentDomainCtrl = g.field(ID_TEXTCTRL2, "ID_TEXTCTRL2", wxT("-"), wxTE_READONLY, small);
  g.finish();

  Timer1.start(ward::stamp::tick_ms, false);
  Bind(wxEVT_BUTTON, &timstamp::OnCancel, this, ID_BUTTON1);
  ward::escape_presses(this, ID_BUTTON1);
  Bind(wxEVT_BUTTON, &timstamp::OnSelectFile, this, ID_BUTTON3);
  Bind(wxEVT_BUTTON, &timstamp::OnRefresh, this, ID_BUTTON4);
  Bind(wxEVT_BUTTON, &timstamp::OnSelectKey, this, ID_BUTTON5);
  Bind(wxEVT_BUTTON, &timstamp::OnDoStamping, this, ID_BUTTON2);
  // ID_TEXTCTRL3 is the time zone field. TimInfCtrl must not join this list: rebuild_timing fills
  // it with SetValue, which sends a text event and would call the handler again without end. Edits
  // of the file field are picked up at the next rebuild.
  for (long id : {ID_CLI_NAM, ID_COMM_CTRL, ID_TEXTCTRL3})
    Bind(wxEVT_TEXT, &timstamp::OnTextChanged, this, id);
  StampeeCtrl->SetDropTarget(
      new ward::drop_files([this](const wxArrayString& f) { OnDropFile(f); }));

  CurrentDomainCtrl->ChangeValue(ward::session::current_domain().name);
  show_key();
  stamp_time = ward::now_seconds();
  // Until the first rebuild, timing_text() returns just this date and time, while the timing field
  // still shows its dash.
  timing_text_ = ward::stamp::date_time_text(stamp_time);
  client_name = wxT("anonymous");
  stampee_path = wxT("empty");
  const int item = ward::stamp::choice_from_hash_setting(shown_hash_index());
  // A negative result means that no entry fits the current hash setting; the choice is then left
  // as it was built.
  if (item >= 0) Choice1->SetSelection(item);
  tick_count = 0;
}

// Needed although finish stops the timer too, because the dialog can be destroyed without passing
// through finish.
timstamp::~timstamp() { Timer1.stop(); }

int timstamp::ShowModal() {
  if (refused_) return 0;
  return wxDialog::ShowModal();
}

// EndModal is valid only during a modal run, hence the test. Cancel, timeout and a refused key
// selection all pass 0, so the caller cannot tell them apart by the result.
void timstamp::finish(int code) {
  Timer1.stop();
  if (IsModal()) EndModal(code);
}

void timstamp::OnCancel(wxCommandEvent&) { finish(0); }

void timstamp::OnTimer() {
  ++tick_count;
  // The count is not reset by user activity, so this measures time since opening. A busy handler
  // only delays the close to the first tick after it has finished.
  if (tick_count > ward::stamp::last_tick && !busy) {
    disarm();
    finish(0);
  }
}

// Must run before rebuild_timing whenever the key changes, since the timing text takes the key's
// ID and holder from these fields and not from the key record.
void timstamp::show_key() {
  const ell_privkey& key = ward::session::current_privkey();
  KyIdCtrl->ChangeValue(key.id);
  KyFullNamCtrl->ChangeValue(key.holder);
  KeyDomainCtrl->ChangeValue(key.domain_name);
}

// Callers hold busy_scope and this method opens none: the scope clears the flag at its end instead
// of restoring it, so a nested one would leave the rest of the caller unprotected.
void timstamp::rebuild_timing() {
  stamp_time = ward::now_seconds();
  using ward::stamp::first_line;
  stampee_path = first_line(StampeeCtrl->GetValue());
  client_name = ward::stamp::no_blanks(first_line(CliNam->GetValue()));
  const ward::stamp::timing_fields f{stampee_path,           CliNam->GetValue(),
                                     ZoneCtrl->GetValue(),   KyFullNamCtrl->GetValue(),
                                     KyIdCtrl->GetValue(),   CommCtrl->GetValue()};
  // The text is built from the same clock reading that stamp_time keeps. Each rebuild takes a new
  // reading, so the text changes even when no field did.
  timing_text_ = ward::stamp::timing_text(f, stamp_time);
  TimInfCtrl->SetValue(timing_text_);
}

void timstamp::OnRefresh(wxCommandEvent&) {
  busy_scope working(busy);
  rebuild_timing();
}
void timstamp::OnTextChanged(wxCommandEvent&) {
  busy_scope working(busy);
  rebuild_timing();
}

void timstamp::take_file(const wxString& path) {
  stampee_path = path;
  ::sign_work_path = ward::signing::folder_of(path);
  StampeeCtrl->Clear();
  StampeeCtrl->SetValue(path);
  // This replaces a stamp name typed by hand: for letter.txt the field becomes letter.txt.ects,
  // whatever it held before.
  TimSigFilCtrl->SetValue(path + wxT(".ects"));
}

void timstamp::OnSelectFile(wxCommandEvent&) {
  busy_scope working(busy);
  const wxString path = ward::current_responder().choose_file(
      tr("Open a file for time stamping"), ward::signing::start_folder(), wxEmptyString,
      wxString(wxFileSelectorDefaultWildcardStr), ward::fd_open);
  // An empty path means nothing was chosen, and the fields and the timing text stay as they are.
  if (path.empty()) return;
  take_file(path);
  rebuild_timing();
}

void timstamp::OnDropFile(const wxArrayString& files) {
  wxString path;
  // Dropping sets the names but does not rebuild the timing text, so TimInfCtrl shows the earlier
  // file until Refresh, an edit or stamping.
  if (ward::accept_dropped_file(files, path)) take_file(path);
}

void timstamp::OnSelectKey(wxCommandEvent&) {
  if (!check_activity()) {
    finish(0);
    return;
  }
  busy_scope working(busy);
  {
    ellky_load1 selector(this);
    selector.ShowModal();
    show_key();
    ell_privkey& key = ward::session::current_privkey();
    ell_domain dom;
    if (!ward::stamp::resolve_domain(key.domain_name, ward::session::current_domain(),
                                     &ward::session::domain_list(), dom)) {
      show_message(tr("Domain of Key unknown!\nMust import key-domain first\ncannot sign."), 8);
    } else {
      // The public point is recomputed as d times the base point g, in the domain the key names.
      // It starts as g and is multiplied in place, so the assignment has to come first. With an
      // unknown domain q is left untouched.
      key.q.assign(dom.g);
      key.q.mult(key.d, dom, 1);
    }
  }
  rebuild_timing();
}

void timstamp::OnDoStamping(wxCommandEvent&) {
  // A reference to the session's record, not a copy, so the key tested below is the same one that
  // make_stamp receives.
  const ell_privkey& key = ward::session::current_privkey();
  ell_domain dom;
  // Both refusals come before any field or member changes, so the user can load a domain or key
  // and press the button again with the entries intact.
  if (!ward::stamp::resolve_domain(key.domain_name, ward::session::current_domain(),
                                   &ward::session::domain_list(), dom)) {
    show_message(tr("key_domain doesn't match current domain\n nor does it match any in the "
                   "ellipse portfolio\nwill not sign!\nPlease import domain matching "
                   "key-domain!\n\n  SIGNING REFUSED!"),
                 10);
    return;
  }
  // The start-up placeholder and the record a disarm leaves never sign, also
  // after a choice in this dialog (a guard in between may have disarmed).
  if (is_placeholder_privkey(key)) {
    show_message(tr("You seem to have forgotten to select a valid signer key!\nPlease load "
                   "appropriate Private Key first!"),
                 20);
    return;
  }
  // Set until run_long has returned. Without it a tick past the limit could disarm the session
  // while make_stamp is using the key.
  busy_scope working(busy);
  // The stamp names the file actually hashed and the time of stamping.
  rebuild_timing();
  hash_id = ward::stamp::hash_id_of_choice(Choice1->GetSelection());
  wxString target = ward::stamp::first_line(TimSigFilCtrl->GetValue());
  // A dash is the field's starting text and counts as no name. The default is then built from
  // stampee_path, which rebuild_timing has just refreshed from the screen.
  if (target.empty() || target == wxT("-")) {
    target = stampee_path + wxT(".ects");
    TimSigFilCtrl->ChangeValue(target);
  }
  // The job holds the addresses of the local dom and of the session's key, and the lambda refers
  // to the local job. The work must therefore be finished when run_long returns.
  ward::stamp::stamp_job job{stampee_path, target, timing_text_, hash_id, &dom, &key};
  ward::current_responder().run_long([&] { ward::stamp::make_stamp(job); });
}
