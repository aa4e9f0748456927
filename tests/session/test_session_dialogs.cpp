// The domain-list alert, the first-run dialog, the passphrase change dialog
// and the Settings dialog, driven under a display; messages and questions go
// to the scripted responder.
#include <unistd.h>

#include <wx/choice.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "app/ui/settings_dialog.h"
#include "common/builtin.h"
#include "keys/recode_fixture.h"
#include "session/ui/changPasphr.h"
#include "session/ui/dom_mac.h"
#include "session/ui/hatching.h"
#include "keys/key_change.h"
#include "session/login.h"
#include "session/process_state.h"
#include "session/session_files.h"
#include "session/session_guard.h"
#include "support/gui_driver.h"

using namespace session_test;
using namespace ward::test;

namespace {

// Opens the dialogs modally and plays a user through them: a list of steps finds controls by name,
// types, clicks or closes, and run_modal returns the dialog's result. Questions and folder choices
// are answered from a queue in said, which has to be filled before the step that asks. The dialogs
// change the process-wide key, salt and settings, so the fixture restores the state of a fresh
// start before each case, and after it checks that no window is left.
void type(wxWindow* top, const char* name, const wxString& text) {
  dynamic_cast<wxTextCtrl*>(child(top, wxString::FromUTF8(name)))->SetValue(text);
}
wxString value(wxWindow* top, const char* name) {
  return dynamic_cast<wxTextCtrl*>(child(top, wxString::FromUTF8(name)))->GetValue();
}

class dialogs : public recode_fixture {
 protected:
  // The base set-up has to run first, as new_start takes down the session state it leaves. Factor
  // 1 is the lowest allowed and keeps the derivations short.
  void SetUp() override {
    recode_fixture::SetUp();
    stretch_domain.set_stretchdom_253();
    stretch_factor = 1;
    new_start();
  }
  // What a new process holds before login: the key word, no session.
  void new_start() {
    // Disarming overwrites secret_file_key with the placeholder, so the key word has to be set
    // after it. Publishing comes last, so that the session reflects both.
    disarm();
    ::secret_file_key.set_from_wxstring(wxString::FromUTF8(ward::builtin::key_word));
    ward::session::publish_key_session();
  }
  void TearDown() override {
    recode_fixture::TearDown();
    // Checked after every case, so a forgotten window is reported by the case that opened it.
    EXPECT_EQ(shown_windows(), 0) << "a window stayed open";
  }
  // The hatching dialog with both entries typed, then the button or Enter.
  int hatch(const wxString& first, const wxString& second, bool enter = false) {
    hatching h(nullptr);
    // The first step fills in and submits. If the dialog refuses the entries it stays open, and
    // the second step closes it, which gives wxID_CANCEL; without that step the modal loop would
    // not end.
    return run_modal(h, {[&] {
                           type(&h, "ID_TEXTCTRL1", first);
                           type(&h, "ID_TEXTCTRL2", second);
                           if (enter)
                             press_enter(&h, wxT("ID_TEXTCTRL2"));
                           else
                             click(&h, wxT("ID_BUTTON1"));
                         },
                         [&] {
                           // The dialog may have ended by itself in the first step; then there is
                           // nothing left to close.
                           if (h.IsModal()) close_box(&h);
                         }});
  }
};

TEST_F(dialogs, DomainAlertButtons) {
  const struct {
    // Null stands for the close box. It has to give wxID_CANCEL and not the 0 of the third button,
    // so that a caller can tell a choice from none.
    const char* button;
    int result;
  } rows[] = {{"ID_BUTTON1", 2}, {"ID_BUTTON2", 1}, {"ID_BUTTON3", 0}, {nullptr, wxID_CANCEL}};
  for (const auto& r : rows) {
    dom_mac d(nullptr);
    EXPECT_EQ(run_modal(d, {[&] {
                if (r.button)
                  click(&d, wxString::FromUTF8(r.button));
                else
                  close_box(&d);
              }}),
              r.result);
  }
  dom_mac d(nullptr);
  EXPECT_NE(child(&d, wxT("ID_STATICTEXT2")), nullptr);
  // The seam shows the dialog once installed.
  ward::install_dom_mac();
  // Here the dialog is made inside raise_domain_alert and the test has no object to drive, so the
  // step is tied to the type dom_mac and gets the dialog as its argument.
  run_with([] { EXPECT_EQ(ward::raise_domain_alert(nullptr), 2); },
           {on<dom_mac>([](dom_mac* a) { click(a, wxT("ID_BUTTON1")); })});
}

TEST_F(dialogs, HatchingFromAnEmptyFolderTakesTwoStarts) {
  // Entries that differ keep the dialog open until the second step cancels it. Two empty entries
  // do match, so they end it with 0 instead.
  EXPECT_EQ(hatch(wxT("a"), wxT("b")), wxID_CANCEL);
  EXPECT_TRUE(said.saw(wxT("two passphrase entries dont match")));
  EXPECT_EQ(hatch(wxString(), wxString()), 0);
  EXPECT_TRUE(said.saw(wxT("empty passphrase")));
  EXPECT_TRUE(ward::test::list_dir(dir.path()).empty());

  EXPECT_EQ(armed, 0);
  // In an empty folder the first start can only make blank stores: the result is still 0 and no
  // check file is written, although the passphrase entries were good.
  said.answer_ask(1);  // overwrite with blank
  EXPECT_EQ(hatch(wxT("pass A"), wxT("pass A")), 0);
  EXPECT_TRUE(said.saw(wxT("resetted and blanked private keys")));
  EXPECT_EQ(armed, 1);  // "Ok" to blanking arms the session too
  // Drops the armed key as the end of the process would. The blank stores stay, and the second
  // start builds on them.
  new_start();
  EXPECT_FALSE(ward::test::exists(dir.file("paphr_hash.vort")));

  // The answers are for the question about a key pair and for the text asked after it. This time
  // Enter in the second field has to do the work of the button.
  said.answer_ask(1);  // a key pair
  said.answer_input(wxString());
  EXPECT_EQ(hatch(wxT("pass A"), wxT("pass A"), true), 1);
  EXPECT_EQ(armed, 1);
  EXPECT_TRUE(said.saw(wxT("public key also file saved")));
  EXPECT_TRUE(ward::test::exists(dir.file("paphr_hash.vort")));
  EXPECT_FALSE(said.saw(wxT("No container found")));  // a fresh install converts nothing
  // An answer left over would mean that a question expected here was not asked.
  EXPECT_EQ(said.pending(), 0u);
}

TEST_F(dialogs, PassphraseChange) {
  // The stores have to exist under the key now in place, and the salt has to be drawn, before
  // hatch_with sets the first passphrase.
  blank_stores(::secret_file_key);
  login_salt.makerandom(32);
  ASSERT_EQ(ward::session::hatch_with(wxT("pass A")), ward::session::hatch_outcome::hatched);
  // Answers the activity check with yes, so that neither the clock nor a renewed login comes into
  // the case.
  ward::session::activity_check_scope always_active([] { return true; });
  {
    changPasphr c(nullptr);
    EXPECT_EQ(value(&c, "ID_TEXTCTRL5"),
              wxString::FromUTF8(ward::session::salt_text(login_salt).c_str()));
    // A wrong current passphrase leaves the dialog open with the new entries kept. The second step
    // corrects just the first field, so the change could not succeed if the others had been
    // cleared.
    EXPECT_EQ(run_modal(c, {[&] {
                              type(&c, "ID_TEXTCTRL1", wxT("pass X"));
                              type(&c, "ID_TEXTCTRL2", wxT("pass B"));
                              type(&c, "ID_TEXTCTRL3", wxT("pass B"));
                              click(&c, wxT("ID_BUTTON2"));
                            },
                            [&] {
                              EXPECT_TRUE(said.saw(wxT("current Password was incorrect!")));
                              type(&c, "ID_TEXTCTRL1", wxT("pass A"));
                              press_enter(&c, wxT("ID_TEXTCTRL3"));
                            }}),
              1);
  }
  longnumber stored(8);
  ASSERT_TRUE(stored.lonufil_read(ward::session::check_file_path()));
  // The key left by the change is dropped first, so the result depends on the passphrase and the
  // digest just read: the old passphrase has to fail and the new one has to pass.
  disarm();
  EXPECT_EQ(ward::session::try_passphrase(wxT("pass A"), false, stored),
            ward::session::login_outcome::wrong);
  EXPECT_EQ(ward::session::try_passphrase(wxT("pass B"), false, stored),
            ward::session::login_outcome::right);
}

// The stretch factor runs from 1 to 400, the range the login reads from
// salt.txt: a typed 0 or 401 is not taken as typed; 400 is, and a change
// under it logs in again.
TEST_F(dialogs, PassphraseChangeStretchFactorRange) {
  blank_stores(::secret_file_key);
  login_salt.makerandom(32);
  ASSERT_EQ(ward::session::hatch_with(wxT("pass A")), ward::session::hatch_outcome::hatched);
  ward::session::activity_check_scope always_active([] { return true; });
  const struct {
    const char* typed;
    // A value outside the range moves to the nearer end: 0 becomes 1 and 401 becomes 400.
    int taken;
  } rows[] = {{"0", 1}, {"1", 1}, {"399", 399}, {"400", 400}, {"401", 400}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed);
    changPasphr c(nullptr);
    auto* spin = dynamic_cast<wxSpinCtrl*>(child(&c, wxT("ID_SPINCTRL1")));
    ASSERT_NE(spin, nullptr);
    // Set as text, the way typing reaches the control, so that the control itself has to bring it
    // into range.
    spin->SetValue(wxString::FromUTF8(row.typed));
    EXPECT_EQ(spin->GetValue(), row.taken);
    // Button 1 leaves without a change and with result 0, so the rows do not affect one another.
    EXPECT_EQ(run_modal(c, {[&] { click(&c, wxT("ID_BUTTON1")); }}), 0);
  }
  {
    changPasphr c(nullptr);
    EXPECT_EQ(run_modal(c, {[&] {
                              dynamic_cast<wxSpinCtrl*>(child(&c, wxT("ID_SPINCTRL1")))->SetValue(400);
                              type(&c, "ID_TEXTCTRL1", wxT("pass A"));
                              type(&c, "ID_TEXTCTRL2", wxT("pass B"));
                              type(&c, "ID_TEXTCTRL3", wxT("pass B"));
                              click(&c, wxT("ID_BUTTON2"));
                            },
                            [&] {
                              // Closes the dialog if the change was refused; the test then fails
                              // on the result instead of waiting.
                              if (c.IsModal()) close_box(&c);
                            }}),
              1);
  }
  // Global and file have to agree on 400. If just one of them had it, the next start would derive
  // another key from the same passphrase.
  EXPECT_EQ(stretch_factor, 400);
  EXPECT_NE(ward::test::read_text(dir.file("salt.txt")).find(" stretchfactor: 400 \n"),
            std::string::npos);
  longnumber stored(8);
  ASSERT_TRUE(stored.lonufil_read(ward::session::check_file_path()));
  disarm();
  EXPECT_EQ(ward::session::try_passphrase(wxT("pass B"), false, stored),
            ward::session::login_outcome::right);
}

TEST_F(dialogs, SettingsDialog) {
  docpath = wxT("/docs");
  cryptpath = wxString();
  default_pubkey_name = wxString();
  default_privkey_name = wxString();
  // With -1 nothing is chosen yet. The dialog then shows its defaults, and accepting stores their
  // index, 4 in both lists.
  def_cip_index = -1;
  def_hash_index = -1;
  {
    Settings s(nullptr);
    EXPECT_EQ(dynamic_cast<wxChoice*>(child(&s, wxT("ID_CHOICE1")))->GetStringSelection(),
              wxT("V_cnt_lc"));
    EXPECT_EQ(dynamic_cast<wxChoice*>(child(&s, wxT("ID_CHOICE2")))->GetStringSelection(),
              wxT("Vorta_c"));
    // The answers are used in the order of the clicks: button 2 gets the empty one and button 4
    // the folder.
    said.answer_dir(wxString());        // cancelled
    said.answer_dir(wxT("/ciphers"));   // chosen
    run_modal(s, {[&] {
                    type(&s, "ID_TEXTCTRL1", wxT("/typed"));
                    click(&s, wxT("ID_BUTTON2"));
                    // A cancelled choice puts the stored path back into the field, so the text
                    // typed before it is lost as well.
                    EXPECT_EQ(value(&s, "ID_TEXTCTRL1"), wxT("/docs"));
                    click(&s, wxT("ID_BUTTON4"));
                    click(&s, wxT("ID_BUTTON1"));
                  }});
  }
  EXPECT_TRUE(said.saw(wxT("cancelled, old value retained")));
  EXPECT_EQ(docpath, wxT("/docs"));
  EXPECT_EQ(cryptpath, wxT("/ciphers"));
  EXPECT_EQ(def_cip_index, 4);
  EXPECT_EQ(def_hash_index, 4);
  // "Exit/accept" writes settings.txt at once; "Exit/Cancel" does not.
  EXPECT_EQ(ward::test::read_text(dir.file("settings.txt")),
            " docpath: /docs \n\n cryptpath: /ciphers \n\n pubkey: empty \n\n privkey: empty \n"
            "\n def_cip: V_cnt_lc \n\n def_hash: Vorta_c \n");
  // The file from the accepted run has to go, or the last check could not show that cancelling
  // writes none.
  ASSERT_EQ(::unlink(dir.file("settings.txt").c_str()), 0);
  {
    Settings s(nullptr);
    run_modal(s, {[&] {
                    type(&s, "ID_TEXTCTRL1", wxT("/typed"));
                    click(&s, wxT("ID_BUTTON3"));
                  }});
  }
  EXPECT_EQ(docpath, wxT("/docs"));
  EXPECT_FALSE(ward::test::exists(dir.file("settings.txt")));
}

}  // namespace
