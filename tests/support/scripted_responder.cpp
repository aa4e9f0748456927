/*
 * Stands in for the user: a dialog call is first written to the log and then answered, by a value
 * the test has queued or by a fixed result. Answers leave their queue from the front, so a test
 * queues them in the order the code will ask. When a queue is empty the call reports a test
 * failure and returns the answer of a cancelled dialog, so the code under test runs on to its end.
 * Log and queues share one mutex that is not recursive, which is why record() has to return before
 * an answering method takes the lock.
 */
#include "support/scripted_responder.h"

#include <gtest/gtest.h>

namespace ward::test {

namespace {
// Writes later updates into the log of the responder that opened it. The pointer is not owned, so
// the notice must not outlive that responder.
class recorded_progress : public progress_notice {
 public:
  explicit recorded_progress(scripted_responder* r) : r_(r) {}
  bool update(int value, const wxString& message) override {
    shown s;
    s.kind = "progress";
    s.text = message;
    // The opening entry holds the maximum in this field and the updates hold the value: opened
    // with 100 and moved to 40, a notice leaves two "progress" entries, 100 and 40.
    s.seconds = value;
    r_->record(s);
    return true;
  }

 private:
  scripted_responder* r_;
};
class recorded_busy : public busy_notice {};
}  // namespace

void scripted_responder::record(const shown& s) {
  std::lock_guard<std::mutex> hold(lock_);
  log_.push_back(s);
}

std::vector<shown> scripted_responder::log() const {
  std::lock_guard<std::mutex> hold(lock_);
  // Returns a copy made under the lock, so the caller can walk it while other threads go on
  // recording.
  return log_;
}

std::vector<wxString> scripted_responder::texts(const std::string& kind) const {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<wxString> out;
  for (auto& s : log_)
    if (s.kind == kind) out.push_back(s.text);
  return out;
}

bool scripted_responder::saw(const wxString& needle) const {
  std::lock_guard<std::mutex> hold(lock_);
  // Message boxes are searched as well; questions, prompts and choosers are not, and have to be
  // looked up through texts().
  for (auto& s : log_)
    if ((s.kind == "message" || s.kind == "info" || s.kind == "box") && s.text.Contains(needle))
      return true;
  return false;
}

void scripted_responder::clear() {
  std::lock_guard<std::mutex> hold(lock_);
  // Only the log is emptied; unused answers and the result set for messages stay.
  log_.clear();
}

size_t scripted_responder::pending() const {
  std::lock_guard<std::mutex> hold(lock_);
  return asks_.size() + boxes_.size() + inputs_.size() + files_.size() + dirs_.size() +
         multi_.size();
}

// The result is one standing value rather than a queue, so each message gets the same answer until
// the test sets another.
int scripted_responder::message(const wxString& text, int seconds) {
  record({"message", text, seconds, false, {}, {}});
  return message_result_;
}

int scripted_responder::info(const wxString& text) {
  record({"info", text, 0, false, {}, {}});
  return 1;
}

int scripted_responder::message_box(const wxString& text, const wxString& caption, long style) {
  record({"box", text, static_cast<int>(style), false, {}, caption});
  // Taken only after record() has released the same mutex; locking before that call would
  // deadlock.
  std::lock_guard<std::mutex> hold(lock_);
  if (boxes_.empty()) {
    ADD_FAILURE() << "unexpected message box: " << text.utf8_str().data();
    // ADD_FAILURE marks the test as failed without leaving the function, so a return value is
    // still needed.
    return wxCANCEL;
  }
  int r = boxes_.front();
  boxes_.pop_front();
  return r;
}

int scripted_responder::ask(const wxString& question) {
  record({"ask", question, 0, false, {}, {}});
  std::lock_guard<std::mutex> hold(lock_);
  if (asks_.empty()) {
    ADD_FAILURE() << "unexpected question: " << question.utf8_str().data();
    return 0;
  }
  int r = asks_.front();
  asks_.pop_front();
  return r;
}

int scripted_responder::input(const wxString& prompt, wxString& answer, bool masked) {
  record({"input", prompt, 0, masked, {}, {}});
  return next_input(prompt, answer);
}

// Serves plain and masked prompts from one queue, so their answers must be queued in the order in
// which both kinds appear.
int scripted_responder::next_input(const wxString& prompt, wxString& answer) {
  std::lock_guard<std::mutex> hold(lock_);
  if (inputs_.empty()) {
    ADD_FAILURE() << "unexpected prompt: " << prompt.utf8_str().data();
    answer.clear();
    return 0;
  }
  auto a = inputs_.front();
  inputs_.pop_front();
  // The text is handed over only with result 1: a scripted {"abc", 0} returns 0 and empties the
  // answer.
  answer = a.second == 1 ? a.first : wxString();
  return a.second;
}

int scripted_responder::password(const wxString& message, const wxString& caption,
                                 wxString& answer) {
  record({"password", message, 0, true, {}, caption});
  return next_input(message, answer);
}

wxString scripted_responder::choose_file(const wxString& message, const wxString& default_dir,
                                         const wxString&, const wxString& wildcard, long) {
  // The wildcard is kept as the detail; the proposed file name and the style are not recorded.
  record({"file", message, 0, false, default_dir, wildcard});
  std::lock_guard<std::mutex> hold(lock_);
  if (files_.empty()) {
    ADD_FAILURE() << "unexpected file chooser: " << message.utf8_str().data();
    return wxString();
  }
  // A scripted empty path is returned like a cancelled chooser, without failing the test.
  wxString r = files_.front();
  files_.pop_front();
  return r;
}

bool scripted_responder::choose_files(const wxString& message, const wxString& default_dir,
                                      const wxString& wildcard, wxArrayString& paths) {
  record({"files", message, 0, false, default_dir, wildcard});
  std::lock_guard<std::mutex> hold(lock_);
  if (multi_.empty()) {
    ADD_FAILURE() << "unexpected multi-file chooser: " << message.utf8_str().data();
    paths.clear();
    return false;
  }
  paths = multi_.front();
  multi_.pop_front();
  // A scripted empty list counts as cancelled.
  return !paths.empty();
}

wxString scripted_responder::choose_dir(const wxString& message, const wxString& default_path,
                                        long) {
  record({"dir", message, 0, false, default_path, {}});
  std::lock_guard<std::mutex> hold(lock_);
  if (dirs_.empty()) {
    ADD_FAILURE() << "unexpected directory chooser: " << message.utf8_str().data();
    return wxString();
  }
  wxString r = dirs_.front();
  dirs_.pop_front();
  return r;
}

std::unique_ptr<progress_notice> scripted_responder::progress(const wxString& title,
                                                              const wxString&, int maximum,
                                                              long) {
  record({"progress", title, maximum, false, {}, {}});
  return std::make_unique<recorded_progress>(this);
}

std::unique_ptr<busy_notice> scripted_responder::busy(const wxString& text) {
  record({"busy", text, 0, false, {}, {}});
  return std::make_unique<recorded_busy>();
}

}  // namespace ward::test
