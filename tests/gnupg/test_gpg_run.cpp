// The child runner: lines as the child wrote them, the token in both
// streams, arguments that reach the child unchanged, the run bound, a child
// that stops reading, a program that does not exist.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "gnupg/gpg_run.h"
#include "gnupg_test_util.h"

namespace {

using namespace ward::gnupg;

using ward::test::child;
using ward::test::hex_of_utf8;
using ward::test::strings;
using strs = std::vector<std::string>;

struct run_case {
  const char* name;
  std::vector<const char*> actions;
  std::vector<const char*> input;
  const char* token;
  bool result;
  strs out, err;
};

TEST(GpgRun, LinesAndTokenAsTheChildWroteThem) {
  // The doubled backslashes hand the child a backslash and a letter, which it turns into the byte
  // itself. The UTF-8 literals are split before "e" because a hex escape takes in every hex digit
  // after it, so the e would become part of the number. Blank lines are missing from the expected
  // lists.
  const run_case cases[] = {
      {"blank line between two", {"out:one\\n\\ntwo\\n"}, {}, "two", true, {"one", "two"}, {}},
      {"CR LF line ends", {"out:one\\r\\ntwo\\r\\n"}, {}, "one", true, {"one", "two"}, {}},
      {"bare CR ends a line", {"out:one\\rtwo\\n"}, {}, "x", false, {"one", "two"}, {}},
      {"last line without its end", {"out:one\\ntwo"}, {}, "two", true, {"one", "two"}, {}},
      {"token only in standard error", {"out:fine\\n", "err:gpg: SIG_CREATED\\n"}, {}, "SIG_CREATED",
       true, {"fine"}, {"gpg: SIG_CREATED"}},
      {"token in the first and a later line", {"out:tok a\\nmiddle\\ntok b\\n"}, {}, "tok", true,
       {"tok a", "middle", "tok b"}, {}},
      {"case matters", {"out:Sig_Created\\n"}, {}, "SIG_CREATED", false, {"Sig_Created"}, {}},
      {"two input entries without line ends", {"stdin"}, {"ab", "cd"}, "in:61626364", true,
       {"in:61626364"}, {}},
      {"no error, silent child", {}, {}, "no error", true, {}, {}},
      {"no error, warnings only", {"err:gpg: WARNING: something\\n", "exit:2"}, {}, "no error",
       true, {}, {"gpg: WARNING: something"}},
      {"empty token, a line came", {"err:x\\n"}, {}, "", true, {}, {"x"}},
      {"empty token, nothing came", {"out:\\n\\n"}, {}, "", false, {}, {}},
      {"UTF-8 text", {"out:gr\\xc3\\xbc\\xc3\\x9fe\\n"}, {}, "x", false, {"gr\xc3\xbc\xc3\x9f" "e"},
       {}},
      {"no UTF-8: Latin-1", {"out:gr\\xfc\\xdfe\\n"}, {}, "x", false, {"gr\xc3\xbc\xc3\x9f" "e"},
       {}},
      {"byte-order mark", {"out:\\xef\\xbb\\xbfhead\\n"}, {}, "head", true, {"head"}, {}},
  };
  for (const run_case& c : cases) {
    SCOPED_TRACE(c.name);
    gpg_command cmd = child({});
    for (const char* a : c.actions) cmd.arg(wxString::FromUTF8(a));
    wxArrayString in, out, err;
    // Entries are joined with nothing between them: "ab" and "cd" arrive as the bytes 61 62 63 64,
    // so line ends are the caller's business.
    for (const char* l : c.input) in.Add(wxString::FromUTF8(l));
    gpg_run_report r;
    // An empty token asks whether any line with text came. "no error" holds for a silent child and
    // for one that only warns, even when it exits with 2.
    EXPECT_EQ(gpg_run(cmd, in, out, err, wxString::FromUTF8(c.token), &r), c.result);
    EXPECT_EQ(strings(out), c.out);
    EXPECT_EQ(strings(err), c.err);
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.exited);
  }
}

TEST(GpgRun, ReportsTheExitStatus) {
  const struct {
    const char* action;
    int code;
  } cases[] = {{"exit:0", 0}, {"exit:2", 2}, {"exit:255", 255}};
  for (const auto& c : cases) {
    wxArrayString out, err;
    gpg_run_report r;
    // The return value speaks of the token alone: it is true for all three codes because "done"
    // was written. The exit status has to be read from the report.
    EXPECT_TRUE(gpg_run(child({"out:done\\n", c.action}), {}, out, err, wxT("done"), &r));
    EXPECT_EQ(r.exit_code, c.code) << c.action;
    EXPECT_EQ(r.ok(), c.code == 0) << c.action;
  }
}

TEST(GpgRun, ListsAreEmptiedAsThePartSays) {
  // Both lists start with old text so that emptying shows. The first run cannot start and empties
  // only out; the second meets the err left by the first, and its silent child shows that a start
  // alone clears that list.
  wxArrayString out, err;
  out.Add(wxT("old out"));
  err.Add(wxT("old err"));
  gpg_run_report r;
  EXPECT_FALSE(gpg_run(gpg_command(wxT("/nonexistent/program")), {}, out, err, wxT("x"), &r));
  EXPECT_FALSE(r.started);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(strings(err), strs{"old err"});  // nothing started: kept

  EXPECT_FALSE(gpg_run(child({}), {}, out, err, wxT("x"), &r));
  EXPECT_TRUE(r.started);
  EXPECT_TRUE(err.empty());
}

TEST(GpgRun, MissingProgramIsNotStarted) {
  // An absolute path, a bare name and an empty one. A silent run satisfies "no error", so false
  // here shows that a failed start is not taken for a run without complaints.
  const char* programs[] = {"/nonexistent/program", "no-such-program-anywhere", ""};
  for (const char* p : programs) {
    wxArrayString out, err;
    gpg_run_report r;
    EXPECT_FALSE(gpg_run(gpg_command(wxString::FromUTF8(p)), {}, out, err, wxT("no error"), &r))
        << p;
    EXPECT_FALSE(r.started) << p;
  }
  wxArrayString out, err;
  EXPECT_FALSE(gpg_run(gpg_command(), {}, out, err, wxT("no error")));
}

// Each value reaches the child as one argument, byte for byte; positional
// values follow a "--".
TEST(GpgRun, ArgumentsReachTheChildUnchanged) {
  const char* values[] = {"with blank", "  two  blanks  ", "say \"hi\"", "it's", "back\\slash",
                          "", "-leading-dash", "--output", "new\nline", "tab\there",
                          "$HOME `x` ; | *", "\xc3\xbc" "mlaut"};
  gpg_command cmd(wxString::FromUTF8(WARD_TEST_CHILD));
  cmd.opt(wxT("argv"));
  cmd.opt(wxT("--opt"), wxT("a value"));
  for (const char* v : values) cmd.value(wxString::FromUTF8(v));
  wxArrayString out, err;
  ASSERT_TRUE(gpg_run(cmd, {}, out, err, wxT("arg:")));
  // The "--" is expected once, though value() is called for each entry; behind it "--output" is no
  // longer an option. Hex keeps the newline inside a value from splitting the child's line.
  strs want = {"arg:" + hex_of_utf8(wxT("--opt")), "arg:" + hex_of_utf8(wxT("a value")),
               "arg:" + hex_of_utf8(wxT("--"))};
  for (const char* v : values) want.push_back("arg:" + hex_of_utf8(wxString::FromUTF8(v)));
  EXPECT_EQ(strings(out), want);
}

TEST(GpgCommand, OptionsBeforeValuesAndInsertedOptions) {
  gpg_command c(wxT("gpg"));
  // --batch is added after the value and still lands before the "--". insert_option puts its words
  // directly behind the program and does nothing for an option already present, so --yes stays
  // single and in place.
  c.opt(wxT("--yes")).value(wxT("file")).opt(wxT("--batch"));
  c.insert_option(wxT("--command-fd"), wxT("0"));
  c.insert_option(wxT("--yes"));  // already there
  std::vector<wxString> want = {wxT("gpg"),     wxT("--command-fd"), wxT("0"), wxT("--yes"),
                                wxT("--batch"), wxT("--"),           wxT("file")};
  EXPECT_EQ(c.args(), want);
  EXPECT_TRUE(c.has(wxT("--batch")));
  EXPECT_FALSE(c.has(wxT("file")));
  EXPECT_EQ(c.text(), wxT("gpg --command-fd 0 --yes --batch -- file"));
}

// Sets an environment variable for the life of the object.
class env_setting {
 public:
  env_setting(const char* name, const char* value) : name_(name) {
    // The value is copied because setenv may overwrite or free what getenv points to. had_ tells a
    // variable set to nothing from one not set at all, which the destructor must remove again.
    if (const char* v = std::getenv(name)) saved_ = v, had_ = true;
    setenv(name, value, 1);
  }
  ~env_setting() {
    if (had_)
      setenv(name_, saved_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::string saved_;
  bool had_ = false;
};

TEST(GpgRun, ChildSpeaksUntranslated) {
  wxArrayString out, err;
  {
    // Both variables ask for German, yet the child must see neither, since tokens are searched for
    // in English messages. LANGUAGE is removed, LC_ALL replaced.
    env_setting language("LANGUAGE", "de"), all("LC_ALL", "de_DE.UTF-8");
    EXPECT_TRUE(gpg_run(child({"env:LC_ALL", "env:LANGUAGE"}), {}, out, err, wxT("env:")));
  }
  EXPECT_EQ(strings(out), (strs{"env:LC_ALL=C", "env:LANGUAGE unset"}));
}

// A child that fills its error pipe before it writes the token: both
// streams are drained, nothing blocks.
TEST(GpgRun, ErrorFloodDoesNotBlock) {
  wxArrayString out, err;
  EXPECT_TRUE(gpg_run(child({"flood:1000000", "out:TOKEN\\n"}), {}, out, err, wxT("TOKEN")));
  // A line of the flood is 100 bytes with its end, so 1000000 bytes make 10000 lines. That is more
  // than the 64 KiB a Linux pipe holds by default; a runner reading only standard output would
  // wait for a token the blocked child cannot write.
  EXPECT_EQ(err.size(), 10000u);
  EXPECT_EQ(strings(out), strs{"TOKEN"});
}

// The child ends at once; a megabyte of input meets a closed pipe.  The
// program lives on (no SIGPIPE) and the run ends normally.
TEST(GpgRun, WriteToADeadChild) {
  wxArrayString in, out, err;
  in.Add(wxString(wxT('y'), 1 << 20));
  gpg_run_report r;
  EXPECT_TRUE(gpg_run(child({"out:bye\\n", "exit:0"}), in, out, err, wxT("bye"), &r));
  EXPECT_TRUE(r.ok());
}

TEST(GpgRun, NeverEndingChildIsEndedAtTheBound) {
  // Each reading moves this clock 10 seconds on, so the bound comes without real waiting.
  // "started" did arrive, but a run ended at the bound fails whatever it printed.
  ward::test::stepping_clock clock(10 * 1000);
  wxArrayString out, err;
  gpg_run_report r;
  EXPECT_FALSE(gpg_run(child({"out:started\\n", "hang"}), {}, out, err, wxT("started"), &r));
  EXPECT_TRUE(r.started);
  EXPECT_TRUE(r.timed_out);
  EXPECT_FALSE(r.exited);
  EXPECT_FALSE(r.ok());
  // also the token that needs nothing
  EXPECT_FALSE(gpg_run(child({"hang"}), {}, out, err, wxT("no error"), &r));
  EXPECT_TRUE(r.timed_out);
}

// Output beyond what a run keeps: counted, and the run fails (it held
// every line before, however many came).
TEST(GpgRun, OutputIsKeptToItsBudget) {
  const std::size_t max_lines = gpg_keep_bytes / 99;
  // TOKEN is written last, so a cut run loses it and returns false. The newline before it ends any
  // line still open. 3145728 and 8388608 are 3 and 8 times 1048576; a flood of 6000000 bytes is
  // 60000 lines.
  const struct {
    const char* name;
    std::vector<const char*> actions;
    bool cut;
  } cases[] = {
      {"3 MiB of lines: all kept", {"bulk:3145728", "out:\nTOKEN\n"}, false},
      {"8 MiB of lines", {"bulk:8388608", "out:\nTOKEN\n"}, true},
      {"a line of more than 64 KiB", {"long:70000", "out:\nTOKEN\n"}, true},
      {"more lines than the line count", {"flood:6000000"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gpg_command cmd = child({});
    for (const char* a : c.actions) cmd.arg(wxString::FromUTF8(a));
    wxArrayString out, err;
    gpg_run_report r;
    EXPECT_EQ(gpg_run(cmd, {}, out, err, wxT("TOKEN"), &r), !c.cut);
    EXPECT_EQ(r.cut, c.cut);
    EXPECT_EQ(r.ok(), !c.cut);
    EXPECT_LE(out.size() + err.size(), gpg_keep_lines);
    EXPECT_LE(out.size(), max_lines + 1);
    if (c.cut) {
      EXPECT_GT(r.lines_left_out, 0u);
      EXPECT_GT(r.bytes_left_out, 0u);
      // The flood goes to standard error, so out may be empty; that is tested first because Last()
      // needs an element.
      EXPECT_TRUE(out.empty() || out.Last() != wxT("TOKEN"));  // only the beginning is kept
      EXPECT_TRUE(run_failure_text(r).StartsWith(wxT("GnuPG's output was cut: more than 4 MiB")));
    } else {
      EXPECT_EQ(out.Last(), wxT("TOKEN"));
    }
  }
}

// A child that ends while a grandchild of its own holds its output open:
// the run ends a short drain after the child (it waited for the bound).
TEST(GpgRun, EndsSoonAfterTheChildWhenAGrandchildHoldsTheOutput) {
  wxArrayString out, err;
  gpg_run_report r;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(gpg_run(child({"linger", "out:[GNUPG:] GOODSIG\n", "exit:0"}), {}, out, err,
                      wxT("GOODSIG"), &r));
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - t0).count();
  EXPECT_LT(ms, 1000);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(strings(out), strs{"[GNUPG:] GOODSIG"});
  ASSERT_EQ(err.size(), 1u);
  ASSERT_TRUE(err[0].StartsWith(wxT("linger:")));
  long pid = 0;
  // The prefix "linger:" has 7 characters, hence Mid(7). The assertions leave the test when no
  // number was read, since kill() with a pid of 0 would signal the test's own process group. The
  // grandchild outlives the run and has to be ended here.
  ASSERT_TRUE(err[0].Mid(7).ToLong(&pid));
  kill(static_cast<pid_t>(pid), SIGKILL);
}

// Every set-up call of a start is checked: one that fails refuses the
// start with its reason (the calls' results were ignored before).
TEST(GpgRun, FailedSetUpRefusesTheStart) {
  // 2 initialisations, 3 redirections, 3 attributes, 3 descriptor flags
  for (int step = 1; step <= 11; ++step) {
    SCOPED_TRACE(step);
    spawn_fault_scope fault(step);
    wxArrayString out, err;
    gpg_run_report r;
    EXPECT_FALSE(gpg_run(child({"out:x\n"}), {}, out, err, wxT("no error"), &r));
    EXPECT_FALSE(r.started);
    EXPECT_TRUE(run_failure_text(r).StartsWith(wxT("GnuPG could not be started.\n")));
    EXPECT_TRUE(r.why_not_started.Contains(wxT("Invalid argument")))
        << r.why_not_started.utf8_string();
  }
  // Step 12 lies behind the last call, 2 + 3 + 3 + 3 = 11, so nothing fails and the run goes
  // through. This shows that the loop above reaches every step that can be made to fail.
  spawn_fault_scope past_the_last(12);
  wxArrayString out, err;
  EXPECT_TRUE(gpg_run(child({"out:x\n"}), {}, out, err, wxT("x")));
}

TEST(GpgRun, BoundIsTheCommandsOwn) {
  ward::test::stepping_clock clock(60 * 1000);
  wxArrayString out, err;
  gpg_run_report r;
  gpg_command c = child({"hang"});
  // The command carries its own bound; the clock check at the end shows that no shorter one ended
  // the run first.
  c.bound_ms(gpg_bound_keygen_ms);
  EXPECT_FALSE(gpg_run(c, {}, out, err, wxT("x"), &r));
  EXPECT_TRUE(r.timed_out);
  // 15 minutes at one minute per reading: more than a dozen passes
  EXPECT_GE(clock.now_ms(), gpg_bound_keygen_ms);
}

TEST(LinesContain, Table) {
  wxArrayString lines;
  lines.Add(wxT("gpg: signing failed: Bad passphrase"));
  lines.Add(wxT("[GNUPG:] FAILURE sign 67108875"));
  // An empty text is not found, unlike gpg_run's empty token, which a line satisfies. Case
  // matters, so "bad passphrase" misses "Bad passphrase".
  const struct {
    const char* text;
    bool empty_list;
    bool found;
  } cases[] = {{"", false, false},           {"sign", true, false},
               {"failed: Bad", false, true}, {"bad passphrase", false, false},
               {"FAILURE", false, true},     {"67108875", false, true}};
  for (const auto& c : cases)
    EXPECT_EQ(lines_contain(wxString::FromUTF8(c.text), c.empty_list ? wxArrayString() : lines),
              c.found)
        << c.text;
}

TEST(StatusLines, ErrorCodes) {
  // GnuPG packs the error's source above its code, which sits in the low 16 bits: 67108875 is 4 *
  // 16777216 + 11 and gives 11, 33554441 is 2 * 16777216 + 9 and gives 9. BAD_PASSPHRASE carries
  // no code, so the keyword itself yields 11. Plain text or a missing number gives 0.
  const struct {
    const char* line;
    int code;
  } cases[] = {
      {"[GNUPG:] FAILURE sign 67108875", 11},
      {"[GNUPG:] ERROR pkdecrypt_failed 11", 11},
      {"[GNUPG:] BAD_PASSPHRASE 92069973C1AFE0AE", 11},
      {"[GNUPG:] FAILURE sign 33554441", 9},
      {"[GNUPG:] ERROR keyedit.sign 17", 17},
      {"gpg: signing failed: Bad passphrase", 0},
      {"[GNUPG:] SIG_CREATED D 22 8 00 1798400961 B4C8", 0},
      {"[GNUPG:] FAILURE sign", 0},
  };
  for (const auto& c : cases) {
    wxArrayString lines;
    lines.Add(wxString::FromUTF8(c.line));
    EXPECT_EQ(ward::gnupg::status_error_code(lines), c.code) << c.line;
    EXPECT_EQ(ward::gnupg::bad_passphrase(lines), c.code == 11) << c.line;
  }
  // The keyword must match as a whole: both lines begin with SIG_CREATE, and neither counts as it.
  wxArrayString lines;
  lines.Add(wxT("[GNUPG:] SIG_CREATED D 22"));
  lines.Add(wxT("[GNUPG:] SIG_CREATEDX"));
  EXPECT_TRUE(ward::gnupg::has_status(lines, wxT("SIG_CREATED")));
  EXPECT_FALSE(ward::gnupg::has_status(lines, wxT("SIG_CREATE")));
}

}  // namespace
