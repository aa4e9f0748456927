// The responder that shows windows: the timed message, the "News:" box, the
// toolkit's message box, the question and input dialogs, the file and
// directory choosers, progress dialogs and busy notices.
//
// Reports raised on a worker thread never touch the toolkit there: they are
// queued and shown in order on the GUI thread (CallAfter); the worker does not
// wait.  Questions and choices from a worker get the negative answer.
//
// The worker of a long run (run_long) is the exception: everything it asks
// for, progress display included, is shown on the GUI thread while it waits,
// as if it ran there; the GUI thread meanwhile runs an event loop of its own
// with every other window disabled.
//
// Questions, inputs, message boxes and choosers are parented to the asking
// window: the innermost modal dialog on screen (none: the toolkit's choice,
// the main window).  The choosers add nothing to the desktop's
// recently-used list.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "common/responder.h"

class wxWindow;

namespace ward {

struct report_queue;

class gui_responder : public responder {
 public:
  gui_responder();
  ~gui_responder() override;

  WARD_RESPONDER_OVERRIDES
  int password(const wxString& message, const wxString& caption, wxString& answer) override;
  void run_long(const std::function<void()>& work) override;
  void on_window_thread(const std::function<void()>& f) override;

  // Reports queued by workers and not yet shown.
  size_t queued() const;
  // The parent of the next question or chooser (nullptr: none on screen).
  wxWindow* asking_window() const;

 private:
  class modal_stack;
  // True on the worker of the long run in force.
  bool on_run_worker() const;
  std::atomic<std::thread::id> worker_{};
  bool running_ = false;  // GUI thread only
  std::shared_ptr<report_queue> queue_;
  std::unique_ptr<modal_stack> modal_;
};

}  // namespace ward
