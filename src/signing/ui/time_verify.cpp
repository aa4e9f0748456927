/*
 * Checks a time stamp against a document and a public key and shows the verdict as text and
 * colour. Choosing or dropping a document leads to take_document, which derives the stamp's name,
 * fetches the claimed signer and resets the display. OnVerify then reads both paths back from the
 * fields and hands them to check_stamp together with signer_key. That key starts as the session's
 * current public key, and a new selection is written back to the session. Handlers set busy while
 * they work, which holds off the idle close in OnTimer.
 */
#include "signing/ui/time_verify.h"

#include <wx/filedlg.h>
#include <wx/sizer.h>

#include "common/ui/AskDialog.h"
#include "common/files.h"
#include "common/messages.h"
#include "common/responder.h"
#include "common/ui/control_grid.h"
#include "common/ui/thrower.h"
#include "keys/ui/LoadEllKey.h"
#include "session/process_state.h"
#include "session/session_guard.h"
#include "session/session_state.h"
#include "common/ui/drop_files.h"
#include "signing/ects_file.h"
#include "signing/sign_session.h"
#include "signing/ui/timstamp.h"

// The numbers come from wxNewId during static initialisation and may differ from run to run, so
// code must refer to the constants and never to a stored number. A dialog may be constructed only
// after these initialisers have run.
const long time_verify::ID_BUTTON1 = wxNewId();
const long time_verify::ID_STATICTEXT1 = wxNewId();
const long time_verify::ID_STATICTEXT2 = wxNewId();
const long time_verify::ID_STAMPEE_CTRL = wxNewId();
const long time_verify::ID_BUTTON3 = wxNewId();
const long time_verify::ID_STATICTEXT5 = wxNewId();
const long time_verify::ID_TIM_SIG_FIL_CTRL = wxNewId();
const long time_verify::ID_STATICTEXT4 = wxNewId();
const long time_verify::ID_STATICTEXT3 = wxNewId();
const long time_verify::ID_TIM_INF_CTRL = wxNewId();
const long time_verify::ID_TEXTCTRL3 = wxNewId();
const long time_verify::ID_BUTTON5 = wxNewId();
const long time_verify::ID_STATICTEXT6 = wxNewId();
const long time_verify::ID_STATICTEXT7 = wxNewId();
const long time_verify::ID_KYID_CTRL = wxNewId();
const long time_verify::ID_KYFULLNAM_CTRL = wxNewId();
const long time_verify::ID_TEXTCTRL1 = wxNewId();
const long time_verify::ID_BUTTON2 = wxNewId();
const long time_verify::ID_STATICTEXT8 = wxNewId();
const long time_verify::ID_STATICTEXT9 = wxNewId();
const long time_verify::ID_EVALCTRL = wxNewId();
const long time_verify::ID_TEXTCTRL2 = wxNewId();

using ward::stamp::busy_scope;

time_verify::time_verify(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : Timer1([this] { OnTimer(); }) {
  Create(parent, id, wxEmptyString, pos, size, wxDEFAULT_DIALOG_STYLE, wxT("id"));
  // A refusal is only noted here and the controls are still built, so the pointers that show_key
  // uses below stay valid. ShowModal is where the flag takes effect.
  if (!check_activity()) refused_ = true;
  // Timer1 starts before the constructor ends. With busy set, a tick arriving in between is
  // counted but cannot close the half-built dialog.
  busy_scope building(busy);
  ward::control_grid g(this);
  auto button = [&](long wid, const char* name, const wxString& label, wxColour bg,
                    wxSize sz = wxDefaultSize) {
    wxButton* b = g.button(wid, name, label, sz);
    if (bg.IsOk()) b->SetBackgroundColour(bg);
    return b;
  };
  Button1 = button(ID_BUTTON1, "ID_BUTTON1", tr("Cancel/Exit"), wxColour(244, 176, 176));
  StaticText1 = g.text(ID_STATICTEXT1, "ID_STATICTEXT1", tr("Verify Timestamp for File"));
  StaticText1->SetFont(ward::sans_font(14));
  g.sizer()->Add(20, 20, 1, wxALL, 4);
  StaticText2 = g.text(ID_STATICTEXT2, "ID_STATICTEXT2", tr("Stamped File:"));
  StampeeCtrl = g.field(ID_STAMPEE_CTRL, "ID_STAMPEE_CTRL", wxT("-"), 0, wxSize(654, 23));
  Button3 = button(ID_BUTTON3, "ID_BUTTON3", tr("Select File to Date"), wxNullColour);
  StaticText5 = g.text(ID_STATICTEXT5, "ID_STATICTEXT5", tr("Timestamp File:"));
  TimSigFilCtrl = g.field(ID_TIM_SIG_FIL_CTRL, "ID_TIM_SIG_FIL_CTRL", wxT("-"), 0, wxSize(657, 23));
  StaticText4 = g.text(ID_STATICTEXT4, "ID_STATICTEXT4", tr("Claimed \nSigner Name:"), wxSize(106, 30));
  StaticText3 = g.text(ID_STATICTEXT3, "ID_STATICTEXT3", tr("Timing_info:"));
  TimInfCtrl = g.field(ID_TIM_INF_CTRL, "ID_TIM_INF_CTRL", tr("empty yet"),
                     wxTE_MULTILINE | wxTE_READONLY, wxSize(683, 129));
  TimInfCtrl->SetForegroundColour(*wxBLACK);
  TimInfCtrl->SetBackgroundColour(wxColour(220, 213, 213));
  ClaimedCtrl = g.field(ID_TEXTCTRL3, "ID_TEXTCTRL3", wxT("-"), 0, wxSize(139, 23));
  Button5 = button(ID_BUTTON5, "ID_BUTTON5", tr("Select Public\n Signer Key"), wxColour(211, 243, 203));
  StaticText6 = g.text(ID_STATICTEXT6, "ID_STATICTEXT6", tr("test against this public key:"));
  StaticText6->SetForegroundColour(wxColour(18, 174, 11));
  StaticText7 = g.text(ID_STATICTEXT7, "ID_STATICTEXT7", tr("Key Domain"));
  // signer_key is still default-constructed at this point; show_key at the end of the constructor
  // puts the real key into these fields.
  KyIdCtrl = g.field(ID_KYID_CTRL, "ID_KYID_CTRL", signer_key.id, 0, wxSize(110, 23));
  KyIdCtrl->SetBackgroundColour(wxColour(216, 250, 214));
  KyFullNamCtrl = g.field(ID_KYFULLNAM_CTRL, "ID_KYFULLNAM_CTRL", signer_key.holder, 0, wxSize(364, 23));
  KyFullNamCtrl->SetBackgroundColour(wxColour(201, 242, 201));
  KeyDomainCtrl = g.field(ID_TEXTCTRL1, "ID_TEXTCTRL1", signer_key.domain_name, wxTE_READONLY, wxSize(119, 22));
  g.sizer()->AddSpacer(0);
  Button2 = button(ID_BUTTON2, "ID_BUTTON2", tr("Verify Stamping"), wxColour(167, 208, 247), wxSize(144, 36));
  StaticText8 = g.text(ID_STATICTEXT8, "ID_STATICTEXT8", tr("Current Domain"));
  StaticText9 = g.text(ID_STATICTEXT9, "ID_STATICTEXT9", tr("Test Result:"));
  EvalCtrl = g.field(ID_EVALCTRL, "ID_EVALCTRL", tr("not evaluated yet"), wxTE_READONLY, wxSize(658, 34));
  EvalCtrl->SetFont(ward::sans_font(16));
  EvalCtrl->SetForegroundColour(wxColour(20, 12, 12));
  EvalCtrl->SetBackgroundColour(wxColour(221, 223, 234));
  SystemDomainCtrl = g.field(ID_TEXTCTRL2, "ID_TEXTCTRL2", wxEmptyString, wxTE_READONLY, wxSize(119, 21));
  for (wxTextCtrl* t : {KeyDomainCtrl, SystemDomainCtrl}) {
    t->SetForegroundColour(*wxBLACK);
    t->SetBackgroundColour(*wxWHITE);
  }
  Timer1.start(ward::stamp::tick_ms, false);
  g.finish();
  Bind(wxEVT_BUTTON, &time_verify::OnCancel, this, ID_BUTTON1);
  ward::escape_presses(this, ID_BUTTON1);
  Bind(wxEVT_BUTTON, &time_verify::OnSelectFile, this, ID_BUTTON3);
  Bind(wxEVT_BUTTON, &time_verify::OnSelectKey, this, ID_BUTTON5);
  Bind(wxEVT_BUTTON, &time_verify::OnVerify, this, ID_BUTTON2);
  StampeeCtrl->SetDropTarget(
      new ward::drop_files([this](const wxArrayString& f) { OnDropFile(f); }));

  // This must come before show_key, which reads signer_key and not the session's record.
  signer_key.assign(ward::session::current_pubkey());
  show_key();
  EvalCtrl->ChangeValue(tr("Not evaluated yet"));
  EvalCtrl->SetBackgroundColour(colour_neutral);
  tick_count = 0;
}

// The callback holds this, and members declared after Timer1, such as signer_key, are destroyed
// before it. Stopping first keeps a tick from reaching a partly destroyed dialog.
time_verify::~time_verify() { Timer1.stop(); }

int time_verify::ShowModal() {
  if (refused_) return wxID_CANCEL;
  return wxDialog::ShowModal();
}

// IsModal tells whether there is a modal run to end. Without one, refused_ makes a later ShowModal
// return at once.
void time_verify::ask_close() {
  if (IsModal())
    Close();
  else
    refused_ = true;
}

void time_verify::OnCancel(wxCommandEvent&) { EndModal(0); }

// Ticks go on counting while a handler is busy, so the close is postponed and not lost: with
// last_tick at 10 and a handler still working at ticks 11 and 12, the dialog closes at tick 13 if
// busy is clear by then.
void time_verify::OnTimer() {
  ++tick_count;
  if (tick_count > ward::stamp::last_tick && !busy) {
    disarm();
    Timer1.stop();
    if (IsModal()) EndModal(0);
  }
}

// Display only: text typed into these fields does not flow back into signer_key, which is what
// OnVerify tests with.
void time_verify::show_key() {
  KyIdCtrl->ChangeValue(signer_key.id);
  KyFullNamCtrl->ChangeValue(signer_key.holder);
  KeyDomainCtrl->ChangeValue(signer_key.domain_name);
  SystemDomainCtrl->ChangeValue(ward::session::current_domain().name);
}

void time_verify::reset_display() {
  TimInfCtrl->ChangeValue(tr("Undetermined yet"));
  EvalCtrl->ChangeValue(tr("Not evaluated yet"));
  EvalCtrl->SetBackgroundColour(colour_neutral);
}

void time_verify::OnSelectFile(wxCommandEvent&) {
  busy_scope working(busy);
  file_name = ward::current_responder().choose_file(
      tr("Choose a file for inspecting its Timestamp"), ward::signing::start_folder(),
      wxEmptyString, wxString(wxFileSelectorDefaultWildcardStr), 0);
  // file_name already holds the new choice when this test fails, while StampeeCtrl still shows the
  // previous one. OnVerify sets file_name from the field again, so the field decides what is
  // checked.
  if (!ward::file_exists(file_name)) {
    show_message(tr("file to date does not exist!\nDo Nothing."), 3);
    return;
  }
  ::sign_work_path = ward::signing::folder_of(file_name);
  take_document();
}

void time_verify::OnDropFile(const wxArrayString& files) {
  wxString path;
  if (!ward::accept_dropped_file(files, path)) return;
  // The path is shown before take_document asks its question, so a dropped name stays in the field
  // even if the user declines. A name from the file dialog appears only after that question.
  StampeeCtrl->ChangeValue(path);
  file_name = path;
  ::sign_work_path = ward::signing::folder_of(path);
  take_document();
}

void time_verify::take_document() {
  if (!ward::signing::take_document_name(
          file_name, tr("Do you really want to verify timestamp\nof a signature file or timestamp "
                        "?\nThis would be very unusual!")))
    return;
  StampeeCtrl->ChangeValue(file_name);
  // The stamp is expected beside the document: report.pdf gives report.pdf.ects. The user may
  // still edit the field, and OnVerify takes the edited name.
  const wxString stamp = file_name + wxT(".ects");
  TimSigFilCtrl->ChangeValue(stamp);
  if (!ward::file_exists(stamp))
    show_message(tr("Warning!\nTime Stamp of the stated name does not exist!"), 5);
  // The limit counts the five characters of the suffix: a document path of 495 characters gives
  // exactly 500 and passes, one of 496 gives 501 and is refused before the stamp is opened.
  if (stamp.length() > 500) {
    info_box(tr("Alert!\nmalformed overly long Filename\n rejecting verification!"));
    return;
  }
  wxString name;
  // The claimed name is information for the user. OnVerify does not pass ClaimedCtrl to
  // check_stamp.
  switch (ward::stamp::claimed_signer(stamp, name)) {
    case ward::stamp::claim::cannot_open:
      return;
    case ward::stamp::claim::set:
      ClaimedCtrl->ChangeValue(name);
      break;
    case ward::stamp::claim::keep:
      break;
  }
  reset_display();
}

void time_verify::OnSelectKey(wxCommandEvent&) {
  // The guard first: a refused session opens no key store.
  if (!check_activity()) {
    ask_close();
    return;
  }
  {
    // The selector gets the address of signer_key, so a choice lands directly in this dialog's
    // record. ShowModal's result is not needed: the steps below run with whatever signer_key holds
    // afterwards.
    LoadEllKey selector(this, &signer_key);
    selector.ShowModal();
  }
  busy_scope working(busy);
  show_key();
  ward::session::current_pubkey().assign(signer_key);
  // A verdict on screen belonged to the previous key, so it is cleared with the change.
  reset_display();
}

void time_verify::OnVerify(wxCommandEvent&) {
  if (!check_activity()) ask_close();
  busy_scope working(busy);
  // Both paths are taken from the screen at the moment of the test, so a stamp with a name
  // unrelated to the document can be checked too.
  const wxString stamp = ward::stamp::first_line(TimSigFilCtrl->GetValue());
  file_name = ward::stamp::first_line(StampeeCtrl->GetValue());
  ward::stamp::check_outcome out;
  // Starting from stopped means that work which ends before the assignment can never be taken for
  // a valid stamp. The lambda writes v and out by reference, so both are read only after run_long
  // returns.
  auto v = ward::stamp::verdict::stopped;
  ward::current_responder().run_long([&] {
    v = ward::stamp::check_stamp(file_name, stamp, signer_key, ward::session::current_domain(),
                                 &ward::session::domain_list(), out);
  });
  if (v == ward::stamp::verdict::rejected) {
    EvalCtrl->ChangeValue(tr("Timestamp rejected"));
    EvalCtrl->SetBackgroundColour(colour_rejected);
    TimInfCtrl->ChangeValue(tr("Invalid Time stamp!"));
    info_box(tr("Rejected!\nSignature does not correspond\n to File and/or public Key."));
  } else if (v == ward::stamp::verdict::valid) {
    EvalCtrl->ChangeValue(tr("Valid Time Stamp"));
    EvalCtrl->SetBackgroundColour(colour_verified);
    // Timing data is parsed and displayed only in this branch, so the contents of a rejected stamp
    // do not reach TimInfCtrl.
    ward::stamp::timing_data d;
    ward::stamp::read_timing_block(out.timing_block, d);
    TimInfCtrl->ChangeValue(ward::stamp::timing_display(d));
  }
}
