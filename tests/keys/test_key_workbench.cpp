// The private key workbench, its key display and the private key list,
// driven under a display with the moveable clock on a fixture store.
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include "common/clock.h"
#include "common/files.h"
#include "common/ui/AskDialog.h"
#include "common/ui/gui_responder.h"
#include "ellkeys/maintainer.h"
#include "keys/key_select.h"
#include "keys/privkey_transfer.h"
#include "keys/store_append.h"
#include "keys/ui/Del_imp_priv.h"
#include "keys/ui/DomainSelector.h"
#include "keys/ui/PWShow.h"
#include "keys/ui/ellip_ky_sav.h"
#include "keys_fixture.h"
#include "session/process_state.h"
#include "support/gui_driver.h"

using namespace ward::keys;
using namespace ward::test;
using namespace keys_test;

namespace {

// The dialogs work on process-wide state: the current key, the tray folder, the stores and the
// clock. SetUp points all of it at fixture data, and the tests then drive the dialogs by control
// name and look at that state and at the log of said.
class workbench_test : public transfer_fixture {
 protected:
  void SetUp() override {
    transfer_fixture::SetUp();
    gui_ready = 1;
    // The tray folder is a global, so its old value is kept here for TearDown to put back.
    saved_tray = key_tray_dir;
    key_tray_dir = tray.wx() + wxT("/");
    empty_stores();
    mine = ell_privkey::generate(p256, wxT("x"), wxT("Jo_Doe"));
    mine.id = wxT("Jo") + id_suffix(mine.q);
    current_privkey = mine;
  }
  void TearDown() override {
    // The current key outlives a test, so it is reset here to keep one test's secret out of the
    // next.
    current_privkey = ell_privkey();
    key_tray_dir = saved_tray;
    transfer_fixture::TearDown();
    EXPECT_EQ(shown_windows(), 0) << "a window stayed open";
  }
  // The cast yields null when the name belongs to another kind of control. value() uses the result
  // unchecked, so the name has to be that of a text control.
  static wxTextCtrl* text(wxWindow* d, const char* name) {
    return dynamic_cast<wxTextCtrl*>(child(d, wxString::FromAscii(name)));
  }
  static wxString value(wxWindow* d, const char* name) { return text(d, name)->GetValue(); }
  // Files mine in the private store (and the public one).
  void store_mine(bool with_public) {
    // The public half is built from the same ID, holder, domain and point, so both records
    // describe one key. with_public chooses between one call that files the pair and one that
    // files the private record alone.
    ell_pubkey pub;
    pub.id = mine.id;
    pub.holder = mine.holder;
    pub.domain_name = mine.domain_name;
    pub.q = mine.q;
    ASSERT_TRUE(with_public ? append_keypair_records(mine.id, mine.holder, mine.domain_name, mine.d, pub)
                            : append_privkey_record(mine.id, mine.holder, mine.domain_name, mine.d));
  }
  std::vector<unsigned char> locked(const store_file& f) {
    return read_bytes(ward::path_bytes(f.locked_path()));
  }

  // The clock is declared before the scope that holds its address. Members are destroyed in
  // reverse order, so the scope ends while the clock still exists.
  ward::manual_clock clock;
  ward::clock_scope clock_in_force{&clock};
  temp_dir tray;
  wxString saved_tray;
  ell_privkey mine;
};

TEST_F(workbench_test, ShowsTheCurrentKeyAndShots) {
  // The fields are read without running the dialog, so they have to be filled from current_privkey
  // by the time the constructor returns.
  ellip_ky_sav d(nullptr);
  EXPECT_EQ(value(&d, "ID_TEXTCTRL1"), mine.id);
  EXPECT_EQ(value(&d, "ID_TEXTCTRL2"), mine.holder);
  EXPECT_EQ(value(&d, "ID_TEXTCTRL3"), wxT("p256r1"));
  EXPECT_EQ(value(&d, "ID_TEXTCTRL7"), wxT("p256r1"));
  // The control's value is the plain hex of the secret; the password style hides it on the screen
  // only.
  EXPECT_EQ(value(&d, "ID_TEXTCTRL4"), wxString(hex_of(mine.d)));
  EXPECT_TRUE(text(&d, "ID_TEXTCTRL4")->HasFlag(wxTE_PASSWORD));
  EXPECT_EQ(value(&d, "ID_TEXTCTRL5"), wxString(hex_of(mine.q.x)));
  EXPECT_EQ(value(&d, "ID_TEXTCTRL6"), wxString(hex_of(mine.q.y)));
  EXPECT_FALSE(text(&d, "ID_TEXTCTRL3")->IsEnabled());
  EXPECT_TRUE(dynamic_cast<wxCheckBox*>(child(&d, wxT("ID_CHECKBOX2")))->GetValue());
  EXPECT_FALSE(dynamic_cast<wxCheckBox*>(child(&d, wxT("ID_CHECKBOX1")))->GetValue());
  EXPECT_EQ(child(&d, wxT("ID_BUTTON10"))->GetLabel(), wxT("produce internal\nPublic Key entry"));
  shoot(d, "ellip_ky_sav.png");
}

TEST_F(workbench_test, MakeNewKeyProposesPlaceholdersAndStoringIsRefused) {
  // The steps run in order inside the modal loop: button 5 makes the key, button 2 tries to store
  // it, and button 1 ends the dialog with 0.
  ellip_ky_sav d(nullptr);
  EXPECT_EQ(run_modal(d, {[&] { click(&d, wxT("ID_BUTTON5")); },
                          [&] { click(&d, wxT("ID_BUTTON2")); },
                          [&] { click(&d, wxT("ID_BUTTON1")); }}),
            0);
  const ell_privkey& c = current_privkey;
  // A usable secret lies below the domain's order, and it must differ from the old one to show
  // that a new key was drawn.
  EXPECT_LT(c.d.compare(p256.q), 0);
  EXPECT_NE(c.d.compare(mine.d), 0);
  EXPECT_EQ(value(&d, "ID_TEXTCTRL4"), wxString(hex_of(c.d)));
  EXPECT_EQ(value(&d, "ID_TEXTCTRL2"), wxT("NAME?"));
  // Even the proposed ID already carries the suffix of the new public point, so the user has only
  // the part before it to replace.
  EXPECT_EQ(value(&d, "ID_TEXTCTRL1"), wxT("ID?") + id_suffix(c.q));
  EXPECT_TRUE(said.saw(wxT("Surely you don't want to save a key with ID \"ID?...\"")));
  // The name store still holds just its two spaces, so the refusal came before anything was filed.
  EXPECT_EQ(plain(priv_name_store()), "  ");
}

TEST_F(workbench_test, NewKeyOnAClosedDomainEditorKeepsTheDefault) {
  ellip_ky_sav d(nullptr);
  run_modal(d, {[&] {
                  // With this box ticked, making a new key opens the domain editor first.
                  dynamic_cast<wxCheckBox*>(child(&d, wxT("ID_CHECKBOX1")))->SetValue(true);
                  click(&d, wxT("ID_BUTTON5"));
                },
                on<DomainSelector>([](DomainSelector* e) { close_box(e); }),
                [&]() -> bool {
                  // A step that returns false is tried again later. Leaving has to wait until the
                  // action behind button 5 has finished, because it is still running when the
                  // editor closes.
                  if (d.is_busy()) return false;
                  click(&d, wxT("ID_BUTTON1"));
                  return true;
                }});
  EXPECT_TRUE(said.saw(wxT("no new domain selected\nleave old default.")));
  EXPECT_EQ(d.key_domain().name, wxT("p256r1"));
  EXPECT_EQ(value(&d, "ID_TEXTCTRL3"), wxT("p256r1"));
}

TEST_F(workbench_test, StoreFixesTheSuffixAndFilesBothParts) {
  ellip_ky_sav d(nullptr);
  said.answer_ask(0);  // "No": fix the ID
  // The typed ID has two faults, a space and a suffix that does not belong to the key.
  run_modal(d, {[&] { text(&d, "ID_TEXTCTRL1")->SetValue(wxT("my key-1234")); },
                [&] { click(&d, wxT("ID_BUTTON2")); },
                [&] { click(&d, wxT("ID_BUTTON1")); }});
  // The filed ID has the space turned into an underscore, while the text box below keeps the space
  // and shows just the corrected suffix.
  const wxString filed = wxT("my_key") + id_suffix(mine.q);
  EXPECT_EQ(current_privkey.id, filed);
  EXPECT_EQ(value(&d, "ID_TEXTCTRL1"), wxT("my key") + id_suffix(mine.q));
  EXPECT_TRUE(said.saw(wxT("Private key securely stored")));
  EXPECT_TRUE(said.saw(wxT("public key also file saved")));
  // 3 is the result once both the private and the public record carry the ID; a free ID gives 0.
  EXPECT_EQ(key_id_in_use(filed, 0), 3);
  expect_no_plain_store();
}

TEST_F(workbench_test, SecretEqualToOrderAndPlaceholderAreRefused) {
  // One value is zero modulo the order, the other is the start-up placeholder, hex 25 or 37. The
  // two are refused with different texts.
  const struct {
    std::string hex;
    const char* seen;
  } rows[] = {
      {hex_of(p256.q), "zero modulo the domain's order"},
      {"25", "built-in placeholder"},
  };
  for (const auto& row : rows) {
    said.clear();
    // The previous row worked on the shared current key, so each row starts again from mine.
    current_privkey = mine;
    ellip_ky_sav d(nullptr);
    // ChangeValue sets the text without sending a change event, so the secret is taken up by the
    // buttons themselves. Buttons 2, 10 and 7 store the key, make the public entry and export it.
    run_modal(d, {[&] { text(&d, "ID_TEXTCTRL4")->ChangeValue(wxString(row.hex)); },
                  [&] { click(&d, wxT("ID_BUTTON2")); },
                  [&] { click(&d, wxT("ID_BUTTON10")); },
                  [&] { click(&d, wxT("ID_BUTTON7")); },
                  [&] { click(&d, wxT("ID_BUTTON1")); }});
    // Three buttons give three notices, so each route refuses the secret separately and says so
    // once.
    EXPECT_EQ(said.texts("info").size(), 3u) << row.seen;
    EXPECT_TRUE(said.saw(wxString::FromUTF8(row.seen))) << row.seen;
    // Neither a store record nor a file in the tray may result from any of the three.
    EXPECT_EQ(key_id_in_use(mine.id, 0), 0) << row.seen;
    EXPECT_TRUE(list_dir(tray.path()).empty());
  }
}

TEST_F(workbench_test, RefreshReducesATooLargeSecret) {
  ellip_ky_sav d(nullptr);
  // The order itself is the smallest value that is too large. The refresh button has to warn and
  // reduce it.
  run_modal(d, {[&] { text(&d, "ID_TEXTCTRL4")->ChangeValue(wxString(hex_of(p256.q))); },
                [&] { click(&d, wxT("ID_BUTTON4")); },
                [&] { text(&d, "ID_TEXTCTRL4")->ChangeValue(wxT("AB CD 0f")); },
                [&] { press_enter(&d, wxT("ID_TEXTCTRL4")); },
                [&] { click(&d, wxT("ID_BUTTON1")); }});
  EXPECT_TRUE(said.saw(wxT("Warning! d too large for domain, modreduced!")));
  EXPECT_EQ(value(&d, "ID_TEXTCTRL4"), wxT("abcd0f"));
}

TEST_F(workbench_test, ClosesOnTick31AndNeverWhileBusy) {
  {
    ellip_ky_sav d(nullptr);
    // A tick is 6 seconds. After 30 * 6 = 180 seconds the dialog is still open, and the tick at
    // 186 seconds closes it with 0.
    EXPECT_EQ(run_modal(d, {[&] { clock.advance(30 * 6); },
                            [&] { EXPECT_TRUE(d.IsShown()); },
                            [&] { clock.advance(6); }}),
              0);
    // The timeout also replaces the current key with the placeholder, so an abandoned workbench
    // leaves no secret behind.
    EXPECT_TRUE(is_placeholder_privkey(current_privkey));
  }
  // The timeout above has wiped the current key, and the second half needs it again.
  current_privkey = mine;
  ellip_ky_sav d(nullptr);
  // While the key display is open the action runs: 33 ticks pass.
  run_modal(d, {[&] { click(&d, wxT("ID_BUTTON9")); },
                on<PWShow>([&](PWShow* p) {
                  // Eight steps of 25 seconds make 200 seconds, enough for 33 ticks of 6. The
                  // appended space counts as a change and restarts the display's own 30-second
                  // limit, which would otherwise close it on the second step.
                  for (int i = 0; i < 8; ++i) {
                    clock.advance(25);
                    text(p, "ID_TEXTCTRL1")->AppendText(wxT(" "));
                  }
                  EXPECT_TRUE(d.IsShown());
                  // The ticks go on counting while the action runs; it is the closing that is held
                  // back.
                  EXPECT_GT(d.ticks(), 30);
                  click(p, wxT("ID_BUTTON1"));
                }),
                [&]() -> bool {
                  // Once the display is gone and the workbench is idle, a single further tick is
                  // enough, since the count is already past its limit.
                  if (find_top<PWShow>() || d.is_busy()) return false;
                  EXPECT_TRUE(d.IsShown());
                  clock.advance(6);
                  return true;
                }});
  EXPECT_FALSE(d.IsShown());
}

TEST_F(workbench_test, PublicEntryOnATamperedStoreAsksNothing) {
  store_mine(false);
  std::vector<unsigned char> bytes = locked(pub_key_store());
  // One flipped bit near the end of the locked file is enough to spoil it.
  bytes[bytes.size() - 3] ^= 1;
  write_bytes(ward::path_bytes(pub_key_store().locked_path()), bytes);
  const std::vector<unsigned char> names = locked(pub_name_store());
  ellip_ky_sav d(nullptr);
  run_modal(d, {[&] { click(&d, wxT("ID_BUTTON10")); }, [&] { click(&d, wxT("ID_BUTTON1")); }});
  // The entry has to stop at the unreadable store, before any question to the user and without a
  // success message.
  EXPECT_TRUE(said.texts("ask").empty());
  EXPECT_FALSE(said.saw(wxT("public key also file saved")));
  // The spoilt bytes must still be there: the damaged store is not replaced, and the name store is
  // not changed to go with it.
  EXPECT_EQ(locked(pub_key_store()), bytes);
  EXPECT_EQ(locked(pub_name_store()), names);
}

TEST_F(workbench_test, PublicExportOnlyOfTheStoredKey) {
  ellip_ky_sav d(nullptr);
  // The private store is empty at this point, so there is no filed key whose public half could be
  // exported.
  run_modal(d, {[&] { click(&d, wxT("ID_BUTTON3")); }, [&] { click(&d, wxT("ID_BUTTON1")); }});
  EXPECT_TRUE(said.saw(wxT("There is not yet a private key stored locally with this ID!")));
  EXPECT_TRUE(list_dir(tray.path()).empty());

  store_mine(false);
  said.clear();
  // One file name is queued for two clicks on the export button, because the first click has to be
  // refused.
  said.answer_file(tray.wxfile("mine.pell"));
  ellip_ky_sav e(nullptr);
  // The ID stays that of the filed key while the secret becomes another one. The export compares
  // the secret as well as the ID, and goes through once the right secret is back.
  run_modal(e, {[&] { text(&e, "ID_TEXTCTRL4")->ChangeValue(wxT("1234567")); },
                [&] { click(&e, wxT("ID_BUTTON3")); },
                [&] { text(&e, "ID_TEXTCTRL4")->ChangeValue(wxString(hex_of(mine.d))); },
                [&] { click(&e, wxT("ID_BUTTON3")); },
                [&] { click(&e, wxT("ID_BUTTON1")); }});
  EXPECT_TRUE(said.saw(wxT("another key")));
  // Reading the file back shows that it carries the filed key's ID and its public point.
  ell_pubkey read;
  ASSERT_TRUE(read_pubkey_file(read, tray.wxfile("mine.pell")));
  EXPECT_EQ(read.id, mine.id);
  EXPECT_TRUE(read.q.equals(mine.q));
}

// The choosers of both private key imports offer both forms.
const wxString import_filter =
    wxT("salted&stretched (*.ciph)|*.ciph|o5 encoded nude(*.prv_o5)|*.prv_o5");

// The export password is asked twice; two different answers export
// nothing.  Before, it was asked once and a typing error locked the key
// away for good.
TEST_F(workbench_test, ExportAsksThePasswordTwiceAndRefusesAMismatch) {
  // The first row confirms a second password that differs; the second types the right one but
  // cancels with 0. Both stop the export, but only the difference calls for a message.
  struct row {
    const wchar_t* again;
    int result;
    bool message;
  } rows[] = {{L"secret pv", 1, true}, {L"secret pw", 0, false}};
  for (const row& c : rows) {
    said.clear();
    said.answer_input(wxT("secret pw"));
    said.answer_input(c.again, c.result);
    ellip_ky_sav d(nullptr);
    run_modal(d, {[&] { click(&d, wxT("ID_BUTTON7")); }, [&] { click(&d, wxT("ID_BUTTON1")); }});
    EXPECT_EQ(said.texts("input"),
              (std::vector<wxString>{wxT("Give key_export password:"),
                                     wxT("Repeat key_export password:")}));
    EXPECT_EQ(said.saw(wxT("The two passwords differ!\nNothing exported.")), c.message);
    // No file chooser may open, since the passwords are settled before the target is asked for.
    EXPECT_TRUE(said.texts("file").empty());
    // Nothing left in the queue means that both questions really were asked.
    EXPECT_EQ(said.pending(), 0u);
    EXPECT_TRUE(list_dir(tray.path()).empty());
  }
}

TEST_F(workbench_test, ExportThenImportRestoresAndMarksAPrivateOnlyClash) {
  said.answer_input(wxT("secret pw"));
  said.answer_input(wxT("secret pw"));
  said.answer_file(tray.wxfile("out"));
  {
    // The block destroys the first dialog before the stores and the current key are changed for
    // the import.
    ellip_ky_sav d(nullptr);
    run_modal(d, {[&] { click(&d, wxT("ID_BUTTON7")); }, [&] { click(&d, wxT("ID_BUTTON1")); }});
  }
  ASSERT_TRUE(exists(tray.file("out.ciph")));
  // The key is filed after its export, so its ID is already taken in the private store when the
  // import brings it back.
  store_mine(false);
  // With another key current, the values checked below can only come from the imported file.
  current_privkey = ell_privkey::generate(p256, wxT("other"), wxT("Other"));
  said.answer_file(tray.wxfile("out.ciph"));
  said.answer_input(wxT("secret pw"));
  ellip_ky_sav d(nullptr);
  run_modal(d, {[&] { click(&d, wxT("ID_BUTTON8")); }, [&] { click(&d, wxT("ID_BUTTON1")); }});
  EXPECT_EQ(said.texts("password"), std::vector<wxString>{wxT("Give private key export passwd!")});
  // The export's chooser shows every file, the import's both forms.
  std::vector<wxString> filters;
  for (const shown& e : said.log())
    if (e.kind == "file") filters.push_back(e.detail);
  EXPECT_EQ(filters, (std::vector<wxString>{wxT("*"), import_filter}));
  EXPECT_TRUE(said.saw(wxT("key ID was changed immediately")));
  // An ID in use by a private key alone does not stop the import; an x is appended to it. Holder,
  // secret and public point come back unchanged.
  EXPECT_EQ(current_privkey.id, mine.id + wxT("x"));
  EXPECT_EQ(current_privkey.holder, mine.holder);
  EXPECT_EQ(current_privkey.d.compare(mine.d), 0);
  EXPECT_TRUE(current_privkey.q.equals(mine.q));
  EXPECT_EQ(value(&d, "ID_TEXTCTRL4"), wxString(hex_of(mine.d)));
}

// ---- the key display ----

class display_test : public workbench_test {};

TEST_F(display_test, ClosesThirtySecondsAfterTheLastChange) {
  wxString caller = wxT("abcdef");
  {
    PWShow p(nullptr, &caller);
    EXPECT_EQ(value(&p, "ID_TEXTCTRL1"), caller);
    // Nothing is edited in this run. The window is still open at 29999 ms and closes with 0 at
    // 30000.
    EXPECT_EQ(run_modal(p, {[&] { clock.advance_ms(29999); },
                            [&] { EXPECT_TRUE(p.IsShown()); },
                            [&] { clock.advance_ms(1); }}),
              0);
  }
  EXPECT_TRUE(said.saw(wxT("Timeout\nnothing changed!")));
  EXPECT_EQ(caller, wxT("abcdef"));
  said.clear();
  PWShow p(nullptr, &caller);
  const int64_t opened = clock.now_ms();
  // The edit at 25 seconds restarts the limit, so the window closes at 25 + 30 = 55 seconds after
  // opening.
  EXPECT_EQ(run_modal(p, {[&] { clock.advance(25); },
                          [&] { text(&p, "ID_TEXTCTRL1")->AppendText(wxT("0")); },
                          [&] { clock.advance_ms(29999); },
                          [&] { EXPECT_TRUE(p.IsShown()); },
                          [&] { clock.advance_ms(1); }}),
            0);
  // The typed 0 is dropped: a timeout does not hand the edited text back to the caller.
  EXPECT_EQ(caller, wxT("abcdef"));
  EXPECT_EQ(clock.now_ms() - opened, 55000);
}

TEST_F(display_test, UpdateJoinsTheLinesAndShots) {
  wxString caller = wxT("00");
  PWShow p(nullptr, &caller);
  shoot(p, "PWShow.png");
  // Line breaks are removed when the text is accepted, so ab, cd and ef on three lines reach the
  // caller as abcdef.
  EXPECT_EQ(run_modal(p, {[&] { text(&p, "ID_TEXTCTRL1")->SetValue(wxT("ab\ncd\nef")); },
                          [&] { click(&p, wxT("ID_BUTTON2")); },
                          [&] { clock.advance(60); }}),
            1);
  EXPECT_EQ(caller, wxT("abcdef"));
  EXPECT_TRUE(said.saw(wxT("Changes\naccepted!")));
  EXPECT_FALSE(said.saw(wxT("Timeout")));
}

// ---- the private key list ----

class list_test : public workbench_test {
 protected:
  void SetUp() override {
    // The base class empties the stores, so it has to run before the three keys are put in.
    workbench_test::SetUp();
    std::string names = "  ", text = "  ";
    for (int i = 0; i < 3; ++i) {
      keys[i] = ell_privkey::generate(p256, wxString::Format(wxT("k%d"), i + 1),
                                      wxString::Format(wxT("H_%d"), i + 1));
      names += priv_name_append(keys[i].id.utf8_string(), keys[i].holder.utf8_string());
      text += priv_key_append(keys[i].id.utf8_string(), keys[i].holder.utf8_string(), "p256r1",
                              dfield(keys[i].d));
    }
    put(priv_name_store(), names);
    put(priv_key_store(), text);
  }
  static wxListBox* list_of(wxWindow* d) {
    return dynamic_cast<wxListBox*>(child(d, wxT("ID_LISTBOX1")));
  }
  ell_privkey keys[3];
};

TEST_F(list_test, DeletesTheSelectedKeyAndShots) {
  Del_imp_priv d(nullptr);
  ASSERT_EQ(list_of(&d)->GetCount(), 3u);
  // An entry is the ID and the holder with two spaces between them.
  EXPECT_EQ(list_of(&d)->GetString(1), wxT("k2  H_2"));
  shoot(d, "Del_imp_priv.png");
  said.answer_ask(1);
  // The first click comes with nothing selected and must leave the dialog open. The second has
  // entry 1, counted from zero and so k2, and ends the dialog with 1 once the key is deleted.
  EXPECT_EQ(run_modal(d, {[&] { click(&d, wxT("ID_BUTTON1")); },
                          [&] {
                            list_of(&d)->SetSelection(1);
                            click(&d, wxT("ID_BUTTON1"));
                          }}),
            1);
  EXPECT_TRUE(said.saw(wxT("Nothing selected!\nDo nothing!")));
  // A single question in the log shows that the click without a selection did not ask.
  EXPECT_EQ(said.texts("ask"), std::vector<wxString>{wxT("Delete the private key\nk2\nfor good?\n"
                                                         "Files enciphered to it can never be opened again.")});
  EXPECT_EQ(plain(priv_name_store()), priv_name_rewrite("k1", "H_1") + priv_name_rewrite("k3", "H_3"));
  expect_no_plain_store();
}

// Before: one click deleted the key, with no question, and the files
// enciphered to it could never be opened again.
TEST_F(list_test, DeleteAsksOnceNamingTheKeyAndOnlyOkDeletes) {
  // With this responder in force the question opens as a real AskDialog, which the steps can then
  // answer by button or close box.
  ward::gui_responder windows;  // the question as the program shows it
  ward::responder_scope in_force(&windows);
  const std::string names_before = plain(priv_name_store());
  const std::string keys_before = plain(priv_key_store());
  // The rows share one store that is not refilled, so the row that deletes has to come last.
  const struct {
    const char* answer;
    void (*end)(AskDialog*);
    bool deleted;
  } rows[] = {
      {"No", [](AskDialog* a) { click(a, wxT("ID_CANCEL")); }, false},
      {"close box", [](AskDialog* a) { close_box(a); }, false},
      {"Ok", [](AskDialog* a) { click(a, wxT("ID_OK")); }, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.answer);
    // The watch is set up before the dialog so that it can tell which modal loop is the innermost.
    modal_watch watch;
    Del_imp_priv d(nullptr);
    std::vector<wxString> asked;
    std::vector<step> steps{[&] {
                              list_of(&d)->SetSelection(1);
                              click(&d, wxT("ID_BUTTON1"));
                            },
                            on<AskDialog>([&](AskDialog* a) {
                              asked.push_back(
                                  dynamic_cast<wxTextCtrl*>(child(a, wxT("ID_TEXTCTRL1")))->GetValue());
                              r.end(a);
                            })};
    // A confirmed delete ends the list by itself. After a refusal it stays open and needs its exit
    // button, which may be clicked only when the list's own loop is the innermost again.
    if (!r.deleted)  // "Exit", once the question's loop has ended
      steps.push_back([&]() -> bool {
        if (watch.innermost<Del_imp_priv>() != &d) return false;
        click(&d, wxT("ID_BUTTON2"));
        return true;
      });
    // run_modal's closing check would run inside the question's ending loop
    driver drv(steps);
    EXPECT_EQ(d.ShowModal(), r.deleted ? 1 : 0);
    // A step that never ran, such as a question that did not appear, would show up here.
    EXPECT_EQ(drv.ran(), drv.total());
    EXPECT_EQ(asked, std::vector<wxString>{wxT("Delete the private key\nk2\nfor good?\n"
                                               "Files enciphered to it can never be opened again.")});
    if (r.deleted) {
      EXPECT_EQ(plain(priv_name_store()),
                priv_name_rewrite("k1", "H_1") + priv_name_rewrite("k3", "H_3"));
    } else {
      EXPECT_EQ(plain(priv_name_store()), names_before);
      EXPECT_EQ(plain(priv_key_store()), keys_before);
    }
    expect_no_plain_store();
  }
}

TEST_F(list_test, IdleTimerClosesAfterTwentyOneTicks) {
  Del_imp_priv d(nullptr);
  // With ticks of 6 seconds the list is open after 20 of them, at 120 seconds, and closes with 0
  // on the next, at 126.
  EXPECT_EQ(run_modal(d, {[&] { clock.advance(20 * 6); },
                          [&] { EXPECT_TRUE(d.IsShown()); },
                          [&] { clock.advance(6); }}),
            0);
  // The list's timeout wipes the current key too, though the list did not load it.
  EXPECT_TRUE(is_placeholder_privkey(current_privkey));
}

TEST_F(list_test, ImportFilesTheKeyOnceAndRefusesAPublicId) {
  // An export of mine, and one of a key whose ID a public key carries.
  const wxString first_id = mine.id;
  for (const char* name : {"a", "b"}) {
    export_key k;
    ASSERT_TRUE(k.derive(wxT("pw"), stretch_domain, export_stretch_factor));
    // File b holds the same secret as file a under another ID, so the ID alone decides how the
    // import of b ends.
    if (name[0] == 'b') mine.id = wxT("pub-id");
    ASSERT_TRUE(write_privkey_export(tray.wxfile(name), mine, k, export_stretch_factor,
                                     stretch_domain.name));
  }
  ell_pubkey pub;
  pub.id = wxT("pub-id");
  pub.holder = wxT("P");
  pub.domain_name = wxT("p256r1");
  pub.q = mine.q;
  ASSERT_TRUE(append_pubkey_record(pub));
  said.clear();
  // The order matters: the first row files a, which is what makes the second import of the same
  // file a duplicate. The third meets the ID held by the public record.
  const struct {
    const char* file;
    int result;
    const char* seen;
  } rows[] = {
      {"a.ciph", 1, "Private key securely stored"},
      {"a.ciph", 0, "Key ID already in use for private key"},
      {"b.ciph", 0, "Key ID already in use for public key"},
  };
  for (const auto& row : rows) {
    said.clear();
    said.answer_file(tray.wxfile(row.file));
    said.answer_input(wxT("pw"));
    Del_imp_priv d(nullptr);
    std::vector<step> steps{[&] { click(&d, wxT("ID_BUTTON3")); }};
    // A successful import closes the list with 1, while a refused one leaves it open for the exit
    // button.
    if (row.result != 1) steps.push_back([&] { click(&d, wxT("ID_BUTTON2")); });
    EXPECT_EQ(run_modal(d, steps), row.result) << row.file;
    EXPECT_TRUE(said.saw(wxString::FromUTF8(row.seen))) << row.file;
    EXPECT_EQ(said.texts("password"),
              std::vector<wxString>{wxT("Give passphrase of private key emitting instance!")});
    // The chooser is the first entry in the log, so the file is picked before the password is
    // asked.
    EXPECT_EQ(said.log().front().detail, import_filter);
  }
  wxArrayString lines, ids;
  list_key_names(priv_name_store(), 500, lines, ids);
  // Three keys from SetUp and one import make four; the two refused files added nothing. The new
  // key stands last, under its original ID.
  ASSERT_EQ(ids.size(), 4u);
  EXPECT_EQ(ids[3], first_id);
}

}  // namespace
