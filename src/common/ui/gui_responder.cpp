#include "common/ui/gui_responder.h"

#include <dlfcn.h>

#include <algorithm>
#include <deque>
#include <future>
#include <mutex>
#include <vector>

#include <wx/app.h>
#include <wx/busyinfo.h>
#include <wx/dirdlg.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/textdlg.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include "common/cancel.h"
#include "common/messages.h"
#include "common/secure.h"
#include "common/ui/AskDialog.h"
#include "common/ui/AskInput.h"
#include "common/ui/thrower.h"

namespace ward {

namespace {

// "News:" box: OK button, centred, stay on top, the default icon.
constexpr long kNewsStyle = wxOK | wxCENTRE | wxSTAY_ON_TOP;

enum class report_kind { message, info, box };

struct report {
  report_kind kind;
  wxString text;
  wxString caption;
  long style_or_seconds;
};

int show_thrower(const wxString& text, int seconds) {
  thrower t(nullptr, text, seconds, -1, wxDefaultPosition, wxDefaultSize);
  return t.ShowModal();
}

void show_news(const wxString& text) {
  wxMessageBox(text, tr("News:"), kNewsStyle, nullptr, -1, -1);
}

void show(const report& r) {
  switch (r.kind) {
    case report_kind::message:
      show_thrower(r.text, static_cast<int>(r.style_or_seconds));
      break;
    case report_kind::info:
      show_news(r.text);
      break;
    case report_kind::box:
      wxMessageBox(r.text, r.caption, r.style_or_seconds);
      break;
  }
}

// The progress display of a run that can be stopped has a Cancel; it,
// Escape and the close box raise the cancel request, which the engines read
// at their next chunk.
class dialog_progress : public progress_notice {
 public:
  dialog_progress(const wxString& title, const wxString& message, int maximum, long style)
      : dlg_(title, message, maximum, nullptr,
             (style ? style : (wxPD_APP_MODAL | wxPD_AUTO_HIDE)) |
                 (in_cancel_run() ? wxPD_CAN_ABORT : 0)) {
    if (in_cancel_run()) stop_on_cancel();
  }
  bool update(int value, const wxString& message) override {
    if (!dlg_.Update(value, message)) request_cancel();
    return !cancel_requested();
  }
  // Raised at once: a run on a worker does not wait for the next update.
  void stop_on_cancel() {
    dlg_.Bind(wxEVT_BUTTON, [](wxCommandEvent& e) {
      request_cancel();
      e.Skip();
    }, wxID_CANCEL);
    dlg_.Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent& e) {
      request_cancel();
      e.Skip();
    });
  }

 private:
  wxProgressDialog dlg_;
};

class dialog_busy : public busy_notice {
 public:
  explicit dialog_busy(const wxString& text) : info_(text) {}

 private:
  wxBusyInfo info_;
};

// A notice made for the worker of a long run: it lives on the GUI thread,
// the worker reaches it there, and it goes there.
template <class T>
struct held_on_gui {
  held_on_gui(responder& gui, std::unique_ptr<T> shown) : gui(gui), shown(std::move(shown)) {}
  ~held_on_gui() {
    gui.on_window_thread([this] { shown.reset(); });
  }
  responder& gui;
  std::unique_ptr<T> shown;
};
class marshalled_progress : public progress_notice {
 public:
  marshalled_progress(responder& gui, std::unique_ptr<progress_notice> shown)
      : held_(gui, std::move(shown)) {}
  bool update(int value, const wxString& message) override {
    bool going = true;
    held_.gui.on_window_thread([&] { going = held_.shown->update(value, message); });
    return going;
  }

 private:
  held_on_gui<progress_notice> held_;
};
class marshalled_busy : public busy_notice {
 public:
  marshalled_busy(responder& gui, std::unique_ptr<busy_notice> shown)
      : held_(gui, std::move(shown)) {}

 private:
  held_on_gui<busy_notice> held_;
};

class null_progress : public progress_notice {
 public:
  bool update(int, const wxString&) override { return true; }
};
class null_busy : public busy_notice {};

bool on_gui_thread() { return wxThread::IsMain(); }

// GTK's file choosers add every chosen file to the desktop's recently-used
// list; this process keeps its choices out of it.  The toolkit's settings
// object is reached at run time (no GTK headers are needed for one call).
void keep_choices_out_of_recent_files() {
  using settings_fn = void* (*)();
  using set_fn = void (*)(void*, const char*, ...);
  auto settings = reinterpret_cast<settings_fn>(dlsym(RTLD_DEFAULT, "gtk_settings_get_default"));
  auto set = reinterpret_cast<set_fn>(dlsym(RTLD_DEFAULT, "g_object_set"));
  if (!settings || !set) return;
  if (void* s = settings()) set(s, "gtk-recent-files-enabled", 0, static_cast<const char*>(nullptr));
}

}  // namespace

// The modal dialogs on screen, innermost last: questions and choosers are
// parented to the dialog whose handler asks.
class gui_responder::modal_stack : public wxModalDialogHook {
 public:
  modal_stack() { Register(); }
  ~modal_stack() override { Unregister(); }
  wxWindow* innermost() const { return open_.empty() ? nullptr : open_.back(); }

 protected:
  int Enter(wxDialog* d) override {
    open_.push_back(d);
    return wxID_NONE;
  }
  void Exit(wxDialog* d) override {
    auto at = std::find(open_.rbegin(), open_.rend(), d);
    if (at != open_.rend()) open_.erase(std::next(at).base());
  }

 private:
  std::vector<wxDialog*> open_;
};

// Reports from workers, shown one after the other on the GUI thread.  Shared
// with the queued calls, so it outlives a responder that goes away first.
struct report_queue {
  std::mutex lock;
  std::deque<report> pending;
  bool scheduled = false;  // a drain call is queued
  bool draining = false;   // GUI thread only

  void post(report r) {
    std::shared_ptr<report_queue> self;
    {
      std::lock_guard<std::mutex> hold(lock);
      pending.push_back(std::move(r));
      if (scheduled) return;
      scheduled = true;
    }
    wxAppConsole* app = wxAppConsole::GetInstance();
    if (!app) {
      std::lock_guard<std::mutex> hold(lock);
      scheduled = false;
      return;  // no GUI thread to show it; it stays queued
    }
    std::weak_ptr<report_queue> weak = keep;
    app->CallAfter([weak] {
      if (auto q = weak.lock()) q->drain();
    });
  }

  // Shows every pending report; a drain started inside one of the windows
  // leaves the rest to the outer loop, so the order holds.
  void drain() {
    {
      std::lock_guard<std::mutex> hold(lock);
      scheduled = false;
    }
    if (draining) return;
    draining = true;
    for (;;) {
      report r;
      {
        std::lock_guard<std::mutex> hold(lock);
        if (pending.empty()) break;
        r = std::move(pending.front());
        pending.pop_front();
      }
      show(r);
    }
    draining = false;
  }

  std::weak_ptr<report_queue> keep;
};

gui_responder::gui_responder()
    : queue_(std::make_shared<report_queue>()), modal_(std::make_unique<modal_stack>()) {
  queue_->keep = queue_;
  keep_choices_out_of_recent_files();
}

wxWindow* gui_responder::asking_window() const { return modal_->innermost(); }

gui_responder::~gui_responder() = default;

size_t gui_responder::queued() const {
  std::lock_guard<std::mutex> hold(queue_->lock);
  return queue_->pending.size();
}

int gui_responder::message(const wxString& text, int seconds) {
  if (on_run_worker()) {
    int r = 0;
    on_window_thread([&] { r = message(text, seconds); });
    return r;
  }
  if (!on_gui_thread()) {
    queue_->post({report_kind::message, text, wxString(), seconds});
    return 0;  // as if the window had closed itself
  }
  return show_thrower(text, seconds);
}

int gui_responder::info(const wxString& text) {
  if (on_run_worker()) {
    int r = 0;
    on_window_thread([&] { r = info(text); });
    return r;
  }
  if (!on_gui_thread()) {
    queue_->post({report_kind::info, text, wxString(), 0});
    return 1;
  }
  show_news(text);
  return 1;
}

int gui_responder::message_box(const wxString& text, const wxString& caption, long style) {
  if (on_run_worker()) {
    int r = 0;
    on_window_thread([&] { r = message_box(text, caption, style); });
    return r;
  }
  if (!on_gui_thread()) {
    queue_->post({report_kind::box, text, caption, (style & ~(wxYES_NO | wxCANCEL)) | wxOK});
    if (style & wxYES_NO) return wxNO;
    if (style & wxCANCEL) return wxCANCEL;
    return wxOK;
  }
  return wxMessageBox(text, caption, style, asking_window());
}

int gui_responder::ask(const wxString& question) {
  if (on_run_worker()) {
    int r = 0;
    on_window_thread([&] { r = ask(question); });
    return r;
  }
  if (!on_gui_thread()) return 0;
  AskDialog d(asking_window(), question);
  return d.ShowModal() == 1 ? 1 : 0;
}

int gui_responder::input(const wxString& prompt, wxString& answer, bool masked) {
  if (on_run_worker()) {
    int r = 0;
    on_window_thread([&] { r = input(prompt, answer, masked); });
    return r;
  }
  if (!on_gui_thread()) {
    answer.clear();
    return 0;
  }
  int r;
  {
    AskInput d(asking_window(), prompt, &answer, -1, wxDefaultPosition, wxDefaultSize, masked);
    r = d.ShowModal();
  }
  if (r != 1) {
    answer.clear();
    return 0;
  }
  return 1;
}

// Cancel leaves the answer empty.
int gui_responder::password(const wxString& message, const wxString& caption,
                            wxString& answer) {
  if (on_run_worker()) {
    int r = 0;
    on_window_thread([&] { r = password(message, caption, answer); });
    return r;
  }
  answer.clear();
  if (!on_gui_thread()) return 0;
  wxPasswordEntryDialog d(asking_window(), message, caption, wxEmptyString,
                          wxOK | wxCANCEL | wxCENTRE);
  const bool ok = d.ShowModal() == wxID_OK;
  if (ok) answer = d.GetValue();
  // The toolkit keeps its own copy of the field's text.
  d.SetValue(passphrase_filler);
  return ok ? 1 : 0;
}

wxString gui_responder::choose_file(const wxString& message, const wxString& default_dir,
                                    const wxString& default_file, const wxString& wildcard,
                                    long style) {
  if (on_run_worker()) {
    wxString r;
    on_window_thread([&] { r = choose_file(message, default_dir, default_file, wildcard, style); });
    return r;
  }
  if (!on_gui_thread()) return wxString();
  wxFileDialog d(asking_window(), message, default_dir, default_file,
                 wildcard.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : wildcard,
                 style ? style : static_cast<long>(wxFD_DEFAULT_STYLE));
  if (d.ShowModal() != wxID_OK) return wxString();
  return d.GetPath();
}

bool gui_responder::choose_files(const wxString& message, const wxString& default_dir,
                                 const wxString& wildcard, wxArrayString& paths) {
  if (on_run_worker()) {
    bool r = false;
    on_window_thread([&] { r = choose_files(message, default_dir, wildcard, paths); });
    return r;
  }
  paths.clear();
  if (!on_gui_thread()) return false;
  wxFileDialog d(asking_window(), message, default_dir, wxEmptyString,
                 wildcard.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : wildcard,
                 wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST);
  if (d.ShowModal() != wxID_OK) return false;
  d.GetPaths(paths);
  return !paths.empty();
}

wxString gui_responder::choose_dir(const wxString& message, const wxString& default_path,
                                   long style) {
  if (on_run_worker()) {
    wxString r;
    on_window_thread([&] { r = choose_dir(message, default_path, style); });
    return r;
  }
  if (!on_gui_thread()) return wxString();
  wxDirDialog d(asking_window(), message, default_path, style ? style : wxDD_DEFAULT_STYLE);
  if (d.ShowModal() != wxID_OK) return wxString();
  return d.GetPath();
}

std::unique_ptr<progress_notice> gui_responder::progress(const wxString& title,
                                                         const wxString& message, int maximum,
                                                         long style) {
  if (on_run_worker()) {
    std::unique_ptr<progress_notice> shown;
    on_window_thread([&] { shown = progress(title, message, maximum, style); });
    return std::make_unique<marshalled_progress>(*this, std::move(shown));
  }
  if (!on_gui_thread()) return std::make_unique<null_progress>();
  return std::make_unique<dialog_progress>(title, message, maximum, style);
}

std::unique_ptr<busy_notice> gui_responder::busy(const wxString& text) {
  if (on_run_worker()) {
    std::unique_ptr<busy_notice> shown;
    on_window_thread([&] { shown = busy(text); });
    return std::make_unique<marshalled_busy>(*this, std::move(shown));
  }
  if (!on_gui_thread()) return std::make_unique<null_busy>();
  return std::make_unique<dialog_busy>(text);
}

bool gui_responder::on_run_worker() const {
  return std::this_thread::get_id() == worker_.load();
}

// The worker waits while the GUI thread, which runs the event loop of
// run_long, does f.
void gui_responder::on_window_thread(const std::function<void()>& f) {
  wxAppConsole* app = wxAppConsole::GetInstance();
  if (on_gui_thread() || !on_run_worker() || !app) {
    f();
    return;
  }
  std::promise<void> done;
  app->CallAfter([&] {
    f();
    done.set_value();
  });
  done.get_future().wait();
}

void gui_responder::run_long(const std::function<void()>& work) {
  wxAppConsole* app = wxAppConsole::GetInstance();
  if (!on_gui_thread() || running_ || !app) {
    responder::run_long(work);
    return;
  }
  const cancel_run run;
  running_ = true;
  {
    const wxWindowDisabler callers_wait;
    wxGUIEventLoop loop;
    std::thread worker([&] {
      worker_.store(std::this_thread::get_id());
      work();
      worker_.store(std::thread::id());
      app->CallAfter([&loop] { loop.ScheduleExit(); });
    });
    loop.Run();
    worker.join();
  }
  running_ = false;
}

}  // namespace ward
