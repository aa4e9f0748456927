// The GUI responder: reports from worker threads reach the GUI thread in
// order, questions and choices from workers get the negative answer,
// questions and choosers stand on the dialog that asks, the choosers leave
// the desktop's recently-used list alone, and progress dialogs and busy
// notices are real windows.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <functional>
#include <thread>

#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/progdlg.h>
#include <wx/textdlg.h>
#include <wx/textctrl.h>

#include "common/cancel.h"
#include "common/clock.h"
#include "common/ui/AskDialog.h"
#include "common/ui/AskInput.h"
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

// What a question or chooser window showed of itself before it was closed.
struct asked {
  wxWindow* parent = nullptr;
  long style = 0;
  bool shown = false;
};

template <class T>
step answer_with(modal_watch& watch, asked& seen, int code) {
  return [&watch, &seen, code]() -> bool {
    T* w = watch.innermost<T>();
    if (!w) return false;
    seen = {w->GetParent(), w->GetWindowStyleFlag(), true};
    w->EndModal(code);
    return true;
  };
}

TEST_F(GuiResponder, QuestionsAndChoosersStandOnTheAskingDialog) {
  ward::responder& r = ward::current_responder();
  modal_watch watch;
  wxString answer;
  wxArrayString paths;
  const struct {
    const char* kind;
    std::function<void()> ask;
    std::function<step(modal_watch&, asked&)> answer;
    long style;  // bits the window must carry
  } rows[] = {
      {"question", [&] { EXPECT_EQ(r.ask(wxT("go on?")), 0); },
       [](modal_watch& m, asked& a) { return answer_with<AskDialog>(m, a, 0); }, 0},
      {"input", [&] { EXPECT_EQ(r.input(wxT("word:"), answer, false), 0); },
       [](modal_watch& m, asked& a) { return answer_with<AskInput>(m, a, 0); }, 0},
      {"file", [&] { EXPECT_TRUE(r.choose_file(wxT("one"), wxString(), wxString(), wxT("*"), ward::fd_open).empty()); },
       [](modal_watch& m, asked& a) { return answer_with<wxFileDialog>(m, a, wxID_CANCEL); }, wxFD_OPEN},
      {"files", [&] { EXPECT_FALSE(r.choose_files(wxT("several"), wxString(), wxT("*"), paths)); },
       [](modal_watch& m, asked& a) { return answer_with<wxFileDialog>(m, a, wxID_CANCEL); },
       wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST},
      {"folder", [&] { EXPECT_TRUE(r.choose_dir(wxT("folder"), wxString(), 0).empty()); },
       [](modal_watch& m, asked& a) { return answer_with<wxDirDialog>(m, a, wxID_CANCEL); }, 0},
      {"password", [&] { EXPECT_EQ(r.password(wxT("pass:"), wxT("cap"), answer), 0); },
       [](modal_watch& m, asked& a) { return answer_with<wxPasswordEntryDialog>(m, a, wxID_CANCEL); },
       0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.kind);
    // Asked from a dialog inside a dialog, then from the outer one again.
    // A step that waits for an earlier one runs once that step's window
    // has let go of its loop.
    wxDialog outer(nullptr, wxID_ANY, wxT("outer"));
    wxDialog inner(&outer, wxID_ANY, wxT("inner"));
    int returned = 0;  // steps whose modal windows have closed
    auto after = [&](int n, std::function<void()> act) {
      return [&returned, n, act]() -> bool {
        if (returned < n) return false;
        act();
        ++returned;
        return true;
      };
    };
    asked from_inner, from_outer;
    run_modal(outer, {after(0, [&] { inner.ShowModal(); }), after(0, row.ask),
                      row.answer(watch, from_inner), after(1, [&] { inner.EndModal(0); }),
                      after(3, row.ask), row.answer(watch, from_outer),
                      after(4, [&] { outer.EndModal(0); })});
    ASSERT_TRUE(from_inner.shown);
    ASSERT_TRUE(from_outer.shown);
    EXPECT_EQ(from_inner.parent, &inner);
    EXPECT_EQ(from_outer.parent, &outer);
    EXPECT_EQ(from_inner.style & row.style, row.style);
  }
  EXPECT_EQ(gui.asking_window(), nullptr);
}

// GTK's file choosers add each chosen file to recently-used.xbel through its
// recent-files manager; under this responder the manager takes nothing.  The
// test programs keep that file in a folder of their own (XDG_DATA_HOME).
TEST_F(GuiResponder, ChoicesStayOutOfTheRecentlyUsedList) {
  using get_fn = void (*)(void*, const char*, ...);
  using settings_fn = void* (*)();
  using manager_fn = void* (*)();
  struct recent_data {  // GtkRecentData
    char *display_name, *description, *mime_type, *app_name, *app_exec;
    char** groups;
    int is_private;
  };
  using add_fn = int (*)(void*, const char*, const recent_data*);
  using has_fn = int (*)(void*, const char*);
  auto get = reinterpret_cast<get_fn>(dlsym(RTLD_DEFAULT, "g_object_get"));
  auto settings = reinterpret_cast<settings_fn>(dlsym(RTLD_DEFAULT, "gtk_settings_get_default"));
  auto manager = reinterpret_cast<manager_fn>(dlsym(RTLD_DEFAULT, "gtk_recent_manager_get_default"));
  auto add = reinterpret_cast<add_fn>(dlsym(RTLD_DEFAULT, "gtk_recent_manager_add_full"));
  auto has = reinterpret_cast<has_fn>(dlsym(RTLD_DEFAULT, "gtk_recent_manager_has_item"));
  ASSERT_TRUE(get && settings && manager && add && has);
  int enabled = 1;
  get(settings(), "gtk-recent-files-enabled", &enabled, static_cast<const char*>(nullptr));
  EXPECT_EQ(enabled, 0);
  // What the file chooser hands the manager for a chosen file.
  char mime[] = "text/plain", app[] = "wardlight", exec[] = "wardlight %u";
  const recent_data chosen{nullptr, nullptr, mime, app, exec, nullptr, 0};
  const char* uri = "file:///tmp/ward-chosen-document.txt";
  add(manager(), uri, &chosen);
  EXPECT_FALSE(has(manager(), uri));
}

// The import's password question is the toolkit's password dialog,
// captioned "Passphrase Dialog", masked and with no time limit.  Before, it
// was the 90-second question.  Kept as passphrase_dialog.png in
// $WARD_SCREENSHOTS.
TEST_F(GuiResponder, ThePassphraseDialog) {
  wxString answer;
  int result = -1;
  wxImage shot, before;
  run_with([&] { result = ask_passphrase(wxT("Give private key export passwd!"), answer); },
           {[&]() -> bool {
              wxPasswordEntryDialog* d = find_top<wxPasswordEntryDialog>();
              if (!d || !d->IsModal()) return false;
              EXPECT_EQ(d->GetTitle(), wxT("Passphrase Dialog"));
              EXPECT_EQ(d->GetValue(), wxString());
              wxTextCtrl* field = nullptr;
              for (wxWindow* w : d->GetChildren())
                if (auto* t = dynamic_cast<wxTextCtrl*>(w)) field = t;
              if (!field) {
                ADD_FAILURE() << "no text field";
                d->EndModal(wxID_CANCEL);
                return true;
              }
              EXPECT_TRUE(field->HasFlag(wxTE_PASSWORD));
              field->ChangeValue(wxT("pass word"));
              d->Raise();
              return true;
            },
            [&]() -> bool {
              wxPasswordEntryDialog* d = find_top<wxPasswordEntryDialog>();
              if (!d) return false;
              clock.advance(3600);  // no time limit
              before = shot;
              shot = grab_screen(d->GetScreenRect());
              const bool settled =
                  !shot.IsOk() ||
                  (before.IsOk() && before.GetSize() == shot.GetSize() &&
                   std::memcmp(before.GetData(), shot.GetData(),
                               size_t(shot.GetWidth()) * shot.GetHeight() * 3) == 0);
              if (!settled) return false;
              EXPECT_TRUE(d->IsModal());
              wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);  // as the OK button
              d->GetEventHandler()->ProcessEvent(ok);
              return true;
            }});
  EXPECT_EQ(result, 1);
  EXPECT_EQ(answer, wxT("pass word"));
  if (const char* dir = std::getenv("WARD_SCREENSHOTS"))
    if (shot.IsOk())
      shot.SaveFile(wxString::FromUTF8(dir) + wxT("/passphrase_dialog.png"), wxBITMAP_TYPE_PNG);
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

namespace {

// The progress display of a run: its Cancel, Escape and its close box each
// raise the cancel request, which the next update reports.  Before, the
// display had no Cancel and Escape and the close box did nothing.
TEST_F(GuiResponder, CancelEscapeAndTheCloseBoxStopARun) {
  // A closed display raises the application's top window, which must not be
  // an earlier test's busy notice waiting to be deleted.
  wxTheApp->ProcessIdle();
  const struct {
    const char* way;
    std::function<void(wxDialog*)> act;
  } ways[] = {
      {"Cancel",
       [](wxDialog* d) {
         wxWindow* b = d->FindWindow(wxID_CANCEL);
         wxCommandEvent ev(wxEVT_BUTTON, wxID_CANCEL);
         ev.SetEventObject(b);
         b->GetEventHandler()->ProcessEvent(ev);
       }},
      {"Escape",
       [](wxDialog* d) {
         wxKeyEvent k(wxEVT_CHAR_HOOK);
         k.m_keyCode = WXK_ESCAPE;
         k.SetEventObject(d);
         d->GetEventHandler()->ProcessEvent(k);
       }},
      {"close box", [](wxDialog* d) { close_box(d); }},
  };
  for (const auto& w : ways) {
    SCOPED_TRACE(w.way);
    const ward::cancel_run run;
    auto p = ward::current_responder().progress(wxT("Enciphering Progress"), wxT("m"), 100, 0);
    wxGenericProgressDialog* d = find_top<wxGenericProgressDialog>();
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->FindWindow(wxID_CANCEL), nullptr);
    EXPECT_TRUE(p->update(10));
    EXPECT_FALSE(ward::cancel_requested());
    w.act(d);
    wxTheApp->ProcessPendingEvents();
    EXPECT_FALSE(p->update(20));
    EXPECT_TRUE(ward::cancel_requested());
    EXPECT_TRUE(ward::cancel_point());  // the engine stops at its next chunk
  }
  EXPECT_FALSE(ward::cancel_requested());  // a request ends with its run
  {
    // Outside a run there is nothing to stop: no Cancel.
    auto p = ward::current_responder().progress(wxT("Key preparation"), wxT("m"), 100, 0);
    wxGenericProgressDialog* d = find_top<wxGenericProgressDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->FindWindow(wxID_CANCEL), nullptr);
  }
  wxTheApp->ProcessPendingEvents();
}

}  // namespace

namespace {

// A long run: the work runs on a worker while the GUI thread shows its
// progress display and its question; Cancel on the display reaches the
// worker at once; the run ends when the work does.
TEST_F(GuiResponder, ALongRunAsksFromItsWorkerAndStopsOnCancel) {
  modal_watch watch;
  const std::thread::id gui_thread = std::this_thread::get_id();
  std::thread::id worked_on;
  int answer = -1;
  bool stopped = false;
  bool shown_on_gui = false;
  run_with(
      [&] {
        gui.run_long([&] {
          worked_on = std::this_thread::get_id();
          auto p = ward::current_responder().progress(wxT("Enciphering Progress"), wxT("m"), 100, 0);
          EXPECT_TRUE(p->update(10));
          answer = ask_yes_no(wxT("go on?"));
          while (!ward::cancel_requested()) std::this_thread::yield();  // Cancel, below
          stopped = ward::cancel_point() && !p->update(20);
        });
      },
      {[&]() -> bool {
         AskDialog* d = watch.innermost<AskDialog>();
         if (!d) return false;
         shown_on_gui = find_top<wxGenericProgressDialog>() != nullptr;
         d->EndModal(1);
         return true;
       },
       on<wxGenericProgressDialog>([](wxGenericProgressDialog* d) {
         wxWindow* b = d->FindWindow(wxID_CANCEL);
         wxCommandEvent ev(wxEVT_BUTTON, wxID_CANCEL);
         ev.SetEventObject(b);
         b->GetEventHandler()->ProcessEvent(ev);
       })});
  EXPECT_NE(worked_on, gui_thread);
  EXPECT_NE(worked_on, std::thread::id());
  EXPECT_TRUE(shown_on_gui);
  EXPECT_EQ(answer, 1);
  EXPECT_TRUE(stopped);
  EXPECT_FALSE(ward::cancel_requested());
  EXPECT_EQ(gui.queued(), 0u);
  wxTheApp->ProcessPendingEvents();
}

}  // namespace
