// The public key list and the partner key dialog on a fixture store, driven
// under a display with the moveable clock.
#include <optional>

#include <wx/listbox.h>
#include <wx/textctrl.h>

#include "common/clock.h"
#include "common/files.h"
#include "ellkeys/maintainer.h"
#include "keys/key_select.h"
#include "keys/pell_file.h"
#include "keys/ui/DeletePubEllky.h"
#include "keys/ui/LoadEllKey.h"
#include "keys/ui/LoadSave_ell_pub.h"
#include "keys_fixture.h"
#include "session/process_state.h"
#include "session/session_guard.h"
#include "support/gui_driver.h"

using namespace ward::keys;
using namespace ward::test;
using namespace keys_test;

namespace {

// These tests drive the public key list and the partner key dialog through scripted steps under
// run_modal, then compare the dialog's result, the messages in said and the store files. The
// fixture gives every test a store holding k1 to k3, a temporary tray folder and a manual clock,
// so idle time passes only when a test advances it. The dialogs share process-wide session state:
// the armed flag, the tray folder, the current partner key and close_after_dialog. SetUp therefore
// saves or sets what the tests touch and TearDown puts it back, or one test's ending would leak
// into the next.
class pubkey_dialogs : public store_fixture {
 protected:
  void SetUp() override {
    store_fixture::SetUp();
    gui_ready = 1;
    armed = 1;  // as after the login
    saved_tray = ward::session::key_tray_dir();
    ward::session::key_tray_dir() = tray.wx();
    saved_current.assign(ward::session::current_pubkey());
    empty_stores();
    // Scalars 11, 12 and 13 belong to k1, k2 and k3. The export test rebuilds k2 from 12, so
    // changing this offset breaks its comparison.
    for (int i = 1; i <= 3; ++i) {
      const wxString id = wxString::Format(wxT("k%d"), i);
      ASSERT_TRUE(append_pubkey_record(key(10 + i, id, wxT("H") + id)));
    }
  }
  void TearDown() override {
    ward::session::key_tray_dir() = saved_tray;
    ward::session::current_pubkey().assign(saved_current);
    // The idle test ends disarmed and the relogin test sets close_after_dialog, so both flags are
    // reset whatever the test left behind.
    armed = 1;
    close_after_dialog = 0;
    store_fixture::TearDown();
    EXPECT_EQ(shown_windows(), 0) << "a window stayed open";
  }
  // The key pair follows from the small number d, so two calls with the same arguments give keys
  // whose file texts can be compared.
  ell_pubkey key(uint32_t d, const wxString& id, const wxString& holder) {
    const ell_privkey k = ell_privkey::ell_privkey_from_int(d, p256, id, holder);
    ell_pubkey p;
    p.set(k.q, p256, id, holder);
    return p;
  }
  wxString pell_file(const std::string& name, const ell_pubkey& k) {
    write_text(tray.file(name), pell_text(k));
    return tray.wxfile(name);
  }
  // Puts order and count into one comparison: three IDs become "k1|k2|k3", and an empty array
  // gives an empty string.
  static std::string joined(const wxArrayString& a) {
    std::string s;
    for (size_t i = 0; i < a.size(); ++i) s += (i ? "|" : "") + a[i].utf8_string();
    return s;
  }
  static wxListBox* list_of(wxWindow* d) {
    return dynamic_cast<wxListBox*>(child(d, wxT("ID_LISTBOX1")));
  }
  static wxTextCtrl* field(wxWindow* d, const char* name) {
    return dynamic_cast<wxTextCtrl*>(child(d, wxString::FromUTF8(name)));
  }
  // Returns a step to be run later inside the modal loop, so the row is selected only when its
  // turn comes. A negative row leaves the selection as it is, which lets a test press a button
  // with nothing selected.
  static step press_on_row(wxWindow* d, int row, const char* button) {
    return [d, row, button] {
      if (row >= 0) list_of(d)->SetSelection(row);
      click(d, wxString::FromUTF8(button));
    };
  }
  // The raw bytes of the name file and the key file as a pair. Equal pairs before and after an
  // action show that neither file changed.
  std::pair<std::vector<unsigned char>, std::vector<unsigned char>> locked() {
    return {read_bytes(dir.file("e_ell_knamfile.knf_cph")),
            read_bytes(dir.file("e_ell_Keyfile.kyf_cph"))};
  }
  // Builds a second dialog that is never shown, since the constructor already fills the list from
  // the store. The rows therefore show what was filed, not what an open dialog still displays.
  wxArrayString rows_of_fresh_list() {
    DeletePubEllky d(nullptr);
    return list_of(&d)->GetStrings();
  }

  ward::test::temp_dir tray;
  wxString saved_tray;
  ell_pubkey saved_current;
  ward::manual_clock clock;
  // Declared after clock so that it is destroyed first; the scope holds a pointer to the clock and
  // must not outlive it.
  ward::clock_scope clock_in_force{&clock};
};

TEST_F(pubkey_dialogs, TheListOnTheScreen) {
  DeletePubEllky d(nullptr);
  EXPECT_EQ(joined(list_of(&d)->GetStrings()), "k1  Hk1|k2  Hk2|k3  Hk3");
  EXPECT_EQ(joined(d.key_ids), "k1|k2|k3");
  EXPECT_EQ(list_of(&d)->GetSelection(), wxNOT_FOUND);
  const struct {
    const char* name;
    const char* label;
    int points;
  } rows[] = {
      {"ID_BUTTON2", "Exit", 11},
      {"ID_STATICTEXT1", "Choose Public\nelliptic key to delete", 13},
      {"ID_STATICTEXT3", "Closing after 2 min. idle time", 8},
      {"ID_EXP_BUTTON", "Export Key", 8},
      {"ID_BUTTON3", "Import Public Elliptic Key from File", 8},
      {"ID_BUTTON5", "Move sel onedown", 8},
      {"ID_BUTTON4", "Move sel oneup", 8},
      {"ID_BUTTON6", "Sel to Bottom", 8},
      {"ID_BUTTON7", "Move sel to Top", 8},
      {"ID_BUTTON1", "Delete Key", 8},
  };
  for (const auto& r : rows) {
    wxWindow* w = child(&d, r.name);
    ASSERT_NE(w, nullptr) << r.name;
    EXPECT_EQ(w->GetLabel(), wxString::FromUTF8(r.label));
    EXPECT_EQ(w->GetFont().GetPointSize(), r.points) << r.name;
  }
  // Constructing the dialog is enough to start its idle timer; it has not been shown modally here.
  EXPECT_EQ(clock.running_timers(), 1);
  const wxImage shot = shoot(d, "DeletePubEllky.png");
  ASSERT_TRUE(shot.IsOk());
  const wxColour bg = colour_at(shot, d, "ID_STATICTEXT3");
  // The tolerance of 12 allows for rendering differences: red may lie between 193 and 217.
  EXPECT_NEAR(bg.Red(), 205, 12);
  EXPECT_NEAR(bg.Green(), 243, 12);
  EXPECT_NEAR(bg.Blue(), 208, 12);
}

TEST_F(pubkey_dialogs, ChangesEndWithOneAndTheFreshListShowsThem) {
  {
    DeletePubEllky d(nullptr);
    // Row 2 is k3, so moving it to the top gives k3, k1, k2. A change to the store ends the dialog
    // with 1, which is why each change gets a dialog and a block of its own.
    EXPECT_EQ(run_modal(d, {press_on_row(&d, 2, "ID_BUTTON7")}), 1);
  }
  const wxArrayString moved = rows_of_fresh_list();
  EXPECT_EQ(joined(moved), "k3  Hk3|k1  Hk1|k2  Hk2");
  {
    DeletePubEllky d(nullptr);
    said.answer_file(pell_file("new.pell", key(40, wxT("new"), wxT("Nell"))));
    EXPECT_EQ(run_modal(d, {[&] { click(&d, wxT("ID_BUTTON3")); }}), 1);
  }
  EXPECT_EQ(rows_of_fresh_list().back(), wxT("new  Nell"));
  {
    DeletePubEllky d(nullptr);
    // After the move and the import the order is k3, k1, k2, new. Deleting row 0 removes k3 and
    // leaves k1 in front.
    EXPECT_EQ(run_modal(d, {press_on_row(&d, 0, "ID_BUTTON1")}), 1);
  }
  EXPECT_EQ(rows_of_fresh_list().front(), wxT("k1  Hk1"));
  // Export, a refused move and no selection leave the dialog open.
  const auto before = locked();
  DeletePubEllky d(nullptr);
  said.clear();
  said.answer_file(tray.wxfile("k2.pell"));
  // The rows are now k1, k2, new: row 1 exports k2, and row 0 cannot move up. The run ends with 0
  // because only Exit closes it.
  EXPECT_EQ(run_modal(d, {press_on_row(&d, 1, "ID_EXP_BUTTON"),
                          press_on_row(&d, 0, "ID_BUTTON4"),
                          [&] { list_of(&d)->SetSelection(wxNOT_FOUND); },
                          press_on_row(&d, -1, "ID_BUTTON1"),
                          [&] { click(&d, wxT("ID_BUTTON2")); }}),
            0);
  EXPECT_EQ(read_text(tray.file("k2.pell")), pell_text(key(12, wxT("k2"), wxT("Hk2"))));
  EXPECT_TRUE(said.saw(wxT("Already on top\ndo nothing")));
  EXPECT_EQ(said.texts("message").back(), wxT("Nothing selected!\nDo nothing!"));
  EXPECT_EQ(locked(), before);
}

TEST_F(pubkey_dialogs, TheTwentyFirstIdleTickClosesAndDisarms) {
  DeletePubEllky d(nullptr);
  // A tick comes every 6 units, so 6 * 20 = 120 brings twenty ticks, one short of closing. The
  // press in the next step starts the count afresh; without it the second twenty would pass the
  // limit.
  EXPECT_EQ(run_modal(d, {[&] { clock.advance(6 * 20); },
                          [&] {
                            EXPECT_TRUE(d.IsShown());
                            // A button press counts as activity.
                            click(&d, wxT("ID_BUTTON4"));
                          },
                          [&] { clock.advance(6 * 20); },
                          [&] {
                            EXPECT_TRUE(d.IsShown());
                            // Five more ticks bring the idle time well past the limit, yet the
                            // dialog must stay open while nostop is set. Once it is cleared, a
                            // single tick closes it.
                            d.nostop = true;  // as while a handler runs
                            clock.advance(6 * 5);
                          },
                          [&] {
                            EXPECT_TRUE(d.IsShown());
                            EXPECT_EQ(armed, 1);
                            d.nostop = false;
                            clock.advance(6);
                          }}),
            0);
  EXPECT_EQ(armed, 0);
  // The idle close does more than end the dialog: it also replaces the private key in memory with
  // a placeholder.
  EXPECT_TRUE(is_placeholder_privkey(current_privkey));
}

TEST_F(pubkey_dialogs, AFailedReloginClosesAndChangesNoStoreFile) {
  const auto before = locked();
  // Both scopes are declared outside the loop but filled by a step, so the dialog is built and
  // opened while the session is still armed and only the button press meets the failing login.
  std::optional<ward::session::activity_check_scope> guard;
  std::optional<ward::session::login_runner_scope> login;
  for (const char* button : {"ID_BUTTON4", "ID_BUTTON1", "ID_BUTTON3", "ID_EXP_BUTTON"}) {
    SCOPED_TRACE(button);
    DeletePubEllky d(nullptr);
    EXPECT_EQ(run_modal(d, {[&] {
                              // The session disarmed and the renewed login fails.
                              armed = 0;
                              guard.emplace([] { return ward::session::guard_activity(); });
                              login.emplace([] { return 0; });
                            },
                            press_on_row(&d, 1, button)}),
              wxID_CANCEL);
    EXPECT_EQ(close_after_dialog, 1);
    EXPECT_TRUE(said.texts("file").empty());  // no chooser opened
    guard.reset();
    login.reset();
    armed = 1;
    close_after_dialog = 0;
    // The next pass builds a new dialog and the store is compared again, so the key session has to
    // be in place first.
    ward::set_key_session(ward::key_session{&p256, &list, &sfk});  // as a login gives it back
    EXPECT_EQ(locked(), before);
  }
  expect_no_plain_store();
}

TEST_F(pubkey_dialogs, ThePartnerDialog) {
  // A reference to the session's own key, so the checks below see each change the dialog makes to
  // it.
  ell_pubkey& current = ward::session::current_pubkey();
  const ell_pubkey a = key(51, wxT("partner-a"), wxT("Ann"));
  current.assign(a);
  const ell_pubkey b = key(52, wxT("partner-b"), wxT("Bob"));
  const ell_pubkey c = key(53, wxT("partner-c"), wxT("Cy"));
  LoadSave_ell_pub d(nullptr);
  EXPECT_EQ(field(&d, "ID_TEXTCTRL1")->GetValue(), wxT("partner-a"));
  EXPECT_EQ(field(&d, "ID_TEXTCTRL2")->GetValue(), wxT("Ann"));
  EXPECT_EQ(field(&d, "ID_TEXTCTRL3")->GetValue(), wxT("p256r1"));
  EXPECT_EQ(field(&d, "ID_TEXTCTRL4")->GetValue(), wxString::FromUTF8(hex_of(a.q.x)));
  EXPECT_EQ(field(&d, "ID_TEXTCTRL5")->GetValue(), wxString::FromUTF8(hex_of(a.q.y)));
  EXPECT_EQ(child(&d, wxT("ID_STATICTEXT1"))->GetLabel(),
            wxT("Load/Save extern public elliptic key"));
  EXPECT_EQ(child(&d, wxT("ID_BUTTON4"))->GetLabel(), wxT("Cance/Exit"));
  const wxImage shot = shoot(d, "LoadSave_ell_pub.png");
  ASSERT_TRUE(shot.IsOk());

  said.answer_file(pell_file("c.pell", c));
  // The partner key goes from a to b to c. Saving files b but leaves a current, the cancelled
  // retrieval takes b from the fields, and loading the file brings in c. The holder keeps its
  // blank in the field until the retrieval step turns it into an underscore.
  EXPECT_EQ(run_modal(d, {[&] {
                            // Save Locally files the fields' key; the partner key stays.
                            field(&d, "ID_TEXTCTRL1")->SetValue(b.id);
                            field(&d, "ID_TEXTCTRL2")->SetValue(wxT("Bob Lee"));
                            field(&d, "ID_TEXTCTRL4")->SetValue(wxString::FromUTF8(hex_of(b.q.x)));
                            field(&d, "ID_TEXTCTRL5")->SetValue(wxString::FromUTF8(hex_of(b.q.y)));
                            click(&d, wxT("ID_BUTTON1"));
                          },
                          [&] {
                            EXPECT_EQ(field(&d, "ID_TEXTCTRL2")->GetValue(), wxT("Bob Lee"));
                            EXPECT_EQ(current.id, wxT("partner-a"));
                            // A cancelled retrieval makes the working key the partner key.
                            click(&d, wxT("ID_BUTTON2"));
                          },
                          on<LoadEllKey>([](LoadEllKey* pick) { click(pick, wxT("ID_BUTTON1")); }),
                          [&]() -> bool {
                            // Returning false makes the driver try this step again. The picker's
                            // modal run must finish first, because the partner key is set only
                            // after it returns.
                            for (wxWindow* w : wxTopLevelWindows)  // until its run has ended
                              if (dynamic_cast<LoadEllKey*>(w)) return false;
                            EXPECT_EQ(current.id, wxT("partner-b"));
                            EXPECT_EQ(current.holder, wxT("Bob_Lee"));
                            EXPECT_EQ(field(&d, "ID_TEXTCTRL2")->GetValue(), wxT("Bob_Lee"));
                            click(&d, wxT("ID_BUTTON3"));
                            return true;
                          },
                          [&] {
                            EXPECT_EQ(current.id, wxT("partner-c"));
                            EXPECT_EQ(field(&d, "ID_TEXTCTRL1")->GetValue(), wxT("partner-c"));
                            click(&d, wxT("ID_BUTTON4"));
                          }}),
            wxID_CANCEL);
  EXPECT_TRUE(said.saw(wxT("public key saved to \nprotected internal storage!")));
  wxArrayString lines, ids;
  list_key_names(pub_name_store(), 500, lines, ids);
  // The last row is still partner-b, so loading partner-c from a file made it current without
  // appending it to the store.
  EXPECT_EQ(lines.back(), wxT("partner-b  Bob_Lee"));
  EXPECT_TRUE(current.q.equals(c.q));
}

TEST_F(pubkey_dialogs, ARefusedGuardOpensNeitherDialog) {
  // Must be in force before the dialogs are constructed, because the list dialog reads the names
  // in its constructor. ShowModal is called without a driver, so it has to return by itself.
  ward::session::activity_check_scope refused([] { return false; });
  DeletePubEllky list(nullptr);
  EXPECT_EQ(list.ShowModal(), wxID_CANCEL);
  EXPECT_TRUE(list.key_ids.empty());  // the name file was not read
  LoadSave_ell_pub partner(nullptr);
  EXPECT_EQ(partner.ShowModal(), wxID_CANCEL);
}

}  // namespace
