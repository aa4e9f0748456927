// The hash tool under a display: its cells and first state, "Make Hash"
// with the field and the choice, the file chooser, drops, the ways out and
// a screenshot.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dnd.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/clock.h"
#include "common/messages.h"
#include "common/ui/gui_responder.h"
#include "common/ui/thrower.h"
#include "session/process_state.h"
#include "support/gui_driver.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"
#include "tools/ui/makehash.h"
#include "tool_cells.h"

using namespace ward::test;
using namespace tools_test;

namespace {

class HashDialog : public testing::Test {
 protected:
  void SetUp() override {
    gui_ready = 1;
    ::sign_work_path = wxT("/before");
    ::docpath = dir.wx();
  }
  void TearDown() override {
    ::sign_work_path.clear();
    EXPECT_EQ(shown_windows(), 0) << "a window stayed open";
  }
  temp_dir dir;
  scripted_responder ui;
};

TEST_F(HashDialog, CellsAndFirstState) {
  makehash d(nullptr);
  EXPECT_EQ(dynamic_cast<wxStaticText*>(child(&d, wxT("ID_STATICTEXT1")))->GetLabel(),
            wxT("Calculate Hash Value and write it to File"));
  EXPECT_EQ(value(&d, "ID_TEXTCTRL1"), wxT("-"));
  EXPECT_EQ(value(&d, "ID_TEXTCTRL2"), wxT("-"));
  EXPECT_TRUE(text(&d, "ID_TEXTCTRL2")->IsMultiLine());
  ASSERT_EQ(choice(&d)->GetCount(), 17u);
  EXPECT_EQ(choice(&d)->GetSelection(), 3);
  EXPECT_EQ(choice(&d)->GetStringSelection(), wxT("skein(SHA3-Finalist 1024 bit)"));
  EXPECT_EQ(choice(&d)->GetString(0), wxT("sha256(256 bit)"));
  EXPECT_EQ(choice(&d)->GetString(16), wxT("Vorta_b(4096 bit,2 Paths)"));
  EXPECT_EQ(child(&d, wxT("ID_BUTTON2"))->GetBackgroundColour(), wxColour(243, 206, 206));
  EXPECT_EQ(child(&d, wxT("ID_BUTTON3"))->GetBackgroundColour(), wxColour(203, 213, 242));
  // three columns: exit, heading, make hash; label, file field, select; an
  // empty cell, the explanation, the choice's label; label, hash field, choice
  d.Layout();
  const auto left = [&](const char* name) {
    return child(&d, wxString::FromUTF8(name))->GetPosition().x;
  };
  const auto top = [&](const char* name) {
    return child(&d, wxString::FromUTF8(name))->GetPosition().y;
  };
  EXPECT_EQ(left("ID_STATICTEXT1"), left("ID_TEXTCTRL1"));
  EXPECT_EQ(left("ID_STATICTEXT3"), left("ID_TEXTCTRL2"));
  EXPECT_EQ(left("ID_BUTTON3"), left("ID_BUTTON1"));
  EXPECT_EQ(left("ID_STATICTEXT4"), left("ID_CHOICE1"));
  EXPECT_LT(top("ID_BUTTON3"), top("ID_BUTTON1"));
  EXPECT_LT(top("ID_BUTTON1"), top("ID_STATICTEXT4"));
  EXPECT_LT(top("ID_STATICTEXT4"), top("ID_CHOICE1"));
}

TEST_F(HashDialog, MakeHash) {
  makehash d(nullptr);
  // at once: there is no file "-"
  click(&d, wxT("ID_BUTTON3"));
  EXPECT_EQ(ui.texts("message"),
            std::vector<wxString>{wxT("file to hash does not exist!\nDo Nothing.")});
  EXPECT_EQ(value(&d, "ID_TEXTCTRL2"), wxT("-"));

  write_text(dir.file("abc"), "abc");
  write_bytes(dir.file("empty"), {});
  const struct {
    const char* file;
    int row;
    const char* field;
    const char* written;
  } presses[] = {
      {"abc", 0, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", "abc.sha2"},
      // a failed hash shows no digest
      {"empty", 4, "-", nullptr},
      {"abc", 1,
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c"
       "23a3feebbd454d4423643ce80e2a9ac94fa54ca49f",
       "abc.sha4"},
  };
  for (const auto& p : presses) {
    SCOPED_TRACE(p.file);
    const wxString file = dir.wxfile(p.file);
    text(&d, "ID_TEXTCTRL1")->SetValue(file);
    choice(&d)->SetSelection(p.row);
    click(&d, wxT("ID_BUTTON3"));
    EXPECT_EQ(d.file_name, file);
    EXPECT_EQ(value(&d, "ID_TEXTCTRL2"), wxString::FromUTF8(p.field));
    if (p.written) {
      EXPECT_EQ(read_text(dir.file(p.written)), p.field);
    }
  }
  EXPECT_EQ(list_dir(dir.path()),
            (std::vector<std::string>{"abc", "abc.sha2", "abc.sha4", "empty"}));
  // no row chosen: Vorta_l
  ui.clear();
  choice(&d)->SetSelection(wxNOT_FOUND);
  click(&d, wxT("ID_BUTTON3"));
  EXPECT_TRUE(ui.saw(wxT("defaulting to Vorta_l")));
  EXPECT_TRUE(exists(dir.file("abc.Vorta_l")));
  EXPECT_EQ(value(&d, "ID_TEXTCTRL2").length(), 1024u);
}

// Under the windowed responder the hash runs on the worker of a long run;
// the GUI thread fills the field and shows the completion message.
TEST_F(HashDialog, MakeHashRunsOnAWorker) {
  ward::manual_clock clock;
  const ward::clock_scope clock_in_force{&clock};
  ward::gui_responder gui;
  const ward::responder_scope gui_in_force{&gui};
  makehash d(nullptr);
  write_text(dir.file("abc"), "abc");
  text(&d, "ID_TEXTCTRL1")->SetValue(dir.wxfile("abc"));
  choice(&d)->SetSelection(0);
  wxString field_when_told;
  run_with([&] { click(&d, wxT("ID_BUTTON3")); },
           {on<thrower>([&](thrower* t) {
             field_when_told = value(&d, "ID_TEXTCTRL2");
             t->EndModal(0);
           })});
  const wxString digest = wxT("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(field_when_told, digest);
  EXPECT_EQ(value(&d, "ID_TEXTCTRL2"), digest);
  EXPECT_EQ(read_text(dir.file("abc.sha2")), std::string(digest.utf8_str()));
  EXPECT_EQ(gui.queued(), 0u);
  wxTheApp->ProcessPendingEvents();
}

TEST_F(HashDialog, SelectFileStartsInTheDocumentsFolder) {
  makehash d(nullptr);
  const wxString chosen = dir.wxfile("report.pdf");
  ui.answer_file(chosen);
  click(&d, wxT("ID_BUTTON1"));
  EXPECT_EQ(value(&d, "ID_TEXTCTRL1"), chosen);
  EXPECT_EQ(d.file_name, chosen);
  ASSERT_EQ(ui.log().size(), 1u);
  EXPECT_EQ(ui.log()[0].kind, "file");
  EXPECT_EQ(ui.log()[0].text, wxT("Open a file to hash"));
  EXPECT_EQ(ui.log()[0].folder, dir.wx());
  EXPECT_EQ(::sign_work_path, wxT("/before"));
  // cancelled: the field keeps its text
  ui.answer_file(wxString());
  click(&d, wxT("ID_BUTTON1"));
  EXPECT_EQ(value(&d, "ID_TEXTCTRL1"), chosen);
}

TEST_F(HashDialog, Drops) {
  const std::string sub = dir.file("sub");
  ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
  const std::string f = sub + "/x.txt";
  write_text(f, "x");
  wxArrayString one, two, folder, missing;
  one.Add(wxString::FromUTF8(f.c_str()));
  two.Add(wxString::FromUTF8(f.c_str()));
  two.Add(wxString::FromUTF8(f.c_str()));
  folder.Add(wxString::FromUTF8(sub.c_str()));
  missing.Add(dir.wxfile("gone"));
  const struct {
    const char* what;
    const wxArrayString& files;
    const char* message;
  } rejected[] = {
      {"two files", two, "Can only enter single filename here.\nDrop rejected!"},
      {"a folder", folder, "File does not exist\nDrop rejected!"},
      {"no such file", missing, "File does not exist\nDrop rejected!"},
  };
  makehash d(nullptr);
  for (const auto& r : rejected) {
    SCOPED_TRACE(r.what);
    ui.clear();
    drop(&d, r.files);
    EXPECT_TRUE(ui.saw(wxString::FromUTF8(r.message)));
    EXPECT_EQ(value(&d, "ID_TEXTCTRL1"), wxT("-"));
    EXPECT_EQ(::sign_work_path, wxT("/before"));
  }
  drop(&d, one);
  EXPECT_EQ(value(&d, "ID_TEXTCTRL1"), wxString::FromUTF8(f.c_str()));
  EXPECT_EQ(d.file_name, wxString::FromUTF8(f.c_str()));
  EXPECT_EQ(::sign_work_path, wxString::FromUTF8(sub.c_str()));
}

TEST_F(HashDialog, ExitAndCloseBox) {
  EXPECT_EQ(button_and_close_box<makehash>(wxT("ID_BUTTON2")),
            std::make_pair(0, static_cast<int>(wxID_CANCEL)));
}

TEST_F(HashDialog, Screenshot) {
  makehash d(nullptr);
  text(&d, "ID_TEXTCTRL1")->SetValue(wxT("/home/ann/report.pdf"));
  const wxImage shot = shoot(d, "makehash.png");
  ASSERT_TRUE(shot.IsOk());
  EXPECT_EQ(shot.GetWidth(), d.GetScreenRect().width);
  // the two coloured buttons as drawn
  const wxColour exit = colour_at(shot, d, "ID_BUTTON2");
  EXPECT_GT(exit.Red(), exit.Blue());
  const wxColour make = colour_at(shot, d, "ID_BUTTON3");
  EXPECT_GT(make.Blue(), make.Red());
}

}  // namespace
