// The timed message, the question and the input dialog under a display, with
// the moveable clock.
#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/ui/AskDialog.h"
#include "common/ui/AskInput.h"
#include "common/clock.h"
#include "common/ui/gui_responder.h"
#include "common/messages.h"
#include "common/secure.h"
#include "common/ui/thrower.h"
#include "support/gui_driver.h"
#include "support/scripted_responder.h"

namespace {

using namespace ward::test;

// A manual clock and the GUI responder for each test.
class Dialogs : public testing::Test {
 protected:
  // show_message opens a window only while gui_ready is set; with 0 it prints to stdout. The flag
  // is global, so the old value is kept and put back for the tests that follow.
  void SetUp() override {
    saved_gui_ready = gui_ready;
    gui_ready = 1;
  }
  void TearDown() override {
    gui_ready = saved_gui_ready;
    EXPECT_EQ(shown_windows(), 0) << "a window stayed open";
  }
  // The order of these members matters. They are destroyed in reverse, so both scopes end before
  // the clock and the responder they point to.
  ward::manual_clock clock;
  ward::gui_responder gui;
  unsigned char saved_gui_ready = 1;
  ward::clock_scope clock_in_force{&clock};
  ward::responder_scope gui_in_force{&gui};
};

// Gives null when the child is missing or is not a text control. Tests that use the result without
// a check rely on the layout tests for these names.
wxTextCtrl* text_of(wxWindow* top, const wxString& name) {
  return dynamic_cast<wxTextCtrl*>(child(top, name));
}

// ---- thrower / show_message ----

TEST_F(Dialogs, ThrowerLayout) {
  thrower t(nullptr, wxT("line one\nline two"), 5);
  // 348 x 265 at least, grown to hold the 379 x 207 text box and the button
  const wxSize room = t.GetClientSize();
  EXPECT_GE(room.GetWidth(), 348);
  EXPECT_GE(room.GetHeight(), 265);
  EXPECT_EQ(t.GetTitle(), wxString());
  EXPECT_EQ(t.GetName(), wxT("id"));
  // Masking before the comparison requires every bit of the mask to be set and leaves the other
  // style bits free.
  EXPECT_EQ(t.GetWindowStyleFlag() & 0x20009800L, 0x20009800L);
  wxTextCtrl* text = text_of(&t, wxT("ID_TEXTCTRL1"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetSize(), wxSize(379, 207));
  // A child's rectangle is in the client coordinates of its parent, so it can be held against a
  // rectangle of the client size placed at the origin.
  EXPECT_TRUE(wxRect(room).Contains(text->GetRect()));
  EXPECT_EQ(text->GetValue(), wxT("line one\nline two"));
  EXPECT_EQ(text->GetNumberOfLines(), 2);
  EXPECT_TRUE(text->IsMultiLine());
  EXPECT_FALSE(text->IsEditable());
  EXPECT_EQ(text->GetForegroundColour(), wxColour(15, 48, 210));
  EXPECT_EQ(text->GetFont().GetPointSize(), 8);
  wxButton* ok = dynamic_cast<wxButton*>(child(&t, wxT("ID_BUTTON1")));
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->GetLabel(), wxT("Ok"));
  EXPECT_EQ(ok->GetFont().GetPointSize(), 11);
  EXPECT_EQ(ok->GetFont().GetFaceName(), wxT("Sans"));
  EXPECT_TRUE(wxRect(room).Contains(ok->GetRect()));
}

// The longest texts the program shows (the third wrong passphrase's advice)
// stand whole in the text box: each line is narrower than the box, and the
// box lies inside the window.
TEST_F(Dialogs, LongLinesStandWholeInTheWindow) {
  const wxString advice =
      wxT("In case you forgot your passphrase but have leftover data\n"
          "from a previous installation causing unwanted passphrase requests\n"
          "you may manually remove or empty the (sub-)directory:\n\n/home/user/.config/wardl/x_secrets"
          "\n\n and do a fresh install to be able to reenter\ninto the regular hatching process.");
  thrower t(nullptr, advice, 0);
  wxTextCtrl* text = text_of(&t, wxT("ID_TEXTCTRL1"));
  ASSERT_NE(text, nullptr);
  const wxRect box = text->GetRect();
  EXPECT_TRUE(wxRect(t.GetClientSize()).Contains(box));
  wxClientDC dc(text);
  dc.SetFont(text->GetFont());
  // The escape character 0 turns off escaping in wxSplit, whose default would treat a backslash
  // before a separator as special.
  for (const wxString& line : wxSplit(advice, '\n', 0)) {
    SCOPED_TRACE(line.utf8_string());
    EXPECT_LT(dc.GetTextExtent(line).GetWidth(), box.GetWidth());
  }
  if (std::getenv("WARD_SCREENSHOTS")) shoot(t, "thrower_long_text.png");
}

TEST_F(Dialogs, ThrowerIntervalFromSeconds) {
  // The interval is the seconds times 1000, capped at 31000: 3 gives 3000, while 32 and 100 both
  // give 31000. Zero and negative values start no timer, though -4 still reports -4000.
  const struct {
    int seconds, interval;
    bool runs;
  } rows[] = {{0, 0, false},      {1, 1000, true},    {3, 3000, true},   {31, 31000, true},
              {32, 31000, true},  {100, 31000, true}, {-4, -4000, false}};
  for (auto& r : rows) {
    thrower t(nullptr, wxT("x"), r.seconds);
    EXPECT_EQ(t.interval_ms(), r.interval) << r.seconds;
    EXPECT_EQ(t.timer_running(), r.runs) << r.seconds;
    EXPECT_EQ(clock.running_timers(), r.runs ? 1 : 0) << r.seconds;
  }
  EXPECT_EQ(clock.running_timers(), 0);  // each timer died with its dialog
}

TEST_F(Dialogs, ZeroSecondsStaysUntilOk) {
  // The start value -1 is neither of the results 0 and 1, so a call that never returned a result
  // cannot pass for one.
  int r = -1;
  // show_message blocks in its modal loop, so whatever has to happen while the window is open is
  // handed over as steps.
  run_with([&] { r = show_message(wxT("stays"), 0); },
           {[&] {
              thrower* t = find_top<thrower>();
              ASSERT_NE(t, nullptr);
              clock.advance(3600);
              EXPECT_TRUE(t->IsModal());
              click(t, wxT("ID_BUTTON1"));
            }});
  EXPECT_EQ(r, 1);
}

TEST_F(Dialogs, ThreeSecondsClosesItself) {
  int r = -1;
  run_with([&] { r = show_message(wxT("three"), 3); },
           {[&] {
              clock.advance_ms(2999);
              thrower* t = find_top<thrower>();
              ASSERT_NE(t, nullptr);
              EXPECT_TRUE(t->IsModal());
              EXPECT_EQ(text_of(t, wxT("ID_TEXTCTRL1"))->GetValue(), wxT("three"));
            },
            [&] { clock.advance_ms(1); }});
  // An end by the timer gives 0, where Ok gives 1.
  EXPECT_EQ(r, 0);
}

TEST_F(Dialogs, OkBeforeTheTimerGivesOne) {
  int r = -1;
  run_with([&] { r = show_message(wxT("three"), 3); },
           {[&] { clock.advance(2); }, [&] { click(find_top<thrower>(), wxT("ID_BUTTON1")); }});
  EXPECT_EQ(r, 1);
}

// The cap seen from outside: at 30999 ms the window still stands for all three counts, and one
// more millisecond closes it.
TEST_F(Dialogs, LongCountsCloseAfter31Seconds) {
  for (int seconds : {31, 32, 100}) {
    int r = -1;
    run_with([&] { r = show_message(wxT("long"), seconds); },
             {[&] {
                clock.advance_ms(30999);
                EXPECT_NE(find_top<thrower>(), nullptr) << seconds;
              },
              [&] { clock.advance_ms(1); }});
    EXPECT_EQ(r, 0) << seconds;
  }
}

// The caller can tell three ends apart: 1 for Ok, 0 for the timer, and some other value for the
// close box. With 0 seconds no timer can interfere.
TEST_F(Dialogs, ThrowerCloseBoxGivesNeitherOkNorTimer) {
  thrower t(nullptr, wxT("x"), 0);
  int r = run_modal(t, {[&] { close_box(&t); }});
  EXPECT_NE(r, 0);
  EXPECT_NE(r, 1);
}

TEST_F(Dialogs, ConsoleFormOpensNoWindow) {
  gui_ready = 0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(show_message(wxT("a\nb c"), 5), 1);
  EXPECT_EQ(info_box(wxT("|news")), 1);
  // The text goes out as it is, with no newline added, so the second message follows directly on
  // the first. The 5 seconds are ignored and the result is 1, as after Ok.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "a\nb c|news");
  EXPECT_EQ(shown_windows(), 0);
  EXPECT_EQ(clock.running_timers(), 0);
}

// ---- AskDialog ----

TEST_F(Dialogs, AskDialogLayout) {
  AskDialog d(nullptr, wxT("first\nsecond"));
  EXPECT_EQ(d.GetName(), wxT("wxID_ANY"));
  EXPECT_EQ(d.GetWindowStyleFlag() & 0x20009800L, 0x20009800L);
  wxTextCtrl* q = text_of(&d, wxT("ID_TEXTCTRL1"));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->GetValue(), wxT("first\nsecond"));
  EXPECT_EQ(q->GetNumberOfLines(), 2);
  EXPECT_FALSE(q->IsEditable());
  wxButton* ok = dynamic_cast<wxButton*>(child(&d, wxT("ID_OK")));
  wxButton* no = dynamic_cast<wxButton*>(child(&d, wxT("ID_CANCEL")));
  ASSERT_TRUE(ok && no);
  EXPECT_EQ(ok->GetLabel(), wxT("Ok"));
  EXPECT_EQ(no->GetLabel(), wxT("No"));
  // "ID_OK" and "ID_CANCEL" are only window names here. The stock ids would bring in wxDialog's
  // own handling of those buttons, which ends a dialog with the id and not with 1 or 0.
  EXPECT_NE(ok->GetId(), wxID_OK);
  EXPECT_NE(no->GetId(), wxID_CANCEL);
  EXPECT_EQ(d.GetDefaultItem(), ok);
}

TEST_F(Dialogs, AskDialogResults) {
  // Each row holds a function that builds the step, because the dialog it acts on is made only
  // inside the loop. Unlike in the thrower, the close box counts as No and gives 0.
  const struct {
    const char* what;
    step (*act)(AskDialog*);
    int result;
  } rows[] = {
      {"Ok", [](AskDialog* d) -> step { return [d] { click(d, wxT("ID_OK")); }; }, 1},
      {"No", [](AskDialog* d) -> step { return [d] { click(d, wxT("ID_CANCEL")); }; }, 0},
      {"close box", [](AskDialog* d) -> step { return [d] { close_box(d); }; }, 0},
  };
  for (auto& r : rows) {
    AskDialog d(nullptr, wxT("go on?"));
    EXPECT_EQ(run_modal(d, {r.act(&d)}), r.result) << r.what;
  }
}

TEST_F(Dialogs, AskYesNoShowsTheQuestion) {
  int r = -1;
  run_with([&] { r = ask_yes_no(wxT("overwrite?")); },
           {[&] {
              AskDialog* d = find_top<AskDialog>();
              ASSERT_NE(d, nullptr);
              EXPECT_EQ(text_of(d, wxT("ID_TEXTCTRL1"))->GetValue(), wxT("overwrite?"));
              clock.advance(3600);  // no timer: still open
              click(d, wxT("ID_OK"));
            }});
  EXPECT_EQ(r, 1);
}

// ---- AskInput ----

TEST_F(Dialogs, AskInputLayout) {
  wxString answer = wxT("proposal");
  // The string behind the pointer serves both ways: its text is the proposal shown in the field,
  // and the answer is written back to it. It must therefore outlive the dialog.
  AskInput d(nullptr, wxT("your name:"), &answer);
  EXPECT_EQ(d.GetTitle(), wxT("Answer in 90 seconds"));
  EXPECT_EQ(d.GetName(), wxT("id"));
  EXPECT_EQ(d.GetWindowStyleFlag() & wxSTAY_ON_TOP, 0);
  EXPECT_EQ(text_of(&d, wxT("ID_TEXTCTRL1"))->GetValue(), wxT("your name:"));
  wxTextCtrl* in = text_of(&d, wxT("ID_TEXTCTRL2"));
  EXPECT_EQ(in->GetValue(), wxT("proposal"));
  EXPECT_TRUE(in->HasFlag(wxTE_PROCESS_ENTER));
  EXPECT_FALSE(in->HasFlag(wxTE_PASSWORD));
  // The button names run against those of the thrower: ID_BUTTON1 is Cancel here and ID_BUTTON2 is
  // OK, while the thrower's ID_BUTTON1 is Ok.
  EXPECT_EQ(dynamic_cast<wxButton*>(child(&d, wxT("ID_BUTTON1")))->GetLabel(), wxT("Cancel"));
  EXPECT_EQ(dynamic_cast<wxButton*>(child(&d, wxT("ID_BUTTON2")))->GetLabel(), wxT("OK"));
  EXPECT_EQ(child(&d, wxT("ID_BUTTON1"))->GetBackgroundColour(), wxColour(246, 208, 208));
  EXPECT_EQ(child(&d, wxT("ID_BUTTON2"))->GetBackgroundColour(), wxColour(186, 242, 204));
  EXPECT_EQ(dynamic_cast<wxStaticText*>(child(&d, wxT("ID_STATICTEXT2")))->GetLabel(),
            wxT("Input:"));
  // The countdown begins in the constructor, as the dialog has not been shown yet.
  EXPECT_TRUE(d.timer_running());
  EXPECT_EQ(d.restart_count(), 0);
}

TEST_F(Dialogs, AskInputResults) {
  struct row {
    const char* what;
    const wchar_t* start;  // the caller's answer before
    const wchar_t* typed;  // nullptr: the field is left as it is
    const char* action;    // "ok", "enter", "cancel", "close"
    int result;
    const wchar_t* answer;
  };
  // Result 1 hands over whatever the field holds, even nothing. Result 0 empties the caller's
  // string, so a proposal does not survive a cancel.
  const row rows[] = {
      {"OK with an empty field", L"", nullptr, "ok", 1, L""},
      {"proposal taken at once", L"proposal", nullptr, "ok", 1, L"proposal"},
      {"typed, OK", L"", L"typed text", "ok", 1, L"typed text"},
      {"typed, Enter", L"", L"\u00e4 enter", "enter", 1, L"\u00e4 enter"},
      {"Cancel empties", L"proposal", L"typed", "cancel", 0, L""},
      {"close box empties", L"proposal", L"typed", "close", 0, L""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    wxString answer = r.start;
    AskInput d(nullptr, wxT("prompt"), &answer);
    // A std::string makes the comparisons below go by content; with the bare pointer they would
    // compare addresses.
    std::string action = r.action;
    int got = run_modal(d, {[&] {
      if (r.typed) text_of(&d, wxT("ID_TEXTCTRL2"))->SetValue(r.typed);
      if (action == "ok") click(&d, wxT("ID_BUTTON2"));
      if (action == "enter") press_enter(&d, wxT("ID_TEXTCTRL2"));
      if (action == "cancel") click(&d, wxT("ID_BUTTON1"));
      if (action == "close") close_box(&d);
    }});
    EXPECT_EQ(got, r.result);
    EXPECT_EQ(answer, wxString(r.answer));
    EXPECT_EQ(find_top<thrower>(), nullptr);  // no time-out message
  }
}

// The 90 seconds are three turns of a 30-second timer. The turns at 30 and 60 seconds restart it
// and raise restart_count to 1 and 2; the third, at 30 + 30 + 29.999 + 0.001, opens the message.
// Input does not lengthen the time.
TEST_F(Dialogs, AskInputTimesOutAfterNinetySeconds) {
  wxString answer = wxT("proposal");
  AskInput d(nullptr, wxT("prompt"), &answer);
  wxString timeout_text;
  int timeout_interval = -1;
  int r = run_modal(d, {[&] {
                          clock.advance(30);
                          EXPECT_EQ(d.restart_count(), 1);
                        },
                        [&] {
                          text_of(&d, wxT("ID_TEXTCTRL2"))->SetValue(wxT("typing"));
                          clock.advance(30);
                          EXPECT_EQ(d.restart_count(), 2);
                        },
                        [&] {
                          clock.advance_ms(29999);
                          EXPECT_TRUE(d.IsModal());  // typing did not restart it
                        },
                        [&] { clock.advance_ms(1); },  // opens the time-out message
                        [&] {
                          thrower* t = find_top<thrower>();
                          ASSERT_NE(t, nullptr);
                          timeout_text = text_of(t, wxT("ID_TEXTCTRL1"))->GetValue();
                          timeout_interval = t->interval_ms();
                          // The message has its own timer of 2000 ms. Only when it has closed does
                          // the input dialog end, with 0 and an emptied answer.
                          clock.advance(2);
                        }});
  EXPECT_EQ(r, 0);
  EXPECT_TRUE(answer.empty());
  EXPECT_EQ(timeout_text, wxT("timeout\ncancelling dialog!"));
  EXPECT_EQ(timeout_interval, 2000);
  EXPECT_EQ(clock.running_timers(), 0);
}

TEST_F(Dialogs, AskInputTimeoutMessageGoesThroughTheResponder) {
  // Made after the fixture's scopes, this responder takes the place of the GUI one. The message is
  // logged and no window opens, so a single step covering all three turns is enough.
  ward::test::scripted_responder script;
  wxString answer;
  AskInput d(nullptr, wxT("prompt"), &answer);
  int r = run_modal(d, {[&] { clock.advance(90); }});
  EXPECT_EQ(r, 0);
  auto log = script.log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].kind, "message");
  EXPECT_EQ(log[0].text, wxT("timeout\ncancelling dialog!"));
  EXPECT_EQ(log[0].seconds, 2);
}

TEST_F(Dialogs, MaskedInputOverwritesTheField) {
  for (const char* action : {"ok", "cancel"}) {
    SCOPED_TRACE(action);
    wxString answer;
    // The arguments before the last are defaults, spelled out only to reach the final one, which
    // masks the input.
    AskInput d(nullptr, wxT("password:"), &answer, -1, wxDefaultPosition, wxDefaultSize, true);
    wxTextCtrl* in = text_of(&d, wxT("ID_TEXTCTRL2"));
    EXPECT_TRUE(in->HasFlag(wxTE_PASSWORD));
    std::string a = action;
    int r = run_modal(d, {[&] {
      in->SetValue(wxT("hunter2"));
      click(&d, a == "ok" ? wxT("ID_BUTTON2") : wxT("ID_BUTTON1"));
    }});
    EXPECT_EQ(r, a == "ok" ? 1 : 0);
    EXPECT_EQ(answer, a == "ok" ? wxT("hunter2") : wxT(""));
    // The field is overwritten after OK as well as after Cancel, so the typed password does not
    // stay in the control. The dialog object is still alive after its modal loop, which is why the
    // field can be read here.
    EXPECT_EQ(in->GetValue(), wxString(ward::passphrase_filler));
  }
}

TEST_F(Dialogs, AskInputThroughTheResponder) {
  wxString answer = wxT("old");
  int r = -1;
  // The last argument asks for a masked field. The old text still reaches it as the proposal, and
  // Enter confirms just as the OK button would.
  run_with([&] { r = ask_input(wxT("word:"), answer, true); },
           {[&] {
              AskInput* d = find_top<AskInput>();
              ASSERT_NE(d, nullptr);
              EXPECT_TRUE(text_of(d, wxT("ID_TEXTCTRL2"))->HasFlag(wxTE_PASSWORD));
              EXPECT_EQ(text_of(d, wxT("ID_TEXTCTRL2"))->GetValue(), wxT("old"));
              text_of(d, wxT("ID_TEXTCTRL2"))->SetValue(wxT("new"));
              press_enter(d, wxT("ID_TEXTCTRL2"));
            }});
  EXPECT_EQ(r, 1);
  EXPECT_EQ(answer, wxT("new"));
}

}  // namespace
