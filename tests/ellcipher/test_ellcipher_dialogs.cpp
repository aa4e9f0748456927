// The encipher, decipher and sign-and-encipher dialogs under a display:
// their controls, a screen grab of each, a capped round trip from one dialog
// to the other, drops, a refused inactivity check that closes them with
// nothing written, and the sign-and-encipher dialog's idle timer.
#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include "ellcipher/ui/Cap_Questn.h"
#include "ellcipher/ui/deciph_dialog.h"
#include "ellcipher/ui/elliptic_encipher.h"
#include "ellcipher/ui/enciph_n_authent.h"
#include "ellkeys/maintainer.h"
#include "keys/ui/LoadEllKey.h"
#include "ellcipher_ops_fixture.h"
#include "support/gui_driver.h"

namespace {

using namespace ellcipher_ops_test;
using namespace ward::test;

// The dynamic_cast gives null when the named window exists but is not a T, and passes on a null
// from child. A test that asserts on the result stops there, while one that dereferences it
// directly relies on the control's name and type staying as they are in the dialog.
template <class T>
T* part(wxWindow* top, const char* name) {
  return dynamic_cast<T*>(child(top, wxString::FromAscii(name)));
}

class Dialogs : public ops_fixture {
 protected:
  // The index is set after the base SetUp, so nothing done there can overwrite it. The
  // sign-and-encipher controls test depends on it: index 6 has to come up as the selected Vorta_l
  // entry.
  void SetUp() override {
    ops_fixture::SetUp();
    def_cip_index = 6;  // Vorta_l
  }
  void TearDown() override {
    // This runs before the base TearDown and is an EXPECT, not an ASSERT, so a leftover window is
    // reported and the base cleanup still happens.
    EXPECT_EQ(shown_windows(), 0) << "a window stayed open";
    ops_fixture::TearDown();
  }
  // A grab of the shown dialog once the given control shows its colour.
  wxImage grab_when_drawn(wxDialog& d, const char* name, const wxColour& c, bool& drawn) {
    wxImage shot;
    // Update carries out pending repaints at once, so the grab does not catch an area still
    // waiting to be drawn.
    d.Update();
    wxWindow* w = child(&d, wxString::FromAscii(name));
    wxRect r = w->GetScreenRect();
    // This turns the control's screen position into a position inside the grabbed image. With the
    // dialog at (100, 80) and the control at (120, 200), the offset leaves (20, 120).
    r.Offset(-d.GetScreenPosition());
    shot = grab_screen(d.GetScreenRect());
    // The sample point lies 4 pixels in from the left edge, at half height. A control at (20, 120)
    // that is 30 high is sampled at (24, 135).
    const int x = r.x + 4, y = r.y + r.height / 2;
    // The order matters: IsOk and the upper bounds are tested before any pixel is read. Each
    // channel may differ by up to 24, so an expected 207 accepts 183 to 231.
    drawn = shot.IsOk() && x < shot.GetWidth() && y < shot.GetHeight() &&
            std::abs(shot.GetRed(x, y) - c.Red()) < 25 &&
            std::abs(shot.GetGreen(x, y) - c.Green()) < 25 &&
            std::abs(shot.GetBlue(x, y) - c.Blue()) < 25;
    return shot;
  }
};

TEST_F(Dialogs, EncipherDialogControlsAndScreenGrab) {
  elliptic_encipher d(nullptr);
  EXPECT_EQ(d.GetName(), wxT("id"));
  EXPECT_EQ(d.GetTitle(), wxString());
  wxChoice* choice = part<wxChoice>(&d, "ID_CHOICE1");
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(choice->GetCount(), 10u);
  // The choice opens on entry 0 although the fixture sets def_cip_index to 6, so this dialog does
  // not follow that setting.
  EXPECT_EQ(choice->GetSelection(), 0);
  EXPECT_EQ(choice->GetString(5), wxT("V_cnt_lb (CTR, 2kb, 2pth)"));
  // It opens with the session's public key.
  EXPECT_EQ(part<wxTextCtrl>(&d, "ID_TEXTCTRL2")->GetValue(), wxT("bob-1"));
  EXPECT_EQ(part<wxTextCtrl>(&d, "ID_TEXTCTRL3")->GetValue(), wxT("Bob the Builder"));
  EXPECT_EQ(part<wxTextCtrl>(&d, "ID_TEXTCTRL7")->GetValue(), wxT("p256r1"));
  EXPECT_FALSE(part<wxTextCtrl>(&d, "ID_TEXTCTRL7")->IsEnabled());
  EXPECT_EQ(part<wxTextCtrl>(&d, "ID_TEXTCTRL4")->GetValue(), wx(hex_of(bob.q.x)));
  EXPECT_EQ(part<wxTextCtrl>(&d, "ID_TEXTCTRL5")->GetValue(), wx(hex_of(bob.q.y)));
  wxButton* go = part<wxButton>(&d, "ID_BUTTON5");
  EXPECT_EQ(go->GetLabel(), wxT("Do Encipher"));
  EXPECT_EQ(go->GetBackgroundColour(), wxColour(81, 181, 238));
  EXPECT_EQ(go->GetFont().GetPointSize(), 11);
  EXPECT_EQ(go->GetFont().GetFaceName(), wxT("Sans"));
  EXPECT_EQ(part<wxCheckBox>(&d, "ID_NADABOX")->GetLabel(), wxT("Apply NADA Cap"));
  wxImage shot;
  bool drawn = false;
  // The steps run in order while the dialog is modal, and a step that returns false is tried
  // again. The first step therefore polls until the colour appears, and the second closes the
  // dialog.
  run_modal(d, {[&] {
                  if (!d.IsShownOnScreen()) return false;
                  shot = grab_when_drawn(d, "ID_TEXTCTRL6", wxColour(255, 207, 248), drawn);
                  // A failed grab also ends the polling. The ASSERT after the modal run then
                  // reports it, instead of the step repeating for a colour that cannot be found.
                  return drawn || !shot.IsOk();
                },
                [&] { click(&d, wxT("ID_BUTTON4")); }});
  ASSERT_TRUE(shot.IsOk());
  // The picture is saved only when the variable is set, and before the colour check, so a wrongly
  // drawn dialog can still be looked at.
  if (const char* out = std::getenv("WARD_SCREENSHOT_ENCIPHER")) shot.SaveFile(out, wxBITMAP_TYPE_PNG);
  EXPECT_TRUE(drawn);
}

TEST_F(Dialogs, DecipherDialogControlsAndScreenGrab) {
  deciph_dialog d(nullptr);
  EXPECT_EQ(d.GetName(), wxT("id"));
  EXPECT_EQ(d.GetTitle(), wxString());
  EXPECT_EQ(part<wxTextCtrl>(&d, "ID_TEXTCTRL4")->GetValue(), wxT("domnam"));
  for (const char* f : {"ID_TEXTCTRL2", "ID_TEXTCTRL3", "ID_TEXTCTRL4"})
    EXPECT_FALSE(part<wxTextCtrl>(&d, f)->IsEnabled()) << f;
  EXPECT_FALSE(part<wxCheckBox>(&d, "ID_CHECKBOX1")->GetValue());
  wxButton* go = part<wxButton>(&d, "ID_BUTTON4");
  EXPECT_EQ(go->GetLabel(), wxT("Do Decipher"));
  EXPECT_EQ(go->GetBackgroundColour(), wxColour(156, 179, 242));
  EXPECT_EQ(d.pars_set, 0);
  wxImage shot;
  bool drawn = false;
  run_modal(d, {[&] {
                  if (!d.IsShownOnScreen()) return false;
                  // The sampled control is the same button that the next step clicks to close the
                  // dialog.
                  shot = grab_when_drawn(d, "ID_BUTTON3", wxColour(245, 171, 171), drawn);
                  return drawn || !shot.IsOk();
                },
                [&] { click(&d, wxT("ID_BUTTON3")); }});
  ASSERT_TRUE(shot.IsOk());
  if (const char* out = std::getenv("WARD_SCREENSHOT_DECIPHER")) shot.SaveFile(out, wxBITMAP_TYPE_PNG);
  EXPECT_TRUE(drawn);
}

// Enciphered in one dialog under a cap word, deciphered in the other.
TEST_F(Dialogs, ACappedFileGoesFromOneDialogToTheOther) {
  write_text(work.file("plan.txt"), "meet at noon");
  {
    // The inner scope destroys the encipher dialog before the decipher dialog is built, so the
    // file is what links the two halves.
    elliptic_encipher e(nullptr);
    wxArrayString dropped;
    dropped.Add(work.wxfile("plan.txt"));
    e.OnDropFile(dropped);
    const wxString proposed = part<wxTextCtrl>(&e, "ID_TEXTCTRL6")->GetValue();
    EXPECT_TRUE(proposed.StartsWith(work.wx() + wxT("/")));
    EXPECT_EQ(cipher_work_path, work.wx());
    // A fixed name replaces the proposed one so that later steps can wait for it and list it.
    // ChangeValue sets the text without sending a text event.
    part<wxTextCtrl>(&e, "ID_TEXTCTRL6")->ChangeValue(work.wxfile("cipher"));
    part<wxChoice>(&e, "ID_CHOICE1")->SetSelection(6);  // V_cnt_1c
    part<wxCheckBox>(&e, "ID_NADABOX")->SetValue(true);
    // Enciphering asks for the word twice: the second entry must agree.
    run_modal(e, {[&] { click(&e, wxT("ID_BUTTON5")); },
                  on<Cap_Questn>([&](Cap_Questn* q) {
                    dynamic_cast<wxTextCtrl*>(child(q, wxT("ID_TEXTCTRL1")))->ChangeValue(wxT("quince"));
                    wxTextCtrl* again = dynamic_cast<wxTextCtrl*>(child(q, wxT("ID_TEXTCTRL2")));
                    ASSERT_NE(again, nullptr);
                    // The second field opens already filled with another word, so entering quince
                    // in the first field alone makes the first click a mismatch. The box must
                    // survive that click, and the corrected entry is then accepted by the second.
                    EXPECT_EQ(again->GetValue(), wxT("intrinsic"));
                    click(q, wxT("ID_BUTTON2"));
                    EXPECT_TRUE(q->IsModal());
                    EXPECT_TRUE(ui.saw(wxT("The two cap keys differ!")));
                    again->ChangeValue(wxT("quince"));
                    click(q, wxT("ID_BUTTON2"));
                  }),
                  [&] {
                    // Both conditions are needed: the cap box has to be gone and the cipher file
                    // has to exist before the dialog may be closed.
                    if (find_top<Cap_Questn>() || !ward::file_exists(work.wxfile("cipher")))
                      return false;  // still enciphering
                    close_box(&e);
                    return true;
                  }});
  }
  EXPECT_TRUE(ui.saw(wxT("enciphered")));
  // With the plaintext removed, the plan.txt found at the end can only have come from deciphering.
  remove(work.file("plan.txt").c_str());
  ASSERT_EQ(files(), (names{"cipher"}));
  {
    deciph_dialog d(nullptr);
    run_modal(d, {[&] {
                    part<wxTextCtrl>(&d, "ID_TEXTCTRL1")->ChangeValue(work.wxfile("cipher"));
                    click(&d, wxT("ID_BUTTON4"));
                  },
                  on<Cap_Questn>([](Cap_Questn* q) {
                    EXPECT_EQ(wxWindow::FindWindowByName(wxT("ID_TEXTCTRL2"), q), nullptr);  // asked once
                    dynamic_cast<wxTextCtrl*>(child(q, wxT("ID_TEXTCTRL1")))->ChangeValue(wxT("quince"));
                    click(q, wxT("ID_BUTTON2"));
                  }),
                  [&] {
                    // The test never gives this dialog the name plan.txt, so its appearance shows
                    // that the name was restored from the cipher file.
                    if (find_top<Cap_Questn>() || !ward::file_exists(work.wxfile("plan.txt")))
                      return false;  // still deciphering
                    click(&d, wxT("ID_BUTTON3"));
                    return true;
                  }});
  }
  EXPECT_TRUE(ui.saw(wxT("successful decapping!")));
  EXPECT_EQ(read_text(work.file("plan.txt")), "meet at noon");
  EXPECT_EQ(files(), (names{"cipher", "plan.txt"}));
}

TEST_F(Dialogs, DropsOnTheFileFields) {
  write_text(work.file("a"), "a");
  write_text(work.file("b"), "b");
  elliptic_encipher e(nullptr);
  wxArrayString two;
  two.Add(work.wxfile("a"));
  two.Add(work.wxfile("b"));
  // Both files exist, so the number of names is the only ground for this refusal. The next drop
  // has a single name but no file behind it.
  e.OnDropFile(two);
  EXPECT_TRUE(ui.saw(wxT("Can only enter single filename here.\nDrop rejected!")));
  wxArrayString missing;
  missing.Add(work.wxfile("c"));
  e.OnDropFile(missing);
  EXPECT_TRUE(ui.saw(wxT("File does not exist\nDrop rejected!")));
  // After both refusals the fields still hold their opening values, so a rejected drop leaves no
  // partial entry.
  EXPECT_EQ(part<wxTextCtrl>(&e, "ID_TEXTCTRL1")->GetValue(), wxString());
  EXPECT_EQ(part<wxTextCtrl>(&e, "ID_TEXTCTRL6")->GetValue(), wxT("Cipher Filename"));

  // The decipher dialog reads the dropped file's header at once.
  ui.clear();
  deciph_dialog d(nullptr);
  wxArrayString one;
  one.Add(work.wxfile("a"));
  d.OnDropFile(one);
  EXPECT_EQ(part<wxTextCtrl>(&d, "ID_TEXTCTRL1")->GetValue(), work.wxfile("a"));
  EXPECT_EQ(d.cipher_path, work.wxfile("a"));
  // The file holds just the letter a and so has no header, yet the drop is accepted: the path is
  // stored, and one message asks for the key to be selected by hand.
  EXPECT_EQ(ui.texts("info"),
            (std::vector<wxString>{wxT("No plaintext header, NADA Capped?,\n Hint: Must select key manually.")}));
}

TEST_F(Dialogs, ARefusedInactivityCheckClosesThemWithNothingWritten) {
  write_text(work.file("plan.txt"), "meet at noon");
  craft(bob, wxT("aes"), inner_of("doc.txt"), "the document");
  bool active = true;
  // The lambda captures active by reference, so changing the variable changes the answer to the
  // next check without installing a new guard.
  ward::session::activity_check_scope guard{[&] { return active; }};
  {
    elliptic_encipher e(nullptr);
    wxArrayString dropped;
    dropped.Add(work.wxfile("plan.txt"));
    e.OnDropFile(dropped);
    part<wxTextCtrl>(&e, "ID_TEXTCTRL6")->ChangeValue(work.wxfile("second"));
    // The answer turns to no only after the dialog has been built and filled in, so the drop above
    // still runs as for an active user.
    active = false;
    EXPECT_EQ(run_modal(e, {[&] { click(&e, wxT("ID_BUTTON5")); }}), wxID_CANCEL);
  }
  // Activity is restored so that the decipher dialog is also built and filled in before its
  // refusal.
  active = true;
  {
    deciph_dialog d(nullptr);
    part<wxTextCtrl>(&d, "ID_TEXTCTRL1")->ChangeValue(work.wxfile("cipher"));
    active = false;
    EXPECT_EQ(run_modal(d, {[&] { click(&d, wxT("ID_BUTTON4")); }}), wxID_CANCEL);
  }
  // Only the two input files remain. Enciphering would have added second, and deciphering would
  // have added doc.txt.
  EXPECT_EQ(files(), (names{"cipher", "plan.txt"}));
  EXPECT_FALSE(ui.saw(wxT("enciphered")));
  EXPECT_FALSE(ui.saw(wxT("restored")));
  // Refused at the opening: the dialog does not show.
  deciph_dialog refused(nullptr);
  // The check still answers no here, so ShowModal returns by itself and no step is needed to close
  // the dialog.
  EXPECT_EQ(refused.ShowModal(), wxID_CANCEL);
}

// ---- sign and encipher ------------------------------------------------------

TEST_F(Dialogs, SignEncipherDialogControlsAndScreenGrab) {
  // A hash index of -1 stands for no setting, and the dialog must then fall back to the Vorta_c
  // entry expected below.
  def_hash_index = -1;
  enciph_n_authent d(nullptr);
  EXPECT_EQ(d.GetName(), wxT("id"));
  EXPECT_EQ(d.GetTitle(), wxString());
  EXPECT_EQ(d.GetBackgroundColour(), wxColour(235, 236, 252));
  for (const char* f : {"ID_TEXTCTRL1", "ID_TEXTCTRL4"})
    EXPECT_EQ(part<wxTextCtrl>(&d, f)->GetValue(), wxT("-")) << f;
  EXPECT_EQ(part<wxTextCtrl>(&d, "ID_TEXTCTRL3")->GetValue(), wxT("bob-1, Bob the Builder"));
  EXPECT_EQ(part<wxTextCtrl>(&d, "ID_TEXTCTRL2")->GetValue(), wxT("bob-1, Bob the Builder"));
  wxChoice* hash = part<wxChoice>(&d, "ID_CHOICE2");
  wxChoice* cipher = part<wxChoice>(&d, "ID_CHOICE1");
  ASSERT_NE(hash, nullptr);
  ASSERT_NE(cipher, nullptr);
  EXPECT_EQ(hash->GetCount(), 7u);
  EXPECT_EQ(cipher->GetCount(), 11u);
  EXPECT_EQ(hash->GetStringSelection(), wxT("Vorta_c  (512 byte, 3-pth)"));  // unset: as Settings
  EXPECT_EQ(cipher->GetStringSelection(), wxT("Vorta_l   (1kbyte 2_pth, CBC)"));  // setting 6
  wxButton* go = part<wxButton>(&d, "ID_BUTTON5");
  // In a wxWidgets label a single ampersand marks a shortcut key, so the doubled one displays as
  // one plain ampersand.
  EXPECT_EQ(go->GetLabel(), wxT("Do Sign && Enciph"));
  EXPECT_EQ(go->GetBackgroundColour(), wxColour(36, 194, 240));
  EXPECT_EQ(go->GetFont().GetPointSize(), 11);
  EXPECT_FALSE(part<wxCheckBox>(&d, "ID_NADACHECKBOX")->GetValue());
  EXPECT_FALSE(part<wxCheckBox>(&d, "ID_CHECKBOX2")->GetValue());
  EXPECT_FALSE(d.is_busy());
  wxImage shot;
  bool drawn = false;
  run_modal(d, {[&] {
                  if (!d.IsShownOnScreen()) return false;
                  shot = grab_when_drawn(d, "ID_TEXTCTRL2", wxColour(171, 251, 198), drawn);
                  return drawn || !shot.IsOk();
                },
                [&] { click(&d, wxT("ID_BUTTON1")); }});
  ASSERT_TRUE(shot.IsOk());
  if (const char* out = std::getenv("WARD_SCREENSHOT_SIGN_ENCIPHER"))
    shot.SaveFile(out, wxBITMAP_TYPE_PNG);
  EXPECT_TRUE(drawn);
}

// A dropped document, the proposed name moved to another folder, then one
// run: the cipher file deciphers to the signature and the document.
TEST_F(Dialogs, SignEncipherFromTheDialog) {
  write_text(work.file("note.txt"), "the key is under the mat");
  ward::test::temp_dir out;
  // The recipient must be set before the dialog is constructed, because the constructor already
  // fills ID_TEXTCTRL2 from it.
  current_pubkey = public_of(carol);
  enciph_n_authent d(nullptr);
  EXPECT_EQ(part<wxTextCtrl>(&d, "ID_TEXTCTRL2")->GetValue(), wxT("carol@home, Carol"));
  wxArrayString dropped;
  dropped.Add(work.wxfile("note.txt"));
  d.OnDropFile(dropped);
  EXPECT_EQ(part<wxTextCtrl>(&d, "ID_TEXTCTRL1")->GetValue(), work.wxfile("note.txt"));
  const wxString proposed = part<wxTextCtrl>(&d, "ID_TEXTCTRL4")->GetValue();
  ASSERT_TRUE(proposed.StartsWith(work.wx() + wxT("/")));
  // The extra 1 skips the slash. For a folder /tmp/w of length 6, Mid(7) leaves just the file
  // name, which must survive the folder change below.
  const wxString digits = proposed.Mid(work.wx().length() + 1);
  EXPECT_GE(digits.length(), 12u);
  EXPECT_LE(digits.length(), 19u);
  // An empty answer plays the part of a cancelled folder choice, which must leave the proposed
  // path untouched.
  ui.answer_dir(wxString());
  click(&d, wxT("ID_BUTTON7"));
  EXPECT_TRUE(ui.saw(wxT("aborted")));
  EXPECT_EQ(part<wxTextCtrl>(&d, "ID_TEXTCTRL4")->GetValue(), proposed);
  ui.answer_dir(out.wx());
  click(&d, wxT("ID_BUTTON7"));
  EXPECT_EQ(part<wxTextCtrl>(&d, "ID_TEXTCTRL4")->GetValue(), out.wx() + wxT("/") + digits);
  // The dialog is never shown in this test. The click runs the whole operation before returning,
  // so its results can be checked straight away.
  click(&d, wxT("ID_BUTTON5"));
  EXPECT_TRUE(ui.saw(wxT("concatenated signature and file successfully enciphered!")));
  EXPECT_FALSE(d.is_busy());
  EXPECT_EQ(default_pubkey_name, wxT("carol@home"));
  EXPECT_EQ(files(), (names{"note.txt"}));
  ASSERT_EQ(ward::test::list_dir(out.path()), (names{utf8(digits)}));
  // The file was enciphered to carol's public key, so her private key has to be in force to open
  // it.
  current_privkey = carol;
  scripted_session s;
  // The session deciphers from the chosen output folder, and both the document and its .ecsg
  // signature are expected beside the cipher file there.
  s.field = out.wxfile(utf8(digits));
  s.OnDoDecipher();
  EXPECT_EQ(read_text(out.file("note.txt")), "the key is under the mat");
  EXPECT_TRUE(ward::file_exists(out.wxfile("note.txt.ecsg")));
}

// The 41st tick closes the dialog and disarms, unless a handler runs then:
// the close waits for the first tick after it.
TEST_F(Dialogs, SignEncipherIdleTimer) {
  ward::manual_clock clock;
  // The manual clock is in force before either dialog is built, so their ticks depend only on the
  // advance calls and not on how long the test takes.
  ward::clock_scope clock_in_force{&clock};
  {
    enciph_n_authent idle(nullptr);
    // One tick falls every 6 clock units: 240 units give 40 ticks with the dialog still open, and
    // 6 more give the closing 41st. That close returns 0, unlike the wxID_CANCEL of a refused
    // activity check.
    EXPECT_EQ(run_modal(idle, {[&] { clock.advance(40 * 6); },
                               [&] {
                                 EXPECT_EQ(idle.ticks(), 40);
                                 EXPECT_TRUE(idle.IsModal());
                                 clock.advance(6);
                               }}),
              0);
    EXPECT_EQ(idle.ticks(), 41);
  }
  EXPECT_TRUE(is_placeholder_privkey(current_privkey));  // disarmed
  // The idle close above left a placeholder as private key. A real key is put back so that the
  // final check proves a second disarming.
  current_privkey = bob;
  enciph_n_authent d(nullptr);
  EXPECT_EQ(run_modal(d, {[&] { clock.advance(40 * 6); },
                          [&] { click(&d, wxT("ID_BUTTON3")); },
                          on<LoadEllKey>([&](LoadEllKey* select) {
                            // Tick 41 arrives while the button's handler is still waiting in the
                            // key selector. It is counted, but the dialog stays open, and closing
                            // the selector lets the handler finish.
                            clock.advance(6);
                            EXPECT_EQ(d.ticks(), 41);
                            EXPECT_TRUE(d.is_busy());
                            EXPECT_TRUE(d.IsModal());
                            close_box(select);
                          }),
                          [&] {
                            // The clock must not move until the handler has returned, or tick 42
                            // would also fall in the busy period and could not show the delayed
                            // close.
                            if (d.is_busy()) return false;  // the handler is ending
                            EXPECT_TRUE(d.IsModal());
                            clock.advance(6);
                            return true;
                          }}),
            0);
  EXPECT_EQ(d.ticks(), 42);
  EXPECT_TRUE(is_placeholder_privkey(current_privkey));
}

}  // namespace
