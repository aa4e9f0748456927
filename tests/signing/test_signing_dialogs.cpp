// The signing and verification dialogs under a display: a signature made in
// the signing dialog verifies in the verification dialog; changed bytes and
// another key give the rejected text and colour; the idle timer.
#include <gtest/gtest.h>

#include <wx/textctrl.h>

#include "common/clock.h"
#include "ellkeys/ell_keys.h"
#include "ellkeys/maintainer.h"
#include "session/session_guard.h"
#include "signing/ui/elliptic_verify.h"
#include "signing/ui/sign_ellip.h"
#include "signing_fixture.h"
#include "support/gui_driver.h"

using namespace signing_test;
using namespace ward::test;

namespace {

// Gives null when the child is missing or is no text control. The callers use the result directly,
// so the name must be that of a text control in this window.
wxTextCtrl* text_of(wxWindow* top, const char* name) {
  return dynamic_cast<wxTextCtrl*>(child(top, wx(name)));
}

class dialog_test : public session_fixture {
 protected:
  // The dialogs are locals of the test bodies and are destroyed before this runs, so a window
  // still shown here was left behind by something else.
  void TearDown() override {
    session_fixture::TearDown();
    EXPECT_EQ(shown_windows(), 0) << "a window stayed open";
  }
  // Proves in the verification dialog with these fields; the result field.
  struct verdict {
    wxString text;
    wxColour colour;
  };
  // Fills all five inputs anew, so one open dialog can serve several checks in a row. ChangeValue
  // sets a field without sending a text event, and the check starts with the click on ID_BUTTON6.
  // The result is read right after the click, so the check has to finish within it.
  verdict prove(elliptic_verify& v, const wxString& document, const wxString& signature,
                const ell_pubkey& key) {
    verdict out;
    text_of(&v, "ID_TEXTCTRL1")->ChangeValue(document);
    text_of(&v, "ID_TEXTCTRL9")->ChangeValue(signature);
    text_of(&v, "ID_TEXTCTRL4")->ChangeValue(key.domain_name);
    text_of(&v, "ID_TEXTCTRL5")->ChangeValue(wx(hex_of(key.q.x)));
    text_of(&v, "ID_TEXTCTRL6")->ChangeValue(wx(hex_of(key.q.y)));
    click(&v, wxT("ID_BUTTON6"));
    out.text = text_of(&v, "ID_TEXTCTRL8")->GetValue();
    out.colour = text_of(&v, "ID_TEXTCTRL8")->GetBackgroundColour();
    return out;
  }
  // Must be declared before clock_in_force, which takes its address. Members are destroyed in
  // reverse order, so the scope ends while the clock still exists.
  ward::manual_clock clock;
  ward::clock_scope clock_in_force{&clock};
};

TEST_F(dialog_test, a_signature_made_in_the_dialog_verifies_and_changes_are_rejected) {
  def_hash_index = 0;  // sha512: no padding warning on the small document
  {
    sign_ellip d(nullptr);
    EXPECT_EQ(text_of(&d, "ID_TEXTCTRL2")->GetValue(), wxT("alice-1"));
    EXPECT_EQ(text_of(&d, "ID_TEXTCTRL4")->GetValue(), wxT("p256r1"));
    // The steps run in order while the dialog is modal, and ID_BUTTON4 ends it with 1. Signing
    // sets the idle count to 10, not to 0, which decides how long the dialog stays open
    // afterwards.
    EXPECT_EQ(run_modal(d, {[&] { text_of(&d, "ID_TEXTCTRL1")->SetValue(doc); },
                            [&] { click(&d, wxT("ID_BUTTON3")); },
                            [&] { EXPECT_EQ(d.ticks(), 10); },
                            [&] { click(&d, wxT("ID_BUTTON4")); }}),
              1);
  }
  ASSERT_TRUE(ui.saw(wxT("Signature was created (*.ecsg) \n in directory of signed document.")));
  const std::string sig = ward::test::read_text(dir.file("report.pdf.ecsg"));

  // A changed byte of the document, of r, of s.
  std::vector<unsigned char> bytes = ward::test::read_bytes(dir.file("report.pdf"));
  // The change goes into a copy, changed.pdf. The signed document keeps its bytes for the other
  // checks.
  bytes[0] ^= 0x20;
  ward::test::write_bytes(dir.file("changed.pdf"), bytes);
  // Returns a copy of the signature with one hex digit changed. Both labels are 5 characters long,
  // so an offset of 8 hits the fourth digit of the value. An a becomes b and anything else becomes
  // a: the digit differs in every case, and the text keeps its length and stays readable as a
  // number.
  auto with_digit = [&](const char* label) {
    std::string t = sig;
    size_t at = t.find(label) + 8;
    t[at] = t[at] == 'a' ? 'b' : 'a';
    return t;
  };
  ward::test::write_text(dir.file("r.ecsg"), with_digit("\n r: "));
  ward::test::write_text(dir.file("s.ecsg"), with_digit("\n s: "));
  // The second key lies on the same domain as the first, so its rejection comes from the key and
  // not from differing domains.
  ell_privkey other = ell_privkey::generate(current_domain, wxT("eve"), wxT("Eve"));
  ell_pubkey eve;
  eve.set(other.q, current_domain, other.id, other.holder);

  // Set before the dialog is built; the dialog then shows this key's id, alice-1, in ID_TEXTCTRL2.
  current_pubkey = own_pubkey();
  elliptic_verify v(nullptr);
  const wxColour verified(120, 255, 120), rejected(255, 120, 120);
  std::vector<verdict> seen;
  run_modal(v, {[&] {
                  EXPECT_EQ(text_of(&v, "ID_TEXTCTRL8")->GetValue(), wxT("Not evaluated yet"));
                  EXPECT_EQ(text_of(&v, "ID_TEXTCTRL2")->GetValue(), wxT("alice-1"));
                  seen.push_back(prove(v, doc, doc + wxT(".ecsg"), own_pubkey()));
                  seen.push_back(prove(v, dir.wxfile("changed.pdf"), doc + wxT(".ecsg"), own_pubkey()));
                  seen.push_back(prove(v, doc, dir.wxfile("r.ecsg"), own_pubkey()));
                  seen.push_back(prove(v, doc, dir.wxfile("s.ecsg"), own_pubkey()));
                  seen.push_back(prove(v, doc, doc + wxT(".ecsg"), eve));
                },
                [&] { close_box(&v); }});
  // Stops the test here if the modal step did not run to its end, since the lines below index
  // seen.
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].text, wxT("Signature Verified"));
  EXPECT_EQ(seen[0].colour, verified);
  // Entries 1 to 4 are the changed document, the changed r, the changed s and the other key.
  for (size_t i = 1; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].text, wxT("Signature rejected")) << i;
    EXPECT_EQ(seen[i].colour, rejected) << i;
  }
  EXPECT_TRUE(ui.saw(wxT("Verified!\nHolder of public Key signed this file\n with corresponding private Key.")));
  EXPECT_EQ(ui.texts("info").size(), 4u);
  EXPECT_TRUE(ui.saw(wxT("Rejected!\nSignature does not correspond\n to File and/or public Key.")));
}

TEST_F(dialog_test, the_idle_timer_closes_the_signing_dialog_and_disarms) {
  sign_ellip d(nullptr);
  // The idle count goes up once every 6 seconds. After 30 ticks, 180 s, the dialog is still shown;
  // tick 31 closes it with result 0.
  EXPECT_EQ(run_modal(d, {[&] { clock.advance(30 * 6); },
                          [&] { EXPECT_TRUE(d.IsShown()); },
                          [&] { clock.advance(6); }}),
            0);
  EXPECT_TRUE(ui.saw(wxT("Timeout")));
  // Closing by timeout also replaces the private key in memory with the placeholder.
  EXPECT_TRUE(is_placeholder_privkey(current_privkey));
}

// A signature starts the idle count again: the dialog then stays 126 s.
TEST_F(dialog_test, after_a_signature_the_idle_count_starts_again) {
  sign_ellip d(nullptr);
  // Starts as false, so the test also fails if the step that sets it never runs.
  bool open_at_120 = false;
  // 25 ticks pass, then the signature puts the count back to 10. Another 120 s are 20 ticks and
  // bring it to 30, still open; the last 6 s make it 31 and close the dialog. Without the restart
  // the count would pass 31 during the 120 s.
  EXPECT_EQ(run_modal(d, {[&] { clock.advance(25 * 6); },
                          [&] {
                            text_of(&d, "ID_TEXTCTRL1")->SetValue(doc);
                            click(&d, wxT("ID_BUTTON3"));
                          },
                          [&] { clock.advance(120); },
                          [&] { open_at_120 = d.IsModal(); },
                          [&] { clock.advance(6); }}),
            0);
  EXPECT_TRUE(ui.saw(wxT("Signature was created (*.ecsg) \n in directory of signed document.")));
  EXPECT_TRUE(open_at_120);
}

TEST_F(dialog_test, a_refused_inactivity_check_opens_neither_dialog) {
  // The refusal holds until the end of the test and so covers both dialogs. ShowModal returns at
  // once, which is why no steps are needed to close them.
  ward::session::activity_check_scope refused([] { return false; });
  sign_ellip d(nullptr);
  EXPECT_EQ(d.ShowModal(), 0);
  // An empty current key together with a default name is the case in which the verification dialog
  // would look for the default key.
  current_pubkey = ell_pubkey();
  default_pubkey_name = wxT("bob");
  elliptic_verify v(nullptr);
  EXPECT_EQ(v.ShowModal(), wxID_CANCEL);
  EXPECT_FALSE(ui.saw(wxT("Could not load default public key!")));  // no store was read
}

}  // namespace
