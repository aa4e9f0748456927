// A responder for tests: records every text it is shown and answers every
// question, prompt and choice from a script.  A question with no scripted
// answer fails the test.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "common/responder.h"

namespace ward::test {

struct shown {
  std::string kind;  // "message", "info", "box", "ask", "input", "password", "file", "files", "dir", "progress", "busy"
  wxString text;     // the text, prompt or title
  int seconds = 0;   // show_message seconds; progress value; box style
  bool masked = false;
  wxString folder;   // the start folder of a chooser
  wxString detail;   // a chooser's wildcard, a box's or password dialog's caption
};

class scripted_responder : public responder {
 public:
  // Installed for its lifetime; the responder before comes back after it.
  scripted_responder() = default;

  // Scripted answers, consumed in order per kind.
  void answer_ask(int result) { asks_.push_back(result); }
  void answer_box(int result) { boxes_.push_back(result); }
  void answer_input(const wxString& text, int result = 1) { inputs_.push_back({text, result}); }
  // The password dialog takes its answers from the same queue as the input.
  void answer_file(const wxString& path) { files_.push_back(path); }
  void answer_files(const wxArrayString& paths) { multi_.push_back(paths); }
  void answer_dir(const wxString& path) { dirs_.push_back(path); }
  // Result of show_message (default 0: the timer closed it).
  void message_result(int r) { message_result_ = r; }

  std::vector<shown> log() const;
  // Texts of one kind, in order.
  std::vector<wxString> texts(const std::string& kind) const;
  // True when some message or info text contains needle.
  bool saw(const wxString& needle) const;
  void clear();
  // Answers still unused.
  size_t pending() const;

  WARD_RESPONDER_OVERRIDES
  int password(const wxString& message, const wxString& caption, wxString& answer) override;

  void record(const shown& s);

 private:
  // The next scripted input answer (the password dialog's too).
  int next_input(const wxString& prompt, wxString& answer);

  mutable std::mutex lock_;
  std::vector<shown> log_;
  std::deque<int> asks_, boxes_;
  std::deque<std::pair<wxString, int>> inputs_;
  std::deque<wxString> files_, dirs_;
  std::deque<wxArrayString> multi_;
  int message_result_ = 0;
  responder_scope installed_{this};
};

}  // namespace ward::test
