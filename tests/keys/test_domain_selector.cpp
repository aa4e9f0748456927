// The domain list editor under a display: its face, its results and the
// buttons that keep it open.
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include "domain_fixture.h"
#include "keys/ui/DomainSelector.h"
#include "keys/domain_alert.h"
#include "support/gui_driver.h"

using namespace ward::test;
using namespace domain_test;

namespace {

// The three domains have 256, 16 and 16 bits, so sorting moves p256r1 while the two small ones
// show whether ties keep their order.
class selector : public editor_fixture {
 protected:
  void SetUp() override {
    editor_fixture::SetUp();
    gui_ready = 1;
    fill({ell_domain(), small_curve(), small_curve("other")});
  }
  void TearDown() override {
    // Checked before the base class clears up, so a window left open is charged to the test that
    // opened it.
    EXPECT_EQ(shown_windows(), 0) << "a window stayed open";
    editor_fixture::TearDown();
  }
  static wxListBox* lines_of(wxWindow* d) {
    return dynamic_cast<wxListBox*>(child(d, wxT("ID_LISTBOX1")));
  }
  // Builds a step that runs later, inside the modal loop, so the dialog must outlive it. A line of
  // -1 does not clear the selection; it leaves whatever an earlier step selected, which matters
  // when steps are chained.
  static step select_and_click(wxDialog* d, int line, const char* button) {
    return [d, line, button] {
      if (line >= 0) lines_of(d)->SetSelection(line);
      click(d, wxString::FromUTF8(button));
    };
  }
};

TEST_F(selector, Face) {
  DomainSelector d(nullptr);
  EXPECT_EQ(d.GetTitle(), wxString());
  const struct {
    const char* name;
    const char* label;
    int points;
  } rows[] = {
      {"ID_BUTTON1", "Ok/\naccept changes\nfor session", 10},
      {"ID_BUTTON2", "Exit\ndiscard sessions\nchanges", 10},
      {"ID_STATICTEXT1", "Select Domain!", 7},
      {"ID_BUTTON9", "Set as new\ndefault", 7},
      {"ID_BUTTON3", "Delete\nDomain", 7},
      {"ID_BUTTON4", "Sort for\nsize asc", 7},
      {"ID_BUTTON5", "Sort for\nsize desc", 7},
      {"ID_BUTTON7", "Import new\ndomain(s)", 7},
      {"ID_BUTTON6", "Move to top", 7},
      {"ID_BUTTON8", "Move to\nbottom", 7},
      {"ID_BUTTON10", "Export domain", 7},
      {"ID_BUTTON11", "Analyze/check\ndomain", 7},
      {"ID_BUTTON12", "Make changes\npermanent", 7},
      {"ID_BUTTON13", "show domain\nparameters", 7},
  };
  for (const auto& r : rows) {
    wxWindow* w = child(&d, wxString::FromUTF8(r.name));
    // Stops the test on a missing control, because the next lines use the pointer.
    ASSERT_NE(w, nullptr) << r.name;
    EXPECT_EQ(w->GetLabel(), wxString::FromUTF8(r.label));
    EXPECT_EQ(w->GetFont().GetPointSize(), r.points) << r.name;
  }
  auto* heading = dynamic_cast<wxTextCtrl*>(child(&d, wxT("ID_TEXTCTRL1")));
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(heading->GetValue(), wxT("Chose Domain!"));
  EXPECT_FALSE(heading->IsEnabled());
  EXPECT_EQ(heading->GetFont().GetPointSize(), 11);
  EXPECT_EQ(child(&d, wxT("ID_BUTTON1"))->GetBackgroundColour(), wxColour(149, 250, 143));
  EXPECT_EQ(child(&d, wxT("ID_BUTTON12"))->GetForegroundColour(), wxColour(195, 10, 10));
  EXPECT_EQ(child(&d, wxT("ID_BUTTON12"))->GetBackgroundColour(), wxColour(255, 224, 254));
  wxListBox* l = lines_of(&d);
  EXPECT_EQ(l->GetFont().GetPointSize(), 7);
  // Nothing is selected at the start, so Ok pressed at once has no line to return.
  EXPECT_EQ(l->GetSelection(), wxNOT_FOUND);
  const wxArrayString shown = l->GetStrings();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], wxT("p256r1      256 bit group order"));
  EXPECT_EQ(shown[1], wxT("small      16 bit group order"));
  EXPECT_EQ(shown[2], wxT("other      16 bit group order"));
}

TEST_F(selector, OnTheScreen) {
  DomainSelector d(nullptr);
  const wxImage shot = shoot(d, "DomainSelector.png");
  ASSERT_TRUE(shot.IsOk());
  const wxColour ok = colour_at(shot, d, "ID_BUTTON1");
  // The button's colour is set as 149, 250, 143. Drawing may shift it a little, hence the margin
  // of 30, and the bound on blue rules out a white or light grey surface, whose green would be
  // high as well.
  EXPECT_NEAR(ok.Green(), 250, 30);
  EXPECT_LT(ok.Blue(), 200);
}

// Ok and a double click end with the selected line, 0 or higher. A result of -1 means no line was
// chosen, and -2 asks the caller to show the editor again because the order may have changed.
// Sorting ascending gives small, other, p256r1, as the two ties keep their places.
TEST_F(selector, Results) {
  const struct {
    const char* what;
    int line;
    const char* button;  // nullptr: double click; "close": the close box
    int result;
    std::vector<std::string> order;
  } cases[] = {
      {"Ok on a line", 1, "ID_BUTTON1", 1, {"p256r1", "small", "other"}},
      {"Ok without selection", -1, "ID_BUTTON1", -1, {"p256r1", "small", "other"}},
      {"double click", 2, nullptr, 2, {"p256r1", "small", "other"}},
      {"sort ascending", -1, "ID_BUTTON4", -2, {"small", "other", "p256r1"}},
      {"sort descending", -1, "ID_BUTTON5", -2, {"p256r1", "small", "other"}},
      {"move to top", 2, "ID_BUTTON6", -2, {"other", "p256r1", "small"}},
      {"move to bottom without selection", -1, "ID_BUTTON8", -2, {"p256r1", "small", "other"}},
      {"close box", 0, "close", wxID_CANCEL, {"p256r1", "small", "other"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    list().clear();
    // The dialog works on the session's own list, so each case needs it refilled; otherwise a sort
    // or a move would carry over into the next row.
    fill({ell_domain(), small_curve(), small_curve("other")});
    DomainSelector d(nullptr);
    // For a double click and for the close box this step is replaced below, so it never runs with
    // a null or made-up button name.
    step act = select_and_click(&d, c.line, c.button ? c.button : "");
    if (!c.button) {
      // A double click is sent as an event carrying the line number, since there is no button to
      // press. The references it captures stay valid because the modal run ends within the same
      // pass.
      act = [&d, &c] {
        lines_of(&d)->SetSelection(c.line);
        wxCommandEvent ev(wxEVT_LISTBOX_DCLICK, DomainSelector::ID_LISTBOX1);
        ev.SetEventObject(lines_of(&d));
        ev.SetInt(c.line);
        lines_of(&d)->GetEventHandler()->ProcessEvent(ev);
      };
    } else if (std::string(c.button) == "close") {
      act = [&d] { close_box(&d); };
    }
    EXPECT_EQ(run_modal(d, {act}), c.result);
    EXPECT_EQ(names(list()), c.order);
  }
}

TEST_F(selector, ButtonsThatKeepItOpen) {
  DomainSelector d(nullptr);
  // The answers are queued beforehand, because the modal run does not return to the test between
  // the steps.
  said.answer_file(wxString());  // the import chooser cancelled
  said.answer_box(wxOK);
  EXPECT_EQ(run_modal(d, {select_and_click(&d, 1, "ID_BUTTON3"),
                          [&d] { EXPECT_EQ(lines_of(&d)->GetCount(), 2u); },
                          select_and_click(&d, 1, "ID_BUTTON9"),
                          select_and_click(&d, 1, "ID_BUTTON10"),
                          select_and_click(&d, 1, "ID_BUTTON13"),
                          select_and_click(&d, -1, "ID_BUTTON7"),
                          select_and_click(&d, 0, "ID_BUTTON12"),
                          [&d] { EXPECT_TRUE(d.IsModal()); },
                          select_and_click(&d, 0, "ID_BUTTON1")}),
            0);
  EXPECT_EQ(names(list()), (std::vector<std::string>{"p256r1", "other"}));
  EXPECT_EQ(session::current_domain().name, wxT("other"));
  EXPECT_TRUE(ward::test::exists(dir.file("tray/other.els")));
  EXPECT_TRUE(said.saw(wxT("Domain Name:   other")));
  EXPECT_TRUE(mac_valid());
}

TEST_F(selector, ImportThatAddsEndsForRedisplay) {
  ellipse_list file;
  file.add(small_curve("peer"), 0);
  ASSERT_TRUE(file.write_file(dir.wxfile("tray/peer.els")));
  said.answer_file(dir.wxfile("tray/peer.els"));
  DomainSelector d(nullptr);
  // An import that added something ends the dialog with -2, unlike the cancelled one above, so the
  // list is built anew with its fourth entry.
  EXPECT_EQ(run_modal(d, {select_and_click(&d, -1, "ID_BUTTON7")}), -2);
  EXPECT_EQ(list().size(), 4);
}

TEST_F(selector, ExitDiscardsAndResetsTheDefault) {
  ASSERT_TRUE(list().write_file(ward::keys::stored_list_path()));
  ASSERT_TRUE(ward::keys::make_list_permanent());
  // Gives the session a default other than p256r1, so the check at the end can see it being reset.
  session::current_domain().assign(small_curve());
  int raised = 0;
  ward::domain_alert_scope alert{[&](wxWindow*) {
    ++raised;
    return 0;
  }};
  DomainSelector d(nullptr);
  // The deletion touches only the session's list. Exit then reads the stored three back, and the
  // dialog ends with -1, the same value as Ok without a selection.
  EXPECT_EQ(run_modal(d, {select_and_click(&d, 0, "ID_BUTTON3"),
                          select_and_click(&d, -1, "ID_BUTTON2")}),
            -1);
  EXPECT_EQ(names(list()), (std::vector<std::string>{"p256r1", "small", "other"}));
  EXPECT_EQ(session::current_domain().name, wxT("p256r1"));
  EXPECT_EQ(raised, 0);  // the MAC held
}

}  // namespace
