// The GnuPG dialog mechanics and the key dialogs under Xvfb, driven by
// posted events and a moved clock, on a real key ring: the deferred close,
// drops, the results and what they leave chosen, imports, exports and
// deletions through the dialogs, the text import without a file, key
// generation from the dialog, and the dialogs on the screen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dnd.h>
#include <wx/listbox.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/clock.h"
#include "gnupg/gpg_key_ops.h"
#include "gnupg/gpg_keys.h"
#include "gnupg/gpg_process.h"
#include "gnupg/ui/gpg_add_pub.h"
#include "gnupg/ui/gpg_dialog.h"
#include "gnupg/ui/gpg_manag_priv.h"
#include "gnupg/ui/gpg_new_keyDialog.h"
#include "gnupg_gui_util.h"
#include "gnupg_test_util.h"
#include "session/process_state.h"
#include "support/gnupg_home.h"
#include "support/gui_driver.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"

namespace {

using ward::test::click;
using ward::test::double_click;
using ward::test::drop;
using ward::test::list;
using ward::test::rows;
using ward::test::text;
using ward::test::run_modal;
using ward::test::strings;
using strs = std::vector<std::string>;
using texts = std::vector<wxString>;

wxString wx(const std::string& s) { return wxString::FromUTF8(s.c_str()); }

// ---------------------------------------------------------------------------
// The mechanics, on a dialog of their own

class mechanics_dialog : public gpg_dialog {
 public:
  explicit mechanics_dialog(int listed) {
    Create(nullptr, -1, wxEmptyString);
    file = new wxTextCtrl(this, wxID_ANY, wxT("before"), wxDefaultPosition, wxDefaultSize, 0,
                          wxDefaultValidator, wxT("ID_FILE"));
    other = new wxTextCtrl(this, wxID_ANY, wxT("other"), wxPoint(0, 40), wxDefaultSize, 0,
                           wxDefaultValidator, wxT("ID_OTHER"));
    exit = new wxButton(this, wxID_ANY, wxT("Exit"), wxPoint(0, 80), wxDefaultSize, 0,
                        wxDefaultValidator, wxT("ID_EXIT"));
    start_close_timer();
    Bind(wxEVT_BUTTON, &mechanics_dialog::OnExit, this, exit->GetId());
    accept_drops(file, [this](const wxString& p) { followed.push_back(p); });
    check_setup(listed, wxT("no key here"), 3);
  }
  wxTextCtrl* file;
  wxTextCtrl* other;
  wxButton* exit;
  std::vector<wxString> followed;
};

class Mechanics : public testing::Test {
 protected:
  ward::manual_clock clock;
  ward::clock_scope clock_in_force{&clock};
  ward::test::scripted_responder says;
};

TEST_F(Mechanics, DeferredCloseAndExit) {
  const struct {
    const char* name;
    int listed;
    int ticks;  // seconds passed before Exit (if still open)
    int result;
    bool told;
  } cases[] = {
      {"no key: the first tick in the modal loop ends it", 0, 1, 0, true},
      {"no key, Exit before the tick", 0, 0, 0, true},
      {"keys: ticks only look, Exit ends with 1", 1, 3, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    says.clear();
    mechanics_dialog d(c.listed);
    EXPECT_EQ(says.log().size(), c.told ? 1u : 0u);
    if (c.told) {
      EXPECT_EQ(says.log()[0].text, wxT("no key here"));
      EXPECT_EQ(says.log()[0].seconds, 3);
    }
    const int r = run_modal(d, {[&] {
                              for (int i = 0; i < c.ticks; ++i) clock.advance(1);
                              if (d.IsModal()) click(&d, wxT("ID_EXIT"));
                            }});
    EXPECT_EQ(r, c.result);
  }
}

TEST_F(Mechanics, Drops) {
  ward::test::temp_dir dir;
  ward::test::write_text(dir.file("doc one.txt"), "x");
  const wxString doc = dir.wxfile("doc one.txt");
  const struct {
    const char* name;
    std::vector<wxString> files;
    const char* field;
    wxString work;
    const char* told;
    int seconds;
  } cases[] = {
      {"no file", {}, "before", wxT("/old"), nullptr, 0},
      {"one existing file", {doc}, nullptr, dir.wx(), nullptr, 0},
      {"two files", {doc, doc}, "before", wxT("/old"),
       "Can only enter single filename here.\nDrop rejected!", 3},
      {"a folder", {dir.wx()}, "before", wxT("/old"), "File does not exist\nDrop rejected!", 5},
      {"a missing file", {dir.wxfile("gone.txt")}, "before", wxT("/old"),
       "File does not exist\nDrop rejected!", 5},
  };
  const wxString saved = sign_work_path;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    says.clear();
    sign_work_path = wxT("/old");
    mechanics_dialog d(1);
    wxArrayString files;
    for (const wxString& f : c.files) files.Add(f);
    drop(d.file, files);
    EXPECT_EQ(d.file->GetValue(), c.field ? wxString::FromUTF8(c.field) : doc);
    EXPECT_EQ(sign_work_path, c.work);
    EXPECT_EQ(d.followed, c.field ? texts{} : texts{doc});
    EXPECT_EQ(d.other->GetValue(), wxT("other"));
    EXPECT_EQ(says.texts("busy").size(), c.files.empty() ? 0u : 1u);
    EXPECT_EQ(says.texts("message"), c.told ? texts{wxString::FromUTF8(c.told)} : texts{});
    if (c.told) {
      EXPECT_EQ(says.log().back().seconds, c.seconds);
    }
  }
  sign_work_path = saved;
  // only the file field takes drops
  mechanics_dialog d(1);
  EXPECT_EQ(d.other->GetDropTarget(), nullptr);
}

// ---------------------------------------------------------------------------
// The key dialogs on a real key ring

class KeyDialogs : public testing::Test {
 protected:
  void SetUp() override {
    ward::test::use_real_gpg();
    ward::test::fresh_key_tables();
    saved_tray = key_tray_dir;
    key_tray_dir = dir.wx() + wxT("/");
  }
  void TearDown() override {
    key_tray_dir = saved_tray;
    ward::test::reset_gnupg_choice();
  }
  std::string secret_file(const std::string& fpr, const std::string& pass, const std::string& name) {
    home.export_secret(fpr, pass, dir.file(name));
    return dir.file(name);
  }
  std::string public_file(const std::string& fpr, const std::string& name) {
    home.export_public(fpr, dir.file(name));
    return dir.file(name);
  }
  ward::manual_clock clock;
  ward::test::gnupg_home home;
  ward::test::temp_dir dir;
  ward::test::scripted_responder says;
  ward::test::scripted_asker asks;
  wxString saved_tray;
  ward::clock_scope clock_in_force{&clock};
};

// Fills the key generation dialog (a 1024-bit key, to be quick) and makes
// the key.
void make_key_in(gpg_new_keyDialog* k, const wxString& name, const wxString& email,
                 const wxString& pass) {
  text(k, "ID_TEXTCTRL1")->SetValue(name);
  text(k, "ID_TEXTCTRL3")->SetValue(email);
  dynamic_cast<wxChoice*>(ward::test::child(k, wxT("ID_CHOICE2")))->SetSelection(0);
  text(k, "ID_TEXTCTRL4")->SetValue(pass);
  text(k, "ID_TEXTCTRL5")->SetValue(pass);
  click(k, wxT("ID_BUTTON1"));
}

// An empty keyring: the private key dialog stays open, says so and has
// "Make new" ready (it closed itself within a second before, so that the
// first key could not be made in the program).
TEST_F(KeyDialogs, EmptyKeyringKeepsThePrivateDialogForMakeNew) {
  gpg_manag_priv d(nullptr);
  EXPECT_TRUE(says.log().empty());
  EXPECT_EQ(list(&d)->GetCount(), 0u);
  auto heading = [&] {
    return dynamic_cast<wxStaticText*>(ward::test::child(&d, wxT("ID_STATICTEXT1")))->GetLabel();
  };
  EXPECT_EQ(heading(), wxT("Manage GnuPG private Keys\nThe keyring holds no private key:\n"
                           "\"Make new\" makes the first one."));
  EXPECT_EQ(d.GetDefaultItem(), ward::test::child(&d, wxT("ID_BUTTON2")));
  EXPECT_TRUE(ward::test::shoot(d, "gpg_manag_priv_empty.png").IsOk());
  const int r = run_modal(
      d, {[&] {
            clock.advance(3);  // the deferred close would have ended it
            EXPECT_TRUE(d.IsModal());
            click(&d, wxT("ID_BUTTON2"));
          },
          ward::test::on<gpg_new_keyDialog>([&](gpg_new_keyDialog* k) {
            make_key_in(k, wxT("Fay First"), wxT("fay@example.org"), wxT("fp"));
          }),
          [&]() -> bool {
            if (list(&d)->GetCount() < 1) return false;
            EXPECT_EQ(heading(), wxT("Manage GnuPG private Keys\nSelect key and action."));
            click(&d, wxT("ID_BUTTON1"));
            return true;
          }});
  EXPECT_EQ(r, 1);
  ASSERT_EQ(gpg_seckeys.size(), 1u);
  EXPECT_EQ(gpg_seckeys.uids[0], wxT("Fay First <fay@example.org>"));
  EXPECT_TRUE(says.texts("message").empty());
}

// A listing that fails: the Part's message, and the dialog closes itself.
TEST_F(KeyDialogs, KeylessDialogsCloseThemselvesWithinASecond) {
  {
    ward::gnupg::spawn_fault_scope no_start(1);
    gpg_manag_priv d(nullptr);
    const auto told = says.texts("message");
    ASSERT_EQ(told.size(), 2u);
    EXPECT_TRUE(told[0].StartsWith(wxT("Error: \ncould not get private Keylist!\n\nGnuPG could not "
                                       "be started.\n")));
    EXPECT_EQ(told[1], wxT("No private Key present!\nPlease Create one using GnuPG directly "
                           "first.\nAborting!"));
    EXPECT_EQ(says.log().back().seconds, 3);
    EXPECT_EQ(list(&d)->GetCount(), 0u);
    EXPECT_EQ(run_modal(d, {[&] {
                EXPECT_TRUE(d.IsModal());
                clock.advance(1);
              }}),
              0);
  }
  says.clear();
  {
    gpg_add_pub d(nullptr);
    EXPECT_EQ(says.texts("message"),
              texts{wxT("No public key present!\nPlease create a first one using GnuPG "
                        "directly.\nAborting!")});
    EXPECT_EQ(run_modal(d, {[&] {
                EXPECT_TRUE(d.IsModal());
                clock.advance(1);
              }}),
              0);
  }
  EXPECT_TRUE(gpg_signing_key_id.empty());
}

TEST_F(KeyDialogs, PrivateDialogResults) {
  const std::string a = home.make_key("Ann <ann@example.org>");
  const std::string b = home.make_key("Bob <bob@example.org>");
  ASSERT_EQ(read_gpg_seckeys(), 2);
  const wxString id_a = gpg_seckeys.ids[0], id_b = gpg_seckeys.ids[1];
  const struct {
    const char* name;
    std::function<void(gpg_manag_priv*)> act;
    int result;
    int selected;
    wxString id;
  } cases[] = {
      {"Exit with no line: nothing changes", [](gpg_manag_priv* d) { click(d, wxT("ID_BUTTON1")); },
       1, 1, id_b},
      {"double click on a line", [](gpg_manag_priv* d) { double_click(d, 0); }, 1, 0, id_a},
      {"Select for signing without a line, then with one",
       [&](gpg_manag_priv* d) {
         click(d, wxT("ID_BUTTON4"));
         EXPECT_EQ(says.texts("message"), texts{wxT("nothing selected!")});
         EXPECT_TRUE(d->IsModal());
         list(d)->SetSelection(0);
         click(d, wxT("ID_BUTTON4"));
       },
       1, 0, id_a},
      {"close box after choosing a line",
       [](gpg_manag_priv* d) {
         list(d)->SetSelection(0);
         ward::test::close_box(d);
       },
       wxID_CANCEL, 1, id_b},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    says.clear();
    ward::gnupg::select_seckey(1);
    gpg_manag_priv d(nullptr);
    EXPECT_EQ(rows(&d), (texts{gpg_seckeys.lines[0], gpg_seckeys.lines[1]}));
    EXPECT_EQ(list(&d)->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(run_modal(d, {[&] { c.act(&d); }}), c.result);
    EXPECT_EQ(gpg_sec_selected, c.selected);
    EXPECT_EQ(gpg_signing_key_id, c.id);
  }
  (void)a;
  (void)b;
}

TEST_F(KeyDialogs, PrivateImportExportDelete) {
  const std::string a = home.make_key("Ann <ann@example.org>", "pa");
  const std::string b = home.make_key("Bob <bob@example.org>");
  const std::string a_file = secret_file(a, "pa", "ann.sec");
  home.delete_key(a);
  gpg_manag_priv d(nullptr);
  ASSERT_EQ(list(&d)->GetCount(), 1u);
  run_modal(
      d, {[&] {
            says.answer_file(wx(a_file));
            click(&d, wxT("ID_BUTTON6"));
            EXPECT_EQ(strings(gpg_seckeys.fprs), (strs{b, a}));
            EXPECT_EQ(list(&d)->GetCount(), 2u);
            EXPECT_EQ(list(&d)->GetSelection(), 1);  // the last line
            EXPECT_TRUE(says.texts("message").empty());
          },
          [&] {
            says.clear();
            says.answer_file(wx(a_file));
            click(&d, wxT("ID_BUTTON6"));
            EXPECT_EQ(says.texts("message"),
                      (texts{wxT("private key already in GnuPG"), wxT("Import failed!")}));
            says.clear();
            says.answer_file(dir.wxfile("none.asc"));
            click(&d, wxT("ID_BUTTON6"));
            EXPECT_EQ(says.texts("message"), texts{wxT("Private-key-file does not exist")});
            says.clear();
            says.answer_file(wxString());  // cancelled
            click(&d, wxT("ID_BUTTON6"));
            EXPECT_TRUE(says.texts("message").empty());
          },
          [&] {
            // export Ann's key with her passphrase
            says.clear();
            list(&d)->SetSelection(1);
            says.answer_file(dir.wxfile("ann.asc"));
            asks.answer(wxT("pa"));
            click(&d, wxT("ID_BUTTON5"));
            EXPECT_TRUE(says.texts("message").empty());
            EXPECT_EQ(ward::test::read_text(dir.file("ann.asc"))
                          .rfind("-----BEGIN PGP PRIVATE KEY BLOCK-----", 0),
                      0u);
            EXPECT_EQ(gpg_signing_key_id, gpg_seckeys.ids[1]);
            // a cancelled selector runs nothing
            says.answer_file(wxString());
            click(&d, wxT("ID_BUTTON5"));
            EXPECT_TRUE(says.texts("message").empty());
            EXPECT_EQ(asks.prompts.size(), 1u);
            // no line: nothing runs
            list(&d)->SetSelection(wxNOT_FOUND);
            click(&d, wxT("ID_BUTTON5"));
            EXPECT_EQ(says.texts("message"), texts{wxT("No key selected!")});
          },
          [&] {
            // Bob goes without a question; Ann, the last, stays
            says.clear();
            list(&d)->SetSelection(0);
            click(&d, wxT("ID_BUTTON3"));
            EXPECT_EQ(strings(gpg_seckeys.fprs), strs{a});
            EXPECT_EQ(rows(&d), texts{gpg_seckeys.lines[0]});
            EXPECT_EQ(list(&d)->GetSelection(), 0);
            EXPECT_TRUE(says.texts("message").empty());
            click(&d, wxT("ID_BUTTON3"));
            EXPECT_EQ(says.texts("message"), texts{wxT("will not delete last private key!")});
            EXPECT_EQ(read_gpg_seckeys(), 1);
            click(&d, wxT("ID_BUTTON1"));
          }});
  EXPECT_EQ(asks.prompts.size(), 1u);
  EXPECT_EQ(ward::test::list_dir(dir.path()), (strs{"ann.asc", "ann.sec"}));
}

TEST_F(KeyDialogs, NewKeyDialogRefusesAndKeepsTheOtherFields) {
  gpg_new_keyDialog d(nullptr);
  EXPECT_EQ(d.GetTitle(), wxString());
  auto* algo = dynamic_cast<wxChoice*>(ward::test::child(&d, wxT("ID_CHOICE1")));
  auto* length = dynamic_cast<wxChoice*>(ward::test::child(&d, wxT("ID_CHOICE2")));
  auto* years = dynamic_cast<wxSlider*>(ward::test::child(&d, wxT("ID_SLIDER1")));
  EXPECT_EQ(algo->GetStringSelection(), wxT("RSA"));
  EXPECT_EQ(length->GetStringSelection(), wxT("3072"));
  EXPECT_EQ(length->GetCount(), 4u);
  EXPECT_EQ(years->GetValue(), 5);
  EXPECT_EQ(years->GetMin(), 1);
  EXPECT_EQ(years->GetMax(), 20);
  EXPECT_TRUE(text(&d, "ID_TEXTCTRL4")->HasFlag(wxTE_PASSWORD));
  EXPECT_TRUE(text(&d, "ID_TEXTCTRL5")->HasFlag(wxTE_PASSWORD));
  EXPECT_EQ(ward::test::child(&d, wxT("ID_STATICTEXT1"))->GetLabel(), wxT("GnuPG make new key"));
  const int r = run_modal(
      d, {[&] {
            text(&d, "ID_TEXTCTRL1")->SetValue(wxT("Ann"));
            text(&d, "ID_TEXTCTRL2")->SetValue(wxT("work"));
            text(&d, "ID_TEXTCTRL3")->SetValue(wxT("ann@example.org"));
            algo->SetSelection(1);
            years->SetValue(7);
            text(&d, "ID_TEXTCTRL4")->SetValue(wxT("secret"));
            text(&d, "ID_TEXTCTRL5")->SetValue(wxT("secreT"));
            click(&d, wxT("ID_BUTTON1"));
            EXPECT_EQ(says.texts("message"), texts{wxT("Passphrases don't match!\n enter anew.")});
            EXPECT_EQ(says.log().back().seconds, 2);
          },
          [&] {
            EXPECT_TRUE(d.IsModal());
            EXPECT_EQ(text(&d, "ID_TEXTCTRL4")->GetValue(), wxString());
            EXPECT_EQ(text(&d, "ID_TEXTCTRL5")->GetValue(), wxString());
            EXPECT_EQ(text(&d, "ID_TEXTCTRL1")->GetValue(), wxT("Ann"));
            EXPECT_EQ(text(&d, "ID_TEXTCTRL2")->GetValue(), wxT("work"));
            EXPECT_EQ(text(&d, "ID_TEXTCTRL3")->GetValue(), wxT("ann@example.org"));
            EXPECT_EQ(algo->GetSelection(), 1);
            EXPECT_EQ(years->GetValue(), 7);
            // both empty match, but an empty passphrase is refused
            says.clear();
            click(&d, wxT("ID_BUTTON1"));
            EXPECT_EQ(says.texts("message"),
                      texts{wxT("Empty passphrase!\nGnuPG needs a passphrase for the new key.")});
            EXPECT_TRUE(d.IsModal());
            click(&d, wxT("ID_BUTTON2"));
          }});
  EXPECT_EQ(r, 0);
  EXPECT_EQ(read_gpg_seckeys(), 0);
}

TEST_F(KeyDialogs, MakeNewFromThePrivateDialog) {
  const std::string b = home.make_key("Bob <bob@example.org>");
  gpg_manag_priv d(nullptr);
  int made = -1;
  run_modal(d, {[&] { click(&d, wxT("ID_BUTTON2")); },
                ward::test::on<gpg_new_keyDialog>([&](gpg_new_keyDialog* k) {
                  make_key_in(k, wxT("Nina New"), wxT("nina@example.org"), wxT("np"));
                  // used: the fields hold filler, not the passphrase
                  EXPECT_NE(text(k, "ID_TEXTCTRL4")->GetValue(), wxT("np"));
                }),
                [&]() -> bool {
                  // once the generation dialog has returned and the list is read
                  made = static_cast<int>(list(&d)->GetCount());
                  if (made < 2) return false;
                  EXPECT_EQ(list(&d)->GetSelection(), 0);
                  click(&d, wxT("ID_BUTTON1"));
                  return true;
                }});
  EXPECT_EQ(made, 2);
  ASSERT_EQ(gpg_seckeys.size(), 2u);
  EXPECT_EQ(gpg_seckeys.uids[1], wxT("Nina New <nina@example.org>"));
  EXPECT_EQ(gpg_seckeys.lengths[1], wxT("1024"));
  EXPECT_TRUE(says.texts("message").empty());
  (void)b;
}

TEST_F(KeyDialogs, PublicDialogResults) {
  for (const char* uid : {"Ann <a@example.org>", "Bob <b@example.org>", "Cy <c@example.org>"})
    home.delete_secret(home.make_key(uid));
  ASSERT_EQ(read_gpg_pubkeys(), 3);
  const struct {
    const char* name;
    std::function<void(gpg_add_pub*)> act;
    int result;
    int selected;
  } cases[] = {
      {"Exit with no row", [](gpg_add_pub* d) { click(d, wxT("ID_BUTTON1")); }, 1, 1},
      {"double click on the third row", [](gpg_add_pub* d) { double_click(d, 2); }, 1, 2},
      {"close box after choosing a row",
       [](gpg_add_pub* d) {
         list(d)->SetSelection(0);
         ward::test::close_box(d);
       },
       wxID_CANCEL, 1},
      {"a cancelled export still chooses, the close box then keeps it",
       [&](gpg_add_pub* d) {
         list(d)->SetSelection(2);
         says.answer_file(wxString());
         click(d, wxT("ID_BUTTON5"));
         ward::test::close_box(d);
       },
       wxID_CANCEL, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ward::gnupg::select_pubkey(1);
    gpg_add_pub d(nullptr);
    EXPECT_EQ(list(&d)->GetCount(), 3u);
    EXPECT_EQ(run_modal(d, {[&] { c.act(&d); }}), c.result);
    EXPECT_EQ(gpg_pub_selected, c.selected);
  }
  EXPECT_TRUE(says.texts("message").empty());
}

// A pasted block: some lines of mail, then the key, n lines in all.
wxString pasted(const std::string& armored, int n) {
  wxArrayString key = wxSplit(wx(armored), wxT('\n'), wxT('\0'));
  while (!key.empty() && key.Last().empty()) key.RemoveAt(key.size() - 1);
  wxString t;
  for (int i = 0; i < n - static_cast<int>(key.size()); ++i)
    t += wxString::Format(wxT("mail line %d\n"), i);
  for (std::size_t i = 0; i < key.size(); ++i) t += key[i] + (i + 1 < key.size() ? wxT("\n") : wxT(""));
  return t;
}

TEST_F(KeyDialogs, PublicImportsWithoutATemporaryFile) {
  const std::string own = home.make_key("Own <own@example.org>");
  const std::string k = home.make_key("Kim <kim@example.org>");
  const std::string k_file = public_file(k, "kim.asc");
  home.delete_key(k);
  const std::string armored = ward::test::read_text(k_file);
  // a file of that name in the working folder belongs to somebody else
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  ward::test::write_text(dir.file("tmp_imp.asc"), "not ours\n");

  gpg_add_pub d(nullptr);
  run_modal(
      d, {[&] {
            text(&d, "ID_TEXTCTRL2")->SetValue(pasted(armored, 2001));
            ASSERT_EQ(text(&d, "ID_TEXTCTRL2")->GetNumberOfLines(), 2001);
            click(&d, wxT("ID_BUTTON3"));
            EXPECT_EQ(says.texts("message"),
                      texts{wxT("are you nuts!\nmore than 2000 lines!!!\naborting")});
            EXPECT_EQ(says.log().back().seconds, 5);
            EXPECT_EQ(gpg_pubkeys.size(), 1u);
          },
          [&] {
            says.clear();
            text(&d, "ID_TEXTCTRL2")->SetValue(pasted(armored, 2000));
            ASSERT_EQ(text(&d, "ID_TEXTCTRL2")->GetNumberOfLines(), 2000);
            click(&d, wxT("ID_BUTTON3"));
            EXPECT_TRUE(says.texts("message").empty());
            EXPECT_EQ(strings(gpg_pubkeys.fprs), (strs{own, k}));
            EXPECT_EQ(list(&d)->GetCount(), 2u);
            EXPECT_EQ(list(&d)->GetSelection(), 1);
            EXPECT_EQ(text(&d, "ID_TEXTCTRL2")->GetNumberOfLines(), 2000);  // kept
            // again: known already
            click(&d, wxT("ID_BUTTON3"));
            EXPECT_EQ(says.texts("message"),
                      (texts{wxT("public key already in GnuPG"), wxT("Import failed!")}));
          },
          [&] {
            // Kim has no private key here: she goes, and comes back from her file
            says.clear();
            list(&d)->SetSelection(1);
            click(&d, wxT("ID_BUTTON4"));
            EXPECT_EQ(strings(gpg_pubkeys.fprs), strs{own});
            EXPECT_EQ(list(&d)->GetSelection(), wxNOT_FOUND);
            says.answer_file(wx(k_file));
            click(&d, wxT("ID_BUTTON2"));
            EXPECT_EQ(strings(gpg_pubkeys.fprs), (strs{own, k}));
            EXPECT_EQ(list(&d)->GetSelection(), 1);
            says.answer_file(dir.wxfile("none.asc"));
            click(&d, wxT("ID_BUTTON2"));
            EXPECT_EQ(says.texts("message"), texts{wxT("Public-key-file does not exist")});
          },
          [&] {
            // our own key stays
            says.clear();
            list(&d)->SetSelection(0);
            click(&d, wxT("ID_BUTTON4"));
            EXPECT_EQ(says.texts("message"), texts{wxT("will not delete,\nprivate key associated!")});
            EXPECT_EQ(list(&d)->GetCount(), 2u);
            click(&d, wxT("ID_BUTTON1"));
          }});
  EXPECT_EQ(ward::test::read_text(dir.file("tmp_imp.asc")), "not ours\n");
  EXPECT_EQ(ward::test::list_dir(dir.path()), (strs{"kim.asc", "tmp_imp.asc"}));
  ASSERT_EQ(chdir(here), 0);
}

TEST_F(KeyDialogs, PublicSignAndExport) {
  const std::string s = home.make_key("Sam <sam@example.org>", "ps");
  const std::string k = home.make_key("Kim <kim@example.org>");
  home.delete_secret(k);
  gpg_add_pub d(nullptr);
  run_modal(
      d, {[&] {
            list(&d)->SetSelection(1);
            asks.answer(wxT("ps"));
            click(&d, wxT("ID_BUTTON6"));
            EXPECT_EQ(says.texts("message"), texts{wxT("Public key signed")});
            EXPECT_EQ(says.log().back().seconds, 1);
            EXPECT_TRUE(ward::gnupg::certified_by(wx(k), wx(s)));
            EXPECT_EQ(gpg_pub_selected, 1);
            // again: already signed, no question
            click(&d, wxT("ID_BUTTON6"));
            EXPECT_EQ(says.texts("message"), (texts{wxT("Public key signed"), wxT("Public key signed")}));
            EXPECT_EQ(asks.prompts.size(), 1u);
          },
          [&] {
            says.clear();
            says.answer_file(dir.wxfile("kim.asc"));
            click(&d, wxT("ID_BUTTON5"));
            EXPECT_TRUE(says.texts("message").empty());
            EXPECT_EQ(ward::test::read_text(dir.file("kim.asc"))
                          .rfind("-----BEGIN PGP PUBLIC KEY BLOCK-----", 0),
                      0u);
            list(&d)->SetSelection(wxNOT_FOUND);
            click(&d, wxT("ID_BUTTON6"));
            click(&d, wxT("ID_BUTTON4"));
            EXPECT_EQ(says.texts("message"), (texts{wxT("No key selected!"), wxT("No key selected!")}));
            click(&d, wxT("ID_BUTTON1"));
          }});
  EXPECT_EQ(gpg_pub_selected, 1);
}

TEST_F(KeyDialogs, OnTheScreen) {
  home.make_key("Ann Lee <ann@example.org>");
  {
    gpg_new_keyDialog d(nullptr);
    const wxImage shot = ward::test::shoot(d, "gpg_new_keyDialog.png");
    ASSERT_TRUE(shot.IsOk());
    const wxColour go = ward::test::colour_at(shot, d, "ID_BUTTON1");
    EXPECT_NEAR(go.Green(), 241, 30);
  }
  {
    gpg_manag_priv d(nullptr);
    const wxImage shot = ward::test::shoot(d, "gpg_manag_priv.png");
    ASSERT_TRUE(shot.IsOk());
    const wxColour exit = ward::test::colour_at(shot, d, "ID_BUTTON1");
    EXPECT_NEAR(exit.Red(), 253, 30);
  }
  {
    gpg_add_pub d(nullptr);
    const wxImage shot = ward::test::shoot(d, "gpg_add_pub.png");
    ASSERT_TRUE(shot.IsOk());
    EXPECT_GT(shot.GetWidth(), 300);
  }
}

}  // namespace
