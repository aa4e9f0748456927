// The NADA cap key question under a display.
#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/clock.h"
#include "common/ui/gui_responder.h"
#include "common/messages.h"
#include "common/secure.h"
#include "ellcipher/ui/Cap_Questn.h"
#include "support/gui_driver.h"
#include "support/scripted_responder.h"

namespace {

using namespace ward::test;

// Each test drives a real dialog under a hand-moved clock and a responder of its own. The scopes
// hold pointers to clock and gui, so the members must stay in this order: built first, those two
// are also destroyed last, after the scopes that point to them.
class CapQuestn : public testing::Test {
 protected:
  void SetUp() override { gui_ready = 1; }
  // Runs after the test body has returned, when the dialogs on its stack are gone but clock and
  // gui still stand.
  void TearDown() override { EXPECT_EQ(shown_windows(), 0) << "a window stayed open"; }
  ward::manual_clock clock;
  ward::gui_responder gui;
  ward::clock_scope clock_in_force{&clock};
  ward::responder_scope gui_in_force{&gui};
};

// Finds a control by its window name. A control of another class gives null through the cast, so a
// changed control type shows up like a missing one.
template <class T>
T* part(wxWindow* top, const char* name) {
  return dynamic_cast<T*>(child(top, wxString::FromAscii(name)));
}

const wxString prompt = wxT("cipher will be NADA-Capped, give NADA-Cap key!");

TEST_F(CapQuestn, Layout) {
  wxString answer = wxT("intrinsic");
  // Starts true on purpose: the box must still open unticked, and with false here that check could
  // not tell whether the dialog copied the flag.
  bool legacy = true;
  Cap_Questn d(nullptr, prompt, &answer, &legacy);
  EXPECT_EQ(d.GetName(), wxT("id"));
  EXPECT_EQ(d.GetTitle(), prompt);
  wxButton* abort = part<wxButton>(&d, "ID_BUTTON1");
  wxButton* crypt = part<wxButton>(&d, "ID_BUTTON2");
  wxStaticText* heading = part<wxStaticText>(&d, "ID_STATICTEXT1");
  wxTextCtrl* field = part<wxTextCtrl>(&d, "ID_TEXTCTRL1");
  wxCheckBox* box = part<wxCheckBox>(&d, "ID_CHECKBOX1");
  // Stops the test here, since the checks below dereference all five pointers.
  ASSERT_TRUE(abort && crypt && heading && field && box);
  EXPECT_EQ(abort->GetLabel(), wxT("Abort"));
  EXPECT_EQ(abort->GetBackgroundColour(), wxColour(247, 112, 112));
  EXPECT_EQ(crypt->GetLabel(), wxT("Do Capped crypt"));
  EXPECT_EQ(crypt->GetBackgroundColour(), wxColour(137, 228, 252));
  EXPECT_EQ(d.GetDefaultItem(), crypt);
  EXPECT_EQ(heading->GetLabel(), wxT("Replace \"intrinsic\" by Password for extrinsic Capping"));
  EXPECT_EQ(field->GetBackgroundColour(), wxColour(247, 169, 143));
  EXPECT_TRUE(field->HasFlag(wxTE_PASSWORD));
  EXPECT_TRUE(field->HasFlag(wxTE_PROCESS_ENTER));
  EXPECT_EQ(field->GetValue(), wxT("intrinsic"));
  EXPECT_EQ(box->GetLabel(), wxT("use legacy KDF"));
  EXPECT_FALSE(box->GetValue());  // whatever the caller's flag holds
  // The casts give the list one element type. The checkbox stays out because its font is smaller,
  // 7 points instead of 9.
  for (wxWindow* w : {(wxWindow*)abort, (wxWindow*)crypt, (wxWindow*)heading, (wxWindow*)field}) {
    EXPECT_EQ(w->GetFont().GetPointSize(), 9);
    EXPECT_EQ(w->GetFont().GetFaceName(), wxT("Sans"));
  }
  EXPECT_EQ(box->GetFont().GetPointSize(), 7);
  // The field opens with the caller's word, also an empty one.
  wxString empty;
  Cap_Questn e(nullptr, prompt, &empty, &legacy);
  EXPECT_EQ(part<wxTextCtrl>(&e, "ID_TEXTCTRL1")->GetValue(), wxString());
}

// Button 2 and Enter both return 1 and hand over the word untrimmed, with the flag set to the
// state of the box: "blanks kept" turns false into true, "empty word" turns true into false.
// Button 1 and the close box return 0 and leave the caller an empty word, whatever was typed.
TEST_F(CapQuestn, Results) {
  enum how { crypt, enter, abort, close };
  struct row {
    const char* what;
    how action;
    const wchar_t* typed;  // null: leave the field as it opened
    bool tick;
    bool flag_before;
    int result;
    const wchar_t* answer;
    bool flag_after;
  } rows[] = {
      {"intrinsic as proposed", crypt, nullptr, false, false, 1, L"intrinsic", false},
      {"Enter", enter, L"green tea", false, false, 1, L"green tea", false},
      {"blanks kept", crypt, L"  two  words ", true, false, 1, L"  two  words ", true},
      {"empty word", enter, L"", false, true, 1, L"", false},
      {"abort after typing", abort, L"typed", true, true, 0, L"", true},
      {"abort keeps the flag", abort, nullptr, false, false, 0, L"", false},
      {"close box", close, L"typed", true, true, 0, L"", true},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    wxString answer = wxT("intrinsic");
    bool legacy = c.flag_before;
    Cap_Questn d(nullptr, prompt, &answer, &legacy);
    // Stays valid after run_modal, because the end of the modal loop does not destroy d; the
    // overwritten text can therefore still be read below.
    wxTextCtrl* field = part<wxTextCtrl>(&d, "ID_TEXTCTRL1");
    // The first step fills in the controls, the second ends the dialog. The lambdas may capture by
    // reference since the row's locals outlive the call.
    int r = run_modal(d, {[&] {
                            if (c.typed) field->SetValue(c.typed);
                            if (c.tick) part<wxCheckBox>(&d, "ID_CHECKBOX1")->SetValue(true);
                          },
                          [&] {
                            switch (c.action) {
                              case crypt: click(&d, wxT("ID_BUTTON2")); break;
                              case enter: press_enter(&d, wxT("ID_TEXTCTRL1")); break;
                              case abort: click(&d, wxT("ID_BUTTON1")); break;
                              case close: close_box(&d); break;
                            }
                          }});
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(answer, wxString(c.answer));
    EXPECT_EQ(legacy, c.flag_after);
    // The toolkit's copy of the word is overwritten.
    EXPECT_EQ(field->GetValue(), wxString(ward::passphrase_filler));
  }
}

// Enciphering asks for the word twice.  Before, one masked entry took a
// mistyped word unseen and the recipient could never open the file.
TEST_F(CapQuestn, TwiceRefusesTwoDifferentWords) {
  wxString answer = wxT("intrinsic");
  bool legacy = false;
  {
    // This dialog lives in a block of its own, so it is destroyed before the next one opens. It
    // leaves "intrinsic" in answer, which is what the second dialog then proposes in both fields.
    Cap_Questn d(nullptr, prompt, &answer, &legacy, cap_entry::twice);
    wxTextCtrl* again = part<wxTextCtrl>(&d, "ID_TEXTCTRL2");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->HasFlag(wxTE_PASSWORD));
    EXPECT_EQ(again->GetValue(), wxT("intrinsic"));  // as the first field opens
    EXPECT_EQ(part<wxStaticText>(&d, "ID_STATICTEXT2")->GetLabel(), wxT("once more:"));
    // "intrinsic" as proposed needs no second typing.
    EXPECT_EQ(run_modal(d, {[&] { click(&d, wxT("ID_BUTTON2")); }}), 1);
    EXPECT_EQ(answer, wxT("intrinsic"));
  }
  // Takes messages in place of the fixture's gui responder, so the refusal lands in a log and
  // opens no window. Declared before d, it outlives the dialog.
  ward::test::scripted_responder said;  // the refusal's message
  Cap_Questn d(nullptr, prompt, &answer, &legacy, cap_entry::twice);
  wxTextCtrl* first = part<wxTextCtrl>(&d, "ID_TEXTCTRL1");
  wxTextCtrl* again = part<wxTextCtrl>(&d, "ID_TEXTCTRL2");
  const int r = run_modal(
      d, {[&] {
            // At the Enter below the fields hold "green tea" and the untouched "intrinsic", so
            // they differ and the dialog must stay open.
            first->SetValue(wxT("green tea"));
            // Enter in the first field goes on to the second while they differ.
            press_enter(&d, wxT("ID_TEXTCTRL1"));
            EXPECT_TRUE(d.IsModal());
            again->SetValue(wxT("green tee"));
            // Moving on with Enter is no refusal: the message may only come from the click that
            // follows, with "green tea" against "green tee".
            EXPECT_TRUE(said.log().empty());
            click(&d, wxT("ID_BUTTON2"));
            EXPECT_TRUE(d.IsModal());
            EXPECT_EQ(said.texts("message"),
                      std::vector<wxString>{
                          wxT("The two cap keys differ!\nPlease type the same key twice.")});
            EXPECT_EQ(again->GetValue(), wxString());  // to be typed again
            // Only the second entry was cleared, so typing it again is enough to make the two
            // match, and Enter in the second field then accepts.
            again->SetValue(wxT("green tea"));
            press_enter(&d, wxT("ID_TEXTCTRL2"));
          }});
  EXPECT_EQ(r, 1);
  EXPECT_EQ(answer, wxT("green tea"));
  // Both entries held the word, so both must be overwritten, not just the one that was handed
  // over.
  EXPECT_EQ(first->GetValue(), wxString(ward::passphrase_filler));
  EXPECT_EQ(again->GetValue(), wxString(ward::passphrase_filler));
}

// An hour on the manual clock must neither close the question nor answer it.
TEST_F(CapQuestn, NoTimeLimit) {
  wxString answer = wxT("intrinsic");
  bool legacy = false;
  Cap_Questn d(nullptr, prompt, &answer, &legacy);
  EXPECT_FALSE(d.timer_running());
  int r = run_modal(d, {[&] {
                          // Asked again inside the modal loop, because a timer could also be
                          // started when the dialog is shown, after the check above.
                          EXPECT_EQ(clock.running_timers(), 0);
                          clock.advance(3600);
                        },
                        [&] {
                          // A step of its own, after the clock has moved, so that the dialog is
                          // looked at once the advance is over.
                          EXPECT_TRUE(d.IsModal());
                          click(&d, wxT("ID_BUTTON2"));
                        }});
  EXPECT_EQ(r, 1);
}

// The question with its second entry, as enciphering asks it.
TEST_F(CapQuestn, ScreenshotTwice) {
  wxString answer = wxT("intrinsic");
  bool legacy = false;
  Cap_Questn d(nullptr, prompt, &answer, &legacy, cap_entry::twice);
  EXPECT_TRUE(shoot(d, "cap_questn_twice.png").IsOk());
}

// A screen grab of the question; WARD_SCREENSHOT names a file to keep it in.
TEST_F(CapQuestn, Screenshot) {
  wxString answer = wxT("intrinsic");
  bool legacy = false;
  Cap_Questn d(nullptr, prompt, &answer, &legacy);
  wxImage shot;
  wxRect field_rect;
  run_modal(d, {[&]() -> bool {
                  // False means not ready yet, and the step is tried again; true lets the run go
                  // on to the click.
                  if (!d.IsShownOnScreen()) return false;
                  d.Update();
                  wxWindow* f = child(&d, wxT("ID_TEXTCTRL1"));
                  field_rect = f->GetScreenRect();
                  // Turns screen coordinates into positions within the shot, whose origin is the
                  // dialog's corner. A field at (130, 240) in a dialog at (100, 200) ends up at
                  // (30, 40).
                  field_rect.Offset(-d.GetScreenPosition());
                  shot = grab_screen(d.GetScreenRect());
                  // A failed grab ends the waiting, so that the dialog is still closed by the next
                  // step and the assertion after the run reports the failure.
                  if (!shot.IsOk()) return true;
                  // wait until the field has been drawn
                  const int x = field_rect.GetRight() - 6, y = field_rect.y + field_rect.height / 2;
                  // The bounds come first, as the pixel may only be read inside the image. The
                  // field's ground (247, 169, 143) passes both colour limits, while plain white
                  // fails on blue and keeps the step waiting.
                  return x < shot.GetWidth() && y < shot.GetHeight() && shot.GetRed(x, y) > 200 &&
                         shot.GetBlue(x, y) < 180;
                },
                [&] { click(&d, wxT("ID_BUTTON1")); }});
  ASSERT_TRUE(shot.IsOk());
  // Saved before the colour checks, so a failing run leaves its picture too.
  if (const char* out = std::getenv("WARD_SCREENSHOT")) shot.SaveFile(out, wxBITMAP_TYPE_PNG);
  // The key field's ground, right of the masked word.
  const int x = field_rect.GetRight() - 6, y = field_rect.y + field_rect.height / 2;
  ASSERT_LT(x, shot.GetWidth());
  ASSERT_LT(y, shot.GetHeight());
  // The tolerance of 25 allows for small differences in drawing: green may lie between 144 and
  // 194, for instance.
  EXPECT_NEAR(shot.GetRed(x, y), 247, 25);
  EXPECT_NEAR(shot.GetGreen(x, y), 169, 25);
  EXPECT_NEAR(shot.GetBlue(x, y), 143, 25);
}

}  // namespace
