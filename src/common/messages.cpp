/*
 * Routes messages and questions from the program to whichever responder is installed, or to the
 * console one when none is. The global functions at the end are the entry points; they translate
 * narrow strings, call the current responder and narrow the answers to input prompts down to 1 or
 * 0. The console and silent responders never wait for a user: they answer questions with a refusal
 * and choosers with nothing.
 */
#include "common/messages.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include <wx/strconv.h>
#include <wx/translation.h>

#include "common/cancel.h"
#include "common/responder.h"

unsigned char gui_ready = 1;
wxString secrets_dir = wxT("x_secrets");

wxString set_secrets_dir(wxString dir) {
  std::swap(secrets_dir, dir);
  return dir;
}

wxString tr(const char* text) { return wxGetTranslation(wxString::FromUTF8(text)); }
wxString tr(const wxString& text) { return wxGetTranslation(text); }

namespace ward {

progress_notice::~progress_notice() = default;
busy_notice::~busy_notice() = default;
responder::~responder() = default;

// By default a password prompt is a masked input without its title; a responder with a dialog of
// its own can override this.
int responder::password(const wxString& message, const wxString&, wxString& answer) {
  return input(message, answer, true);
}

void responder::run_long(const std::function<void()>& work) {
  const cancel_run run;
  work();
}

// By default the work runs at once on the calling thread.
void responder::on_window_thread(const std::function<void()>& f) { f(); }

namespace {
console_responder console;
// Not owned: whoever installs a responder keeps it alive until another one, or null, takes its
// place.
responder* installed = nullptr;
std::mutex console_lock;

class null_progress : public progress_notice {
 public:
  // Returning true lets the work go on, as nobody is there to cancel it.
  bool update(int, const wxString&) override { return true; }
};
class null_busy : public busy_notice {};
}  // namespace

responder& current_responder() { return installed ? *installed : console; }
responder* set_responder(responder* r) {
  responder* previous = installed;
  installed = r;
  return previous;
}

void console_write(const wxString& text) {
  // Held through the flush, so texts from several threads do not mix.
  std::lock_guard<std::mutex> hold(console_lock);
  wxCharBuffer mb = text.mb_str(wxConvLibc);
  const char* s = mb.data();
  // The text is passed as an argument, so a percent sign in it is printed as it stands. Text that
  // cannot be converted to the locale prints as nothing, and a null pointer never reaches printf.
  std::printf("%s", (s && (mb.length() > 0 || text.empty())) ? s : "");
  std::fflush(stdout);
}

int console_responder::message(const wxString& text, int) {
  console_write(text);
  return 1;
}
int console_responder::info(const wxString& text) {
  console_write(text);
  return 1;
}
int console_responder::message_box(const wxString& text, const wxString&, long style) {
  console_write(text);
  // Tested first, so a box offering both yes/no and cancel is answered with wxNO; a box with
  // neither gets wxOK.
  if (style & wxYES_NO) return wxNO;
  if (style & wxCANCEL) return wxCANCEL;
  return wxOK;
}
int console_responder::ask(const wxString& question) {
  console_write(question);
  return 0;
}
int console_responder::input(const wxString& prompt, wxString& answer, bool) {
  console_write(prompt);
  // Cleared so that text the caller had in answer cannot pass for a reply.
  answer.clear();
  return 0;
}
wxString console_responder::choose_file(const wxString&, const wxString&, const wxString&,
                                        const wxString&, long) {
  return wxString();
}
bool console_responder::choose_files(const wxString&, const wxString&, const wxString&,
                                     wxArrayString& paths) {
  paths.clear();
  return false;
}
wxString console_responder::choose_dir(const wxString&, const wxString&, long) {
  return wxString();
}
std::unique_ptr<progress_notice> console_responder::progress(const wxString&, const wxString&,
                                                             int, long) {
  return std::make_unique<null_progress>();
}
std::unique_ptr<busy_notice> console_responder::busy(const wxString&) {
  return std::make_unique<null_busy>();
}

int silent_responder::message(const wxString&, int) { return 1; }
int silent_responder::info(const wxString&) { return 1; }
int silent_responder::message_box(const wxString&, const wxString&, long style) {
  if (style & wxYES_NO) return wxNO;
  if (style & wxCANCEL) return wxCANCEL;
  return wxOK;
}
int silent_responder::ask(const wxString&) { return 0; }
int silent_responder::input(const wxString&, wxString& answer, bool) {
  answer.clear();
  return 0;
}

}  // namespace ward

int show_message(const wxString& text, int seconds) {
  // Without a GUI the text goes straight to stdout, even when a responder is installed; the asking
  // functions below do not look at gui_ready.
  if (!gui_ready) {
    ward::console_write(text);
    return 1;
  }
  return ward::current_responder().message(text, seconds);
}

int plain_box(const wxString& text) {
  return ward::current_responder().message_box(text, tr("Message"), wxOK | wxCENTRE);
}

int info_box(const wxString& text) {
  if (!gui_ready) {
    ward::console_write(text);
    return 1;
  }
  ward::current_responder().info(text);
  return 1;
}

int info_box(const char* text) { return info_box(tr(text)); }

int show_message(const char* text, int seconds) { return show_message(tr(text), seconds); }

int ask_yes_no(const wxString& question) { return ward::current_responder().ask(question); }

int ask_input(const wxString& prompt, wxString& answer, bool masked) {
  int r = ward::current_responder().input(prompt, answer, masked);
  // Anything but 1 counts as no answer: a responder that returns 2 with text filled in gives the
  // caller 0 and an empty string.
  if (r != 1) answer.clear();
  return r == 1 ? 1 : 0;
}

int ask_passphrase(const wxString& message, wxString& answer) {
  int r = ward::current_responder().password(message, tr("Passphrase Dialog"), answer);
  // As in ask_input, a passphrase typed before the dialog was dismissed is not handed to the
  // caller.
  if (r != 1) answer.clear();
  return r == 1 ? 1 : 0;
}
