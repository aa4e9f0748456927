// The GUI responder: reports from worker threads reach the GUI thread in
// order, questions and choices from workers get the negative answer, and
// progress dialogs and busy notices are real windows.
#include <gtest/gtest.h>

#include <thread>

#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/progdlg.h>
#include <wx/textctrl.h>

#include "common/clock.h"
#include "common/ui/gui_responder.h"
#include "common/messages.h"
#include "common/ui/thrower.h"
#include "support/gui_driver.h"

namespace {

using namespace ward::test;

class GuiResponder : public testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(shown_windows(), 0) << "a window stayed open"; }
  ward::manual_clock clock;
  ward::gui_responder gui;
  ward::clock_scope clock_in_force{&clock};
  ward::responder_scope gui_in_force{&gui};
};

TEST_F(GuiResponder, WorkerReportsAreQueuedAndShownInOrder) {
  int first = -1, second = -1, windows_during = -1;
  std::thread worker([&] {
    first = show_message(wxT("first from worker"), 0);
    second = show_message(wxT("second from worker"), 5);
    windows_during = shown_windows();
  });
  worker.join();
  EXPECT_EQ(first, 0);  // the worker did not wait
  EXPECT_EQ(second, 0);
  EXPECT_EQ(windows_during, 0);
  EXPECT_EQ(gui.queued(), 2u);

  std::vector<wxString> seen;
  std::vector<int> intervals;
  auto take = [&](thrower* t) {
    seen.push_back(
        dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName(wxT("ID_TEXTCTRL1"), t))->GetValue());
    intervals.push_back(t->interval_ms());
  };
  // The queued reports show up inside the next event loop that runs.
  wxDialog host(nullptr, wxID_ANY, wxT("host"));
  run_modal(host, {on<thrower>([&](thrower* t) {
                     take(t);
                     click(t, wxT("ID_BUTTON1"));
                   }),
                   on<thrower>([&](thrower* t) {
                     take(t);
                     clock.advance(5);
                   }),
                   [&]() -> bool {
                     // end the host only once the inner loop has let go
                     for (wxWindow* w : wxTopLevelWindows)
                       if (dynamic_cast<thrower*>(w)) return false;
                     host.EndModal(0);
                     return true;
                   }});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], wxT("first from worker"));
  EXPECT_EQ(seen[1], wxT("second from worker"));
  EXPECT_EQ(intervals[0], 0);
  EXPECT_EQ(intervals[1], 5000);
  EXPECT_EQ(gui.queued(), 0u);
}

// The box texts stay queued here: this test never turns the event loop, and
// the queued call finds the responder gone.
TEST_F(GuiResponder, WorkerQuestionsGetTheNegativeAnswer) {
  int ask = -1, input = -1, yes_no = -1, ok_cancel = -1, windows_during = -1;
  wxString answer = wxT("proposal");
  std::thread worker([&] {
    ask = ask_yes_no(wxT("go on?"));
    input = ask_input(wxT("word:"), answer);
    ward::responder& r = ward::current_responder();
    yes_no = r.message_box(wxT("yes or no"), wxT("cap"), wxYES_NO);
    ok_cancel = r.message_box(wxT("ok or cancel"), wxT("cap"), wxOK | wxCANCEL);
    windows_during = shown_windows();
  });
  worker.join();
  EXPECT_EQ(ask, 0);
  EXPECT_EQ(input, 0);
  EXPECT_TRUE(answer.empty());
  EXPECT_EQ(yes_no, wxNO);
  EXPECT_EQ(ok_cancel, wxCANCEL);
  EXPECT_EQ(windows_during, 0);
  EXPECT_EQ(gui.queued(), 2u);
}

TEST_F(GuiResponder, WorkerChoosersAreCancelled) {
  wxString file = wxT("x"), dir = wxT("x");
  bool files = true;
  wxArrayString paths;
  bool progress_ok = false;
  std::thread worker([&] {
    ward::responder& r = ward::current_responder();
    file = r.choose_file(wxT("file"), wxString(), wxString(), wxString(), wxFD_OPEN);
    files = r.choose_files(wxT("files"), wxString(), wxString(), paths);
    dir = r.choose_dir(wxT("dir"), wxString(), wxDD_DEFAULT_STYLE);
    progress_ok = r.progress(wxT("p"), wxT("m"), 10, 0)->update(3);
    r.busy(wxT("wait"));
  });
  worker.join();
  EXPECT_TRUE(file.empty());
  EXPECT_FALSE(files);
  EXPECT_TRUE(dir.empty());
  EXPECT_TRUE(progress_ok);
  EXPECT_EQ(shown_windows(), 0);
}

TEST_F(GuiResponder, ProgressAndBusyAreWindows) {
  {
    auto p = ward::current_responder().progress(wxT("Hashing"), wxT("file 1"), 10, 0);
    wxGenericProgressDialog* d = find_top<wxGenericProgressDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetTitle(), wxT("Hashing"));
    EXPECT_TRUE(p->update(4, wxT("file 2")));
    EXPECT_EQ(d->GetValue(), 4);
    EXPECT_EQ(d->GetMessage(), wxT("file 2"));
    EXPECT_TRUE(p->update(7));
    EXPECT_EQ(d->GetMessage(), wxT("file 2"));  // an empty text keeps the last one
  }
  {
    int before = shown_windows();
    auto b = ward::current_responder().busy(wxT("Adding file, wait please..."));
    EXPECT_EQ(shown_windows(), before + 1);
  }
  wxTheApp->ProcessPendingEvents();
}

}  // namespace
