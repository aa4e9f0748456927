// The private and public key selection dialogs on a fixture store, driven
// under a display with the moveable clock.
#include <wx/listbox.h>

#include "common/files.h"

#include "common/clock.h"
#include "keys/ui/LoadEllKey.h"
#include "keys/ui/ellky_load1.h"
#include "keys_fixture.h"
#include "support/gui_driver.h"

using namespace ward::keys;
using namespace ward::test;
using namespace keys_test;

namespace {

// Dialogs built in a test take their time from the manual clock, which is in force for the life of
// the test object. No real waiting takes place: a countdown moves only when a test calls
// advance_ms.
class dialog_test : public store_fixture {
 protected:
  void SetUp() override {
    store_fixture::SetUp();
    gui_ready = 1;
  }
  // The dialogs are locals of the test bodies, so they are already destroyed when this runs. A
  // count other than zero therefore means that something else was left on screen.
  void TearDown() override {
    store_fixture::TearDown();
    EXPECT_EQ(shown_windows(), 0) << "a window stayed open";
  }
  // The cast gives null when the control is not a list box, and the callers use the result
  // unchecked. Both dialogs must keep a wxListBox under this name.
  static wxListBox* list_of(wxWindow* d) {
    return dynamic_cast<wxListBox*>(child(d, wxT("ID_LISTBOX1")));
  }
  static wxArrayString lines(wxWindow* d) { return list_of(d)->GetStrings(); }
  // Selects line i and presses the load button.
  static step load_line(wxDialog* d, int i) {
    // The step runs later, inside run_modal, so it holds copies of the pointer and the index. The
    // dialog itself must outlive the list of steps.
    return [d, i] {
      // A negative index leaves the selection as it is, so -1 means "press load with nothing
      // chosen" only when nothing was selected before.
      if (i >= 0) list_of(d)->SetSelection(i);
      click(d, wxT("ID_BUTTON2"));
    };
  }
  ward::manual_clock clock;
  // Declared after the clock it points to: members are destroyed in reverse order, so the scope
  // ends while the clock still exists.
  ward::clock_scope clock_in_force{&clock};
};

// ---- private key selection ----

class privkey_dialog : public dialog_test {
 protected:
  // Tests pick records by list line, which follows the order of the names here: 0 John, 1 Carol, 2
  // Dave, 3 Second, 4 broken, 5 missing, 6 badhex. A name inserted in between shifts the numbers
  // used below.
  void SetUp() override {
    dialog_test::SetUp();
    john = ell_privkey::generate(p256, wxT("AB-12cd"), wxT("John_Smith"));
    carol = ell_privkey::generate(s253, wxT("cc-s253"), wxT("Carol"));
    dave = ell_privkey::generate(p256, wxT("dd-none"), wxT("Dave"));
    other = ell_privkey::generate(p256, wxT("AB-12cd"), wxT("Second"));
    std::string names = "  ", keys = "  ";
    auto file = [&](const ell_privkey& k, const std::string& dom) {
      const std::string id = k.id.utf8_string(), h = k.holder.utf8_string();
      names += priv_name_append(id, h);
      keys += priv_key_append(id, h, dom, dfield(k.d));
    };
    file(john, "p256r1");
    file(carol, "stretchdom_253");
    file(dave, "nonesuch");
    file(other, "p256r1");  // a second record under the same ID
    names += priv_name_append("broken", "B") + priv_name_append("missing", "M") +
             priv_name_append("badhex", "X");
    keys += "\n id: broken  Name: B DomName: p256r1\n d: 1234  \n";
    // A record with a 900-letter ID and a 1000-digit d, which has no entry among the names. It
    // lies before badhex, so reaching badhex takes a look-up that gets past oversized fields.
    keys += "\n id: " + std::string(900, 'q') + "  Name: Q DomainName: p256r1\n d: " +
            std::string(1000, 'f') + "  \n";
    // ID, holder and domain are all in order here; only the digits "zz" are not hex, so the
    // failure comes at the last field.
    keys += priv_key_append("badhex", "X", "p256r1", "zz");
    put(priv_name_store(), names);
    put(priv_key_store(), keys);
    before = ward::session::current_privkey();
  }
  // The current private key is session state and outlives the test object. It is reset so that a
  // key loaded by one test does not become the starting key of the next.
  void TearDown() override {
    ward::session::current_privkey() = ell_privkey();
    dialog_test::TearDown();
  }
  void expect_current_unchanged(const char* what) {
    const ell_privkey& c = ward::session::current_privkey();
    EXPECT_EQ(c.id, before.id) << what;
    EXPECT_EQ(c.d.compare(before.d), 0) << what;
    EXPECT_EQ(c.domain_name, before.domain_name) << what;
    EXPECT_TRUE(c.q.equals(before.q)) << what;
  }
  ell_privkey john, carol, dave, other, before;
};

TEST_F(dialog_test, FacesOfBothDialogs) {
  ell_pubkey k;
  ellky_load1 priv(nullptr);
  LoadEllKey pub(nullptr, &k);
  const struct {
    wxWindow* d;
    const char* name;
    const char* label;
    int points;
  } rows[] = {
      {&priv, "ID_BUTTON1", "Exit/Cancel", 11},
      {&priv, "ID_STATICTEXT1", "Select Private elliptic\nkey to load", 11},
      {&priv, "ID_STATICTEXT2", "closing in 30 seconds", 8},
      {&priv, "ID_BUTTON2", "Load Selected\n Private Key", 8},
      {&pub, "ID_BUTTON1", "Cancel/Exit", 11},
      {&pub, "ID_STATICTEXT1", "Load Public Elliptic Key", 13},
      {&pub, "ID_STATICTEXT2", "30 seconds to select.", 8},
      {&pub, "ID_BUTTON2", "Load", 11},
  };
  for (const auto& r : rows) {
    wxWindow* w = child(r.d, r.name);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetLabel(), wxString::FromUTF8(r.label));
    EXPECT_EQ(w->GetFont().GetPointSize(), r.points) << r.label;
  }
  EXPECT_EQ(list_of(&priv)->GetForegroundColour(), wxColour(161, 3, 3));
  EXPECT_EQ(list_of(&pub)->GetForegroundColour(), wxColour(7, 112, 15));
  // Neither dialog has been shown yet, so two running timers mean that the countdowns start on
  // construction and not in ShowModal.
  EXPECT_EQ(clock.running_timers(), 2);
}

TEST_F(privkey_dialog, ListsFileOrderAndCancels) {
  ellky_load1 d(nullptr);
  const wxArrayString l = lines(&d);
  // Seven lines come from the seven name entries. The list is built from the name store alone:
  // "missing" is listed without a key record, and the 900-letter ID, which has only a key record,
  // is not.
  ASSERT_EQ(l.size(), 7u);
  EXPECT_EQ(l[0], wxT("AB-12cd  John_Smith"));
  EXPECT_EQ(l[1], wxT("cc-s253  Carol"));
  EXPECT_EQ(l[3], wxT("AB-12cd  Second"));
  EXPECT_EQ(l[6], wxT("badhex  X"));
  // This dialog ends with 1 after a load and with 0 on cancel, timeout or refusal.
  EXPECT_EQ(run_modal(d, {[&] { click(&d, wxT("ID_BUTTON1")); }}), 0);
  expect_current_unchanged("cancel");
  expect_no_plain_store();
}

TEST_F(privkey_dialog, LoadsKeyWithBlanksAndRecomputedPoint) {
  ward::session::current_privkey().q = ell_point();  // a point that does not belong to d
  ellky_load1 d(nullptr);
  EXPECT_EQ(run_modal(d, {load_line(&d, 0)}), 1);
  const ell_privkey& c = ward::session::current_privkey();
  EXPECT_EQ(c.id, wxT("AB-12cd"));
  EXPECT_EQ(c.holder, wxT("John Smith"));
  EXPECT_EQ(c.domain_name, wxT("p256r1"));
  EXPECT_EQ(c.d.compare(john.d), 0);
  EXPECT_TRUE(c.q.equals(john.q));
  EXPECT_EQ(said.texts("message").back(), wxT("new private key accepted."));
  expect_no_plain_store();
}

TEST_F(privkey_dialog, DuplicateIdFirstRecordWins) {
  ellky_load1 d(nullptr);
  EXPECT_EQ(run_modal(d, {load_line(&d, 3)}), 1);
  EXPECT_EQ(ward::session::current_privkey().holder, wxT("John Smith"));
  EXPECT_EQ(ward::session::current_privkey().d.compare(john.d), 0);
}

TEST_F(privkey_dialog, KeyOfAnotherListedDomain) {
  ellky_load1 d(nullptr);
  EXPECT_EQ(run_modal(d, {load_line(&d, 1)}), 1);
  const ell_privkey& c = ward::session::current_privkey();
  // The key keeps its own domain, and its point is recomputed on that curve, not on the current
  // p256r1. The user is told of the difference.
  EXPECT_EQ(c.domain_name, wxT("stretchdom_253"));
  EXPECT_TRUE(c.q.equals(carol.q));
  EXPECT_TRUE(said.saw(wxT("other than current domain")));
}

TEST_F(privkey_dialog, KeyOfUnknownDomainIsAdoptedWithMark) {
  ellky_load1 d(nullptr);
  EXPECT_EQ(run_modal(d, {load_line(&d, 2)}), 1);
  const ell_privkey& c = ward::session::current_privkey();
  // The mark is an "x" added to the ID: "dd-none" becomes "dd-nonex", and the unknown domain name
  // is replaced by the current one.
  EXPECT_EQ(c.id, wxT("dd-nonex"));
  EXPECT_EQ(c.domain_name, wxT("p256r1"));
  EXPECT_EQ(c.d.compare(dave.d), 0);  // already below the current domain's q
  // Dave's key was generated on p256, so recomputing the point on the current domain has to give
  // his original point.
  EXPECT_TRUE(c.q.equals(dave.q));
  bool long_warning = false;
  // Kind, duration and text must match in one and the same log entry, so a short message with this
  // text is not enough.
  for (const shown& s : said.log())
    long_warning |= s.kind == "message" && s.seconds == 20 && s.text.Contains(wxT("not accessible"));
  EXPECT_TRUE(long_warning);
}

TEST_F(privkey_dialog, EveryRejectionLeavesCurrentKeyAndDialogOpen) {
  const struct {
    int line;
    const char* text;
  } rows[] = {{-1, "nothing selected!\nDo nothing!"},
              {4, "DomainName read Error!"},
              {5, "File read Error!"},
              {6, "error reading d"}};
  ellky_load1 d(nullptr);
  std::vector<step> steps;
  for (const auto& r : rows) {
    // A rejected load leaves the dialog open with its selection, so each row starts by clearing
    // it.
    steps.push_back([&d] { list_of(&d)->SetSelection(wxNOT_FOUND); });
    steps.push_back(load_line(&d, r.line));
    // The row is copied into the step, as the loop is over when run_modal gets to it.
    steps.push_back([&, r] {
      EXPECT_TRUE(d.IsModal()) << r.text;
      EXPECT_TRUE(said.saw(wxString::FromUTF8(r.text))) << r.text;
      expect_current_unchanged(r.text);
      // Without this, a text logged for one row could satisfy the check of a later one.
      said.clear();
    });
  }
  steps.push_back([&] { click(&d, wxT("ID_BUTTON1")); });
  EXPECT_EQ(run_modal(d, steps), 0);
  expect_no_plain_store();
}

TEST_F(privkey_dialog, TimesOutThirtySecondsAfterOpening) {
  ellky_load1 d(nullptr);
  // The limit is tested on both sides: at 29999 ms the dialog is still modal, and one more
  // millisecond, 30000 in all, closes it.
  EXPECT_EQ(run_modal(d, {[&] { clock.advance_ms(29999); },
                          [&] {
                            EXPECT_TRUE(d.IsModal());
                            list_of(&d)->SetSelection(0);  // choosing restarts nothing
                            clock.advance_ms(1);
                          }}),
            0);
  EXPECT_EQ(said.texts("message").back(), wxT("Timeout\nWindow closing."));
  expect_current_unchanged("timeout");
}

TEST_F(privkey_dialog, InactivityGuardRefuses) {
  ward::session::set_activity_check([] { return false; });
  ellky_load1 d(nullptr);
  EXPECT_EQ(lines(&d).size(), 0u);
  // No steps are needed here: with the guard refusing, ShowModal returns at once.
  EXPECT_EQ(d.ShowModal(), 0);
  EXPECT_TRUE(said.log().empty());
  // Refused at Load: the dialog closes, nothing read.
  ward::session::set_activity_check([] { return true; });
  ellky_load1 d2(nullptr);
  EXPECT_EQ(run_modal(d2, {[&] { ward::session::set_activity_check([] { return false; }); },
                           load_line(&d2, 0)}),
            0);
  expect_current_unchanged("inactive");
}

// ---- public key selection ----

class pubkey_dialog : public dialog_test {
 protected:
  // The secret numbers 5 and 7 are fixed, so the points are the same in each run. List lines are 0
  // p-a, 1 p-b, 2 p-off, 3 p-unk, 4 and 5 p-dup, 6 p-bad, 7 the 201-letter ID.
  void SetUp() override {
    dialog_test::SetUp();
    ann = ell_privkey::ell_privkey_from_int(5, p256, wxT("p-a"), wxT("Ann_Lee"));
    bob = ell_privkey::ell_privkey_from_int(7, s253, wxT("p-b"), wxT("Bob"));
    std::string names, keys;
    auto file = [&](const std::string& id, const std::string& holder, const std::string& dom,
                    const ell_point& p) {
      names += pub_name_record(id, holder);
      keys += pub_key_record(id, holder, dom, hex_of(p.x), hex_of(p.y));
    };
    // Keeping x and raising y by one takes the point off the curve, while both coordinates remain
    // well-formed hex. Only a check of the curve equation can reject it.
    ell_point off = ann.q;
    off.y.increment();
    file("p-a", "Ann_Lee", "p256r1", ann.q);
    file("p-b", "Bob", "stretchdom_253", bob.q);
    file("p-off", "Off", "p256r1", off);
    file("p-unk", "Unk", "nonesuch", ann.q);
    file("p-dup", "First", "p256r1", ann.q);
    file("p-dup", "Second", "stretchdom_253", bob.q);
    names += pub_name_record("p-bad", "Bad") + pub_name_record(std::string(201, 'L'), "Long");
    keys += "id: p-bad  Name: Bad DomName: p256r1\nAx: " + hex_of(ann.q.x) + " \n";
    put(pub_name_store(), names);
    put(pub_key_store(), keys);
    mine.id = wxT("mine");
    mine.holder = wxT("Mine");
    mine.domain_name = wxT("p256r1");
  }
  void expect_record_is_mine(const char* what) {
    EXPECT_EQ(mine.id, wxT("mine")) << what;
    EXPECT_EQ(mine.holder, wxT("Mine")) << what;
    EXPECT_EQ(mine.domain_name, wxT("p256r1")) << what;
    // SetUp leaves the point of this record alone, so the check relies on a new ell_pubkey
    // starting with the generator of p256.
    EXPECT_TRUE(mine.q.equals(p256.g)) << what;
  }
  ell_privkey ann, bob;
  ell_pubkey mine;
};

TEST_F(pubkey_dialog, ListsFileOrderAndLoads) {
  LoadEllKey d(nullptr, &mine);
  const wxArrayString l = lines(&d);
  ASSERT_EQ(l.size(), 8u);
  EXPECT_EQ(l[0], wxT("p-a  Ann_Lee"));
  EXPECT_EQ(l[4], wxT("p-dup  First"));
  EXPECT_EQ(l[7], wxString(201, wxT('L')) + wxT("  Long"));
  // This dialog returns wxID_CANCEL after a load as well as after a cancel. Callers learn the
  // outcome from the record they passed in, not from the result.
  EXPECT_EQ(run_modal(d, {load_line(&d, 1)}), wxID_CANCEL);
  EXPECT_EQ(mine.id, wxT("p-b"));
  EXPECT_EQ(mine.holder, wxT("Bob"));  // as stored, underscores kept
  EXPECT_EQ(mine.domain_name, wxT("stretchdom_253"));
  EXPECT_TRUE(mine.q.equals(bob.q));
  EXPECT_EQ(said.texts("message").back(), wxT("new public key accepted"));
  expect_no_plain_store();
}

TEST_F(pubkey_dialog, DuplicateIdFirstRecordWins) {
  LoadEllKey d(nullptr, &mine);
  EXPECT_EQ(run_modal(d, {load_line(&d, 5)}), wxID_CANCEL);
  EXPECT_EQ(mine.holder, wxT("First"));
  EXPECT_TRUE(mine.q.equals(ann.q));
}

TEST_F(pubkey_dialog, EveryRejectionRestoresTheRecord) {
  const struct {
    int line;
    const char* kind;
    const char* text;
  } rows[] = {
      {-1, "message", "nothing selected!\nDo nothing!"},
      {2, "box", "key is incompatible with own domain!?!\n will not load!\nresetting to last valid key"},
      {3, "info", "unknown key domain => key not usable!\nMust import domain first\nkey loading rejected!"},
      {6, "info", "Pubkey Ay read Error!"},
      {7, "info", "File read Error!"},
  };
  LoadEllKey d(nullptr, &mine);
  std::vector<step> steps;
  for (const auto& r : rows) {
    steps.push_back([&d, &r, this] {
      list_of(&d)->SetSelection(wxNOT_FOUND);
      // The off-curve key raises a message box during the click, so its answer has to be queued
      // one step earlier.
      if (std::string(r.kind) == "box") said.answer_box(wxOK);
    });
    steps.push_back(load_line(&d, r.line));
    steps.push_back([&, r] {
      EXPECT_TRUE(d.IsModal()) << r.text;
      const auto t = said.texts(r.kind);
      ASSERT_FALSE(t.empty()) << r.text;
      EXPECT_EQ(t.back(), wxString::FromUTF8(r.text));
      expect_record_is_mine(r.text);
      said.clear();
    });
  }
  steps.push_back([&] { click(&d, wxT("ID_BUTTON1")); });
  EXPECT_EQ(run_modal(d, steps), wxID_CANCEL);
  expect_no_plain_store();
}

TEST_F(pubkey_dialog, TimesOutThirtyOneSecondsAfterOpening) {
  LoadEllKey d(nullptr, &mine);
  // The boundary here lies at 31000 ms: 30999 keeps the dialog open and one more closes it.
  EXPECT_EQ(run_modal(d, {[&] { clock.advance_ms(30999); },
                          [&] {
                            EXPECT_TRUE(d.IsModal());
                            clock.advance_ms(1);
                          }}),
            wxID_CANCEL);
  EXPECT_EQ(said.texts("message").back(), wxT("timeout\nclosing window now"));
  expect_record_is_mine("timeout");
}

TEST_F(pubkey_dialog, EmptyOrMissingStoreListsNothing) {
  // Only the locked name file is removed. The key records are still there, which shows that the
  // list does not fall back on them.
  ward::remove_file(dir.wxfile("e_ell_knamfile.knf_cph"));
  LoadEllKey d(nullptr, &mine);
  EXPECT_EQ(lines(&d).size(), 0u);
  EXPECT_EQ(run_modal(d, {load_line(&d, -1), [&] { d.Close(); }}), wxID_CANCEL);
  EXPECT_TRUE(said.saw(wxT("nothing selected!")));
}

}  // namespace
