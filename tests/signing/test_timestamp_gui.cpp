// The time-stamp maker and checker under a display: a stamp made in the
// maker proves in the checker with the timing data shown, the signer-key
// refusal, the stamp target for a typed path, the guard before the public
// key selection, and the 330 s close with disarming.
#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/choice.h>
#include <wx/dnd.h>
#include <wx/textctrl.h>

#include "common/clock.h"
#include "common/messages.h"
#include "ellkeys/ell_keys.h"
#include "ellkeys/ellkeys_fixture.h"
#include "ellkeys/maintainer.h"
#include "session/process_state.h"
#include "session/session_state.h"
#include "signing/timing_block.h"
#include "signing/ui/time_verify.h"
#include "signing/ui/timstamp.h"
#include "support/gui_driver.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"

using namespace ward::test;

namespace {

// The cast gives null when the named window is not a text control, and the callers use the result
// unchecked, so name must be that of a text control in top.
wxTextCtrl* field(wxWindow* top, const char* name) {
  return dynamic_cast<wxTextCtrl*>(child(top, wxString::FromUTF8(name)));
}
std::string value(wxWindow* top, const char* name) {
  return std::string(field(top, name)->GetValue().utf8_str());
}

// A test gets its own folder with one document, a fixed key, a hand-moved clock and a scripted
// guard. The two scopes stand last because members are torn down in reverse order: they must go
// before the clock and the counters they refer to.
class StampDialogs : public testing::Test {
 protected:
  void SetUp() override {
    // With the zone set to UTC and read again by tzset, the clock's 1700000000 s come out as
    // 2023-11-14 22:13:20 on any machine. The label MEZ in the expected texts does not shift the
    // hour.
    setenv("TZ", "UTC", 1);
    tzset();
    gui_ready = 1;
    ::def_hash_index = -1;
    ::sign_work_path = dir.wx();
    doc = dir.wxfile("report.pdf");
    write_text(dir.file("report.pdf"), "The quarterly report, stamped as is.\n");
    // A fixed number gives the same key in each run. The public key below is built from the same
    // q, so a stamp made with the private half can prove against it.
    key = ell_privkey::ell_privkey_from_int(987654321u, ward::session::current_domain(),
                                            wxT("stamper-1"), wxT("Ann Lee"));
    ward::session::current_privkey().assign(key);
    ward::session::current_pubkey().set(key.q, ward::session::current_domain(), key.id, key.holder);
  }
  void TearDown() override {
    EXPECT_EQ(shown_windows(), 0) << "a window stayed open";
  }
  bool guard() {
    // The call is counted before the comparison, so refused questions count too: with guard_passes
    // = 1 the first call gives 1 <= 1 and passes, the second 2 <= 1 and is refused.
    ++guard_calls;
    return guard_calls <= guard_passes;
  }
  std::string stamp_text() { return read_text(dir.file("report.pdf.ects")); }

  ward::manual_clock clock{1700000000};
  scripted_responder ui;
  ellkeys_test::seeded_pool pool{5};
  temp_dir dir;
  wxString doc;
  ell_privkey key;
  int guard_calls = 0, guard_passes = 1000;
  ward::clock_scope clock_in_force{&clock};
  ward::session::activity_check_scope counted_guard{[this] { return guard(); }};
};

TEST_F(StampDialogs, MakerStampProvesInTheChecker) {
  {
    timstamp maker(nullptr);
    ui.answer_file(doc);
    const int r = run_modal(
        maker,
        {[&] { click(&maker, wxT("ID_BUTTON3")); },
         [&] {
           EXPECT_EQ(value(&maker, "ID_TIM_SIG_FIL_CTRL"), std::string(doc.utf8_str()) + ".ects");
           // SetValue, unlike ChangeValue, sends a text event as typing does. With the comment
           // emptied, the timing text must end right after "Comment: ".
           field(&maker, "ID_COMM_CTRL")->SetValue(wxEmptyString);
           EXPECT_EQ(value(&maker, "ID_TIM_INF_CTRL"),
                     "Timestamping report.pdf for anonymous\nat: 2023-11-14 22:13:20 MEZ \n"
                     "by Ann_Lee using_key: stamper-1\nComment: ");
           // 22:13:20 plus 45 s is 22:14:05. The dialog's text was checked with the earlier time,
           // so the later one in the stamp file shows that the clock is read again when stamping.
           clock.advance(45);
           click(&maker, wxT("ID_BUTTON2"));
         },
         [&] {
           EXPECT_TRUE(ui.saw(wxT("Timestamp generated!")));
           // The block names the time of stamping, not of the last refresh.
           EXPECT_NE(stamp_text().find("Hash: Vorta_c \n\nstamp_data: \n* "), std::string::npos);
           EXPECT_NE(stamp_text().find("at: 2023-11-14 22:14:05 MEZ \n"), std::string::npos);
           click(&maker, wxT("ID_BUTTON1"));
         }});
    EXPECT_EQ(r, 0);
  }
  time_verify checker(nullptr);
  ui.answer_file(doc);
  const int r = run_modal(
      checker,
      {[&] {
         EXPECT_EQ(value(&checker, "ID_KYID_CTRL"), "stamper-1");
         EXPECT_EQ(value(&checker, "ID_EVALCTRL"), "Not evaluated yet");
         click(&checker, wxT("ID_BUTTON3"));
       },
       [&] {
         EXPECT_EQ(value(&checker, "ID_TEXTCTRL3"), "Ann_Lee");
         // The stamper's name is shown once the file is chosen, but the timing data stay
         // undetermined until the check has run.
         EXPECT_EQ(value(&checker, "ID_TIM_INF_CTRL"), "Undetermined yet");
         click(&checker, wxT("ID_BUTTON2"));
       },
       [&] {
         EXPECT_EQ(value(&checker, "ID_EVALCTRL"), "Valid Time Stamp");
         EXPECT_EQ(field(&checker, "ID_EVALCTRL")->GetBackgroundColour(), wxColour(120, 255, 120));
         EXPECT_EQ(value(&checker, "ID_TIM_INF_CTRL"),
                   "Timestamped  report.pdf    for client anonymous\nat: 2023-11-14 22:14:05  MEZ\n"
                   "by stamper: Ann_Lee   using_key_id: stamper-1\nComment: ");
         // One changed byte of the document.
         write_text(dir.file("report.pdf"), "The quarterly report, stamped as it.\n");
         // The second check runs in the same dialog on a text of the same length, so the valid
         // verdict and the timing data already shown must be replaced.
         click(&checker, wxT("ID_BUTTON2"));
       },
       [&] {
         EXPECT_EQ(value(&checker, "ID_EVALCTRL"), "Timestamp rejected");
         EXPECT_EQ(value(&checker, "ID_TIM_INF_CTRL"), "Invalid Time stamp!");
         EXPECT_TRUE(ui.saw(wxT("Rejected!\nSignature does not correspond\n to File and/or public Key.")));
         click(&checker, wxT("ID_BUTTON1"));
       }});
  EXPECT_EQ(r, 0);
  for (const std::string& n : list_dir(dir.path()))
    EXPECT_TRUE(n == "report.pdf" || n == "report.pdf.ects") << n;
}

TEST_F(StampDialogs, NoValidSignerKeyIsRefused) {
  const ell_privkey records[] = {make_placeholder_privkey(ward::session::current_domain()),
                                 ell_privkey()};
  for (const ell_privkey& k : records) {
    ward::session::current_privkey().assign(k);
    // Without clearing, the message brought up by the first record would satisfy the check for the
    // second.
    ui.clear();
    timstamp maker(nullptr);
    ui.answer_file(doc);
    run_modal(maker, {[&] { click(&maker, wxT("ID_BUTTON3")); },
                      [&] { click(&maker, wxT("ID_BUTTON2")); },
                      [&] { click(&maker, wxT("ID_BUTTON1")); }});
    EXPECT_TRUE(ui.saw(wxT("You seem to have forgotten to select a valid signer key!\nPlease load "
                           "appropriate Private Key first!")))
        << k.id;
    EXPECT_FALSE(exists(dir.file("report.pdf.ects")));
  }
}

TEST_F(StampDialogs, TypedPathStampsBesideTheFileWithThePreselectedHash) {
  ::def_hash_index = 0;  // "sha512(512 bit)"
  timstamp maker(nullptr);
  run_modal(maker, {[&] {
                      // The global index 0 shows as entry 1 of the choice: the selection lies one
                      // above def_hash_index.
                      EXPECT_EQ(dynamic_cast<wxChoice*>(child(&maker, wxT("ID_CHOICE1")))->GetSelection(), 1);
                      field(&maker, "ID_STAMPEE_CTRL")->SetValue(doc);
                      click(&maker, wxT("ID_BUTTON2"));
                    },
                    [&] {
                      EXPECT_EQ(value(&maker, "ID_TIM_SIG_FIL_CTRL"),
                                std::string(doc.utf8_str()) + ".ects");
                      EXPECT_NE(stamp_text().find("Hash: sha4 "), std::string::npos);
                      EXPECT_NE(stamp_text().find("Timestamping report.pdf for anonymous"),
                                std::string::npos);
                      // "-" is what a field holds before it is filled, as DroppedFiles shows, so a
                      // file of that name would mean the stamp went to an unset target.
                      EXPECT_FALSE(exists(dir.file("-")));
                      click(&maker, wxT("ID_BUTTON1"));
                    }});
}

void drop(wxWindow* top, const char* name, const wxArrayString& files) {
  // The drop target is called directly, with no drag. A failed ASSERT ends only this helper; the
  // calling step goes on.
  auto* target = dynamic_cast<wxFileDropTarget*>(field(top, name)->GetDropTarget());
  ASSERT_NE(target, nullptr);
  target->OnDropFiles(0, 0, files);
}

TEST_F(StampDialogs, DroppedFiles) {
  wxArrayString one, two;
  one.Add(doc);
  two.Add(doc);
  // The same valid document twice, so the refusal can come only from the number of names.
  two.Add(doc);
  {
    timstamp maker(nullptr);
    run_modal(maker, {[&] {
                        drop(&maker, "ID_STAMPEE_CTRL", two);
                        EXPECT_TRUE(ui.saw(wxT("Can only enter single filename here.\nDrop rejected!")));
                        EXPECT_EQ(value(&maker, "ID_STAMPEE_CTRL"), "-");
                        drop(&maker, "ID_STAMPEE_CTRL", one);
                        EXPECT_EQ(value(&maker, "ID_STAMPEE_CTRL"), std::string(doc.utf8_str()));
                        EXPECT_EQ(value(&maker, "ID_TIM_SIG_FIL_CTRL"), std::string(doc.utf8_str()) + ".ects");
                        // A drop does not refresh the timing text.
                        EXPECT_EQ(value(&maker, "ID_TIM_INF_CTRL"), "-");
                        click(&maker, wxT("ID_BUTTON2"));
                      },
                      [&] { click(&maker, wxT("ID_BUTTON1")); }});
  }
  // The stamp itself dropped, "No" to the question: its document is taken.
  time_verify checker(nullptr);
  wxArrayString stamp;
  stamp.Add(doc + wxT(".ects"));
  ui.answer_ask(0);
  run_modal(checker, {[&] {
                        drop(&checker, "ID_STAMPEE_CTRL", stamp);
                        EXPECT_EQ(value(&checker, "ID_STAMPEE_CTRL"), std::string(doc.utf8_str()));
                        EXPECT_EQ(value(&checker, "ID_TEXTCTRL3"), "Ann_Lee");
                        click(&checker, wxT("ID_BUTTON1"));
                      }});
}

TEST_F(StampDialogs, PublicKeySelectionWaitsForTheGuard) {
  guard_passes = 1;  // the opening passes, the key selection is refused
  time_verify checker(nullptr);
  // No step clicks a close button: the refusal itself ends the dialog, with wxID_CANCEL.
  const int r = run_modal(checker, {[&] { click(&checker, wxT("ID_BUTTON5")); }});
  EXPECT_EQ(r, wxID_CANCEL);
  // The selector (which would ask the guard itself) was never opened.
  EXPECT_EQ(guard_calls, 2);
}

TEST_F(StampDialogs, ARefusedOpeningShowsNoDialog) {
  guard_passes = 0;
  timstamp maker(nullptr);
  // ShowModal is called without scripted steps, so an opening that was not refused would wait in
  // its event loop. The two dialogs report the refusal differently: 0 here, wxID_CANCEL below.
  EXPECT_EQ(maker.ShowModal(), 0);
  time_verify checker(nullptr);
  EXPECT_EQ(checker.ShowModal(), wxID_CANCEL);
  EXPECT_EQ(guard_calls, 2);
}

TEST_F(StampDialogs, BothDialogsCloseAt330sAndDisarm) {
  auto check = [&](wxDialog& d) {
    // Closing by time replaces the current private key with a placeholder, so the real one must be
    // loaded again for the second dialog.
    ward::session::current_privkey().assign(key);
    const int r = run_modal(d, {[&] {
                              clock.advance(300);
                              EXPECT_TRUE(d.IsModal());
                              // 300 + 30 s reach the 330 s limit. No button is clicked, so the
                              // result 0 comes from the time-out.
                              clock.advance(30);
                            }});
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(is_placeholder_privkey(ward::session::current_privkey()));
  };
  {
    timstamp maker(nullptr);
    check(maker);
  }
  time_verify checker(nullptr);
  check(checker);
}

}  // namespace
