// The program choice on fake search paths: which program the prefix names
// after detection, the preselected entry, the entry texts, the messages,
// the dialog's results, detection again after gpg_disable, and the route of
// passphrase requests by version.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gnupg/gpg_channel.h"
#include "gnupg/gpg_program.h"
#include "gnupg_test_util.h"
#include "session/process_state.h"
#include "support/gnupg_home.h"
#include "support/scripted_responder.h"

namespace {

using namespace ward::gnupg;

using ward::test::fake_path;
using ward::test::scripted_responder;
using ward::test::strings;
using strs = std::vector<std::string>;
namespace gnupg = ward::gnupg;

const char* const kGpg1 = "gpg (GnuPG) 1.4.23";
const char* const kGpg2 = "gpg (GnuPG) 2.2.40";
const char* const kNoGnupg =
    "Weird! no GnuPG in Path!\ncannot access gpg!\nis there such thing as Linux without "
    "gpg???\nif gpg was installed -> update Path-variable";

class ProgramChoice : public testing::Test {
 protected:
  void SetUp() override { ward::test::reset_gnupg_choice(); }
  void TearDown() override { ward::test::reset_gnupg_choice(); }
};

TEST_F(ProgramChoice, DetectionOnEachSearchPath) {
  const struct {
    const char* name;
    bool gpg, gpg2;
    const char* prefix;
    int preselected;
    const char* entry1;
    const char* entry2;
    bool told;
  } cases[] = {
      {"both", true, true, "gpg ", 1, "GnuPG 1: gpg (GnuPG) 1.4.23", "GnuPG 2: gpg (GnuPG) 2.2.40",
       false},
      {"gpg only", true, false, "gpg ", 1, "GnuPG 1: gpg (GnuPG) 1.4.23", "GnuPG 2 not present",
       false},
      {"gpg2 only", false, true, "gpg2 ", 2, "GnuPG 1 not present", "GnuPG 2: gpg (GnuPG) 2.2.40",
       false},
      {"none", false, false, "none ", 0, "GnuPG 1 not present", "GnuPG 2 not present", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ward::test::reset_gnupg_choice();
    fake_path path;
    if (c.gpg) path.add_gpg("gpg", kGpg1);
    if (c.gpg2) path.add_gpg("gpg2", kGpg2);
    scripted_responder says;
    gnupg::detect_programs();
    EXPECT_TRUE(gpg_which_done);
    EXPECT_EQ(gpg1_found, c.gpg);
    EXPECT_EQ(gpg2_found, c.gpg2);
    EXPECT_EQ(gpg_prefix, wxString::FromUTF8(c.prefix));
    EXPECT_EQ(gnupg::preselection(), c.preselected);
    EXPECT_EQ(gnupg::program_entry(1), wxString::FromUTF8(c.entry1));
    EXPECT_EQ(gnupg::program_entry(2), wxString::FromUTF8(c.entry2));
    if (c.told) {
      ASSERT_EQ(says.log().size(), 1u);
      EXPECT_EQ(says.log()[0].text, wxString::FromUTF8(kNoGnupg));
      EXPECT_EQ(says.log()[0].seconds, 20);
    } else {
      EXPECT_TRUE(says.log().empty());
    }
  }
}

TEST_F(ProgramChoice, DetectionRunsOnceUntilDisabled) {
  scripted_responder says;
  {
    fake_path path;
    path.add_gpg("gpg", kGpg2);
    path.add_gpg("gpg2", kGpg2);
    gnupg::detect_programs();
    EXPECT_EQ(gpg_prefix, wxT("gpg "));
    path.remove("gpg");
    gnupg::detect_programs();  // already done: nothing changes
    EXPECT_TRUE(gpg1_found);
    EXPECT_EQ(gpg_prefix, wxT("gpg "));
    EXPECT_EQ(gnupg::confirm_choice(2), 2);
    EXPECT_EQ(gnupg::preselection(), 2);

    gpg_disable();
    EXPECT_EQ(gpg_prefix, wxT("none"));
    EXPECT_FALSE(gpg_which_done || gpg1_found || gpg2_found);
    EXPECT_EQ(gnupg::preselection(), 0);
    EXPECT_TRUE(gnupg::gpg_cmd().empty());  // off: nothing is started
    gnupg::detect_programs();
    EXPECT_EQ(gpg_prefix, wxT("gpg2 "));
    EXPECT_FALSE(gpg1_found);
  }
  ASSERT_FALSE(says.log().empty());
  EXPECT_EQ(says.log()[0].text, wxT("Invoking GnuPG failed\n disabling gpg2 "));
  EXPECT_EQ(says.log()[0].seconds, 2);
}

TEST_F(ProgramChoice, PickingAMissingProgram) {
  const struct {
    bool gpg, gpg2;
    int pick, shown;
    const char* told;
  } cases[] = {
      {false, true, 1, 2, "gpg not accressible"},  {false, false, 1, 0, "gpg not accressible"},
      {true, false, 2, 1, "gpg2 not accressible"}, {false, false, 2, 0, "gpg2 not accressible"},
      {true, true, 1, 1, nullptr},                 {true, false, 0, 0, nullptr},
      {false, false, -1, -1, nullptr},
  };
  for (const auto& c : cases) {
    gpg1_found = c.gpg;
    gpg2_found = c.gpg2;
    scripted_responder says;
    EXPECT_EQ(gnupg::after_pick(c.pick), c.shown) << c.pick;
    if (c.told) {
      ASSERT_EQ(says.log().size(), 1u);
      EXPECT_EQ(says.log()[0].text, wxString::FromUTF8(c.told));
      EXPECT_EQ(says.log()[0].seconds, 1);
    } else {
      EXPECT_TRUE(says.log().empty());
    }
  }
}

TEST_F(ProgramChoice, ResultsAndPrefixes) {
  const struct {
    int sel, result;
    const char* prefix;
  } cases[] = {{1, 1, "gpg "}, {2, 2, "gpg2 "}, {0, 10, "none "}, {-1, 0, "unchanged"}};
  for (const auto& c : cases) {
    gpg_prefix = wxT("unchanged");
    EXPECT_EQ(gnupg::confirm_choice(c.sel), c.result);
    EXPECT_EQ(gpg_prefix, wxString::FromUTF8(c.prefix));
  }
}

// Debian's which says nothing for a missing program; another may name it
// in a notice: that is no program found.
TEST_F(ProgramChoice, WhichJudgedByNameAndStatus) {
  fake_path path;
  path.add_gpg("gpg", kGpg2);
  EXPECT_TRUE(which_check(wxT("gpg")));
  EXPECT_FALSE(which_check(wxT("gpg2")));
  path.add_script("which", "echo \"which: no $1 in ($PATH)\" >&2\nexit 1\n");
  EXPECT_FALSE(which_check(wxT("gpg2")));
  path.add_script("which", "[ \"$#\" = 1 ] && echo \"/usr/bin/$1\"\n");
  EXPECT_TRUE(which_check(wxT("gpg2")));  // the name is its only argument
}

TEST_F(ProgramChoice, VersionLineOfAProgramThatFailsOrSaysNothing) {
  fake_path path;
  path.add_script("gpg", "exit 2\n");
  path.add_script("gpg2", "exit 0\n");
  gnupg::detect_programs();
  wxString line;
  EXPECT_FALSE(gpg1_version_line(line));
  EXPECT_EQ(line, wxT("not present"));
  EXPECT_EQ(gnupg::program_entry(1), wxT("GnuPG 1: not present"));
  EXPECT_TRUE(gpg2_version_line(line));
  EXPECT_EQ(gnupg::program_entry(2), wxT("GnuPG 2: "));
  gpg1_found = false;
  EXPECT_FALSE(gpg1_version_line(line));  // not found: not started
}

TEST(VersionLine, AtLeast) {
  const struct {
    const char* line;
    bool at_least_2_1;
  } cases[] = {{"gpg (GnuPG) 2.2.40", true},  {"gpg (GnuPG) 2.1.0", true},
               {"gpg (GnuPG) 2.0.30", false}, {"gpg (GnuPG) 1.4.23", false},
               {"gpg (GnuPG/MacGPG2) 2.4.5", true}, {"gpg (GnuPG) 10.0", true},
               {"", false},                   {"not present", false}};
  for (const auto& c : cases)
    EXPECT_EQ(gnupg::version_at_least(wxString::FromUTF8(c.line), 2, 1), c.at_least_2_1)
        << c.line;
}

// The command of the chosen program, and the passphrase route: loopback for
// GnuPG 2.1 and later, none for 1.x; the command channel always.
TEST_F(ProgramChoice, PassphraseRouteByVersion) {
  const struct {
    const char* version;
    bool loopback;
  } cases[] = {{kGpg1, false}, {kGpg2, true}, {"gpg (GnuPG) 2.0.30", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    ward::test::reset_gnupg_choice();
    fake_path path;
    path.add_gpg("gpg", c.version);
    gnupg::detect_programs();
    gpg_command cmd = gnupg::gpg_cmd();
    ASSERT_FALSE(cmd.empty());
    cmd.opts({"--detach-sign"}).value(wxT("my file"));
    ward::test::scripted_asker asker;
    wxArrayString out, err;
    EXPECT_TRUE(gpg_run_with_passphrase(cmd, {}, out, err, wxT("SIG_CREATED")));
    strs want = {"ARG:--command-fd", "ARG:0"};
    if (c.loopback) want.insert(want.begin(), {"ARG:--pinentry-mode", "ARG:loopback"});
    want.insert(want.end(), {"ARG:--status-fd", "ARG:1", "ARG:--no-tty", "ARG:--detach-sign",
                             "ARG:--", "ARG:my file", "[GNUPG:] SIG_CREATED"});
    EXPECT_EQ(strings(out), want);
    // gpg_run adds neither
    EXPECT_TRUE(gpg_run(cmd, {}, out, err, wxT("SIG_CREATED")));
    EXPECT_FALSE(lines_contain(wxT("ARG:--command-fd"), out));
  }
}

TEST_F(ProgramChoice, ProgramThatWasNotFoundIsNotStarted) {
  fake_path path;
  path.add_gpg("gpg2", kGpg2);
  gnupg::detect_programs();
  gpg_prefix = wxT("gpg ");  // named, but not found
  EXPECT_TRUE(gnupg::gpg_cmd().empty());
  gpg_prefix = wxT("gpg2 ");
  EXPECT_EQ(gnupg::gpg_cmd().program(), wxT("gpg2"));
}

}  // namespace
