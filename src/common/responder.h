// The one seam under every message, question, chooser, progress display and
// busy notice.  The GUI installs a responder that shows windows; tests install
// a scripted one.  Without an installed responder the console form is used.
#pragma once

#include <functional>
#include <memory>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "common/seam_scope.h"

namespace ward {

// File chooser style bits; the values are the toolkit's wxFD_* values.
enum : long {
  fd_open = 0x0001,
  fd_save = 0x0002,
  fd_overwrite_prompt = 0x0004,
  fd_file_must_exist = 0x0010,
  fd_multiple = 0x0020,
};

// A running progress display.  update() returns false when the user aborted.
class progress_notice {
 public:
  virtual ~progress_notice();
  virtual bool update(int value, const wxString& message = wxString()) = 0;
};

// A busy notice ("wait please"); it goes away when destroyed.
class busy_notice {
 public:
  virtual ~busy_notice();
};

class responder {
 public:
  virtual ~responder();
  // Timed message window (show_message); the seconds are passed as given.
  virtual int message(const wxString& text, int seconds) = 0;
  // "News:" box (info_box).
  virtual int info(const wxString& text) = 0;
  // The toolkit's message box with caption and style bits (wxYES_NO, wxOK,
  // wxCANCEL, icons); returns wxYES, wxNO, wxOK or wxCANCEL.
  virtual int message_box(const wxString& text, const wxString& caption, long style) = 0;
  // Yes/no question; 1 or 0.
  virtual int ask(const wxString& question) = 0;
  // Text input; 1 with answer filled, or 0 with answer emptied.
  virtual int input(const wxString& prompt, wxString& answer, bool masked) = 0;
  // The toolkit's password entry dialog under caption, masked and with no
  // time limit; 1 with answer filled, or 0 with answer emptied.  By default
  // the masked text input.
  virtual int password(const wxString& message, const wxString& caption, wxString& answer);
  // File chooser (style: wxFD_OPEN, wxFD_SAVE, ...); empty when cancelled.
  virtual wxString choose_file(const wxString& message, const wxString& default_dir,
                               const wxString& default_file, const wxString& wildcard,
                               long style) = 0;
  // Several files; false when cancelled.
  virtual bool choose_files(const wxString& message, const wxString& default_dir,
                            const wxString& wildcard, wxArrayString& paths) = 0;
  // Directory chooser; empty when cancelled.
  virtual wxString choose_dir(const wxString& message, const wxString& default_path,
                              long style) = 0;
  // Progress display from 0 to maximum.
  virtual std::unique_ptr<progress_notice> progress(const wxString& title,
                                                    const wxString& message, int maximum,
                                                    long style) = 0;
  virtual std::unique_ptr<busy_notice> busy(const wxString& text) = 0;

  // A long run behind its progress display, as one cancel_run (common/cancel.h).
  // The GUI form runs work on a worker thread while the GUI thread shows the
  // display and every window the worker asks for, the worker waiting for
  // each answer; the other forms run work here.
  virtual void run_long(const std::function<void()>& work);
  // f where windows live (the GUI thread), the caller waiting: for the
  // callbacks of a long run that show a dialog or read one.
  virtual void on_window_thread(const std::function<void()>& f);
};

// The overrides of every responder, declared once for the classes that
// implement them all.
#define WARD_RESPONDER_OVERRIDES                                                               \
  int message(const wxString& text, int seconds) override;                                     \
  int info(const wxString& text) override;                                                     \
  int message_box(const wxString& text, const wxString& caption, long style) override;         \
  int ask(const wxString& question) override;                                                  \
  int input(const wxString& prompt, wxString& answer, bool masked) override;                   \
  wxString choose_file(const wxString& message, const wxString& default_dir,                   \
                       const wxString& default_file, const wxString& wildcard, long style)     \
      override;                                                                                \
  bool choose_files(const wxString& message, const wxString& default_dir,                      \
                    const wxString& wildcard, wxArrayString& paths) override;                  \
  wxString choose_dir(const wxString& message, const wxString& default_path, long style)       \
      override;                                                                                \
  std::unique_ptr<progress_notice> progress(const wxString& title, const wxString& message,    \
                                            int maximum, long style) override;                 \
  std::unique_ptr<busy_notice> busy(const wxString& text) override;

// The responder in force (the console one when none is installed).
responder& current_responder();

// f's result, f run where windows live (responder::on_window_thread).
template <class F>
auto on_window_thread(F f) {
  decltype(f()) r{};
  current_responder().on_window_thread([&] { r = f(); });
  return r;
}
// Installs r (not owned); nullptr restores the console responder.  Returns
// the responder installed before (nullptr: the console one).
responder* set_responder(responder* r);

// Installs a responder for the life of the scope, then the one before again.
using responder_scope = seam_scope<responder*, set_responder>;

// Console form: texts go to standard output in the locale's encoding with no
// line break added; questions are answered "no", choosers are cancelled.
class console_responder : public responder {
 public:
  WARD_RESPONDER_OVERRIDES
};

// Shows nothing and answers as the console form does (questions "no",
// choosers cancelled): for runs nobody watches, such as the fuzz targets.
class silent_responder : public console_responder {
 public:
  int message(const wxString& text, int seconds) override;
  int info(const wxString& text) override;
  int message_box(const wxString& text, const wxString& caption, long style) override;
  int ask(const wxString& question) override;
  int input(const wxString& prompt, wxString& answer, bool masked) override;
};

// Writes text to standard output in the locale's multibyte encoding, no line
// break; an unencodable text is written as the empty string.
void console_write(const wxString& text);

}  // namespace ward
