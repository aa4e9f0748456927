/*
 * Checks the two routes of a message, chosen by the global gui_ready: standard output when it is
 * 0, the responder in force when it is 1. Each test sets the flag under a guard and reads the
 * scripted responder's log to see what reached it.
 */
#include <gtest/gtest.h>

#include "common/messages.h"
#include "common/responder.h"
#include "support/scripted_responder.h"

namespace {

// Restores the flag in its destructor, so a test that returns early from a failed ASSERT does not
// pass its setting on.
struct gui_flag_guard {
  unsigned char saved = gui_ready;
  ~gui_flag_guard() { gui_ready = saved; }
};

TEST(ConsoleForm, WritesExactlyTheTextAndReturnsOne) {
  gui_flag_guard g;
  gui_ready = 0;
  ward::test::scripted_responder r;  // must not be asked while gui_ready is clear
  testing::internal::CaptureStdout();
  EXPECT_EQ(show_message(wxT("line one\nline two"), 5), 1);
  EXPECT_EQ(info_box(wxT("news")), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "line one\nline twonews");
  EXPECT_TRUE(r.log().empty());
}

TEST(Responder, RecordsMessagesAndAnswersQuestions) {
  gui_flag_guard g;
  gui_ready = 1;
  ward::test::scripted_responder r;
  r.answer_ask(1);
  r.answer_input(wxT("secret"), 1);
  r.answer_input(wxT("ignored"), 0);
  EXPECT_EQ(show_message(wxT("hello"), 3), 0);
  EXPECT_EQ(info_box(wxT("box")), 1);
  EXPECT_EQ(ask_yes_no(wxT("go on?")), 1);
  wxString a = wxT("proposal");
  EXPECT_EQ(ask_input(wxT("password:"), a, true), 1);
  EXPECT_EQ(a, wxT("secret"));
  EXPECT_EQ(ask_input(wxT("again:"), a), 0);
  // A refused input clears the text: neither the earlier "secret" nor the scripted "ignored"
  // remains.
  EXPECT_TRUE(a.empty());
  auto log = r.log();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0].kind, "message");
  EXPECT_EQ(log[0].seconds, 3);
  EXPECT_EQ(log[1].kind, "info");
  EXPECT_TRUE(log[3].masked);
  EXPECT_FALSE(log[4].masked);
  EXPECT_EQ(r.pending(), 0u);
}

}  // namespace
