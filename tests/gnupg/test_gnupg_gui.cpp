// The passphrase request and the program choice under Xvfb, driven by
// posted events: every way out of the request, what the field keeps, the
// channel asking through the request, the choice's entries, refusals and
// results, and both windows on the screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/clock.h"
#include "common/secure.h"
#include "gnupg/gpg_channel.h"
#include "gnupg/gpg_program.h"
#include "gnupg/ui/gnupg_select.h"
#include "gnupg/ui/pw_request.h"
#include "gnupg_test_util.h"
#include "session/process_state.h"
#include "support/gnupg_home.h"
#include "support/gui_driver.h"
#include "support/scripted_responder.h"

namespace {

using namespace ward::gnupg;

using ward::test::child;
using ward::test::click;
using ward::test::press_enter;
using ward::test::run_modal;
using ward::test::step;

// Texts the passphrase field is expected to hold once the request has ended: the first after
// Submit or Enter, the second after the timeout. Both differ from what was typed, so a match also
// shows that the passphrase is no longer in the field.
const wxString kSubmitFiller = wxT("wpufflok nq hrh vyee mpf syd");
const wxString kTimeoutFiller = wxT("rtsnpcij xc rhf zprm xnb tfqjo");

wxTextCtrl* field(wxWindow* d, const char* name) {
  return dynamic_cast<wxTextCtrl*>(ward::test::child(d, wxString::FromUTF8(name)));
}

// Time stands still in these tests unless clock.advance() moves it, so the timeout can be tested
// without waiting. The clock is declared before the scope that takes its address, and therefore
// outlives it.
class PwRequest : public testing::Test {
 protected:
  ward::manual_clock clock;
  ward::clock_scope clock_in_force{&clock};
};

TEST_F(PwRequest, Controls) {
  wxString answer;
  pw_request d(nullptr, wxT("Enter password for GnuPG private key access! \nhint"), &answer);
  EXPECT_EQ(d.GetTitle(), wxString());
  EXPECT_TRUE(d.HasFlag(wxSTAY_ON_TOP));
  EXPECT_TRUE(d.HasFlag(wxCLOSE_BOX));
  auto* heading = dynamic_cast<wxStaticText*>(ward::test::child(&d, wxT("ID_STATICTEXT1")));
  ASSERT_NE(heading, nullptr);
  // The 90 seconds announced here are the three ticks of 30 seconds that WaysOut steps through.
  EXPECT_EQ(heading->GetLabel(), wxT("Passphrase request(autosubmit after 90s)"));
  EXPECT_EQ(heading->GetFont().GetPointSize(), 11);
  EXPECT_EQ(field(&d, "ID_TEXTCTRL1")->GetValue(),
            wxT("Enter password for GnuPG private key access! \nhint"));
  wxTextCtrl* pass = field(&d, "ID_TEXTCTRL2");
  EXPECT_TRUE(pass->HasFlag(wxTE_PASSWORD));
  EXPECT_EQ(pass->GetBackgroundColour(), wxColour(253, 208, 208));
  EXPECT_EQ(ward::test::child(&d, wxT("ID_BUTTON1"))->GetBackgroundColour(),
            wxColour(195, 253, 200));
  EXPECT_EQ(ward::test::child(&d, wxT("ID_BUTTON1"))->GetLabel(), wxT("Submit"));
  // Building the dialog uses up no tick; the count starts from zero.
  EXPECT_EQ(d.ticks(), 0);
}

// Each case types a text, ends the request in one way, and checks three things: the modal result,
// the caller's answer and what stays in the field. Submit and Enter give 1 and the timeout gives
// 0, but all of them hand over the text; the close box gives wxID_CANCEL and hands over nothing.
TEST_F(PwRequest, WaysOut) {
  const struct {
    const char* name;
    const char* typed;
    int how;  // 0 Submit, 1 Enter, 2 three ticks, 3 close box
    int result;
    const char* answer;
    wxString left_in_field;
  } cases[] = {
      {"Submit with the field empty", "", 0, 1, "", kSubmitFiller},
      {"Submit", "geheim", 0, 1, "geheim", kSubmitFiller},
      {"Enter", "geheim", 1, 1, "geheim", kSubmitFiller},
      {"three ticks", "hal", 2, 0, "hal", kTimeoutFiller},
      {"close box", "geheim", 3, wxID_CANCEL, "before", ward::passphrase_filler},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A starting value that no case types shows whether the dialog wrote the answer. An empty
    // Submit must replace it with an empty text, while the close box must leave it as it is.
    wxString answer = wxT("before");
    pw_request d(nullptr, wxT("prompt"), &answer);
    wxString in_field;
    int ticks_before_end = -1;
    // The steps run in order inside the modal loop: the first fills the field, the second ends the
    // dialog.
    const int r = run_modal(
        d, {[&] { field(&d, "ID_TEXTCTRL2")->SetValue(wxString::FromUTF8(c.typed)); },
            [&] {
              switch (c.how) {
                case 0: click(&d, wxT("ID_BUTTON1")); break;
                case 1: press_enter(&d, wxT("ID_TEXTCTRL2")); break;
                case 2:
                  // Advances in 30-second steps to see each tick apart: after 60 seconds the count
                  // is 2 and the dialog is still modal, and the third step reaches 90 seconds and
                  // submits what was typed so far.
                  clock.advance(30);
                  clock.advance(30);
                  ticks_before_end = d.ticks();  // 30 s and 60 s change nothing
                  EXPECT_TRUE(d.IsModal());
                  clock.advance(30);
                  break;
                case 3: ward::test::close_box(&d); break;
              }
            }});
    // The dialog object is still alive after its modal loop has ended, so the field can be read to
    // see what was left in it.
    in_field = field(&d, "ID_TEXTCTRL2")->GetValue();
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(answer, wxString::FromUTF8(c.answer));
    EXPECT_EQ(in_field, c.left_in_field);
    if (c.how == 2) {
      EXPECT_EQ(ticks_before_end, 2);
    }
  }
}

// The channel asks through the request once it is installed.
TEST_F(PwRequest, ChannelAsksThroughTheRequest) {
  // Starts with no asker in force, so the request seen below can only come from the one installed
  // on the next line.
  ward::gnupg::asker_scope kept(nullptr);
  ward::gnupg::install_pw_request();
  wxArrayString out, err;
  bool ok = false;
  wxString prompt;
  ward::test::run_with(
      [&] {
        // The child prints a hint and a request, then "line" waits for the answer and echoes it in
        // hex on standard error, and the last action prints the token that makes the run succeed.
        ok = gpg_run_with_passphrase(
            child({"out:[GNUPG:] USERID_HINT 1234 Ann\\n",
                   "out:[GNUPG:] GET_HIDDEN passphrase.enter\\n", "line",
                   "out:[GNUPG:] SIG_CREATED\\n"}),
            {}, out, err, wxT("SIG_CREATED"));
      },
      {ward::test::on<pw_request>([&](pw_request* d) {
        prompt = field(d, "ID_TEXTCTRL1")->GetValue();
        field(d, "ID_TEXTCTRL2")->SetValue(wxT("open sesame"));
        press_enter(d, wxT("ID_TEXTCTRL2"));
      })});
  EXPECT_TRUE(ok);
  // the user ID of gpg's hint (the whole status line before)
  EXPECT_EQ(prompt, wxT("Enter password for GnuPG private key access! \nAnn"));
  ASSERT_EQ(err.size(), 1u);
  // The echo holds the passphrase without its line end, which shows that the text typed in the
  // dialog reached the child's input unchanged.
  EXPECT_EQ(err[0], wxString(wxT("got:")) + ward::test::hex_of_utf8(wxT("open sesame")));
}

// ---------------------------------------------------------------------------
// The program choice

class GnupgSelect : public testing::Test {
 protected:
  // The chosen program is state of the whole process, so it is reset before each test as well as
  // after; otherwise a choice left by an earlier test would replace the detection.
  void SetUp() override { ward::test::reset_gnupg_choice(); }
  void TearDown() override { ward::test::reset_gnupg_choice(); }
  static wxChoice* choice(wxWindow* d) {
    return dynamic_cast<wxChoice*>(ward::test::child(d, wxT("ID_CHOICE1")));
  }
  ward::test::scripted_responder said;
};

TEST_F(GnupgSelect, EntriesAndPreselection) {
  ward::test::fake_path path;
  // Only gpg2 can be found, so the entry for GnuPG 1 has to say that it is not present and the
  // preselection has to land on index 2.
  path.add_gpg("gpg2", "gpg (GnuPG) 2.2.40");
  gnupg_select d(nullptr);
  EXPECT_EQ(d.GetTitle(), wxString());
  wxChoice* c = choice(&d);
  ASSERT_EQ(c->GetCount(), 3u);
  EXPECT_EQ(c->GetString(0), wxT("disable GnuPG"));
  EXPECT_EQ(c->GetString(1), wxT("GnuPG 1 not present"));
  EXPECT_EQ(c->GetString(2), wxT("GnuPG 2: gpg (GnuPG) 2.2.40"));
  EXPECT_EQ(c->GetSelection(), 2);
  // The prefix is already set once the dialog is built, before any button is pressed. It ends in a
  // blank.
  EXPECT_EQ(gpg_prefix, wxT("gpg2 "));
  EXPECT_EQ(ward::test::child(&d, wxT("ID_STATICTEXT1"))->GetLabel(), wxT("Select GnuPG"));
}

TEST_F(GnupgSelect, PickingTheMissingProgramMovesBack) {
  ward::test::fake_path path;
  path.add_gpg("gpg2", "gpg (GnuPG) 2.2.40");
  gnupg_select d(nullptr);
  int shown = -1;
  const int r = run_modal(d, {[&] {
                                wxChoice* c = choice(&d);
                                // SetSelection() sends no event, so the choice event is built and
                                // processed by hand to reach the dialog's handler.
                                c->SetSelection(1);
                                wxCommandEvent ev(wxEVT_CHOICE, c->GetId());
                                ev.SetInt(1);
                                ev.SetEventObject(c);
                                c->GetEventHandler()->ProcessEvent(ev);
                                // Read straight after the handler, while the dialog is open: the
                                // selection has gone from the missing entry 1 back to 2. OK then
                                // returns 2 for gpg2.
                                shown = c->GetSelection();
                              },
                              [&] { click(&d, wxT("ID_BUTTON1")); }});
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(r, 2);
  ASSERT_EQ(said.texts("message").size(), 1u);
  EXPECT_EQ(said.texts("message")[0], wxT("gpg not accressible"));
}

// The result tells how the dialog ended: 1 for gpg, 10 for disable, 0 for Cancel and wxID_CANCEL
// for the close box. The last two still expect "gpg ", because the program was detected when the
// dialog was built.
TEST_F(GnupgSelect, Results) {
  const struct {
    const char* name;
    int select;  // -1: leave the preselection
    const char* button;
    int result;
    const char* prefix;
  } cases[] = {
      {"OK on gpg", -1, "ID_BUTTON1", 1, "gpg "},
      {"OK on disable", 0, "ID_BUTTON1", 10, "none "},
      {"Cancel at the first opening: detected all the same", -1, "ID_BUTTON2", 0, "gpg "},
      {"close box", -1, nullptr, wxID_CANCEL, "gpg "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case needs an undetected start; without the reset, "none " from the disable case would
    // carry over into the Cancel case.
    ward::test::reset_gnupg_choice();
    ward::test::fake_path path;
    path.add_gpg("gpg", "gpg (GnuPG) 2.2.40");
    gnupg_select d(nullptr);
    const int r = run_modal(d, {[&] {
                              // No choice event follows here, so the disable case also shows that
                              // OK goes by the control's current selection.
                              if (c.select >= 0) choice(&d)->SetSelection(c.select);
                              if (c.button)
                                click(&d, wxString::FromUTF8(c.button));
                              else
                                ward::test::close_box(&d);
                            }});
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(gpg_prefix, wxString::FromUTF8(c.prefix));
  }
}

TEST_F(GnupgSelect, NoGnupgAtAll) {
  // Nothing is added to the path, so detection finds no program. Building the dialog must then
  // preselect "disable GnuPG" and give exactly one message.
  ward::test::fake_path path;
  gnupg_select d(nullptr);
  EXPECT_EQ(choice(&d)->GetSelection(), 0);
  EXPECT_EQ(gpg_prefix, wxT("none "));
  ASSERT_EQ(said.log().size(), 1u);
  EXPECT_TRUE(said.log()[0].text.StartsWith(wxT("Weird! no GnuPG in Path!")));
}

// ---------------------------------------------------------------------------
// On the screen

TEST_F(PwRequest, OnTheScreen) {
  wxString answer;
  pw_request d(nullptr, wxT("Enter password for GnuPG private key access! "), &answer);
  const wxImage shot = ward::test::shoot(d, "pw_request.png");
  ASSERT_TRUE(shot.IsOk());
  const wxColour field_bg = ward::test::colour_at(shot, d, "ID_TEXTCTRL2");
  // Each channel may be off by up to 12 from the colour set on the control (253, 208, 208), since
  // the value is taken from a rendered picture.
  EXPECT_NEAR(field_bg.Red(), 253, 12);
  EXPECT_NEAR(field_bg.Green(), 208, 12);
  EXPECT_NEAR(field_bg.Blue(), 208, 12);
}

TEST_F(GnupgSelect, OnTheScreen) {
  ward::test::fake_path path;
  path.add_gpg("gpg", "gpg (GnuPG) 2.2.40");
  gnupg_select d(nullptr);
  const wxImage shot = ward::test::shoot(d, "gnupg_select.png");
  ASSERT_TRUE(shot.IsOk());
  EXPECT_GT(shot.GetWidth(), 100);
}

}  // namespace
