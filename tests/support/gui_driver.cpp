/*
 * Feeds a list of steps into the wx event loop as pending calls, so that they act on dialogs while
 * ShowModal blocks the caller. The driver owns a shared state to which the queued calls hold only
 * weak pointers; run_modal and run_with put a driver around the blocking call and then check how
 * many steps ran. The input helpers hand events straight to a window's handler, and shoot uses the
 * same steps to wait for a painted dialog. main starts and ends the toolkit by hand around the
 * test run.
 */
#include "support/gui_driver.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/textctrl.h>

namespace ward::test {

struct driver::state {
  std::vector<step> steps;
  size_t next = 0;
  bool finished = false;

  // Tries in a row that found a step not ready; a success or giving up sets it back to 0.
  int retries = 0;
  static constexpr int kMaxRetries = 100000;

  // A queued call carries the value from when it was posted and does nothing if this has moved on,
  // which is how a posted turn is cancelled.
  int generation = 0;
  std::weak_ptr<state> self;
  bool idle_bound = false;

  void retry_when_idle() {
    if (idle_bound) return;
    idle_bound = true;
    wxTheApp->Bind(wxEVT_IDLE, &state::on_idle, this);
  }
  // Unbinds itself first, so one binding gives one new turn, posted with the current generation.
  // Skip lets the toolkit's own idle work go on.
  void on_idle(wxIdleEvent& ev) {
    ev.Skip();
    wxTheApp->Unbind(wxEVT_IDLE, &state::on_idle, this);
    idle_bound = false;
    if (auto s = self.lock()) queue(s);
  }
  // The binding holds a raw this, so it must not outlive the state.
  ~state() {
    if (idle_bound) wxTheApp->Unbind(wxEVT_IDLE, &state::on_idle, this);
  }

  static void queue(const std::shared_ptr<state>& s) {
    if (s->next >= s->steps.size()) return;
    std::weak_ptr<state> weak = s;
    const int ticket = s->generation;
    wxTheApp->CallAfter([weak, ticket] {
      auto s = weak.lock();
      if (!s || s->finished || ticket != s->generation || s->next >= s->steps.size()) return;
      // The next turn is posted before current runs, because current may block in a nested modal
      // loop that has to find it. If step 0 opens a dialog, next is already 1 and the turn for
      // step 1 is waiting when that dialog's loop starts.
      const size_t idx = s->next++;
      std::function<bool()> current = s->steps[idx].run;
      queue(s);
      if (current()) {
        s->retries = 0;
      } else if (++s->retries < kMaxRetries) {
        // Not ready: try again after the loop has handled its other events
        // (a queued call would run in the same pass and never let go).
        s->next = idx;
        ++s->generation;  // the turn queued above is void
        s->retry_when_idle();
      } else {
        // next stays past this step and the turn posted above is still valid, so the later steps
        // go on.
        ADD_FAILURE() << "step " << idx << " never became ready";
        s->retries = 0;
      }
    });
  }
};

driver::driver(std::vector<step> steps)
    : state_(std::make_shared<state>()), total_(static_cast<int>(steps.size())) {
  state_->steps = std::move(steps);
  // Weak, so that the state does not keep itself alive; on_idle needs it to get a shared pointer
  // for queue.
  state_->self = state_;
  state::queue(state_);
}

driver::~driver() {
  state_->finished = true;
  wxTheApp->ProcessPendingEvents();  // drops what is left
}

// Counts the steps taken up, a running one included; a step that was not ready was set back and
// does not count.
int driver::ran() const { return static_cast<int>(state_->next); }

int run_modal(wxDialog& d, std::vector<step> steps) {
  wxWeakRef<wxDialog> dlg(&d);
  // This guard is posted before the last given step runs. If that step opened a modal window of
  // its own, the guard would run inside it and find d still open, so such a step must not come
  // last.
  steps.push_back([dlg] {
    if (dlg && dlg->IsModal()) {
      ADD_FAILURE() << "dialog still open after the last step";
      dlg->EndModal(-99);
    }
  });
  driver drv(std::move(steps));
  int r = d.ShowModal();
  // The total includes the guard, which need not run: with two given steps it is 3, and 2 are
  // enough.
  EXPECT_GE(drv.ran(), drv.total() - 1) << "the dialog ended before every step ran";
  return r;
}

void run_with(const std::function<void()>& f, std::vector<step> steps) {
  driver drv(std::move(steps));
  f();
  EXPECT_EQ(drv.ran(), drv.total()) << "not every step ran";
}

wxWindow* child(wxWindow* top, const wxString& name) {
  // A null top is caught here because FindWindowByName would then search all windows of the
  // program.
  wxWindow* w = top ? wxWindow::FindWindowByName(name, top) : nullptr;
  EXPECT_NE(w, nullptr) << "no window named " << name.utf8_string();
  return w;
}

// Runs the handlers before it returns, with no mouse involved. As a command event it also travels
// up to the parents, so a handler bound on the dialog sees it.
void click(wxWindow* top, const wxString& name) {
  wxWindow* w = child(top, name);
  if (!w) return;
  wxCommandEvent ev(wxEVT_BUTTON, w->GetId());
  ev.SetEventObject(w);
  w->GetEventHandler()->ProcessEvent(ev);
}

void press_enter(wxWindow* top, const wxString& name) {
  wxTextCtrl* t = dynamic_cast<wxTextCtrl*>(child(top, name));
  if (!t) return;
  wxCommandEvent ev(wxEVT_TEXT_ENTER, t->GetId());
  ev.SetEventObject(t);
  ev.SetString(t->GetValue());
  t->GetEventHandler()->ProcessEvent(ev);
}

void press_escape(wxWindow* top) {
  if (!top) return;
  wxKeyEvent ev(wxEVT_CHAR_HOOK);
  ev.m_keyCode = WXK_ESCAPE;
  ev.SetEventObject(top);
  top->GetEventHandler()->ProcessEvent(ev);
}

void close_box(wxWindow* top) {
  // Close sends a close event that a handler may veto, so the window can still be open afterwards.
  if (top) top->Close();
}

int shown_windows() {
  int n = 0;
  for (wxWindow* w : wxTopLevelWindows) n += w->IsShown() ? 1 : 0;
  return n;
}

wxImage grab_screen(const wxRect& r) {
  using root_fn = void* (*)();
  using grab_fn = void* (*)(void*, int, int, int, int);
  using pixels_fn = unsigned char* (*)(void*);
  using int_fn = int (*)(void*);
  using unref_fn = void (*)(void*);
  // Looked up at run time among the libraries already loaded, so no GDK headers are needed; one
  // missing name gives an invalid image.
  auto root = reinterpret_cast<root_fn>(dlsym(RTLD_DEFAULT, "gdk_get_default_root_window"));
  auto grab = reinterpret_cast<grab_fn>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_from_window"));
  auto pixels = reinterpret_cast<pixels_fn>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_pixels"));
  auto stride = reinterpret_cast<int_fn>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_rowstride"));
  auto channels = reinterpret_cast<int_fn>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_n_channels"));
  auto unref = reinterpret_cast<unref_fn>(dlsym(RTLD_DEFAULT, "g_object_unref"));
  if (!root || !grab || !pixels || !stride || !channels || !unref) return wxImage();
  void* pb = grab(root(), r.x, r.y, r.width, r.height);
  if (!pb) return wxImage();
  wxImage img(r.width, r.height);
  const unsigned char* p = pixels(pb);
  const int rs = stride(pb), nc = channels(pb);
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x) {
      // Rows can be padded, so y steps by the stride: with stride 16 and 3 channels, pixel (2, 1)
      // starts at byte 22. A fourth channel is passed over.
      const unsigned char* q = p + y * rs + x * nc;
      img.SetRGB(x, y, q[0], q[1], q[2]);
    }
  unref(pb);
  return img;
}

wxImage shoot(wxDialog& d, const char* file) {
  wxImage shot, before;
  run_modal(d, {[&]() -> bool {
                  d.Raise();
                  wxRect r = d.GetScreenRect();
                  before = shot;
                  shot = grab_screen(r);
                  // Waiting would not help an unreadable screen; true moves on to the step that
                  // ends the dialog.
                  if (!shot.IsOk()) return true;
                  // drawn once most of nine points spread over the window are
                  // not the root's black (one point may fall on black text)
                  int lit = 0;
                  for (int i = 1; i <= 3; ++i)
                    for (int j = 1; j <= 3; ++j) {
                      const int x = r.width * i / 4, y = r.height * j / 4;
                      // The comparison comes last, so each point adds 0 or 1, and five of the nine
                      // must be lit.
                      lit += shot.GetRed(x, y) + shot.GetGreen(x, y) + shot.GetBlue(x, y) > 0;
                    }
                  if (lit <= 4) return false;
                  // and settled: the same picture twice (a late paint or
                  // layout pass would leave parts white or in the old place)
                  const size_t n = size_t(shot.GetWidth()) * size_t(shot.GetHeight()) * 3;
                  // The first grab has nothing to compare with, so at least two are taken. The
                  // sizes must match before memcmp reads both buffers.
                  return before.IsOk() && before.GetSize() == shot.GetSize() &&
                         std::memcmp(before.GetData(), shot.GetData(), n) == 0;
                },
                [&] { d.EndModal(0); }});
  if (const char* dir = std::getenv("WARD_SCREENSHOTS"))
    shot.SaveFile(wxString::FromUTF8(dir) + wxT("/") + wxString::FromUTF8(file),
                  wxBITMAP_TYPE_PNG);
  return shot;
}

wxColour colour_at(const wxImage& shot, wxDialog& d, const char* name) {
  const wxRect c = child(&d, wxString::FromUTF8(name))->GetScreenRect();
  // From screen to picture coordinates: a child at (130, 250), 30 high, in a dialog at (100, 200)
  // gives (36, 65). The dialog must stand where it stood for the shot.
  const wxPoint p = c.GetPosition() - d.GetScreenPosition() + wxPoint(6, c.height / 2);
  return wxColour(shot.GetRed(p.x, p.y), shot.GetGreen(p.x, p.y), shot.GetBlue(p.x, p.y));
}

}  // namespace ward::test

namespace {

// A toolkit assertion fails the running test; the toolkit's own handler
// would open a modal alert that nobody answers, and the test would hang.
void fail_on_assert(const wxString& file, int line, const wxString& func, const wxString& cond,
                    const wxString& msg) {
  ADD_FAILURE_AT(file.utf8_str(), line)
      << "toolkit assertion \"" << cond.utf8_string() << "\" in " << func.utf8_string() << ": "
      << msg.utf8_string();
}

}  // namespace

// The GUI tests run inside a plain application object.  The toolkit's
// user data (the recently-used list among it) goes to a folder of the run's
// own, removed at the end.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  setenv("GSETTINGS_BACKEND", "memory", 0);  // the file choosers keep no settings
  std::string data_home =
      (std::filesystem::temp_directory_path() / "ward-gui-data-XXXXXX").string();
  const bool own_data_home = mkdtemp(&data_home[0]) != nullptr;
  // Set before the toolkit starts, since GLib keeps the data folder it first looks up.
  if (own_data_home) setenv("XDG_DATA_HOME", data_home.c_str(), 1);
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "cannot start the toolkit (no display?)\n");
    return 1;
  }
  wxInitAllImageHandlers();
  wxSetAssertHandler(fail_on_assert);
  int r = RUN_ALL_TESTS();
  wxEntryCleanup();
  if (own_data_home) std::filesystem::remove_all(data_home);
  return r;
}
