// The prime finder under a display: its cells in two columns, each button
// on its fields, lines joined, an aborted search, the ways out and a
// screenshot.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/messages.h"
#include "support/gui_driver.h"
#include "support/scripted_responder.h"
#include "tools/ui/get_prime.h"
#include "tool_cells.h"

using namespace ward::test;
using namespace tools_test;

namespace {

// Null when the child is missing or of another class, which would stop a test at its first use.
wxCheckBox* box(wxWindow* d) { return dynamic_cast<wxCheckBox*>(child(d, wxT("ID_CHECKBOX1"))); }

class PrimeDialog : public testing::Test {
 protected:
  void SetUp() override { gui_ready = 1; }
  // Runs after the test body has destroyed its dialogs, so it catches windows that the code under
  // test left open.
  void TearDown() override { EXPECT_EQ(shown_windows(), 0) << "a window stayed open"; }
  scripted_responder ui;
};

TEST_F(PrimeDialog, CellsAndFirstState) {
  get_prime d(nullptr);
  EXPECT_EQ(d.GetTitle(), wxString());
  EXPECT_EQ(dynamic_cast<wxStaticText*>(child(&d, wxT("ID_STATICTEXT1")))->GetLabel(),
            wxT("Produce a large Prime"));
  EXPECT_EQ(value(&d, "ID_TEXTCTRL1"), wxT("-"));
  EXPECT_EQ(value(&d, "ID_TEXTCTRL2"), wxT("-"));
  EXPECT_EQ(value(&d, "ID_TEXTCTRL3"), wxT("10"));
  EXPECT_TRUE(text(&d, "ID_TEXTCTRL1")->IsMultiLine());
  EXPECT_TRUE(text(&d, "ID_TEXTCTRL2")->IsMultiLine());
  // Only the two number fields can hold line breaks, which is why joining lines is tested on those
  // and not on the byte count.
  EXPECT_FALSE(text(&d, "ID_TEXTCTRL3")->IsMultiLine());
  EXPECT_FALSE(box(&d)->GetValue());
  EXPECT_EQ(box(&d)->GetLabel(), wxT("only 3 mod 4"));
  // two columns, row by row
  d.Layout();
  // Each pair is the left and right cell of one row, from top to bottom; the checks compare a row
  // with the one before it, so the order matters.
  const char* rows[][2] = {{"ID_BUTTON2", "ID_STATICTEXT1"},   {"ID_STATICTEXT2", "ID_TEXTCTRL1"},
                           {"ID_STATICTEXT3", "ID_TEXTCTRL2"}, {"ID_BUTTON5", "ID_BUTTON6"},
                           {"ID_BUTTON1", "ID_TEXTCTRL3"},     {"ID_BUTTON3", "ID_BUTTON4"}};
  const auto at = [&](const char* name) { return child(&d, wxString::FromUTF8(name))->GetRect(); };
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i][0]);
    EXPECT_LT(at(rows[i][0]).GetRight(), at(rows[i][1]).GetLeft());
    // A shared left edge is what makes the right-hand cells a column, whatever their widths.
    EXPECT_EQ(at(rows[i][1]).GetLeft(), at("ID_TEXTCTRL1").GetLeft());
    if (i > 0) {
      EXPECT_GT(at(rows[i][0]).GetTop(), at(rows[i - 1][0]).GetBottom());
    }
  }
  // The check box has no partner on the left: it stands in the right column below the last row.
  EXPECT_EQ(at("ID_CHECKBOX1").GetLeft(), at("ID_TEXTCTRL1").GetLeft());
  EXPECT_GT(at("ID_CHECKBOX1").GetTop(), at("ID_BUTTON4").GetBottom());
}

TEST_F(PrimeDialog, ButtonsOnTheirFields) {
  // The first two rows convert: hex 1f is 31 and decimal 255 is ff. A count of 0 bytes gives 1.
  // From hex 10, which is 16, the next prime is 17, or 11 in hex. From 24 with the box ticked, 29
  // is passed over because it leaves 1 when divided by 4, and 31 leaves 3.
  const struct {
    const char* button;
    const char* hex;
    const char* decimal;
    const char* bytes;
    bool ticked;
    const char* hex_after;
    const char* decimal_after;
  } presses[] = {
      {"ID_BUTTON5", "1\nF", "-", "10", false, "1f", "31"},  // lines joined
      {"ID_BUTTON6", "-", "2\n55", "10", false, "ff", "255"},
      {"ID_BUTTON1", "-", "-", "0", false, "01", "1"},
      {"ID_BUTTON3", "10", "-", "10", false, "11", "17"},
      {"ID_BUTTON4", "-", "24", "10", true, "1f", "31"},
  };
  get_prime d(nullptr);
  for (const auto& p : presses) {
    SCOPED_TRACE(p.button);
    // All fields and the tick are set before each press, so the rows do not depend on one another
    // although they share a dialog.
    text(&d, "ID_TEXTCTRL1")->SetValue(wxString::FromUTF8(p.hex));
    text(&d, "ID_TEXTCTRL2")->SetValue(wxString::FromUTF8(p.decimal));
    text(&d, "ID_TEXTCTRL3")->SetValue(wxString::FromUTF8(p.bytes));
    box(&d)->SetValue(p.ticked);
    click(&d, wxString::FromUTF8(p.button));
    EXPECT_EQ(value(&d, "ID_TEXTCTRL1"), wxString::FromUTF8(p.hex_after));
    EXPECT_EQ(value(&d, "ID_TEXTCTRL2"), wxString::FromUTF8(p.decimal_after));
  }
}

// 402 odd candidates from 90874329411495 to the next prime: "Ok" on the
// progress message at 400 ends the search and writes no result.
TEST_F(PrimeDialog, OkOnTheProgressMessageAborts) {
  get_prime d(nullptr);
  text(&d, "ID_TEXTCTRL1")->SetValue(wxT("52a6541fafa7"));
  text(&d, "ID_TEXTCTRL2")->SetValue(wxT("-"));
  // Stands for every message from here on, so "Aborting search" gets the same answer as the
  // progress message.
  ui.message_result(1);
  click(&d, wxT("ID_BUTTON3"));
  EXPECT_EQ(ui.texts("message"),
            (std::vector<wxString>{wxT("No prime found yet\nafter 400 attempts."),
                                   wxT("Aborting search")}));
  EXPECT_EQ(value(&d, "ID_TEXTCTRL1"), wxT("52a6541fafa7"));
  // The "-" has given way to the start value in decimal, while the hex field keeps what was typed:
  // the start is written out, but no prime.
  EXPECT_EQ(value(&d, "ID_TEXTCTRL2"), wxT("90874329411495"));
}

TEST_F(PrimeDialog, ExitAndCloseBox) {
  // The first value comes from the button, the second from the close box. The cast makes both
  // pairs the same type, as wxID_CANCEL is an enumerator.
  EXPECT_EQ(button_and_close_box<get_prime>(wxT("ID_BUTTON2")),
            std::make_pair(0, static_cast<int>(wxID_CANCEL)));
}

TEST_F(PrimeDialog, Screenshot) {
  get_prime d(nullptr);
  // The prime that the search from 52a6541fafa7 would reach, 802 further on, entered directly so
  // that no search runs.
  text(&d, "ID_TEXTCTRL1")->SetValue(wxT("52a6541fb2c9"));
  text(&d, "ID_TEXTCTRL2")->SetValue(wxT("90874329412297"));
  const wxImage shot = shoot(d, "get_prime.png");
  ASSERT_TRUE(shot.IsOk());
  // Equal sizes show that the whole window was captured and nothing was cut off.
  EXPECT_EQ(shot.GetWidth(), d.GetScreenRect().width);
  EXPECT_EQ(shot.GetHeight(), d.GetScreenRect().height);
}

}  // namespace
