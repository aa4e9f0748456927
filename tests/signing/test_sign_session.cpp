// The signing work: one signature with the precalculated value, the
// deterministic mode, refusals, the list of files and its summary.
#include <gtest/gtest.h>

#include "common/files.h"
#include "ellkeys/ell_keys.h"
#include "ellkeys/ell_sig.h"
#include "ellkeys/maintainer.h"
#include "keys/key_store.h"
#include "signing/sign_session.h"
#include "signing/signature_file.h"
#include "signing_fixture.h"
#include "support/cancel_table.h"

using namespace signing_test;
using namespace ward::signing;

namespace {

// Signs documents in a temporary folder, reads the .ecsg file back and verifies it with the public
// point of the current key. Opening a sign_session looks up the key's domain and starts a thread
// that works out a value ahead; create_signature uses that value, writes the file and has the next
// one prepared. Questions, words and file choices come from a queue in ui that has to be filled
// before the call. The current key, the default key name and the working folder are process-wide,
// so the cases look there for side effects.
class sign_test : public session_fixture {
 protected:
  // The ending is added to the full name: the signature of report.pdf is in report.pdf.ecsg.
  ecsg_fields read_sig(const wxString& document) {
    ecsg_fields f;
    EXPECT_EQ(read_ecsg_file(document + wxT(".ecsg"), verify_widths, true, f), ecsg_status::ok);
    return f;
  }
  // r, s and the hash come from the file, but domain and key come from the globals. It therefore
  // holds while current_privkey is the key that signed and lies on current_domain; a key on
  // another domain needs its own call.
  bool verifies(const wxString& document) {
    ecsg_fields f = read_sig(document);
    return verify_file_threaded(document, current_domain, current_privkey.q, f.r, f.s, f.hash_id, 0);
  }
};

TEST_F(sign_test, a_signature_with_the_precalculated_value_verifies_and_the_next_is_prepared) {
  sign_session s;
  s.open();
  EXPECT_TRUE(s.thread_present);
  // The text handed over may run on after the file name. What counts is the part before the
  // newline, so the signature lands beside report.pdf.
  ASSERT_EQ(s.create_signature(doc + wxT("\nsecond line"), 1, false), 1);
  EXPECT_TRUE(ui.saw(wxT("Signature was created (*.ecsg) \n in directory of signed document.")));
  EXPECT_FALSE(ui.saw(wxT("No precalculation thread running yet")));
  ecsg_fields f = read_sig(doc);
  EXPECT_EQ(f.domain_name, wxT("p256r1"));
  // Hash number 1 stands for sha4; the list case below uses 3 and gets skein.
  EXPECT_EQ(f.hash_id, wxT("sha4"));
  EXPECT_TRUE(verifies(doc));
  EXPECT_EQ(default_privkey_name, wxT("alice-1"));
  EXPECT_TRUE(s.thread_present);  // for the next signature
  EXPECT_EQ(precalc_thread != nullptr, true);
}

TEST_F(sign_test, two_signatures_of_one_file_differ_and_both_verify) {
  sign_session s;
  s.open();
  // Queued before both calls, but used by the second: at the first there is no signature file to
  // ask about.
  ui.answer_ask(1);  // overwrite
  ASSERT_EQ(s.create_signature(doc, 0, false), 1);
  const std::string first = ward::test::read_text(dir.file("report.pdf.ecsg"));
  EXPECT_TRUE(verifies(doc));
  ASSERT_EQ(s.create_signature(doc, 0, false), 1);
  EXPECT_EQ(ui.texts("ask").at(0), wxT("Elliptic Signature is already present\n overwrite(OK) or Cancel?"));
  // Same file, key and hash would give the same text if the secret number behind a signature were
  // repeated. Used for two different documents, such a number gives the private key away, so each
  // signature needs a fresh one.
  EXPECT_NE(ward::test::read_text(dir.file("report.pdf.ecsg")), first);
  EXPECT_TRUE(verifies(doc));
  EXPECT_FALSE(ui.saw(wxT("using ke a second time")));
}

TEST_F(sign_test, deterministic_signatures_repeat_with_the_same_word) {
  sign_session s;
  // The first call needs just the word. The second finds the file of the first, so it needs an OK
  // to overwrite and the word again.
  ui.answer_input(wxT("lemon"));
  ui.answer_ask(1);
  ui.answer_input(wxT("lemon"));
  ASSERT_EQ(s.create_signature(doc, 2, true), 1);
  const std::string first = ward::test::read_text(dir.file("report.pdf.ecsg"));
  ASSERT_EQ(s.create_signature(doc, 2, true), 1);
  // Comparing the whole text covers domain, hash, r and s at once.
  EXPECT_EQ(ward::test::read_text(dir.file("report.pdf.ecsg")), first);
  EXPECT_TRUE(verifies(doc));
  EXPECT_FALSE(s.thread_present);  // deterministic mode starts none
  // A cancelled word signs without one: a different value.
  ui.answer_input(wxString(), 0);
  ui.answer_ask(1);
  ASSERT_EQ(s.create_signature(doc, 2, true), 1);
  EXPECT_NE(ward::test::read_text(dir.file("report.pdf.ecsg")), first);
}

TEST_F(sign_test, refusals_write_nothing) {
  sign_session s;
  s.open();
  // Missing file.
  EXPECT_EQ(s.create_signature(dir.wxfile("gone.txt"), 1, false), 0);
  EXPECT_TRUE(ui.saw(wxT("File to sign does not exist\naborting")));
  // "No" to the overwrite question.
  ward::test::write_text(dir.file("report.pdf.ecsg"), "keep");
  // The file need not hold a signature for the question to come up; that it exists is enough. Its
  // text shows afterwards that it was left alone.
  ui.answer_ask(0);
  EXPECT_EQ(s.create_signature(doc, 1, false), 0);
  EXPECT_EQ(ward::test::read_text(dir.file("report.pdf.ecsg")), "keep");
  // A key on a domain the list does not hold.
  current_privkey = ell_privkey::generate(current_domain, wxT("bob"), wxT("Bob"));
  // The key is a good one on p256r1 and just the name is unknown, so the refusal has to come from
  // looking the name up.
  current_privkey.domain_name = wxT("nowhere_1");
  // With the file still there the overwrite question would come up, and the last check could not
  // show that nothing was written.
  ward::remove_file(doc + wxT(".ecsg"));
  EXPECT_EQ(s.create_signature(doc, 1, false), 0);
  EXPECT_TRUE(ui.saw(wxT("\n\n  SIGNING REFUSED!")));
  EXPECT_FALSE(ward::file_exists(doc + wxT(".ecsg")));
}

TEST_F(sign_test, a_failed_signature_file_write_is_reported_not_counted) {
  sign_session s;
  s.open();
  {
    // The fault ends with the block, so the checks after it work with files as usual.
    ward::write_fault_scope fault(0);
    EXPECT_EQ(s.create_signature(doc, 1, false), 0);
  }
  EXPECT_TRUE(ui.saw(wxT("Could not write signature file")));
  EXPECT_FALSE(ui.saw(wxT("Signature was created")));
  EXPECT_FALSE(ward::file_exists(doc + wxT(".ecsg")));
  // The default key name follows a signature that was written. After a failed write it is still
  // "empty", where a success would have made it alice-1.
  EXPECT_EQ(default_privkey_name, wxT("empty"));
}

TEST_F(sign_test, a_placeholder_or_dummy_key_never_signs) {
  ell_privkey real = current_privkey;
  for (int dummy = 0; dummy < 2; ++dummy) {
    // Round 0 takes the placeholder, round 1 a default-constructed key. With the default name
    // "empty" there is no stored key to fall back on, so both have to be refused.
    current_privkey = dummy ? ell_privkey() : make_placeholder_privkey(current_domain);
    default_privkey_name = wxT("empty");
    sign_session s;
    EXPECT_EQ(s.create_signature(doc, 1, false), 0);
    EXPECT_TRUE(ui.saw(wxT("No private key loaded!")));
    EXPECT_FALSE(ward::file_exists(doc + wxT(".ecsg")));
    // Otherwise the message of round 0 would satisfy the check in round 1.
    ui.clear();
  }
  // With the default key in the store the dialog reloads it and signs.
  ASSERT_TRUE(append_privkey_record(real.id, real.holder, real.domain_name, real.d));
  current_privkey = ell_privkey();  // as a disarm leaves it
  default_privkey_name = real.id;
  sign_session s;
  // The session was not opened, so create_signature itself has to replace the dummy by the default
  // key from the store.
  ASSERT_EQ(s.create_signature(doc, 1, false), 1);
  EXPECT_EQ(current_privkey.id, real.id);
  EXPECT_TRUE(verifies(doc));
}

TEST_F(sign_test, opening_loads_the_default_key_for_the_placeholder) {
  ell_privkey real = current_privkey;
  ASSERT_TRUE(append_privkey_record(real.id, real.holder, real.domain_name, real.d));
  current_privkey = make_placeholder_privkey(current_domain);
  default_privkey_name = real.id;
  {
    // This session ends with its block, before the current key is exchanged for the second half of
    // the test.
    sign_session s;
    s.open();
    EXPECT_EQ(current_privkey.id, real.id);
    EXPECT_TRUE(s.thread_present);
  }
  current_privkey = make_placeholder_privkey(current_domain);
  // No record has this name. A default that cannot be loaded is reset to "empty" and so is not
  // kept for the next attempt.
  default_privkey_name = wxT("nobody");
  sign_session s;
  s.open();
  EXPECT_TRUE(ui.saw(wxT("Could not load default private key!")));
  EXPECT_EQ(default_privkey_name, wxT("empty"));
}

TEST_F(sign_test, a_key_domain_outside_the_list_starts_no_precalculation) {
  // Opening just warns about the unknown domain and starts nothing; the refusal itself comes from
  // create_signature.
  current_privkey.domain_name = wxT("nowhere_1");
  sign_session s;
  s.open();
  EXPECT_TRUE(ui.saw(wxT("Warning, could not find default keys domain")));
  EXPECT_FALSE(s.thread_present);
}

TEST_F(sign_test, another_key_on_another_domain_restarts_the_precalculation) {
  sign_session s;
  s.open();
  s.key_selected();  // same domain: kept
  EXPECT_EQ(s.precalc_domain, wxT("p256r1"));
  // A value worked out ahead belongs to one curve, so one made for p256r1 is of no use to a key on
  // stretchdom_253. The session keeps it while the domain name stays the same and starts again
  // when it changes.
  current_privkey = ell_privkey::generate(stretch_domain, wxT("carol"), wxT("Carol"));
  s.key_selected();
  EXPECT_EQ(s.precalc_domain, wxT("stretchdom_253"));
  EXPECT_EQ(s.key_domain.name, wxT("stretchdom_253"));
  EXPECT_EQ(default_privkey_name, wxT("carol"));
  ASSERT_EQ(s.create_signature(doc, 1, false), 1);
  ecsg_fields f = read_sig(doc);
  EXPECT_EQ(f.domain_name, wxT("stretchdom_253"));
  // verifies() would take current_domain, which is still p256r1, so the domain is given here by
  // hand.
  EXPECT_TRUE(verify_file_threaded(doc, stretch_domain, current_privkey.q, f.r, f.s, f.hash_id, 0));
}

TEST_F(sign_test, several_files_with_a_missing_one_give_the_summary) {
  ward::test::write_text(dir.file("b.txt"), "second");
  ward::test::write_text(dir.file("b.txt.ecsg"), "old");  // replaced without a question
  wxArrayString paths;
  paths.Add(doc);
  // The missing file stands in the middle, so the list has to go on after a failure to reach
  // b.txt.
  paths.Add(dir.wxfile("missing.txt"));
  paths.Add(dir.wxfile("b.txt"));
  ui.answer_files(paths);
  sign_session s;
  s.open();
  several_result r;
  ASSERT_TRUE(s.sign_several(3, false, r));
  // Requests are counted, failures included: 3 asked for, 1 failed, which leaves the 2 signed
  // files of the summary.
  EXPECT_EQ(r.files, 3);
  EXPECT_EQ(r.failed, 1);
  EXPECT_TRUE(ui.saw(wxT("signed 2 files out of 3 requests\n 1 signjobs failed.")));
  EXPECT_TRUE(ui.saw(wxT("File to sign does not exist\nskipping.")));
  EXPECT_TRUE(verifies(doc));
  EXPECT_TRUE(verifies(dir.wxfile("b.txt")));
  EXPECT_EQ(read_sig(doc).hash_id, wxT("skein"));
  EXPECT_EQ(sign_work_path, dir.wx());
  EXPECT_EQ(default_privkey_name, wxT("alice-1"));
  EXPECT_TRUE(s.thread_present);  // restarted after the list
  EXPECT_EQ(ui.texts("progress").at(0), wxT("Signing Progress"));
}

TEST_F(sign_test, several_deterministic_files_share_one_cut_word) {
  // With the same content, key, hash and word the two signature files have to be identical; the
  // file name has no part in it.
  ward::test::write_text(dir.file("b.txt"), "same");
  ward::test::write_text(dir.file("c.txt"), "same");
  wxArrayString paths;
  paths.Add(dir.wxfile("b.txt"));
  paths.Add(dir.wxfile("c.txt"));
  ui.answer_files(paths);
  // One character over the limit of 100. A single answer serves both files, as the word is asked
  // for once per list.
  ui.answer_input(wxString(101, wxT('w')));
  sign_session s;
  several_result r;
  ASSERT_TRUE(s.sign_several(1, true, r));
  EXPECT_EQ(r.failed, 0);
  EXPECT_TRUE(ui.saw(wxT("Alert! suggested determinate excessively long\n truncating!")));
  EXPECT_EQ(ward::test::read_text(dir.file("b.txt.ecsg")), ward::test::read_text(dir.file("c.txt.ecsg")));
  // The first 100 characters are the word.
  longnumber r1, s1;
  wxString h = wxT("sha4");
  const wxString w100(100, wxT('w'));
  // Signs again directly with a word of exactly 100 characters. The same text as in the file shows
  // where the cut was made.
  ASSERT_EQ(sign_file(dir.wxfile("b.txt"), current_domain, current_privkey, r1, s1, h, 0, 1, &w100), 0);
  EXPECT_EQ(ward::test::read_text(dir.file("b.txt.ecsg")), ecsg_text(wxT("p256r1"), r1, s1, h));
}

TEST_F(sign_test, several_files_write_failures_count_and_nothing_chosen_stops) {
  sign_session s;
  several_result r;
  ui.answer_files(wxArrayString());  // cancelled
  EXPECT_FALSE(s.sign_several(1, false, r));
  EXPECT_TRUE(ui.saw(wxT("No file selected, do nothing!")));
  wxArrayString paths;
  paths.Add(doc);
  ui.answer_files(paths);
  {
    ward::write_fault_scope fault(0);
    // Returns true although its one file failed: false stands for a list that was not started, and
    // failures are found in the counts.
    ASSERT_TRUE(s.sign_several(1, false, r));
  }
  EXPECT_TRUE(ui.saw(wxT("signed 0 files out of 1 requests\n 1 signjobs failed.")));
}

}  // namespace

// A document to verify that is a signature or time-stamp file itself: asked
// about, "No" takes the document it belongs to, and a missing one keeps the
// name and stops.
TEST(take_document_name, a_signature_file_is_asked_about_and_no_takes_its_document) {
  ward::test::temp_dir dir;
  // This is the one document on disk. The .ecsg and .ects names in the rows do not exist, so
  // answering yes takes such a name without looking for its file.
  ward::test::write_text(dir.file("report.pdf"), "document");
  struct row {
    std::string name;
    int answer;  // -1: nothing asked
    bool taken;
    // The name changes in one case: the answer is no and the document without the ending exists.
    // From missing.pdf.ects the answer leads to missing.pdf, which is not there, so the name
    // stays. The ending has to match exactly; report.ecsgx is not asked about.
    std::string after;
  };
  const row rows[] = {
      {"report.pdf", -1, true, "report.pdf"},
      {"report.pdf.ecsg", 1, true, "report.pdf.ecsg"},
      {"report.pdf.ecsg", 0, true, "report.pdf"},
      {"report.pdf.ects", 0, true, "report.pdf"},
      {"missing.pdf.ects", 0, false, "missing.pdf.ects"},
      {"report.ecsgx", -1, true, "report.ecsgx"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name + " " + std::to_string(r.answer));
    // A new responder for each row, so that the questions counted below belong to that row.
    ward::test::scripted_responder ui;
    if (r.answer >= 0) ui.answer_ask(r.answer);
    wxString name = dir.wxfile(r.name);
    EXPECT_EQ(take_document_name(name, wxT("verify a signature file?")), r.taken);
    EXPECT_EQ(name, dir.wxfile(r.after));
    EXPECT_EQ(ui.texts("ask").size(), r.answer >= 0 ? 1u : 0u);
    EXPECT_EQ(ui.pending(), 0u);
  }
}

namespace {

// Cancel at the first, a middle and the last chunk: no signature written, an
// older one as it was.
TEST_F(sign_test, a_cancelled_signature_or_list_writes_nothing) {
  // Long enough to be read in several chunks, so that there is a middle at which to cancel.
  ward::test::write_text(dir.file("b.txt"), std::string(200000, 'b'));
  // Belongs to report.pdf, which the list below signs: a completed list would replace it, a
  // cancelled one must not.
  ward::test::write_text(dir.file("report.pdf.ecsg"), "an older signature");
  sign_session s;
  s.open();
  ward::test::expect_cancel_leaves_folders({"one file",
                                            {dir.path()},
                                            [&] { s.create_signature(dir.wxfile("b.txt"), 1, false); },
                                            wxT("Signing aborted:\nno signature was written."),
                                            {}});
  // A cancel at the last chunk comes when report.pdf is already worked through, and even then its
  // older signature has to stand. The list therefore must not put signatures in place one by one
  // as it goes.
  ward::test::expect_cancel_leaves_folders({"several files",
                                            {dir.path()},
                                            [&] {
                                              several_result r;
                                              s.sign_several(1, false, r);
                                            },
                                            wxT("Signing aborted:\nno signature was written."),
                                            [&](ward::test::scripted_responder& r) {
                                              // The choice of files is queued anew for each run,
                                              // because a run uses its answer up.
                                              wxArrayString paths;
                                              paths.Add(doc);
                                              paths.Add(dir.wxfile("b.txt"));
                                              r.answer_files(paths);
                                            }});
}

}  // namespace
