// The responder that shows windows: the timed message, the "News:" box, the
// toolkit's message box, the question and input dialogs, the file and
// directory choosers, progress dialogs and busy notices.
//
// Reports raised on a worker thread never touch the toolkit there: they are
// queued and shown in order on the GUI thread (CallAfter); the worker does not
// wait.  Questions and choices from a worker get the negative answer.
#pragma once

#include <memory>

#include "common/responder.h"

namespace ward {

struct report_queue;

class gui_responder : public responder {
 public:
  gui_responder();
  ~gui_responder() override;

  int message(const wxString& text, int seconds) override;
  int info(const wxString& text) override;
  int message_box(const wxString& text, const wxString& caption, long style) override;
  int ask(const wxString& question) override;
  int input(const wxString& prompt, wxString& answer, bool masked) override;
  wxString choose_file(const wxString& message, const wxString& default_dir,
                       const wxString& default_file, const wxString& wildcard,
                       long style) override;
  bool choose_files(const wxString& message, const wxString& default_dir,
                    const wxString& wildcard, wxArrayString& paths) override;
  wxString choose_dir(const wxString& message, const wxString& default_path,
                      long style) override;
  std::unique_ptr<progress_notice> progress(const wxString& title, const wxString& message,
                                            int maximum, long style) override;
  std::unique_ptr<busy_notice> busy(const wxString& text) override;

  // Reports queued by workers and not yet shown.
  size_t queued() const;

 private:
  std::shared_ptr<report_queue> queue_;
};

}  // namespace ward
