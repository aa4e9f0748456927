// The signing, verification, encipher and decipher dialogs under Xvfb on a
// real key ring, driven by posted events and a moved clock: set-up and Exit
// results, each dialog's drop follow-up, the signature search and its
// question, the key choosers, a failed signing that switches GnuPG off, the
// refused existing cipher and plaintext, and the dialogs on the screen.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/clock.h"
#include "gnupg/gpg_keys.h"
#include "gnupg/ui/gnupg_sign.h"
#include "gnupg/ui/gpg_add_pub.h"
#include "gnupg/ui/gpg_dec_dialog.h"
#include "gnupg/ui/gpg_enc_dialog.h"
#include "gnupg/ui/gpg_manag_priv.h"
#include "gnupg/ui/gpg_verify.h"
#include "gnupg_gui_util.h"
#include "gnupg_test_util.h"
#include "session/process_state.h"
#include "session/session_state.h"
#include "support/gnupg_home.h"
#include "support/gui_driver.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"

namespace {

using ward::test::click;
using ward::test::double_click;
using ward::test::drop;
using ward::test::read_bytes;
using ward::test::read_text;
using ward::test::run_modal;
using ward::test::text;
using ward::test::write_text;
using strs = std::vector<std::string>;
using texts = std::vector<wxString>;

wxString wx(const std::string& s) { return wxString::FromUTF8(s.c_str()); }

wxArrayString files(std::initializer_list<wxString> names) {
  wxArrayString a;
  for (const wxString& n : names) a.Add(n);
  return a;
}

// A step's condition: no window of type T is left (its opener has gone on).
template <class T>
bool none_left() {
  // Hidden windows count too, as a top-level window stays in this list until it is destroyed. A
  // step that returns false on this is tried again, so its checks run after the chooser is gone.
  for (wxWindow* w : wxTopLevelWindows)
    if (dynamic_cast<T*>(w)) return false;
  return true;
}

// Each test gets its own key ring, folder, clock and scripted answers, while the work paths, the
// key tables and the gpg choice are globals shared by the whole program. SetUp brings those into a
// known state; TearDown puts the paths and the gpg choice back.
class TaskDialogs : public testing::Test {
 protected:
  void SetUp() override {
    ward::test::use_real_gpg();
    ward::test::fresh_key_tables();
    // TearDown reads these back by position: 0 sign_work_path, 1 cipher_work_path, 2 docpath, 3
    // cryptpath. They must be saved before the lines below overwrite them.
    saved = {sign_work_path, cipher_work_path, docpath, cryptpath};
    sign_work_path = cipher_work_path = wxString();
    docpath = wxT("/docs");
    cryptpath = wxT("/crypt");
    close_after_dialog = 0;
  }
  void TearDown() override {
    sign_work_path = saved[0];
    cipher_work_path = saved[1];
    docpath = saved[2];
    cryptpath = saved[3];
    // A failed signing leaves gpg_prefix at "none", so the choice must be undone here and not
    // carried into the next test.
    ward::test::reset_gnupg_choice();
  }
  // The chosen folders of a chooser's log entries.
  std::vector<wxString> chooser_folders() const {
    std::vector<wxString> f;
    for (const auto& s : says.log())
      if (s.kind == "file") f.push_back(s.folder);
    return f;
  }
  ward::manual_clock clock;
  ward::test::gnupg_home home;
  ward::test::temp_dir dir;
  ward::test::scripted_responder says;
  ward::test::scripted_asker asks;
  ward::session::activity_check_scope active{[] { return true; }};
  std::vector<wxString> saved;
  // Declared last, so it is destroyed first: it points at clock, which must still exist when the
  // scope ends.
  ward::clock_scope clock_in_force{&clock};
};

TEST_F(TaskDialogs, SetUpAndExitResults) {
  const wxString no_public =
      wxT("Flawed installation of GnuPG\nno public keys found!\n must create one first\ndirectly in "
          "GnuPG");
  // make builds a fresh dialog for each pass, because the message about missing keys is given
  // while the dialog is being built. told is empty for deciphering, which does not complain about
  // missing keys.
  const struct {
    const char* name;
    std::function<wxDialog*()> make;
    const char* exit;
    wxString told;
    int seconds;
    int keyless_exit;  // Exit before the first tick
    int used_exit;     // Exit with keys
  } cases[] = {
      {"signing", [] { return new gnupg_sign(nullptr); }, "ID_BUTTON3",
       wxT("Error, got empty keylist!\ncannot sign, aborting"), 5, 0, 1},
      {"verification", [] { return new gpg_verify(nullptr); }, "ID_BUTTON1", no_public, 3, 0, 1},
      {"enciphering", [] { return new gpg_enc_dialog(nullptr); }, "ID_BUTTON1", no_public, 3, 1, 1},
      {"deciphering", [] { return new gpg_dec_dialog(nullptr); }, "ID_BUTTON3", wxString(), 0, 0, 0},
  };
  // no key at all: the dialogs with a key list tell it and close themselves
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With a tick the clock moves one second and a dialog that found no keys closes itself;
    // without it Exit is pressed first. Both are tried since the results can differ.
    for (const bool tick : {true, false}) {
      says.clear();
      std::unique_ptr<wxDialog> d(c.make());
      EXPECT_EQ(says.texts("message"), c.told.empty() ? texts{} : texts{c.told});
      if (!c.told.empty()) {
        EXPECT_EQ(says.log()[0].seconds, c.seconds);
      }
      const int r = run_modal(*d, {[&] {
        if (tick) clock.advance(1);
        // A dialog that closed itself on the tick is no longer modal and must not get the click,
        // or Exit's result could be mixed up with its own. Deciphering stays open and is ended by
        // Exit in both passes.
        if (d->IsModal()) click(d.get(), wx(c.exit));
      }});
      // Enciphering shows the difference: 0 when it closes itself, 1 when Exit comes before the
      // tick. Deciphering has nothing to tell, so keyless_exit holds for it either way.
      EXPECT_EQ(r, c.told.empty() || !tick ? c.keyless_exit : 0);
    }
  }
  home.make_key("Ann <ann@example.org>");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    says.clear();
    std::unique_ptr<wxDialog> d(c.make());
    EXPECT_TRUE(says.log().empty());
    EXPECT_EQ(run_modal(*d, {[&] {
                // Three seconds are more than the one that closed the keyless dialogs, so a dialog
                // still modal here shows that a key in the ring prevents the closing.
                clock.advance(3);
                EXPECT_TRUE(d->IsModal());
                click(d.get(), wx(c.exit));
              }}),
              c.used_exit);
  }
}

TEST_F(TaskDialogs, DropFollowUps) {
  home.make_key("Ann <ann@example.org>");
  ASSERT_EQ(::mkdir(dir.file("a folder").c_str(), 0700), 0);
  const std::string doc = dir.file("a folder/doc one.txt");
  write_text(doc, "text\n");
  const wxString folder = dir.wxfile("a folder");
  {
    gnupg_sign d(nullptr);
    drop(text(&d, "ID_TEXTCTRL3"), files({wx(doc)}));
    EXPECT_EQ(text(&d, "ID_TEXTCTRL3")->GetValue(), wx(doc));
    EXPECT_EQ(text(&d, "ID_TEXTCTRL6")->GetValue(), wx(doc + ".sig"));
    EXPECT_EQ(sign_work_path, folder);
    // The key field accepts no drop, or a file name could replace the signer.
    EXPECT_EQ(text(&d, "ID_TEXTCTRL1")->GetDropTarget(), nullptr);
  }
  // Cleared so that the value checked in the next block can come only from that block's drop.
  sign_work_path.clear();
  {
    gpg_enc_dialog d(nullptr);
    // The first drop is silent because no cipher exists yet; the same drop after write_text meets
    // the file and is told.
    drop(text(&d, "ID_TEXTCTRL2"), files({wx(doc)}));
    EXPECT_EQ(text(&d, "ID_TEXTCTRL1")->GetValue(), wx(doc + ".gpg"));
    EXPECT_EQ(cipher_work_path, folder);
    // every accepted drop sets sign_work_path (these two left it before)
    EXPECT_EQ(sign_work_path, folder);
    EXPECT_TRUE(says.texts("message").empty());
    // the proposed cipher exists: told at once
    write_text(doc + ".gpg", "a cipher\n");
    drop(text(&d, "ID_TEXTCTRL2"), files({wx(doc)}));
    EXPECT_EQ(says.texts("message"),
              texts{wxT("Cipher already exists\nPlease change cipher name before enciphering!")});
    EXPECT_EQ(says.log().back().seconds, 3);
  }
  sign_work_path.clear();
  cipher_work_path.clear();
  {
    gpg_dec_dialog d(nullptr);
    drop(text(&d, "ID_TEXTCTRL3"), files({wx(doc + ".gpg")}));
    EXPECT_EQ(text(&d, "ID_TEXTCTRL3")->GetValue(), wx(doc + ".gpg"));
    EXPECT_EQ(text(&d, "ID_TEXTCTRL6")->GetValue(), wx(doc));
    EXPECT_EQ(cipher_work_path, folder);
    EXPECT_EQ(sign_work_path, folder);
    // two files: refused, nothing changes
    says.clear();
    // Emptied after the accepted drop, so that staying empty proves a refused drop does not touch
    // it.
    sign_work_path.clear();
    drop(text(&d, "ID_TEXTCTRL3"), files({wx(doc), wx(doc + ".gpg")}));
    EXPECT_EQ(says.texts("message"), texts{wxT("Can only enter single filename here.\nDrop rejected!")});
    EXPECT_EQ(text(&d, "ID_TEXTCTRL6")->GetValue(), wx(doc));
    EXPECT_EQ(sign_work_path, wxString());
  }
}

TEST_F(TaskDialogs, VerificationFindsTheSignatureAndAsks) {
  home.make_key("Ann <ann@example.org>");
  const std::string doc = dir.file("doc.txt");
  const std::string armored_only = dir.file("other.txt");
  const std::string alone = dir.file("alone.txt");
  // doc.txt has both kinds of signature, other.txt only an .asc, alone.txt none, and x.sig is a
  // signature without a document. The contents do not matter, as no verification is started in
  // this test.
  for (const std::string& f : {doc, doc + ".sig", doc + ".asc", armored_only, armored_only + ".asc",
                               alone, dir.file("x.sig")})
    write_text(f, "text\n");
  const wxString new_job = wxT("New Job\nValidity of Signature not determined yet.");
  gpg_verify d(nullptr);
  wxTextCtrl* document = text(&d, "ID_TEXTCTRL2");
  wxTextCtrl* signature = text(&d, "ID_TEXTCTRL1");
  wxTextCtrl* verdict = text(&d, "ID_TEXTCTRL3");
  EXPECT_EQ(verdict->GetValue(), wxT("Undetermined"));
  EXPECT_EQ(verdict->GetBackgroundColour(), d.grey);
  // The rows share one dialog and build on each other: when nothing is found the signature field
  // keeps its value, so the last two rows expect the "other.txt.asc" that the second one left
  // there. Reordering them changes what is right. The first row shows that a .sig is preferred to
  // an .asc.
  const struct {
    const char* name;
    std::string document;
    bool by_drop;
    int answer;  // to the question; -1: none asked
    const char* signature;
    const char* told;
    int seconds;
  } cases[] = {
      {"a .sig beside it, chosen", doc, false, -1, "doc.txt.sig", nullptr, 0},
      {"only an .asc beside it, dropped", armored_only, true, -1, "other.txt.asc",
       "Couldn't find standard sig-file.\nfound and inserted candidate for asc representation ...", 3},
      {"no signature beside it", alone, true, -1, "other.txt.asc",
       "Could not find *.sig or *.asc signature file.\nYou must select one manually!", 10},
      {"a signature file as document, Ok", dir.file("x.sig"), false, 1, "other.txt.asc",
       "Could not find *.sig or *.asc signature file.\nYou must select one manually!", 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    says.clear();
    // A marker, so that finding new_job below proves that this very row reset the verdict.
    verdict->ChangeValue(wxT("before"));
    // The answer must be waiting before the drop or click, because the question comes up inside
    // that call.
    if (c.answer >= 0) says.answer_ask(c.answer);
    if (c.by_drop) {
      drop(document, files({wx(c.document)}));
    } else {
      says.answer_file(wx(c.document));
      click(&d, wxT("ID_BUTTON5"));
    }
    EXPECT_EQ(document->GetValue(), wx(c.document));
    EXPECT_EQ(signature->GetValue(), dir.wxfile(c.signature));
    EXPECT_EQ(says.texts("ask").size(), c.answer >= 0 ? 1u : 0u);
    EXPECT_EQ(says.texts("message"), c.told ? texts{wx(c.told)} : texts{});
    if (c.told) {
      EXPECT_EQ(says.log().back().seconds, c.seconds);
    }
    EXPECT_EQ(verdict->GetValue(), new_job);
    EXPECT_EQ(sign_work_path, dir.wx());
  }
  // No: a chosen document leaves the fields, a dropped one stays in its
  // field; the verdict stays in both cases
  const struct {
    bool by_drop;
    wxString document;
  } noes[] = {{false, wx(dir.file("x.sig"))}, {true, wx(doc + ".sig")}};
  for (const auto& n : noes) {
    says.clear();
    // Marker texts show which fields a No leaves alone. A drop has already filled the document
    // field when the question comes, so only a file from the chooser can be kept out of it.
    document->ChangeValue(wxT("kept"));
    verdict->ChangeValue(wxT("before"));
    says.answer_ask(0);
    if (n.by_drop) {
      drop(document, files({n.document}));
    } else {
      says.answer_file(n.document);
      click(&d, wxT("ID_BUTTON5"));
    }
    EXPECT_EQ(says.texts("ask"),
              texts{wxT("Do you really want to verify\na signature file or timestamp ?\nThis would "
                        "be very unusual!")});
    EXPECT_EQ(document->GetValue(), n.by_drop ? n.document : wxString(wxT("kept")));
    EXPECT_EQ(verdict->GetValue(), wxT("before"));
    EXPECT_EQ(signature->GetValue(), dir.wxfile("other.txt.asc"));
  }
  // cancelled choosers
  says.clear();
  // An empty name stands for a cancelled chooser. Two are cancelled, but only one message comes;
  // both choosers open in the folder of the earlier files.
  says.answer_file(wxString());
  click(&d, wxT("ID_BUTTON5"));
  says.answer_file(wxString());
  click(&d, wxT("ID_BUTTON2"));
  EXPECT_EQ(says.texts("message"), texts{wxT("file does not exist!\nDo Nothing.")});
  EXPECT_EQ(chooser_folders(), (std::vector<wxString>{dir.wx(), dir.wx()}));
}

TEST_F(TaskDialogs, SigningAndVerifyingThroughTheDialogs) {
  // Bob's key has a passphrase and Ann's has none, which later tells which of them signed. Bob is
  // selected first, so signing as Ann depends on the chooser.
  const std::string ann = home.make_key("Ann <ann@example.org>");
  const std::string bob = home.make_key("Bob <bob@example.org>", "pw");
  const std::string doc = dir.file("-doc one.txt");
  write_text(doc, "signed text\n");
  ASSERT_EQ(read_gpg_seckeys(), 2);
  ward::gnupg::select_seckey(1);
  {
    gnupg_sign d(nullptr);
    EXPECT_EQ(text(&d, "ID_TEXTCTRL1")->GetValue(), wx(bob));
    EXPECT_EQ(text(&d, "ID_TEXTCTRL2")->GetValue(), gpg_seckeys.lines[1]);
    EXPECT_FALSE(text(&d, "ID_TEXTCTRL6")->IsEnabled());
    // The steps run one after the other. The click that opens a chooser is the last act of its
    // step; the next step acts in the chooser, and the one after it waits until none is left
    // before it looks at the fields.
    const int r = run_modal(
        d, {[&] {
              // the selector starts in docpath while no file was chosen
              says.answer_file(wxString());
              click(&d, wxT("ID_BUTTON2"));
              EXPECT_EQ(says.texts("message"),
                        texts{wxT("file to gnupg-sign does not exist!\nDo Nothing.")});
              EXPECT_EQ(chooser_folders(), std::vector<wxString>{wxT("/docs")});
              click(&d, wxT("ID_BUTTON1"));
            },
            ward::test::on<gpg_manag_priv>([&](gpg_manag_priv* k) { double_click(k, 0); }),
            [&]() -> bool {
              if (!none_left<gpg_manag_priv>()) return false;
              EXPECT_EQ(text(&d, "ID_TEXTCTRL1")->GetValue(), wx(ann));
              says.clear();
              says.answer_file(wx(doc));
              click(&d, wxT("ID_BUTTON2"));
              EXPECT_EQ(text(&d, "ID_TEXTCTRL6")->GetValue(), wx(doc + ".sig"));
              EXPECT_EQ(sign_work_path, dir.wx());
              // two in a row; Ann's key asks for no passphrase
              click(&d, wxT("ID_BUTTON4"));
              // The second signing finds the first one's .sig in place and must still succeed.
              click(&d, wxT("ID_BUTTON4"));
              EXPECT_EQ(says.texts("message"), (texts{wxT("GnuPG detached signature created."),
                                                      wxT("GnuPG detached signature created.")}));
              // gpg itself checks the file, so the result does not rest on the dialog's message.
              EXPECT_EQ(home.gpg({"--verify", doc + ".sig", doc}), 0);
              click(&d, wxT("ID_BUTTON3"));
              return true;
            }});
    EXPECT_EQ(r, 1);
  }
  // Bob's key would have asked for its passphrase, so no prompt also means that Ann's key, taken
  // from the chooser, did the signing.
  EXPECT_TRUE(asks.prompts.empty());

  // verification: Ann's signature, Ann presumed, then Bob
  ASSERT_EQ(read_gpg_pubkeys(), 2);
  ward::gnupg::select_pubkey(0);
  {
    gpg_verify d(nullptr);
    EXPECT_EQ(text(&d, "ID_TEXTCTRL4")->GetValue(), wx(ann));
    run_modal(d, {[&] {
                    says.clear();
                    says.answer_file(wx(doc));
                    click(&d, wxT("ID_BUTTON5"));
                    click(&d, wxT("ID_BUTTON3"));
                    EXPECT_EQ(says.texts("message"), texts{wxT("Signature accepted!")});
                    EXPECT_TRUE(text(&d, "ID_TEXTCTRL3")->GetValue().StartsWith(
                        wxT("Signature verified!\n\ngpg: Good signature from \"Ann")));
                    EXPECT_EQ(text(&d, "ID_TEXTCTRL3")->GetBackgroundColour(), d.green);
                    click(&d, wxT("ID_BUTTON6"));
                  },
                  ward::test::on<gpg_add_pub>([&](gpg_add_pub* k) { double_click(k, 1); }),
                  [&]() -> bool {
                    if (!none_left<gpg_add_pub>()) return false;
                    EXPECT_EQ(text(&d, "ID_TEXTCTRL4")->GetValue(), wx(bob));
                    EXPECT_EQ(text(&d, "ID_TEXTCTRL5")->GetValue(), gpg_pubkeys.lines[1]);
                    // A new presumed signer makes the earlier verdict void: text and colour go
                    // back to the start, so Ann's green result cannot stand beside Bob's key.
                    EXPECT_EQ(text(&d, "ID_TEXTCTRL3")->GetValue(),
                              wxT("New Job\nValidity of Signature not determined yet."));
                    EXPECT_EQ(text(&d, "ID_TEXTCTRL3")->GetBackgroundColour(), d.grey);
                    // Same file, same signature: it is still good, but it was made with Ann's key
                    // while Bob is presumed, so it is rejected.
                    click(&d, wxT("ID_BUTTON3"));
                    EXPECT_TRUE(text(&d, "ID_TEXTCTRL3")->GetValue().StartsWith(
                        wxT("Signature rejected!\nFile was signed with other key than presumed "
                            "signers\n")));
                    EXPECT_EQ(text(&d, "ID_TEXTCTRL3")->GetBackgroundColour(), d.red);
                    // a missing signature file runs nothing and keeps the verdict
                    says.clear();
                    const wxString shown = text(&d, "ID_TEXTCTRL3")->GetValue();
                    // ChangeValue sends no text event, so no handler learns of the new name; the
                    // missing file has to be noticed when the button is pressed.
                    text(&d, "ID_TEXTCTRL1")->ChangeValue(dir.wxfile("none.sig"));
                    click(&d, wxT("ID_BUTTON3"));
                    EXPECT_EQ(says.texts("message"),
                              texts{wxT("signature file does not exist!\nDo Nothing.")});
                    EXPECT_EQ(text(&d, "ID_TEXTCTRL3")->GetValue(), shown);
                    click(&d, wxT("ID_BUTTON1"));
                    return true;
                  }});
  }
  EXPECT_EQ(gpg_pub_selected, 1);
}

TEST_F(TaskDialogs, AFailedSigningSwitchesGnupgOff) {
  home.make_key("Bob <bob@example.org>", "pw");
  const std::string doc = dir.file("doc.txt");
  write_text(doc, "text\n");
  gnupg_sign d(nullptr);
  asks.answer(wxT("wrong"));
  const int r = run_modal(d, {[&] {
    says.answer_file(wx(doc));
    click(&d, wxT("ID_BUTTON2"));
    click(&d, wxT("ID_BUTTON4"));
  }});
  // No step presses Exit: the dialog closes itself with 0 after the failure, where Exit with a key
  // gives 1. The listing below holds only the document, so no partial signature stays behind.
  EXPECT_EQ(r, 0);
  EXPECT_EQ(says.texts("message"),
            (texts{wxT("Bad Passphrase"), wxT("Invoking GnuPG failed\n disabling gpg ")}));
  EXPECT_EQ(gpg_prefix, wxT("none"));
  EXPECT_EQ(ward::test::list_dir(dir.path()), strs{"doc.txt"});
}

TEST_F(TaskDialogs, EncipherAndDecipherThroughTheDialogs) {
  const std::string bob = home.make_key("Bob <bob@example.org>", "pw", "ed25519", true);
  ASSERT_EQ(::mkdir(dir.file("my folder").c_str(), 0700), 0);
  const std::string plain = dir.file("my folder/plain text.txt");
  write_text(plain, "the plain text\n");
  const std::string cipher = plain + ".gpg";
  {
    gpg_enc_dialog d(nullptr);
    EXPECT_EQ(text(&d, "ID_TEXTCTRL4")->GetValue(), wx(bob));
    run_modal(d, {[&] {
      says.answer_file(wx(plain));
      click(&d, wxT("ID_BUTTON5"));
      EXPECT_EQ(text(&d, "ID_TEXTCTRL1")->GetValue(), wx(cipher));
      EXPECT_EQ(cipher_work_path, dir.wxfile("my folder"));
      click(&d, wxT("ID_BUTTON3"));
      EXPECT_EQ(says.texts("message"), texts{wxT("encoding successful\n :-))\n\n")});
      EXPECT_EQ(says.log().back().seconds, 6);
      // the cipher exists now: refused, untouched
      const std::string made = read_text(cipher);
      click(&d, wxT("ID_BUTTON3"));
      EXPECT_EQ(says.texts("message").back(),
                wxT("Cipher already exists\nPlease change cipher name before enciphering!"));
      // Enciphering uses a fresh random session key, so a second run would give other bytes; equal
      // text shows that the cipher was not written again.
      EXPECT_EQ(read_text(cipher), made);
      // a recipient typed by hand that gpg does not know
      says.clear();
      text(&d, "ID_TEXTCTRL4")->ChangeValue(wxT("Nobody <no@example.org>"));
      // A free cipher name is needed, or the refusal of an existing cipher would come instead of
      // gpg's own complaint.
      text(&d, "ID_TEXTCTRL1")->ChangeValue(dir.wxfile("other.gpg"));
      click(&d, wxT("ID_BUTTON3"));
      ASSERT_EQ(says.texts("message").size(), 1u);
      EXPECT_TRUE(says.texts("message")[0].StartsWith(wxT("encoding not successful\n 8-0\n\n")));
      EXPECT_TRUE(says.texts("message")[0].Contains(wxT("No public key")));
      EXPECT_EQ(says.log().back().seconds, 12);
      // the chooser refills the recipient, also when left without a choice
      click(&d, wxT("ID_BUTTON6"));
    },
                  ward::test::on<gpg_add_pub>([&](gpg_add_pub* k) { click(k, wxT("ID_BUTTON1")); }),
                  [&]() -> bool {
                    if (!none_left<gpg_add_pub>()) return false;
                    EXPECT_EQ(text(&d, "ID_TEXTCTRL4")->GetValue(), wx(bob));
                    click(&d, wxT("ID_BUTTON1"));
                    return true;
                  }});
  }
  EXPECT_FALSE(ward::test::exists(dir.file("other.gpg")));

  // deciphering over the existing plaintext: No keeps it, Ok replaces it
  write_text(plain, "changed since\n");
  gpg_dec_dialog d(nullptr);
  run_modal(d, {[&] {
    says.clear();
    says.answer_file(wx(cipher));
    click(&d, wxT("ID_BUTTON2"));
    EXPECT_EQ(chooser_folders(), std::vector<wxString>{dir.wxfile("my folder")});
    EXPECT_EQ(text(&d, "ID_TEXTCTRL6")->GetValue(), wx(plain));
    says.answer_ask(0);
    click(&d, wxT("ID_BUTTON4"));
    EXPECT_EQ(read_text(plain), "changed since\n");
    // The question about the existing plaintext comes before the passphrase, so a No costs no
    // prompt and gives no message.
    EXPECT_TRUE(asks.prompts.empty());
    EXPECT_TRUE(says.texts("message").empty());
    // a wrong passphrase: two messages, the plaintext as it was
    says.answer_ask(1);
    asks.answer(wxT("wrong"));
    click(&d, wxT("ID_BUTTON4"));
    EXPECT_EQ(says.texts("message"), (texts{wxT("Bad Passphrase"), wxT("Could not decode")}));
    EXPECT_EQ(says.log().back().seconds, 10);
    // Unlike a failed signing, this leaves the dialog open and GnuPG in use; the next attempt in
    // the same step relies on it.
    EXPECT_EQ(read_text(plain), "changed since\n");
    says.clear();
    says.answer_ask(1);
    asks.answer(wxT("pw"));
    click(&d, wxT("ID_BUTTON4"));
    EXPECT_EQ(says.texts("message"), texts{wxT("GnuPG Cipher decoded.")});
    // The file held "changed since" until now, so this text can only come from the cipher.
    EXPECT_EQ(read_text(plain), "the plain text\n");
    // a cipher whose name leaves no plaintext name: nothing runs
    says.clear();
    write_text(dir.file("ab"), "x");
    says.answer_file(dir.wxfile("ab"));
    click(&d, wxT("ID_BUTTON2"));
    // "ab" has no .gpg ending to take off, so the field is left empty and the button below refuses
    // to run.
    EXPECT_EQ(text(&d, "ID_TEXTCTRL6")->GetValue(), wxString());
    click(&d, wxT("ID_BUTTON4"));
    EXPECT_EQ(says.texts("message"),
              texts{wxT("No plaintext file name!\nChoose the cipher with \"Select Cipher\"\nor "
                        "drop it on its field.")});
    click(&d, wxT("ID_BUTTON3"));
  }});
  EXPECT_EQ(ward::test::list_dir(dir.file("my folder")), (strs{"plain text.txt", "plain text.txt.gpg"}));
  // One prompt for the wrong passphrase and one for the right one; the No and the missing
  // plaintext name asked for none.
  EXPECT_EQ(asks.prompts.size(), 2u);
}

TEST_F(TaskDialogs, OnTheScreen) {
  // Without a key, three of the four dialogs would open with a message about the missing keys.
  home.make_key("Ann Lee <ann@example.org>");
  // a control's colour as drawn: the button colours, the verdict's grey
  const struct {
    const char* file;
    std::function<wxDialog*()> make;
    const char* control;
    wxColour colour;
  } cases[] = {
      {"gnupg_sign.png", [] { return new gnupg_sign(nullptr); }, "ID_BUTTON4", {189, 213, 247}},
      {"gpg_verify.png", [] { return new gpg_verify(nullptr); }, "ID_TEXTCTRL3", {200, 200, 200}},
      {"gpg_enc_dialog.png", [] { return new gpg_enc_dialog(nullptr); }, "ID_BUTTON3",
       {197, 198, 252}},
      {"gpg_dec_dialog.png", [] { return new gpg_dec_dialog(nullptr); }, "ID_BUTTON3",
       {253, 229, 229}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::unique_ptr<wxDialog> d(c.make());
    const wxImage shot = ward::test::shoot(*d, c.file);
    ASSERT_TRUE(shot.IsOk());
    const wxColour drawn = ward::test::colour_at(shot, *d, c.control);
    // Each channel may be off by 30, so a red of 189 passes from 159 to 219; the drawn colour has
    // to be close, not equal.
    EXPECT_NEAR(drawn.Red(), c.colour.Red(), 30);
    EXPECT_NEAR(drawn.Green(), c.colour.Green(), 30);
    EXPECT_NEAR(drawn.Blue(), c.colour.Blue(), 30);
  }
}

}  // namespace
