// Helpers of the GnuPG tests: the test child, a clock that moves by itself
// at every reading, and a scripted passphrase asker.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <wx/arrstr.h>

#include "common/clock.h"
#include "gnupg/gpg_channel.h"
#include "gnupg/gpg_process.h"
#include "support/hex.h"

namespace ward::test {

// The test child with its actions (tests/gnupg/test_child.cpp).
inline gnupg::gpg_command child(std::initializer_list<const char*> actions) {
  gnupg::gpg_command c(wxString::FromUTF8(WARD_TEST_CHILD));
  for (const char* a : actions) c.arg(wxString::FromUTF8(a));
  return c;
}

inline std::string hex_of_utf8(const wxString& s) {
  const wxScopedCharBuffer b = s.utf8_str();
  return hex(std::string(b.data(), b.length()));
}

inline std::vector<std::string> strings(const wxArrayString& a) {
  std::vector<std::string> v;
  for (const wxString& s : a) v.push_back(s.utf8_string());
  return v;
}

// Every reading of the time moves it on by step_ms: a child that never ends
// meets its bound after a few passes, without anybody waiting.
class stepping_clock : public clock_source {
 public:
  explicit stepping_clock(int64_t step_ms) : step_(step_ms) {}
  int64_t now_ms() override { return now_ += step_; }
  std::time_t wall_time() override { return 1700000000 + static_cast<std::time_t>(now_ / 1000); }
  std::unique_ptr<timer_backend> make_timer(std::function<void()> f) override {
    return timers_.make_timer(std::move(f));
  }

 private:
  int64_t now_ = 0;
  int64_t step_;
  manual_clock timers_;
  clock_scope in_force_{this};
};

// Answers passphrase requests from a script and keeps the prompts.
class scripted_asker {
 public:
  scripted_asker()
      : scope_([this](const wxString& prompt, wxString& answer) { return ask(prompt, answer); }) {}
  void answer(const wxString& text, gnupg::pw_outcome how = gnupg::pw_outcome::submitted) {
    script_.emplace_back(text, how);
  }
  // Runs while the request is open (a user who takes long).
  std::function<void()> while_open;
  std::vector<wxString> prompts;

 private:
  gnupg::pw_outcome ask(const wxString& prompt, wxString& answer) {
    prompts.push_back(prompt);
    if (while_open) while_open();
    if (script_.empty()) {
      ADD_FAILURE() << "unexpected passphrase request: " << prompt.utf8_string();
      return gnupg::pw_outcome::closed;
    }
    auto next = script_.front();
    script_.pop_front();
    if (next.second != gnupg::pw_outcome::closed) answer = next.first;
    return next.second;
  }
  std::deque<std::pair<wxString, gnupg::pw_outcome>> script_;
  gnupg::asker_scope scope_;
};

}  // namespace ward::test
