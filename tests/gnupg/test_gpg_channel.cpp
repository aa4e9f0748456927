// The passphrase channel with a scripted child and a scripted asker: the
// prompt with its hint, answers on the child's input in order, requests
// after the token, the ways a run is cancelled, and a flooding child.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gnupg/gpg_channel.h"
#include "gnupg/gpg_program.h"
#include "gnupg_test_util.h"
#include "support/gnupg_home.h"
#include "support/test_util.h"

namespace {

using namespace ward::gnupg;

using ward::gnupg::pw_outcome;
using ward::test::child;
using ward::test::hex_of_utf8;
using ward::test::scripted_asker;
using ward::test::strings;
using strs = std::vector<std::string>;

const wxString kHead = wxString::FromUTF8(ward::gnupg::pw_prompt_head);
// The doubled backslash leaves a backslash and an n in the argument; the test child turns them
// into a line feed when it prints the text.
const char* const kHint = "out:[GNUPG:] USERID_HINT 92069973C1AFE0AE Alice <a@example.org>\\n";
const char* const kRequest = "out:[GNUPG:] GET_HIDDEN passphrase.enter\\n";
const char* const kCreated = "out:[GNUPG:] SIG_CREATED D 22 8 00\\n";

// The line the test child writes to standard error for its "line" action: the hex of the UTF-8
// bytes it read, without the line end.
std::string got(const char* answer) { return "got:" + hex_of_utf8(wxString::FromUTF8(answer)); }

// For a USERID_HINT line the prompt shows only the user ID, without the key ID before it. "50%25
// Jo%3A %0Ax" becomes "50% Jo: %0Ax": the percent sign and colon are decoded, but an encoded line
// feed stays as written, so a user ID cannot add a line to the prompt. Other hint lines are shown
// whole, and a later hint replaces an earlier one.
TEST(GpgChannel, PromptCarriesTheLatestHint) {
  const struct {
    const char* name;
    std::vector<const char*> actions;
    wxString prompt;
  } cases[] = {
      // the raw status line stood in the prompt before
      {"hint, then request", {kHint, kRequest, "line", kCreated},
       kHead + wxT("Alice <a@example.org>")},
      {"a user ID with gpg's escapes",
       {"out:[GNUPG:] USERID_HINT 1111 50%25 Jo%3A %0Ax\\n", kRequest, "line", kCreated},
       kHead + wxT("50% Jo: %0Ax")},
      {"another hint line as it is", {"out:[GNUPG:] SC_OP_HINT x\\n", kRequest, "line", kCreated},
       kHead + wxT("[GNUPG:] SC_OP_HINT x")},
      {"request without a hint", {kRequest, "line", kCreated}, kHead},
      {"two hints: the later one",
       {kHint, "out:[GNUPG:] USERID_HINT 1111 Bob\\n", kRequest, "line", kCreated},
       kHead + wxT("Bob")},
      {"an older gpg's request", {"out:You need a passphrase to unlock the secret key\\n", "line",
                                  kCreated}, kHead},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scripted_asker asker;
    asker.answer(wxT("secret"));
    // child() takes an initializer list, which a case's vector cannot become, so the actions are
    // added one at a time.
    gpg_command cmd = child({});
    for (const char* a : c.actions) cmd.arg(wxString::FromUTF8(a));
    wxArrayString out, err;
    EXPECT_TRUE(gpg_run_with_passphrase(cmd, {}, out, err, wxT("SIG_CREATED")));
    ASSERT_EQ(asker.prompts.size(), 1u);
    EXPECT_EQ(asker.prompts[0], c.prompt);
    EXPECT_EQ(strings(err), strs{got("secret")});
  }
  // The head ends in a line feed, so the hint starts on a line of its own.
  EXPECT_TRUE(kHead.EndsWith(wxT("access! \n")));
}

TEST(GpgChannel, EveryRequestGetsItsOwnAnswerInOrder) {
  scripted_asker asker;
  asker.answer(wxT("first"));
  asker.answer(wxT(""));
  // The two escapes are the UTF-8 bytes of one letter; they end there because t is no hex digit. A
  // timed-out answer must be sent like a submitted one.
  asker.answer(wxString::FromUTF8("dr\xc3\xa4tt"), pw_outcome::timed_out);
  wxArrayString out, err;
  EXPECT_TRUE(gpg_run_with_passphrase(
      child({kHint, kRequest, "line", kRequest, "line", kRequest, "line", kCreated}), {}, out,
      err, wxT("SIG_CREATED")));
  EXPECT_EQ(asker.prompts.size(), 3u);
  // an empty answer is a bare line end; the answer goes out as UTF-8
  EXPECT_EQ(strings(err), (strs{got("first"), "got:", got("dr\xc3\xa4tt")}));
}

// Nothing is scripted for the asker, so a request that reached it would fail the test. Once the
// token has been seen, a request line is kept in the output like any other line.
TEST(GpgChannel, RequestAfterTheTokenIsOnlyCollected) {
  scripted_asker asker;
  wxArrayString out, err;
  EXPECT_TRUE(gpg_run_with_passphrase(child({kCreated, kRequest}), {}, out, err,
                                      wxT("SIG_CREATED")));
  EXPECT_TRUE(asker.prompts.empty());
  EXPECT_EQ(strings(out), (strs{"[GNUPG:] SIG_CREATED D 22 8 00",
                                "[GNUPG:] GET_HIDDEN passphrase.enter"}));
}

TEST(GpgChannel, TokenCountsOnStandardOutputOnly) {
  scripted_asker asker;
  wxArrayString out, err;
  gpg_run_report r;
  EXPECT_FALSE(gpg_run_with_passphrase(child({"err:[GNUPG:] SIG_CREATED\\n"}), {}, out, err,
                                       wxT("SIG_CREATED"), &r));
  // The child itself ended well, so the report is fine while the call returns false: success also
  // needs the token, and here it came on standard error.
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(strings(err), strs{"[GNUPG:] SIG_CREATED"});
}

// Empty lines are dropped from both lists, and so is a line holding only a carriage return.
TEST(GpgChannel, EmptyLinesAndRunsWithoutRequest) {
  scripted_asker asker;
  wxArrayString out, err;
  EXPECT_TRUE(gpg_run_with_passphrase(child({"out:\\n\\none\\n\\r\\n", "err:\\n\\nwarn\\n",
                                             "out:DECRYPTION_OKAY\\n"}),
                                      {}, out, err, wxT("DECRYPTION_OKAY")));
  EXPECT_EQ(strings(out), (strs{"one", "DECRYPTION_OKAY"}));
  EXPECT_EQ(strings(err), strs{"warn"});
  EXPECT_TRUE(asker.prompts.empty());
}

TEST(GpgChannel, ListsAreEmptiedAsThePartSays) {
  scripted_asker asker;
  wxArrayString out, err;
  out.Add(wxT("old"));
  err.Add(wxT("old"));
  // A program that cannot be started still empties the output list but leaves the error list
  // alone. The second run starts a real child, and that is what clears the error list.
  EXPECT_FALSE(gpg_run_with_passphrase(gpg_command(wxT("/nonexistent/gpg")), {}, out, err,
                                       wxT("x")));
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(strings(err), strs{"old"});
  EXPECT_FALSE(gpg_run_with_passphrase(child({}), {}, out, err, wxT("x")));
  EXPECT_TRUE(err.empty());
}

TEST(GpgChannel, InputLinesGoFirst) {
  scripted_asker asker;
  wxArrayString in, out, err;
  // The caller's line brings its own line end, which the child's "line" action needs in order to
  // return. It is read without any passphrase request having been made.
  in.Add(wxT("y\n"));
  EXPECT_TRUE(gpg_run_with_passphrase(child({"line", "out:done\\n"}), in, out, err, wxT("done")));
  EXPECT_EQ(strings(err), strs{got("y")});
}

// The close box, an answer with a line break in it, and a question that is
// no passphrase request: nothing is written, the child reads the end of its
// input, the run fails whatever comes after.
TEST(GpgChannel, CancelledRuns) {
  const struct {
    const char* name;
    const char* request;
    const char* answer;
    pw_outcome how;
    bool asks;
  } cases[] = {
      {"close box", kRequest, "typed", pw_outcome::closed, true},
      {"line feed in the answer", kRequest, "pass\nword", pw_outcome::submitted, true},
      {"carriage return in the answer", kRequest, "pass\rword", pw_outcome::timed_out, true},
      {"yes/no question", "out:[GNUPG:] GET_BOOL sign_uid.okay\\n", "", pw_outcome::submitted,
       false},
      {"free-text question", "out:[GNUPG:] GET_LINE keyedit.prompt\\n", "", pw_outcome::submitted,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scripted_asker asker;
    // The yes/no and free-text cases get no scripted answer, so asking for a passphrase there
    // would be reported as a failure.
    if (c.asks) asker.answer(wxString::FromUTF8(c.answer), c.how);
    wxArrayString out, err;
    gpg_run_report r;
    // The child carries on after the end of its input and prints the token, so these cases show
    // that a cancelled run stays failed even with the token in its output.
    EXPECT_FALSE(gpg_run_with_passphrase(child({c.request, "line", kCreated}), {}, out, err,
                                         wxT("SIG_CREATED"), &r));
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(asker.prompts.size(), c.asks ? 1u : 0u);
    // "got-eof" means the read ended before a single byte arrived, so not even an empty line was
    // sent.
    EXPECT_EQ(strings(err), strs{"got-eof"});  // the child read nothing
    EXPECT_TRUE(lines_contain(wxT("SIG_CREATED"), out));
  }
}

// There is deliberately no scripted_asker in this test: a request that nobody can answer has to
// cancel the run.
TEST(GpgChannel, NoAskerInstalledCancels) {
  wxArrayString out, err;
  gpg_run_report r;
  EXPECT_FALSE(gpg_run_with_passphrase(child({kRequest, "line", kCreated}), {}, out, err,
                                       wxT("SIG_CREATED"), &r));
  EXPECT_TRUE(r.cancelled);
}

// Each flood is 1,000,000 bytes in lines of 100, so 10,000 lines, far more than a pipe usually
// holds. The runner has to keep reading standard error before and after the answer, or the child
// would block on its writes. With the echoed answer that makes 20,001 lines, and the echo stands
// at index 10,000, right between the floods.
TEST(GpgChannel, ErrorFloodDoesNotBlock) {
  scripted_asker asker;
  asker.answer(wxT("pw"));
  wxArrayString out, err;
  EXPECT_TRUE(gpg_run_with_passphrase(
      child({"flood:1000000", kRequest, "line", "flood:1000000", kCreated}), {}, out, err,
      wxT("SIG_CREATED")));
  EXPECT_EQ(err.size(), 20001u);
  EXPECT_EQ(err[10000], wxString::FromUTF8(got("pw")));
}

// The child has gone before the answer is written: the answer is lost and
// the run ends by what the child printed.
TEST(GpgChannel, AnswerToAChildThatHasEnded) {
  scripted_asker asker;
  asker.answer(wxT("pw"));
  wxArrayString out, err;
  gpg_run_report r;
  // The child does not read after its request and exits at once. Writing to it must neither end
  // the test process nor hide the exit code, and without the token the run fails.
  EXPECT_FALSE(
      gpg_run_with_passphrase(child({kRequest, "exit:2"}), {}, out, err, wxT("SIG_CREATED"), &r));
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exit_code, 2);
}

// Ten minutes in the request do not count against the two-minute bound;
// a child that then hangs still meets it.
TEST(GpgChannel, TimeInTheRequestIsFree) {
  wxArrayString out, err;
  gpg_run_report r;
  {
    // This clock moves only when the asker advances it by 600 seconds, so all the time that passes
    // is spent in the request. The block ends its scope before the stepping clock takes over.
    ward::manual_clock clock;
    ward::clock_scope clock_in_force(&clock);
    scripted_asker asker;
    asker.answer(wxT("pw"));
    asker.while_open = [&] { clock.advance(600); };
    EXPECT_TRUE(gpg_run_with_passphrase(child({kRequest, "line", kCreated}), {}, out, err,
                                        wxT("SIG_CREATED"), &r));
    EXPECT_FALSE(r.timed_out);
  }

  // Each reading adds 10,000 ms, so about a dozen readings cover the two minutes and the hanging
  // child is stopped without a real wait.
  ward::test::stepping_clock steps(10 * 1000);
  scripted_asker again;
  again.answer(wxT("pw"));
  // The token is printed before the child hangs, so this also shows that a timeout fails a run
  // whose token has already been seen.
  EXPECT_FALSE(gpg_run_with_passphrase(child({kRequest, "line", kCreated, "hang"}), {}, out, err,
                                       wxT("SIG_CREATED"), &r));
  EXPECT_TRUE(r.timed_out);
}

// The real gpg signs through the channel: the passphrase request reaches
// the asker (loopback), the right passphrase gives "SIG_CREATED", a wrong
// one is known by its status error code.
class RealSigning : public testing::Test {
 protected:
  void SetUp() override {
    ward::test::use_real_gpg();
    fpr = home.make_key("Sig Ner <signer@example.org>", "right pass");
    // The blanks in the file name show that a path reaches gpg as one argument.
    ward::test::write_text(home.file("doc with blank.txt"), "to be signed\n");
  }
  void TearDown() override { ward::test::reset_gnupg_choice(); }

  // The asker is not used in the body; the parameter makes the caller have one in force before gpg
  // can request the passphrase. Error lines are dropped, since these tests judge by the report,
  // the status lines in out and the signature file.
  bool sign(scripted_asker&, gpg_run_report& r, wxArrayString& out) {
    gpg_command c = ward::gnupg::gpg_cmd();
    c.opts({"--yes", "--local-user"}).opt(wxString(fpr));
    c.opts({"--detach-sign", "--output"}).opt(wxString(home.file("doc with blank.txt.sig")));
    // The document goes in last, as a plain value after all the options.
    c.value(wxString(home.file("doc with blank.txt")));
    wxArrayString err;
    return gpg_run_with_passphrase(c, {}, out, err, wxT("SIG_CREATED"), &r);
  }

  ward::test::gnupg_home home;
  std::string fpr;
};

TEST_F(RealSigning, RightPassphraseSigns) {
  scripted_asker asker;
  asker.answer(wxT("right pass"));
  gpg_run_report r;
  wxArrayString out;
  EXPECT_TRUE(sign(asker, r, out));
  EXPECT_TRUE(r.ok());
  ASSERT_EQ(asker.prompts.size(), 1u);
  // the raw "[GNUPG:] USERID_HINT <key ID>" line stood there before
  EXPECT_EQ(asker.prompts[0], kHead + wxT("Sig Ner <signer@example.org>"));
  EXPECT_TRUE(ward::test::exists(home.file("doc with blank.txt.sig")));
}

// The wrong passphrase is recognised from the status lines collected in out, not from the wording
// of an error message. The missing signature file confirms that gpg wrote no result.
TEST_F(RealSigning, WrongPassphraseByStatusCode) {
  scripted_asker asker;
  asker.answer(wxT("wrong pass"));
  gpg_run_report r;
  wxArrayString out;
  EXPECT_FALSE(sign(asker, r, out));
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(ward::gnupg::bad_passphrase(out));
  EXPECT_FALSE(ward::test::exists(home.file("doc with blank.txt.sig")));
}

// Closing the request sends no passphrase at all, so the run is reported as cancelled and not as a
// wrong passphrase, and no signature file may appear.
TEST_F(RealSigning, ClosedRequestWritesNothing) {
  scripted_asker asker;
  asker.answer(wxT(""), pw_outcome::closed);
  gpg_run_report r;
  wxArrayString out;
  EXPECT_FALSE(sign(asker, r, out));
  EXPECT_TRUE(r.cancelled);
  EXPECT_FALSE(ward::test::exists(home.file("doc with blank.txt.sig")));
}

}  // namespace
