// The password cipher dialog under a display: its cells, the preselection
// from the default cipher, the dispatch of "Do symmetric", the key preview,
// the salt after a run, file choice and drops, and a screenshot.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dnd.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/files.h"
#include "common/messages.h"
#include "common/random_source.h"
#include "support/draws.h"
#include "session/process_state.h"
#include "support/gui_driver.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"
#include "tools/ui/advancd_symm.h"
#include "tool_cells.h"

using namespace ward::test;
using namespace tools_test;

namespace {

// The cast gives null when the named child is of another class.
wxSpinCtrl* spin(wxWindow* d) { return dynamic_cast<wxSpinCtrl*>(child(d, wxT("ID_SPINCTRL1"))); }
wxCheckBox* box(wxWindow* d, const char* name) {
  return dynamic_cast<wxCheckBox*>(child(d, wxString::FromUTF8(name)));
}

class Dialog : public testing::Test {
 protected:
  // The dialog reads these globals, so they are set before a test constructs one. With the work
  // path empty, the file selector falls back to cryptpath, here the test's own folder.
  void SetUp() override {
    gui_ready = 1;
    ::stretch_domain.set_stretchdom_253();
    ::def_cip_index = -1;
    ::cipher_work_path.clear();
    ::cryptpath = dir.wx();
  }
  void TearDown() override {
    ::cipher_work_path.clear();
    // Dialogs are locals of the test bodies and already destroyed here, so a window still shown
    // was left behind by the code under test.
    EXPECT_EQ(shown_windows(), 0) << "a window stayed open";
  }
  // A dialog with the file, the password, stretch factor 0 and a cipher.
  void fill(advancd_symm& d, const std::string& file, int pos,
            const wxString& password = wxT("open sesame")) {
    text(&d, "ID_TEXTCTRL1")->SetValue(wxString::FromUTF8(file.c_str()));
    text(&d, "ID_TEXTCTRL4")->SetValue(password);
    spin(&d)->SetValue(0);
    // SetSelection sends no event, so the dialog has to read the position itself when a button is
    // pressed. The salt and both check boxes are left as they are.
    choice(&d)->SetSelection(pos);
  }

  temp_dir dir;
  scripted_responder ui;
  // The fixture is built anew for each test, so each one starts the same sequence from 99,
  // whatever ran before it.
  ward::random_source_scope seeded_draws{ward::test::draws_from(99)};
};

TEST_F(Dialog, CellsAndFirstState) {
  advancd_symm d(nullptr);
  EXPECT_EQ(d.GetTitle(), wxString());
  EXPECT_EQ(dynamic_cast<wxStaticText*>(child(&d, wxT("ID_STATICTEXT1")))->GetLabel(),
            wxT("Advanced(Salt+Stretch) symmetric en/deciphering"));
  EXPECT_EQ(value(&d, "ID_TEXTCTRL1"), wxString());
  EXPECT_TRUE(text(&d, "ID_TEXTCTRL4")->HasFlag(wxTE_PASSWORD));
  EXPECT_FALSE(text(&d, "ID_TEXTCTRL5")->IsEditable());
  EXPECT_EQ(value(&d, "ID_TEXTCTRL5"), wxString());
  EXPECT_EQ(value(&d, "ID_TEXTCTRL3"), wxT("stretchdom_253"));
  EXPECT_FALSE(box(&d, "ID_LEGACY_BOX")->GetValue());
  EXPECT_TRUE(box(&d, "ID_PLSC")->GetValue());
  EXPECT_EQ(spin(&d)->GetValue(), 40);
  // In bytes: the preview test expects up to twice as many hex digits.
  EXPECT_EQ(d.kdf_keylen, 512);
  // A fresh 32-byte salt as 64 lowercase hex digits; the next dialog's differs.
  const wxString salt = value(&d, "ID_TEXTCTRL2");
  EXPECT_EQ(salt.length(), 64u);
  EXPECT_EQ(salt, d.salt_text);
  EXPECT_EQ(salt.find_first_not_of(wxT("0123456789abcdef")), wxString::npos);
  advancd_symm other(nullptr);
  // Both dialogs draw from one running sequence, so the second gets later values and not a repeat
  // of the first.
  EXPECT_NE(value(&other, "ID_TEXTCTRL2"), salt);
  // The cipher choice.
  ASSERT_EQ(choice(&d)->GetCount(), 18u);
  EXPECT_EQ(choice(&d)->GetString(0), wxT("AES"));
  EXPECT_EQ(choice(&d)->GetString(11), wxT("Threefish"));
  EXPECT_EQ(choice(&d)->GetString(16), wxT("vlight_x"));
  EXPECT_EQ(choice(&d)->GetString(17), wxT("chimera"));
}

TEST_F(Dialog, PreselectionFromTheDefaultCipher) {
  // The setting's numbers do not follow the order of the choice, so each pair is spelled out: 0
  // selects position 0, "AES", but 1 selects 11, "Threefish", and 8 selects 17, "chimera". The
  // value 9, past the others, ends at 12 like the unset -1.
  const struct {
    int32_t def_cip_index;
    int selected;
  } rows[] = {{-1, 12}, {0, 0}, {1, 11}, {2, 16}, {3, 14}, {4, 12},
              {5, 13},  {6, 5}, {7, 9},  {8, 17}, {9, 12}};  // unset: as Settings, "V_cnt_lc"
  for (const auto& r : rows) {
    SCOPED_TRACE(r.def_cip_index);
    ::def_cip_index = r.def_cip_index;
    // Constructed inside the loop because the preselection is made from the global when the dialog
    // is built.
    advancd_symm d(nullptr);
    EXPECT_EQ(choice(&d)->GetSelection(), r.selected);
  }
  ::def_cip_index = 3;
  advancd_symm d(nullptr);
  // Ties position 14 of the table to the name the user sees.
  EXPECT_EQ(choice(&d)->GetStringSelection(), wxT("A_erm_8x"));
}

TEST_F(Dialog, StretchSpinTakes0To800) {
  advancd_symm d(nullptr);
  EXPECT_EQ(spin(&d)->GetMin(), 0);
  EXPECT_EQ(spin(&d)->GetMax(), 800);
  for (int v : {0, 800}) {
    spin(&d)->SetValue(v);
    EXPECT_EQ(spin(&d)->GetValue(), v);
  }
  // Values just outside the range are pulled to the nearest end: 801 becomes 800 and -1 becomes 0.
  spin(&d)->SetValue(801);
  EXPECT_EQ(spin(&d)->GetValue(), 800);
  spin(&d)->SetValue(-1);
  EXPECT_EQ(spin(&d)->GetValue(), 0);
}

TEST_F(Dialog, DoSymmetricDispatchesOnTheName) {
  // The plain file's ending differs from the cipher's in case and in the dot, so a loose
  // comparison of names would send it the wrong way.
  const std::string plain = dir.file("report.Ciph"), cipher = plain + "_ciph";
  write_text(plain, "quarterly figures\n");
  advancd_symm d(nullptr);
  fill(d, plain, 0);
  click(&d, wxT("ID_BUTTON2"));  // ".Ciph" is enciphered
  EXPECT_TRUE(ui.saw(wxT("salted and stretched cipher *_ciph created \nnext to original file!")));
  ASSERT_TRUE(exists(cipher));
  // With the original gone, the text read back further down can only come from deciphering.
  ASSERT_TRUE(ward::remove_file(wxString::FromUTF8(plain.c_str())));

  // Empties the log so that the next check cannot be met by a message of the first run.
  ui.clear();
  text(&d, "ID_TEXTCTRL1")->SetValue(wxString::FromUTF8(cipher.c_str()));
  // Enter in the password field must do the same as the button. Password, stretch factor and
  // cipher still stand from the first run.
  press_enter(&d, "ID_TEXTCTRL4");  // "_ciph" is deciphered
  EXPECT_TRUE(ui.saw(wxT("deciphered.")));
  EXPECT_EQ(read_text(plain), "quarterly figures\n");
  EXPECT_EQ(value(&d, "ID_TEXTCTRL5"), wxString());  // no key shown

  ui.clear();
  text(&d, "ID_TEXTCTRL1")->SetValue(dir.wxfile("missing_ciph"));
  click(&d, wxT("ID_BUTTON2"));
  // Exactly one entry: the run stops at the missing file. The text speaks of enciphering even
  // though the name ends in "_ciph".
  ASSERT_EQ(ui.log().size(), 1u);
  EXPECT_EQ(ui.log()[0].text, wxT("file to encipher does not exist!\nDo Nothing."));
  EXPECT_EQ(ui.log()[0].seconds, 3);
}

TEST_F(Dialog, ForcedDirectionsAndAWrongPassword) {
  // A plain file whose name would send it to deciphering, so only the forced button can encipher
  // it.
  const std::string plain = dir.file("notes_ciph");
  write_text(plain, "a plain file named like a cipher\n");
  advancd_symm d(nullptr);
  fill(d, plain, 9);
  click(&d, wxT("ID_BUTTON5"));  // "Force\nENcipher"
  EXPECT_TRUE(ui.saw(wxT("warning: \nEnciphering a cipher !?!")));
  ASSERT_TRUE(exists(plain + "_ciph"));
  ASSERT_TRUE(ward::remove_file(wxString::FromUTF8(plain.c_str())));
  // Differs from the right password only in the case of its last letter.
  fill(d, plain + "_ciph", 9, wxT("open sesamE"));
  click(&d, wxT("ID_BUTTON6"));  // "Force\nDEcipher"
  EXPECT_TRUE(ui.saw(wxT("Wrong password or violation of ciphertext integrity!\ndeciphering rejected!")));
  // The original was removed before, so this also shows that the rejected run left no output
  // behind.
  EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"notes_ciph_ciph"});
}

TEST_F(Dialog, PreviewShowsTheKeyOfThePasswordsFirst400Characters) {
  advancd_symm d(nullptr);
  spin(&d)->SetValue(0);
  // Returns the key field after one press. Comparing results works only as long as a preview
  // leaves the salt alone, since a new salt would change the key as well.
  auto preview = [&](const wxString& password) {
    text(&d, "ID_TEXTCTRL4")->SetValue(password);
    click(&d, wxT("ID_BUTTON7"));
    return value(&d, "ID_TEXTCTRL5");
  };
  const wxString k450 = preview(wxString(wxT('x'), 450));
  // 512 bytes make at most 1024 digits; the lower bound allows for a slightly shorter number.
  EXPECT_GE(k450.length(), 1000u);  // 512 bytes in hex
  EXPECT_LE(k450.length(), 1024u);
  EXPECT_EQ(preview(wxString(wxT('x'), 400)), k450);
  // 450 and 400 characters give one key and 399 another, which puts the cut at exactly 400.
  EXPECT_NE(preview(wxString(wxT('x'), 399)), k450);
  EXPECT_EQ(value(&d, "ID_TEXTCTRL4"), wxString(wxT('x'), 399));  // left as typed
  // Enciphering leaves the key field empty.
  write_text(dir.file("a.txt"), "a");
  // The field still shows the last preview here, so the check below proves that enciphering clears
  // it.
  fill(d, dir.file("a.txt"), 0);
  click(&d, wxT("ID_BUTTON5"));
  EXPECT_EQ(value(&d, "ID_TEXTCTRL5"), wxString());
}

TEST_F(Dialog, SaltIsRenewedAfterTheStreamAndCounterCiphers) {
  write_text(dir.file("a.txt"), "some text");
  advancd_symm d(nullptr);
  // Positions 10 and 11 sit on either side of the border: up to 10 the tested ciphers keep the
  // salt, from 11 on they replace it.
  const struct {
    int pos;
    bool renewed;
  } rows[] = {{0, false}, {10, false}, {11, true}, {14, true}, {17, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.pos);
    fill(d, dir.file("a.txt"), r.pos);
    // Read anew for each row, because the row before may have replaced the salt.
    const wxString before = value(&d, "ID_TEXTCTRL2");
    click(&d, wxT("ID_BUTTON5"));
    EXPECT_EQ(value(&d, "ID_TEXTCTRL2") != before, r.renewed);
    // Field and member have to agree whether or not the salt was renewed.
    EXPECT_EQ(d.salt_text, value(&d, "ID_TEXTCTRL2"));
  }
}

TEST_F(Dialog, FileChoiceAndDrops) {
  const std::string sub = dir.file("sub"), f = sub + "/chosen.txt";
  ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
  write_text(f, "x");
  advancd_symm d(nullptr);
  text(&d, "ID_TEXTCTRL1")->SetValue(wxT("typed"));
  // A cancelled selector changes nothing.
  ui.answer_file(wxString());
  // A cancelled selector is followed by a message box, which needs its own scripted answer or the
  // responder fails the test.
  ui.answer_box(wxOK);
  click(&d, wxT("ID_BUTTON3"));
  EXPECT_EQ(ui.texts("box"), std::vector<wxString>{wxT("file doesn't exist!\nDo nothing!")});
  EXPECT_EQ(value(&d, "ID_TEXTCTRL1"), wxT("typed"));
  EXPECT_EQ(::cipher_work_path, wxString());
  // The selector starts in the cipher folder of the settings, then where
  // the last file was chosen.
  ui.answer_file(wxString::FromUTF8(f.c_str()));
  // No box is scripted here, so one that appeared after a successful choice would fail the test.
  click(&d, wxT("ID_BUTTON3"));
  EXPECT_EQ(value(&d, "ID_TEXTCTRL1"), wxString::FromUTF8(f.c_str()));
  EXPECT_EQ(::cipher_work_path, wxString::FromUTF8(sub.c_str()));
  ui.answer_file(wxString());
  ui.answer_box(wxOK);
  click(&d, wxT("ID_BUTTON3"));
  std::vector<wxString> starts;
  for (const shown& s : ui.log())
    if (s.kind == "file") starts.push_back(s.folder);
  // Three openings: the first two start in the settings folder, because the cancelled one stored
  // no path, and the third starts in the folder of the file chosen by the second.
  EXPECT_EQ(starts, (std::vector<wxString>{dir.wx(), dir.wx(), wxString::FromUTF8(sub.c_str())}));

  // Rejected drops leave the field.
  ::cipher_work_path.clear();
  text(&d, "ID_TEXTCTRL1")->SetValue(wxT("typed"));
  wxArrayString two, folder, one;
  // Both lists begin with a file that exists, so this drop is refused for its count and not for a
  // missing file.
  two.Add(wxString::FromUTF8(f.c_str()));
  two.Add(dir.wxfile("other"));
  folder.Add(wxString::FromUTF8(sub.c_str()));
  one.Add(wxString::FromUTF8(f.c_str()));
  ui.clear();
  drop(&d, two);
  EXPECT_TRUE(ui.saw(wxT("Can only enter single filename here.\nDrop rejected!")));
  drop(&d, folder);
  EXPECT_TRUE(ui.saw(wxT("File does not exist\nDrop rejected!")));
  // An empty drop must leave field and work path alone too.
  drop(&d, wxArrayString());
  EXPECT_EQ(value(&d, "ID_TEXTCTRL1"), wxT("typed"));
  EXPECT_EQ(::cipher_work_path, wxString());
  drop(&d, one);
  EXPECT_EQ(value(&d, "ID_TEXTCTRL1"), wxString::FromUTF8(f.c_str()));
  EXPECT_EQ(::cipher_work_path, wxString::FromUTF8(sub.c_str()));
}

TEST_F(Dialog, AbortAndCloseBox) {
  {
    advancd_symm d(nullptr);
    // The abort button ends the dialog with 0 and the close box with wxID_CANCEL, so callers can
    // tell them apart. The inner block destroys the first dialog before the second is built.
    EXPECT_EQ(run_modal(d, {[&] { click(&d, wxT("ID_BUTTON1")); }}), 0);
  }
  advancd_symm d(nullptr);
  EXPECT_EQ(run_modal(d, {[&] { close_box(&d); }}), wxID_CANCEL);
}

TEST_F(Dialog, Screenshot) {
  ::def_cip_index = 3;
  advancd_symm d(nullptr);
  text(&d, "ID_TEXTCTRL1")->SetValue(wxT("/home/ann/report.pdf"));
  text(&d, "ID_TEXTCTRL4")->SetValue(wxT("open sesame"));
  wxImage shot;
  run_modal(d, {[&]() -> bool {
                  // The step returns false as long as there is nothing worth keeping yet.
                  if (!d.IsShownOnScreen()) return false;
                  // Has pending repaints carried out now, before the screen is read.
                  d.Update();
                  shot = grab_screen(d.GetScreenRect());
                  // Ends the waiting when the screen cannot be read; the assertion after the run
                  // then fails the test.
                  if (!shot.IsOk()) return true;
                  // Wait until the window has been drawn: a light ground with
                  // dark text on it.
                  int dark = 0, light = 0, all = 0;
                  // Every second pixel in both directions, a quarter of the picture, is enough to
                  // judge by.
                  for (int y = 0; y < shot.GetHeight(); y += 2)
                    for (int x = 0; x < shot.GetWidth(); x += 2, ++all) {
                      // The sum runs from 0 for black to 765 for white; a middle grey of 128 gives
                      // 384 and counts as neither dark nor light.
                      const int sum = shot.GetRed(x, y) + shot.GetGreen(x, y) + shot.GetBlue(x, y);
                      dark += sum < 200;
                      light += sum > 600;
                    }
                  return dark > 200 && light > all / 2;
                },
                [&] { d.EndModal(0); }});
  ASSERT_TRUE(shot.IsOk());
  // The picture is written only when the variable names a file; the checks run either way.
  if (const char* out = std::getenv("WARD_SCREENSHOT")) shot.SaveFile(out, wxBITMAP_TYPE_PNG);
  EXPECT_EQ(shot.GetWidth(), d.GetScreenRect().width);
  // The heading's row lies above the file field's.
  const wxRect heading = child(&d, wxT("ID_STATICTEXT1"))->GetScreenRect();
  const wxRect file = child(&d, wxT("ID_TEXTCTRL1"))->GetScreenRect();
  // GetBottom is the last row inside the rectangle, so a strict comparison means the two do not
  // overlap.
  EXPECT_LT(heading.GetBottom(), file.GetTop());
}

}  // namespace
