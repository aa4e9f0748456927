// Detached signing, verification, encryption and decryption: the verdict
// from gpg 2.2's status and report lines (copied from real runs), the
// presumed signer, plaintext names, and the tasks against a real key ring,
// forged signatures, tampered files and a missing gpg among them.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <wx/arrstr.h>

#include "gnupg/gpg_cipher.h"
#include "gnupg/gpg_keys.h"
#include "gnupg/gpg_program.h"
#include "gnupg/gpg_signing.h"
#include "gnupg_test_util.h"
#include "session/process_state.h"
#include "support/gnupg_home.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"

namespace {

using ward::test::read_bytes;
using ward::test::read_text;
using ward::test::write_text;
using strs = std::vector<std::string>;
using texts = std::vector<wxString>;
namespace gnupg = ward::gnupg;

// Takes the bytes as UTF-8 whatever the locale. A string that isn't valid UTF-8 would come out
// empty, so an expected text with broken bytes would compare equal to an empty verdict.
wxString wx(const std::string& s) { return wxString::FromUTF8(s.c_str()); }

// One array entry stands for one output line without its newline, which is the form
// judge_verification gets its status and report lines in. An empty list gives the "no status line"
// and "without report lines" cases.
wxArrayString lines(std::initializer_list<const char*> ls) {
  wxArrayString a;
  for (const char* l : ls) a.Add(wxString::FromUTF8(l));
  return a;
}

// ---------------------------------------------------------------------------
// The verdict

const char* const kAnn = "60A94635E5E90C78C8D9F1F317FD2A70E1696238";
// The tests cut their shorter IDs from the end of these 40 digits. Ann's last 16,
// 17FD2A70E1696238, are what GOODSIG names, and her last 8, E1696238, are the short key ID.
// VALIDSIG carries all 40.
const char* const kEve = "1C2AE0F98D600143008C8BFBC2DD6C7BFC550AF2";

// A good signature of Ann's, as gpg 2.2 reports it.
const wxArrayString kGoodAnn = lines({
    "[GNUPG:] NEWSIG",
    "[GNUPG:] KEY_CONSIDERED 60A94635E5E90C78C8D9F1F317FD2A70E1696238 0",
    "[GNUPG:] SIG_ID ZYG69w6t3S+YtCz05LM2gVaShbY 2026-12-27 1798407239",
    "[GNUPG:] KEY_CONSIDERED 60A94635E5E90C78C8D9F1F317FD2A70E1696238 0",
    "[GNUPG:] GOODSIG 17FD2A70E1696238 Ann <ann@x.org>",
    "[GNUPG:] VALIDSIG 60A94635E5E90C78C8D9F1F317FD2A70E1696238 2026-12-27 1798407239 0 4 0 22 8 00 "
    "60A94635E5E90C78C8D9F1F317FD2A70E1696238",
    "[GNUPG:] KEY_CONSIDERED 60A94635E5E90C78C8D9F1F317FD2A70E1696238 0",
});
// What gpg writes to stderr for the same run as kGoodAnn. The indexes matter: the quoted "Good
// signature" line is entry 2 here, while GOODSIG is entry 4 of the status lines, so the two lists
// can't be read with one common index.
const wxArrayString kReportAnn = lines({
    "gpg: Signature made Sun Dec 27 21:33:59 2026 UTC",
    "gpg:                using EDDSA key 60A94635E5E90C78C8D9F1F317FD2A70E1696238",
    "gpg: Good signature from \"Ann <ann@x.org>\" [unknown]",
    "gpg: WARNING: Using untrusted key!",
});
// Eve's key carries the last 8 digits of Ann's key ID in its user ID.
const wxArrayString kGoodEve = lines({
    "[GNUPG:] NEWSIG",
    "[GNUPG:] KEY_CONSIDERED 1C2AE0F98D600143008C8BFBC2DD6C7BFC550AF2 0",
    "[GNUPG:] SIG_ID gmbLeIkxZXp5it2qn4kh4wL10jA 2026-12-27 1798407249",
    "[GNUPG:] KEY_CONSIDERED 1C2AE0F98D600143008C8BFBC2DD6C7BFC550AF2 0",
    "[GNUPG:] GOODSIG C2DD6C7BFC550AF2 Eve E1696238",
    "[GNUPG:] VALIDSIG 1C2AE0F98D600143008C8BFBC2DD6C7BFC550AF2 2026-12-27 1798407249 0 4 0 22 8 00 "
    "1C2AE0F98D600143008C8BFBC2DD6C7BFC550AF2",
    "[GNUPG:] KEY_CONSIDERED 1C2AE0F98D600143008C8BFBC2DD6C7BFC550AF2 0",
});
// The user ID quoted here ends with Ann's short key ID. A search of the report or of the GOODSIG
// line for E1696238 would therefore take Eve's signature for Ann's. Her VALIDSIG fingerprint
// doesn't contain it.
const wxArrayString kReportEve = lines({
    "gpg: Signature made Sun Dec 27 21:34:09 2026 UTC",
    "gpg:                using EDDSA key 1C2AE0F98D600143008C8BFBC2DD6C7BFC550AF2",
    "gpg: Good signature from \"Eve E1696238\" [unknown]",
    "gpg: WARNING: Using untrusted key!",
});

// Takes the array by value, so the shared constant passed in stays as it is for the other cases.
// The constants built with it at namespace scope must stand below the ones they extend, since
// initialisation follows the order in the file.
wxArrayString with_lines(wxArrayString a, std::initializer_list<const char*> more) {
  for (const char* l : more) a.Add(wxString::FromUTF8(l));
  return a;
}

// Eve's good signature, then an old signature of Ann's over another file.
const wxArrayString kEveThenOldAnn = with_lines(kGoodEve, {
    "[GNUPG:] NEWSIG",
    "[GNUPG:] KEY_CONSIDERED 60A94635E5E90C78C8D9F1F317FD2A70E1696238 0",
    "[GNUPG:] KEY_CONSIDERED 60A94635E5E90C78C8D9F1F317FD2A70E1696238 0",
    "[GNUPG:] BADSIG 17FD2A70E1696238 Ann <ann@x.org>",
});
// Holds one good and one bad line, each for a different key. The verdict expected for it quotes
// Eve's line, the one that belongs to the GOODSIG status, and not the later line that names Ann.
const wxArrayString kReportEveThenOldAnn = with_lines(kReportEve, {
    "gpg: Signature made Sun Dec 27 21:34:09 2026 UTC",
    "gpg:                using EDDSA key 60A94635E5E90C78C8D9F1F317FD2A70E1696238",
    "gpg: BAD signature from \"Ann <ann@x.org>\" [unknown]",
});

// Layout of an accepted verdict: a headline, gpg's good-signature line, a reminder about trust,
// then the report lines again without the "WARNING:" one. The comparison in the table is exact, so
// each newline counts, the blank line after the headline included.
const wxString kVerifiedAnn = wxT(
    "Signature verified!\n\n"
    "gpg: Good signature from \"Ann <ann@x.org>\" [unknown]\n"
    "\nYou hopefully did check trustworthyness of the used public key....\n"
    "gpg: Signature made Sun Dec 27 21:33:59 2026 UTC\n"
    "gpg:                using EDDSA key 60A94635E5E90C78C8D9F1F317FD2A70E1696238\n"
    "gpg: Good signature from \"Ann <ann@x.org>\" [unknown]\n");
// Kept apart from the quoted gpg line because the real key ring's verdicts are compared by their
// start only, with this as the prefix. The headline is the same for a wrong key, an unclear
// presumed signer and a failed exit code.
const wxString kRejected =
    wxT("Signature rejected!\nFile was signed with other key than presumed signers\n");
// A rejected verdict still quotes gpg's "Good signature" line. The signature may be valid in
// itself, so the words "Good signature" in a verdict don't mean it was accepted; the return value
// does.
const wxString kRejectedAnn = kRejected + wxT("gpg: Good signature from \"Ann <ann@x.org>\" [unknown]\n");
// The extra "aka" line moves the warning from entry 3 to entry 4, which is the index GOODSIG has
// in kGoodAnn. A quote taken from the report by the status index would show the warning instead of
// the signature line.
const wxArrayString kReportAnnAka = lines({
    "gpg: Signature made Sun Dec 27 21:33:59 2026 UTC",
    "gpg:                using EDDSA key 60A94635E5E90C78C8D9F1F317FD2A70E1696238",
    "gpg: Good signature from \"Ann <ann@x.org>\" [unknown]",
    "gpg:                 aka \"Ann Two <ann2@x.org>\" [unknown]",
    "gpg: WARNING: Using untrusted key!",
});

// Read together, the rows say what acceptance takes: a GOODSIG, a single VALIDSIG with the
// presumed signer's fingerprint in either case of letters, no second or expired signature beside
// it, and an exit code of 0. When one of these is missing the result is false, even if gpg called
// the signature good.
TEST(Verdict, FromStatusAndReportLines) {
  // The status and report lines are separate inputs, so a row can pair lists that don't belong
  // together to reach a branch. An empty signer means no key could be presumed. The last field
  // lists the messages shown to the user in order, and is empty where the verdict text alone
  // carries the result.
  const struct {
    const char* name;
    wxArrayString status, report;
    bool exit_ok;
    const char* signer;
    bool accepted;
    wxString verdict;
    texts told;
  } cases[] = {
      {"good, by the presumed signer", kGoodAnn, kReportAnn, true, kAnn, true, kVerifiedAnn,
       {wxT("Signature accepted!")}},
      {"the signer's fingerprint in lower case", kGoodAnn, kReportAnn, true,
       "60a94635e5e90c78c8d9f1f317fd2a70e1696238", true, kVerifiedAnn, {wxT("Signature accepted!")}},
      {"good, by another key", kGoodAnn, kReportAnn, true, kEve, false,
       kRejectedAnn,
       {}},
      {"good, no presumed signer", kGoodAnn, kReportAnn, true, "", false,
       kRejectedAnn,
       {}},
      {"good by the signer, but gpg did not exit with 0", kGoodAnn, kReportAnn, false, kAnn, false,
       kRejectedAnn,
       {}},
      // the user ID names the signer's short key ID: only fingerprints count
      {"a user ID that holds the signer's key ID", kGoodEve, kReportEve, true, kAnn, false,
       kRejected + wxT("gpg: Good signature from \"Eve E1696238\" [unknown]\n"),
       {}},
      // gpg's good-signature line is quoted whole (it was cut, or another
      // line quoted, before)
      {"another key's good signature, then an old one of the signer", kEveThenOldAnn,
       kReportEveThenOldAnn, false, kAnn, false,
       kRejected + wxT("gpg: Good signature from \"Eve E1696238\" [unknown]\n"), {}},
      // the untrusted-key warning stood at the good signature's place and
      // was quoted right after "Signature verified!"
      {"good, with a second user ID", kGoodAnn, kReportAnnAka, true, kAnn, true,
       wxT("Signature verified!\n\n"
           "gpg: Good signature from \"Ann <ann@x.org>\" [unknown]\n"
           "\nYou hopefully did check trustworthyness of the used public key....\n"
           "gpg: Signature made Sun Dec 27 21:33:59 2026 UTC\n"
           "gpg:                using EDDSA key 60A94635E5E90C78C8D9F1F317FD2A70E1696238\n"
           "gpg: Good signature from \"Ann <ann@x.org>\" [unknown]\n"
           "gpg:                 aka \"Ann Two <ann2@x.org>\" [unknown]\n"),
       {wxT("Signature accepted!")}},
      {"a second VALIDSIG line", with_lines(kGoodAnn, {"[GNUPG:] VALIDSIG " "1C2AE0F98D600143008C8BFBC2DD6C7BFC550AF2"}),
       kReportAnn, true, kAnn, false, kRejectedAnn, {}},
      {"a good signature of an expired key beside it",
       with_lines(kGoodAnn, {"[GNUPG:] EXPKEYSIG 17FD2A70E1696238 Ann <ann@x.org>"}), kReportAnn,
       true, kAnn, false, kRejectedAnn, {}},
      {"two good signatures of the signer",
       with_lines(kGoodAnn, {"[GNUPG:] NEWSIG", "[GNUPG:] GOODSIG 17FD2A70E1696238 Ann <ann@x.org>"}),
       kReportAnn, true, kAnn, false,
       kRejectedAnn,
       {}},
      {"a report line at the good signature's place, shorter than 10", kGoodAnn,
       lines({"a", "b", "c", "d", "short", "next"}), true, kEve, false,
       kRejected + wxT("short\nnext"), {}},
      {"a good signature without report lines", kGoodAnn, {}, true, kAnn, true,
       wxT("Signature verified!\n\n\n"
           "\nYou hopefully did check trustworthyness of the used public key....\n"),
       {wxT("Error, should have lines in stdErr ???"), wxT("Signature accepted!")}},
      {"a bad signature",
       lines({"[GNUPG:] NEWSIG", "[GNUPG:] BADSIG 17FD2A70E1696238 Ann <ann@x.org>"}),
       lines({"gpg: BAD signature from \"Ann <ann@x.org>\" [unknown]"}), false, kAnn, false,
       wxT("Bad Signature!"), {}},
      {"the bad signature comes first",
       lines({"[GNUPG:] NEWSIG", "[GNUPG:] BADSIG 17FD2A70E1696238 Ann",
              "[GNUPG:] GOODSIG 17FD2A70E1696238 Ann"}),
       kReportAnn, false, kAnn, false, wxT("Bad Signature!"), {}},
      {"a key not in the ring",
       lines({"[GNUPG:] NEWSIG", "[GNUPG:] ERRSIG 17FD2A70E1696238 22 8 00 1798407239 9 -",
              "[GNUPG:] NO_PUBKEY 17FD2A70E1696238"}),
       lines({"gpg: Can't check signature: No public key"}), false, kAnn, false,
       wxT("Could not determine\nvalidity of Signature!"), {}},
      {"none of the three", lines({"[GNUPG:] NODATA 1"}), lines({"gpg: no valid OpenPGP data found."}),
       false, kAnn, false, wxT("Could not verify!"), {}},
      {"the words only inside a user ID",
       lines({"[GNUPG:] NEWSIG", "[GNUPG:] EXPKEYSIG 17FD2A70E1696238 Ann GOODSIG"}), kReportAnn,
       true, kAnn, false, wxT("Could not verify!"), {}},
      {"no status line", {}, lines({"gpg: not a detached signature"}), false, kAnn, false,
       wxT("undetermined"), {wxT("Should have lines in stdOut ???")}},
  };
  // In the row with the short report line, GOODSIG is entry 4 of the status, so entry 4 of the
  // report, "short", is taken; it has fewer than 10 characters, so entry 5 is added and the
  // verdict ends in "short\nnext". In the rows with a real good-signature line, that line is found
  // wherever it stands.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each row, so that the messages compared below come from this row's call and
    // not from an earlier one.
    ward::test::scripted_responder says;
    // A marker, not a default of the code under test: the "no status line" row expects it back,
    // which shows that the verdict is left untouched when there is nothing to judge.
    wxString verdict = wxT("undetermined");
    EXPECT_EQ(gnupg::judge_verification(c.status, c.report, c.exit_ok, wx(c.signer), verdict),
              c.accepted);
    EXPECT_EQ(verdict, c.verdict);
    EXPECT_EQ(says.texts("message"), c.told);
    // The display time is checked apart from the text. A row that tells nothing has no log entries
    // and passes here.
    for (const auto& s : says.log()) EXPECT_EQ(s.seconds, 3);
  }
}

// A gpg that reports a good signature and exits 0 while a process of its
// own still holds its output open: the signature is accepted within a
// second (the run waited for its bound, 120 s, and then rejected it).
TEST(Verdict, GoodSignatureWhileAGrandchildHoldsTheOutput) {
  // No doc.txt.sig is written: the script below ignores the file names it is given, and its output
  // alone decides the verdict.
  ward::test::temp_dir dir;
  const std::string doc = dir.path() + "/doc.txt", pid_file = dir.path() + "/pid";
  write_text(doc, "text\n");
  // The version question is answered first and leaves at once, so that detect_programs doesn't
  // start the sleep. In the verifying run the background sleep inherits stdout and stderr and
  // keeps both open for 20 seconds after the script has ended. Its process number goes to a file
  // for the clean-up.
  std::string body =
      "if [ \"$1\" = --version ]; then echo 'gpg (GnuPG) 2.2.40'; exit 0; fi\n"
      "/bin/sleep 20 &\n"
      "echo $! >'" + pid_file + "'\n";
  // Single quotes keep the shell from touching the brackets, double quotes and angle brackets in
  // the lines. This works because none of them holds a single quote. The status lines go to
  // stdout, and the report lines below to stderr.
  for (const wxString& l : kGoodAnn) body += "echo '" + l.utf8_string() + "'\n";
  for (const wxString& l : kReportAnn) body += "echo '" + l.utf8_string() + "' >&2\n";
  ward::test::fake_path path;
  path.add_script("gpg", body + "exit 0\n");
  // The choice of program is global and may stem from an earlier test. It has to be cleared after
  // the script is in place and before detection, or the old choice could be kept.
  ward::test::reset_gnupg_choice();
  gnupg::detect_programs();
  // Stops here if detection didn't pick the script, since the timing below would then be measured
  // on something else. The prefix ends in a blank because arguments are put right behind it.
  ASSERT_EQ(gpg_prefix, wxT("gpg "));
  ward::test::scripted_responder says;
  wxString verdict;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(gpg_verify_detached(wx(kAnn), wx(doc), wx(doc + ".sig"), verdict));
  // A run that waited for the end of the output instead of the end of gpg would take about 20
  // seconds, the length of the sleep, so the limit of 1000 ms tells the two apart clearly.
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - t0).count(),
            1000);
  EXPECT_TRUE(verdict.StartsWith(wxT("Signature verified!\n\ngpg: Good signature from")));
  const std::string pid = read_text(pid_file);
  // Ends the sleep so that it doesn't outlive the test. The check for an empty text is needed
  // because std::stol throws when there is no number to read; the newline after the number does no
  // harm.
  if (!pid.empty()) kill(static_cast<pid_t>(std::stol(pid)), SIGKILL);
  ward::test::reset_gnupg_choice();
}

// A gpg that prints more than a run keeps: no verdict from part of its
// lines, and the reason told.
TEST(Verdict, OutputTooLongIsNoVerdict) {
  ward::test::temp_dir dir;
  const std::string doc = dir.path() + "/doc.txt";
  write_text(doc, "text\n");
  std::string body = "if [ \"$1\" = --version ]; then echo 'gpg (GnuPG) 2.2.40'; exit 0; fi\n";
  // The lines of a good signature by the presumed signer come before the flood. Whoever judged
  // only the part that was kept would find everything needed to accept, which is why a cut output
  // must give no verdict at all.
  for (const wxString& l : kGoodAnn) body += "echo '" + l.utf8_string() + "'\n";
  ward::test::fake_path path;
  // With exec the helper takes the shell's place, so its end is the end of gpg as the caller sees
  // it. The 5000000 asked for is beyond the bound of 4 MiB, which is 4194304 bytes.
  path.add_script("gpg", body + "exec " WARD_TEST_CHILD " bulk:5000000\n");
  ward::test::reset_gnupg_choice();
  gnupg::detect_programs();
  ASSERT_EQ(gpg_prefix, wxT("gpg "));
  ward::test::scripted_responder says;
  wxString verdict;
  EXPECT_FALSE(gpg_verify_detached(wx(kAnn), wx(doc), wx(doc + ".sig"), verdict));
  // Only the start is compared. The fixed headline comes first and the reason follows on its own
  // line, so the user learns that the output was too long and not that the signature was bad.
  EXPECT_TRUE(verdict.StartsWith(wxT("Could not verify!\nGnuPG's output was cut: more than 4 MiB")))
      << verdict.utf8_string();
  ward::test::reset_gnupg_choice();
}

// The result is either a full fingerprint or an empty string, and an empty one makes verification
// reject. Doubtful input is therefore never resolved to a best guess: a user ID, an odd length, no
// match and two matches end the same way.
TEST(PresumedSigner, FullFingerprintOrOneKeyOfTheTable) {
  // The key tables are global, so rows left by another test could add a second match for a short
  // ID and change a result. They are emptied again at the end for the same reason.
  ward::test::fresh_key_tables();
  const struct {
    const char* id;
    const char* fpr;
  } rows[] = {
      {"17FD2A70E1696238", kAnn},
      {"C2DD6C7BFC550AF2", kEve},
      {"0123456789ABCDEF", "AAAAAAAAAAAAAAAAAAAAAAAA0123456789ABCDEF"},
      {"FEDCBA9889ABCDEF", "BBBBBBBBBBBBBBBBBBBBBBBBFEDCBA9889ABCDEF"},
      {"1111111122222222", "empty"},
  };
  // The two arrays are parallel: entry i of one belongs to entry i of the other, so both must grow
  // together. The word "empty" is what stands in the table for a key without a fingerprint.
  for (const auto& r : rows) {
    gpg_pubkeys.ids.Add(wx(r.id));
    gpg_pubkeys.fprs.Add(wx(r.fpr));
  }
  // Accepted lengths are 40, 16 and 8 hex digits, after blanks at the ends and a leading 0x are
  // dropped. 89ABCDEF ends both 0123456789ABCDEF and FEDCBA9889ABCDEF and so names neither, while
  // the 16 digits of the first name it alone. 2A70E1696238 does end Ann's ID, but its length is
  // refused.
  const struct {
    const char* typed;
    const char* signer;
  } cases[] = {
      {kAnn, kAnn},
      {"60a94635e5e90c78c8d9f1f317fd2a70e1696238", kAnn},
      {"  60A94635E5E90C78C8D9F1F317FD2A70E1696238 ", kAnn},
      // a full fingerprint names its key also when the table does not hold it
      {"CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC", "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC"},
      {"17FD2A70E1696238", kAnn},
      {"0x17fd2a70e1696238", kAnn},
      {"E1696238", kAnn},
      {"FC550AF2", kEve},
      {"89ABCDEF", ""},          // two keys end with it
      {"0123456789ABCDEF", "AAAAAAAAAAAAAAAAAAAAAAAA0123456789ABCDEF"},
      {"22222222", ""},          // its key has no fingerprint listed
      {"DEADBEEF", ""},          // no key
      {"2A70E1696238", ""},      // 12 digits: no key ID
      {"Ann <ann@x.org>", ""},   // a user ID
      {"E1696238 ", kAnn},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(gnupg::presumed_signer(wx(c.typed)), wx(c.signer));
  }
  ward::test::fresh_key_tables();
}

TEST(PlaintextName, TheCipherNameWithoutItsLastFourCharacters) {
  ward::test::temp_dir dir;
  // The folder must exist before the table is run: cutting ".gpg" from "sub.gpg" gives "sub", and
  // a plaintext can't be written over a folder.
  ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0700), 0);
  // The ending isn't compared with a list: .gpg, .asc and .pgp all have four characters and are
  // cut alike. For "abcd" that leaves just the folder, and for "ab" the cut would reach into the
  // folder's own name. Both give an empty string, which stands for "no usable name".
  const struct {
    std::string cipher;
    std::string plain;
  } cases[] = {
      {dir.file("x.gpg"), dir.file("x")},
      {dir.file("letter.txt.gpg"), dir.file("letter.txt")},
      {dir.file("notes.asc"), dir.file("notes")},
      {dir.file("data.pgp"), dir.file("data")},
      {dir.file("my file.gpg"), dir.file("my file")},
      {dir.file("a.gpg"), dir.file("a")},
      {dir.file("abcd"), ""},     // nothing is left of the name
      {dir.file("ab"), ""},       // it would leave the cipher's folder
      {dir.file("sub.gpg"), ""},  // a folder
      {"x.gpg", "x"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cipher);
    EXPECT_EQ(gnupg::plaintext_name(wx(c.cipher)), wx(c.plain));
  }
}

// ---------------------------------------------------------------------------
// A real key ring, made once for the suite: Ann (no passphrase), Bob (with
// one, and an encryption subkey), Eve (whose user ID holds the last 8 digits
// of Ann's key ID), and a signature by Gus, whose key has gone.

class RealTasks : public testing::Test {
 protected:
  // The order matters. Eve's user ID needs Ann's fingerprint, so Ann is made first, and Gus must
  // sign before his key is deleted, which makes gus.sig a signature that gpg can't check.
  // substr(32) takes the last 8 of the 40 digits.
  static void SetUpTestSuite() {
    ring = new ward::test::gnupg_home;
    files = new ward::test::temp_dir;
    ann = ring->make_key("Ann <ann@example.org>");
    bob = ring->make_key("Bob <bob@example.org>", "pw", "ed25519", true);
    eve = ring->make_key("Eve <eve@example.org> " + ann.substr(32));
    const std::string gus = ring->make_key("Gus <gus@example.org>");
    write_text(files->file("old.txt"), "an old letter\n");
    write_text(files->file("doc.txt"), "the document\n");
    ASSERT_EQ(ring->gpg({"-u", ann, "-b", "-o", files->file("old.sig"), files->file("old.txt")}), 0);
    ASSERT_EQ(ring->gpg({"-u", gus, "-b", "-o", files->file("gus.sig"), files->file("doc.txt")}), 0);
    ring->delete_key(gus);
  }
  static void TearDownTestSuite() {
    delete files;
    delete ring;
  }
  // Runs before each test because both the gpg choice and the key tables are global. The count of
  // 3 stands for Ann, Bob and Eve; a 4 would mean that Gus's key is still there and that the case
  // of a missing key no longer tests it.
  void SetUp() override {
    ward::test::use_real_gpg();
    ward::test::fresh_key_tables();
    ASSERT_EQ(read_gpg_pubkeys(), 3);
  }
  void TearDown() override { ward::test::reset_gnupg_choice(); }

  // The static members are shared by all tests of the suite and must not be changed by one of
  // them. The folder, responder and asker below are ordinary members, so each test gets new ones
  // with no files, messages or prompts from before.
  static ward::test::gnupg_home* ring;
  static ward::test::temp_dir* files;
  static std::string ann, bob, eve;
  ward::test::temp_dir dir;
  ward::test::scripted_responder says;
  ward::test::scripted_asker asks;
};

ward::test::gnupg_home* RealTasks::ring = nullptr;
ward::test::temp_dir* RealTasks::files = nullptr;
std::string RealTasks::ann, RealTasks::bob, RealTasks::eve;

TEST_F(RealTasks, SignedWithBlanksAndALeadingDashAndCheckedByGpg) {
  ASSERT_EQ(::mkdir(dir.file("my docs").c_str(), 0700), 0);
  // The blanks in the folder and in the file name would split an unquoted path into several
  // arguments, and a file name with a leading dash could be read as an option wherever it is used
  // without its folder.
  const std::string doc = dir.file("my docs/-doc one.txt");
  write_text(doc, "signed text\n");
  // Ann's key has no passphrase: no prompt (the asker fails on one)
  EXPECT_TRUE(gpg_sign_detached(wx(ann), wx(doc), wx(doc + ".sig")));
  // Checked with gpg directly rather than with gpg_verify_detached, so that a mistake shared by
  // signing and verifying can't hide itself.
  EXPECT_EQ(ring->gpg({"--verify", doc + ".sig", doc}), 0);
  // The complete listing also shows that no temporary file stays behind beside the signature.
  EXPECT_EQ(ward::test::list_dir(dir.file("my docs")), (strs{"-doc one.txt", "-doc one.txt.sig"}));
  EXPECT_TRUE(says.log().empty());
  // again: the new signature replaces the first one
  const auto first = read_bytes(doc + ".sig");
  // The text has to change: the first signature doesn't fit the new text, so a successful check
  // below proves that the file really was replaced.
  write_text(doc, "signed text, changed\n");
  EXPECT_TRUE(gpg_sign_detached(wx(ann), wx(doc), wx(doc + ".sig")));
  EXPECT_EQ(ring->gpg({"--verify", doc + ".sig", doc}), 0);
  EXPECT_NE(read_bytes(doc + ".sig"), first);
  EXPECT_EQ(ward::test::list_dir(dir.file("my docs")), (strs{"-doc one.txt", "-doc one.txt.sig"}));
  EXPECT_TRUE(asks.prompts.empty());
}

TEST_F(RealTasks, SigningWithAPassphrase) {
  const std::string doc = dir.file("doc.txt");
  write_text(doc, "text\n");
  // Not a real signature, just a known text. A failed run that wrote straight to the target would
  // destroy it.
  write_text(doc + ".sig", "an older signature\n");
  // wrong: the older signature stays as it was
  asks.answer(wxT("wrong"));
  EXPECT_FALSE(gpg_sign_detached(wx(bob), wx(doc), wx(doc + ".sig")));
  EXPECT_EQ(says.texts("message"), texts{wxT("Bad Passphrase")});
  EXPECT_EQ(says.log()[0].seconds, 2);
  EXPECT_EQ(read_text(doc + ".sig"), "an older signature\n");
  // right
  says.clear();
  asks.answer(wxT("pw"));
  EXPECT_TRUE(gpg_sign_detached(wx(bob), wx(doc), wx(doc + ".sig")));
  EXPECT_EQ(ring->gpg({"--verify", doc + ".sig", doc}), 0);
  // Two signing calls, two prompts: a wrong passphrase ends the call instead of asking again. The
  // second prompt must also name the key's owner, so that the user knows which passphrase is
  // wanted.
  ASSERT_EQ(asks.prompts.size(), 2u);
  EXPECT_TRUE(asks.prompts[1].StartsWith(wxT("Enter password for GnuPG private key access! \n")));
  EXPECT_TRUE(asks.prompts[1].Contains(wxT("Bob <bob@example.org>")));
  EXPECT_TRUE(says.log().empty());
  EXPECT_EQ(ward::test::list_dir(dir.path()), (strs{"doc.txt", "doc.txt.sig"}));
}

TEST_F(RealTasks, SigningThatCannotRun) {
  const std::string doc = dir.file("doc.txt");
  write_text(doc, "text\n");
  // Whatever the reason for the failure, the folder must hold nothing but doc.txt afterwards. The
  // rows share one folder, so a file left by one of them would also show up in the next.
  const struct {
    const char* name;
    std::string key, file, sig;
  } cases[] = {
      {"no signature name", ann, doc, ""},
      {"a signature name that is a folder", ann, doc, dir.path()},
      {"a missing folder", ann, doc, dir.file("none/doc.txt.sig")},
      {"an unknown key", "Nobody <no@example.org>", doc, doc + ".sig"},
      {"a missing file", ann, dir.file("gone.txt"), dir.file("gone.txt.sig")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(gpg_sign_detached(wx(c.key), wx(c.file), wx(c.sig)));
    EXPECT_EQ(ward::test::list_dir(dir.path()), strs{"doc.txt"});
  }
  // GnuPG switched off: nothing runs
  gpg_prefix = wxT("none");
  // The key and the paths are the ones that would work, so the prefix "none" is the sole reason
  // for the refusal. TearDown resets it for the next test.
  EXPECT_FALSE(gpg_sign_detached(wx(ann), wx(doc), wx(doc + ".sig")));
  EXPECT_EQ(ward::test::list_dir(dir.path()), strs{"doc.txt"});
  EXPECT_TRUE(says.log().empty());
}

TEST_F(RealTasks, Verification) {
  const std::string doc = dir.file("a doc.txt");
  write_text(doc, "signed text\n");
  ASSERT_TRUE(gpg_sign_detached(wx(ann), wx(doc), wx(doc + ".sig")));
  const std::string tampered = dir.file("tampered.txt");
  write_text(tampered, "signed text!\n");
  const std::string by_eve = dir.file("eve.sig");
  ASSERT_EQ(ring->gpg({"-u", eve, "-b", "-o", by_eve, doc}), 0);
  // Eve's good signature followed by an old one of Ann's
  const std::string both = dir.file("both.sig");
  {
    // Without armor a detached signature is a plain run of OpenPGP packets, so two files can be
    // joined byte by byte. Eve's must come first: the case is about a good signature of hers
    // followed by Ann's, which was made over old.txt and is bad for this document.
    auto b = read_bytes(by_eve);
    const auto old = read_bytes(files->file("old.sig"));
    b.insert(b.end(), old.begin(), old.end());
    ward::test::write_bytes(both, b);
  }
  const std::string inline_signed = dir.file("inline.gpg");
  ASSERT_EQ(ring->gpg({"-u", ann, "-s", "-o", inline_signed, doc}), 0);

  const wxString last8 = wx(ann.substr(32));
  // The signer is given as a user would type it, so these rows pass through presumed_signer as
  // well. Ann's user ID gives no fingerprint and the row is rejected although she did sign.
  // substr(24) is her 16-digit key ID.
  const struct {
    const char* name;
    wxString signer;
    std::string document, signature;
    bool accepted;
    wxString verdict_start;
  } cases[] = {
      {"good, the signer's fingerprint", wx(ann), doc, doc + ".sig", true,
       wxT("Signature verified!\n\ngpg: Good signature from \"Ann <ann@example.org>\"")},
      {"good, the signer's key ID typed", wx(ann.substr(24)), doc, doc + ".sig", true,
       wxT("Signature verified!\n\n")},
      {"good, the short key ID typed", last8, doc, doc + ".sig", true, wxT("Signature verified!\n\n")},
      {"a user ID typed", wxT("Ann <ann@example.org>"), doc, doc + ".sig", false, kRejected},
      {"tampered document", wx(ann), tampered, doc + ".sig", false, wxT("Bad Signature!")},
      {"another key", wx(bob), doc, doc + ".sig", false, kRejected},
      {"a key not in the ring", wx(ann), files->file("doc.txt"), files->file("gus.sig"), false,
       wxT("Could not determine\nvalidity of Signature!")},
      {"a user ID that holds the signer's key ID", wx(ann), doc, by_eve, false, kRejected},
      {"the same, the short key ID typed", last8, doc, by_eve, false, kRejected},
      {"another key's good signature, then an old one of the signer", wx(ann), doc, both, false,
       kRejected},
      {"an inline-signed file as signature", wx(ann), doc, inline_signed, false,
       wxT("undetermined")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared at the start of a round, not at its end: the messages of the last row are still
    // there after the loop and are checked there. The inline-signed row must therefore stay last
    // in the table.
    says.clear();
    wxString verdict = wxT("undetermined");
    EXPECT_EQ(gpg_verify_detached(c.signer, wx(c.document), wx(c.signature), verdict), c.accepted);
    EXPECT_TRUE(verdict.StartsWith(c.verdict_start)) << verdict.utf8_string();
    if (c.accepted) {
      EXPECT_EQ(says.texts("message"), texts{wxT("Signature accepted!")});
      EXPECT_TRUE(verdict.Contains(
          wxT("\nYou hopefully did check trustworthyness of the used public key....\n")));
      EXPECT_FALSE(verdict.Contains(wxT("WARNING:")));
    }
  }
  EXPECT_EQ(says.texts("message"), texts{wxT("Should have lines in stdOut ???")});
}

TEST_F(RealTasks, EncipherAndDecipherWithBlanksInThePaths) {
  ASSERT_EQ(::mkdir(dir.file("my folder").c_str(), 0700), 0);
  const std::string plain = dir.file("my folder/plain text.bin");
  std::vector<unsigned char> bytes;
  // 7 and 256 have no common factor, so i * 7 % 256 runs through all 256 byte values before it
  // repeats, zero bytes and line ends among them. The 5000 bytes make 19 full rounds, and any step
  // that handled the data as text would change them.
  for (int i = 0; i < 5000; ++i) bytes.push_back(static_cast<unsigned char>(i * 7 % 256));
  ward::test::write_bytes(plain, bytes);
  const std::string cipher = plain + ".gpg";
  // Filled beforehand so that the empty string expected below proves the call clears it. A caller
  // can reuse one variable without seeing the errors of an earlier run.
  wxString errors = wxT("stale");
  EXPECT_TRUE(gpg_encrypt(wx(bob), wx(plain), wx(cipher), errors));
  EXPECT_EQ(errors, wxString());
  // rfind with position 0 can match at the very start only, so this asks whether the file begins
  // with the armor header.
  EXPECT_EQ(read_text(cipher).rfind("-----BEGIN PGP MESSAGE-----", 0), 0u);
  // an existing cipher is never handed to gpg
  const std::string cipher_text = read_text(cipher);
  EXPECT_FALSE(gpg_encrypt(wx(bob), wx(plain), wx(cipher), errors));
  EXPECT_EQ(read_text(cipher), cipher_text);

  // Moves the plaintext out of the folder. Otherwise the comparison after decryption would pass
  // even if nothing had been written, and the listing at the end would hold a third file.
  ASSERT_EQ(::rename(plain.c_str(), dir.file("original").c_str()), 0);
  const wxString out = gnupg::plaintext_name(wx(cipher));
  EXPECT_EQ(out, wx(plain));
  asks.answer(wxT("pw"));
  EXPECT_TRUE(gpg_decrypt(wx(cipher), out));
  EXPECT_EQ(read_bytes(plain), bytes);
  // The one prompt comes from decrypting. Encrypting uses Bob's public key and asks for nothing.
  EXPECT_EQ(asks.prompts.size(), 1u);
  // an existing plaintext is replaced (the dialog asks first)
  write_text(plain, "older\n");
  asks.answer(wxT("pw"));
  EXPECT_TRUE(gpg_decrypt(wx(cipher), out));
  EXPECT_EQ(read_bytes(plain), bytes);
  EXPECT_EQ(ward::test::list_dir(dir.file("my folder")), (strs{"plain text.bin", "plain text.bin.gpg"}));
  EXPECT_TRUE(says.log().empty());
}

TEST_F(RealTasks, EncipheringThatFails) {
  const std::string plain = dir.file("plain.txt");
  write_text(plain, "text\n");
  // The rows fall into two groups. For a recipient that gpg refuses, its own error text is handed
  // on; Ann's key was made without the encryption subkey that Bob's has. For an output name that
  // can't be used, the call fails with the error text left empty.
  const struct {
    const char* name;
    std::string recipient, cipher;
    const char* error;  // in gpg's error lines; nullptr: none
  } cases[] = {
      {"an unknown recipient", "0000000000000000", plain + ".gpg", "No public key"},
      {"a recipient without an encryption key", ann, plain + ".gpg", "Unusable public key"},
      {"a missing output folder", bob, dir.file("none/plain.txt.gpg"), nullptr},
      {"no cipher name", bob, "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    wxString errors;
    EXPECT_FALSE(gpg_encrypt(wx(c.recipient), wx(plain), wx(c.cipher), errors));
    if (c.error)
      EXPECT_TRUE(errors.Contains(wx(c.error))) << errors.utf8_string();
    else
      EXPECT_EQ(errors, wxString());
    EXPECT_EQ(ward::test::list_dir(dir.path()), strs{"plain.txt"});
  }
  // gpg not on the search path
  ward::test::fake_path path;
  // Same recipient and paths as a working call, but the search path now has no gpg. The old text
  // must go here too, so that it isn't shown as the reason for this failure.
  wxString errors = wxT("stale");
  EXPECT_FALSE(gpg_encrypt(wx(bob), wx(plain), wx(plain + ".gpg"), errors));
  EXPECT_EQ(errors, wxString());
  EXPECT_EQ(ward::test::list_dir(dir.path()), strs{"plain.txt"});
}

TEST_F(RealTasks, DecipheringThatFailsLeavesNoPlaintext) {
  // big enough that gpg writes a good part of it before the damage shows
  std::string text;
  // 100003 is prime, so the 12000 numbers are all different and follow no simple order (0, 7919,
  // 15838, then 2944 for i = 13). That keeps gpg's compression from shrinking the text, close to
  // 300 KB, to almost nothing.
  for (int i = 0; i < 12000; ++i) text += "line " + std::to_string(i * 7919 % 100003) + " of the letter\n";
  const std::string plain = dir.file("letter.txt");
  write_text(plain, text);
  const std::string cipher = plain + ".gpg";
  wxString errors;
  ASSERT_TRUE(gpg_encrypt(wx(bob), wx(plain), wx(cipher), errors));
  // With the original gone, a letter.txt found at the end could only have been written by one of
  // the failed calls.
  ASSERT_EQ(::unlink(plain.c_str()), 0);
  // one letter changed in the middle of the armored body
  std::string armored = read_text(cipher);
  const std::size_t at = armored.size() / 2;
  // The choice between two letters makes sure of a real change: an 'A' at that place becomes 'B',
  // anything else becomes 'A'.
  armored[at] = armored[at] == 'A' ? 'B' : 'A';
  const std::string tampered = dir.file("tampered.gpg");
  write_text(tampered, armored);

  asks.answer(wxT("wrong"));
  EXPECT_FALSE(gpg_decrypt(wx(cipher), wx(plain)));
  EXPECT_EQ(says.texts("message"), texts{wxT("Bad Passphrase")});
  asks.answer(wxT("pw"));
  EXPECT_FALSE(gpg_decrypt(wx(tampered), wx(plain)));
  // The log isn't cleared after the wrong passphrase, so this is still that one message. The
  // damaged cipher, opened with the right passphrase, must not add a second one.
  EXPECT_EQ(says.texts("message"), texts{wxT("Bad Passphrase")});
  EXPECT_FALSE(gpg_decrypt(wx(dir.file("none.gpg")), wx(plain)));
  EXPECT_FALSE(gpg_decrypt(wx(cipher), wx(dir.file("no folder/letter.txt"))));
  EXPECT_FALSE(gpg_decrypt(wx(cipher), wxString()));
  EXPECT_EQ(ward::test::list_dir(dir.path()), (strs{"letter.txt.gpg", "tampered.gpg"}));
  // One prompt for the wrong passphrase and one for the damaged cipher. The three calls with an
  // unusable cipher or plaintext name fail without asking the user for anything.
  EXPECT_EQ(asks.prompts.size(), 2u);
}

}  // namespace
