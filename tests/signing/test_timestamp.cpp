// Time stamps: the timing text and block, the reading back, stamping and
// proving for every offered hash, tampering, a stamp without marker,
// failures that leave no stamp, no working file left anywhere, and frozen
// .ects bytes with a scripted pool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "common/files.h"
#include "common/messages.h"
#include "ellkeys/ellkeys_fixture.h"
#include "signing/ects_file.h"
#include "support/cancel_table.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"

using namespace ward::stamp;
using ellkeys_test::domains;
using ellkeys_test::seeded_pool;
using ward::test::read_text;
using ward::test::scripted_responder;
using ward::test::temp_dir;
using ward::test::write_text;

namespace {

const std::time_t kWhen = 1700000000;  // 2023-11-14 22:13:20 UTC

// Comparing the UTF-8 bytes makes the tests independent of how wxString holds its text. Tests that
// read a signature call their second number sv, because a local s would hide this function.
std::string s(const wxString& w) { return std::string(w.utf8_str()); }

// The expected texts contain the clock time of kWhen, so the zone must be fixed. tzset makes the C
// library take up the new TZ value; without it the time could still be formatted in the zone of
// the machine.
class utc_zone : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    gui_ready = 1;
  }
};

// ---- timing text and block ----

using timing_text_test = utc_zone;

TEST_F(timing_text_test, fields_become_the_four_lines) {
  // Spaces inside a field become underscores, because the block is read back word by word. The
  // exceptions are fixed here too: a space after the dot of the file name stays, so "my report.a
  // b" gives "my_report.a b", and the key id goes out unchanged. A comment is cut at its first
  // line break. A path that ends in a slash has an empty file name, which leaves two spaces before
  // "for".
  const struct {
    const char *path, *client, *comment, *key_id, *line1, *line4;
  } rows[] = {
      {"/d/report.pdf", "anonymous", "-", "K1", "Timestamping report.pdf for anonymous",
       "Comment: -"},
      {"/d/my report.a b", "Big Client", "two words\nnext", "key one",
       "Timestamping my_report.a b for Big_Client", "Comment: two_words"},
      {"/d/noext", "c", "", "K", "Timestamping noext for c", "Comment: "},
      {"/d/folder/", "c", "x", "K", "Timestamping  for c", "Comment: x"},
  };
  for (const auto& r : rows) {
    timing_fields f{wxString::FromUTF8(r.path), wxString::FromUTF8(r.client), wxT("Central European"),
                    wxT("Ann Lee"), wxString::FromUTF8(r.key_id), wxString::FromUTF8(r.comment)};
    const std::string t = s(timing_text(f, kWhen));
    const std::string expect = std::string(r.line1) + "\nat: 2023-11-14 22:13:20 Central_European \nby Ann_Lee using_key: " +
                               r.key_id + "\n" + r.line4;
    EXPECT_EQ(t, expect) << r.path;
  }
}

TEST_F(timing_text_test, block_frames_the_field_between_star_lines) {
  // The star line brings its own leading line break and ends in a space. The closing one therefore
  // follows the text directly, and an added line break at the end of the text would show up as an
  // empty line.
  const std::string star = "\n* " + std::string(48, '*') + " ";
  ASSERT_EQ(std::string(star_line), star);
  EXPECT_EQ(timing_block(wxT("-")), star + "\n\n-" + star + "\n");
  EXPECT_EQ(timing_block(wxT("a\nb")), star + "\n\na\nb" + star + "\n");
  EXPECT_EQ(timing_block(wxString::FromUTF8("Zoë")), star + "\n\nZo\xc3\xab" + star + "\n");
}

TEST(hash_choices, identifiers_and_preselection) {
  const char* ids[] = {"sha2", "sha4", "JH", "skein", "Vorta_lx", "Vorta_lx3", "Vorta_c", "Vorta_d", "Vorta_b"};
  for (int i = 0; i < hash_choice_count; ++i) EXPECT_EQ(s(hash_id_of_choice(i)), ids[i]);
  // No selection, -1, counts as Vorta_c.
  EXPECT_EQ(s(hash_id_of_choice(-1)), "Vorta_c");
  // Pairs of hash setting and list item: setting 3 selects item 8, Vorta_b. Unlike the
  // preselection of the signing dialogs, a setting outside 0 to 5 gives -1, no selection, which
  // hash_id_of_choice then turns into Vorta_c. The item numbers differ from those dialogs as well,
  // because Vorta_lx stands at position 4 here.
  const int setting_to_item[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 8}, {4, 6}, {5, 7}, {6, -1}, {-1, -1}};
  for (auto& r : setting_to_item) EXPECT_EQ(choice_from_hash_setting(r[0]), r[1]) << r[0];
}

// ---- reading a timing block back ----

TEST(timing_read, values_of_a_block_and_the_display) {
  scripted_responder ui;
  timing_data d;
  const std::string block = timing_block(
      wxT("Timestamping a.txt for anonymous\nat: 2023-11-14 22:13:20 MEZ \nby Ann using_key: K1\nComment: "));
  // The display below is built from the fields read here, not from the block, so its spacing
  // differs from that of the stamped text.
  ASSERT_TRUE(read_timing_block(block, d));
  // The empty comment stays empty: the closing star line is not a comment.
  EXPECT_EQ(s(d.comment), "");
  EXPECT_EQ(s(timing_display(d)),
            "Timestamped  a.txt    for client anonymous\nat: 2023-11-14 22:13:20  MEZ\n"
            "by stamper: Ann   using_key_id: K1\nComment: ");
  EXPECT_TRUE(ui.texts("message").empty());
}

TEST(timing_read, broken_blocks_report_where_they_stop) {
  // A null message marks a block that must be read successfully; a null zone is not compared. The
  // zone runs up to the word "by", its words joined by underscores, so "Z extra words" gives
  // "Z_extra_words". Without a "by" the read is aborted. Fields read before the stop keep their
  // values: in the last row the zone is Z although the key label is wrong.
  const struct {
    const char* middle;
    const char* message;
    const char* zone;
  } rows[] = {
      {"Timestamping a for c\nat: d t Z \nby S using_key: K\nComment: ok", nullptr, "Z"},
      {"Timestamping a for c\nat: d t Z extra words \nby S using_key: K\nComment: ok", nullptr,
       "Z_extra_words"},
      {"Stamping a for c", "filename read error", ""},
      {"Timestamping a for c\nat: d t Z no_by_here", "incomple time file, \naborting read!", nullptr},
      {"Timestamping a for c\nat: d t Z \nby S key: K\nComment: x", "stamper key ID read error, \naborting read", "Z"},
  };
  for (const auto& r : rows) {
    // A new responder for each row, so a message from an earlier row cannot satisfy this one.
    scripted_responder ui;
    timing_data d;
    EXPECT_EQ(read_timing_block(timing_block(wxString::FromUTF8(r.middle)), d), r.message == nullptr)
        << r.middle;
    if (r.message) {
      EXPECT_TRUE(ui.saw(wxString::FromUTF8(r.message))) << r.middle;
    }
    if (r.zone) {
      EXPECT_EQ(s(d.zone), r.zone) << r.middle;
    }
  }
}

TEST(signature_part, fields_and_missing_ones) {
  temp_dir dir;
  const wxString part = dir.wxfile("part");
  {
    scripted_responder ui;
    wxString dn, id;
    longnumber r, sv;
    write_text(dir.file("part"), "Domnam: p256r1\n r: 0a1b\n s: ff \n");
    // A missing hash line is no failure: the call returns true, warns, and fills in Nzjab_6_2 as
    // the hash name.
    ASSERT_TRUE(read_signature_part(part, dn, r, sv, id));
    EXPECT_EQ(s(dn), "p256r1");
    EXPECT_EQ(hex_of(r), "0a1b");
    EXPECT_EQ(s(id), "Nzjab_6_2");
    EXPECT_TRUE(ui.saw(wxT("Warning, \ncould not read Hash specifier")));
  }
  // Each row gets one step further than the one before, apart from the second, where a leading
  // space already spoils the first label. The last row has all the fields, but SHA2 in capitals is
  // not a known hash name.
  const struct {
    const char* text;
    const char* message;
  } rows[] = {{"", "Domnam read error"},
              {" Domnam: p", "Domnam read error"},
              {"Domnam: p\n", "Parameter r read error"},
              {"Domnam: p\n r: 01\n", "Parameter s read error"},
              {"Domnam: p\n r: 01\n s: 02 \nHash: SHA2 ", "warning: unknown Hash specifier!"}};
  for (const auto& row : rows) {
    scripted_responder ui;
    wxString dn, id;
    longnumber r, sv;
    write_text(dir.file("part"), row.text);
    // The return value is not compared; the rows fix the messages only.
    read_signature_part(part, dn, r, sv, id);
    EXPECT_TRUE(ui.saw(wxString::FromUTF8(row.message))) << row.text;
  }
}

TEST(claimed_signer, the_word_after_by) {
  // Gives n filler words, each followed by a space, so that a "by" appended to them is word n + 1.
  auto words = [](int n) {
    std::string w;
    for (int i = 1; i <= n; ++i) w += "w" + std::to_string(i) + " ";
    return w;
  };
  const struct {
    std::string text;
    claim result;
    const char* name;
    const char* message;
  } rows[] = {
      {words(19) + "by Ann more", claim::set, "Ann", nullptr},
      {words(20) + "by Bo", claim::set, "Bo", nullptr},
      {words(19), claim::keep, "-", "warning:\nCould not read claimed signer name!"},
      {words(19) + "by", claim::set, "unknown", "warning:\nCould not read claimed signer name!"},
      {words(48) + "by Late", claim::set, "Late", nullptr},
      {words(49) + "by Late", claim::set, "unknown", "warning:\nCould not read claimed signer name!"},
      {words(30) + "by", claim::set, "unknown", "warning:\nCould still not read claimed signer name!"},
  };
  temp_dir dir;
  for (const auto& r : rows) {
    scripted_responder ui;
    write_text(dir.file("s.ects"), r.text);
    // Preset to a value that no row produces by reading, so an untouched name can be told from one
    // that was set.
    wxString name = wxT("-");
    EXPECT_EQ(claimed_signer(dir.wxfile("s.ects"), name), r.result) << r.text;
    EXPECT_EQ(s(name), r.name) << r.text;
    if (r.message) {
      EXPECT_TRUE(ui.saw(wxString::FromUTF8(r.message))) << r.text;
    } else {
      EXPECT_TRUE(ui.texts("message").empty()) << r.text;
    }
  }
  scripted_responder ui;
  wxString name;
  EXPECT_EQ(claimed_signer(dir.wxfile("missing"), name), claim::cannot_open);
  EXPECT_TRUE(ui.saw(wxT("file opening error")));
  // A stamp over the checker's 1 MiB is not read (before: read whole).
  write_text(dir.file("big.ects"), rows[0].text + std::string(max_stamp_bytes, ' '));
  // The stamp begins with the first row, which is readable by itself, so the refusal comes from
  // the size.
  EXPECT_EQ(claimed_signer(dir.wxfile("big.ects"), name), claim::cannot_open);
}

// ---- stamping and proving ----

class stamp_test : public utc_zone {
 protected:
  void SetUp() override {
    utc_zone::SetUp();
    // An unset TMPDIR is remembered as empty, and TearDown then unsets it again instead of setting
    // an empty path.
    saved_tmp_ = getenv("TMPDIR") ? getenv("TMPDIR") : "";
    // Working files now land in a folder that belongs to this test, where TearDown can see what
    // was left behind.
    setenv("TMPDIR", work.path().c_str(), 1);
    doc = dir.wxfile("report.pdf");
    write_text(dir.file("report.pdf"), "The quarterly report, stamped as is.\n");
    // The private number is fixed, so the key pair is the same in every run. The frozen stamps
    // depend on that.
    key = ell_privkey::ell_privkey_from_int(987654321u, dom.p256, wxT("stamper-1"), wxT("Ann Lee"));
    pub.set(key.q, dom.p256, key.id, key.holder);
  }
  // This runs after every test of the class, those with failures and cancels included. A test may
  // therefore put only report.pdf and its stamp into dir; another file there fails the test.
  void TearDown() override {
    // No working file is left in the private place or beside the stamp.
    EXPECT_TRUE(ward::test::list_dir(work.path()).empty());
    for (const std::string& n : ward::test::list_dir(dir.path()))
      EXPECT_TRUE(n == "report.pdf" || n == "report.pdf.ects") << n;
    if (saved_tmp_.empty()) unsetenv("TMPDIR");
    else setenv("TMPDIR", saved_tmp_.c_str(), 1);
  }
  timing_fields fields() const {
    return {doc, wxT("anonymous"), wxT("MEZ"), key.holder, key.id, wxT("quarterly close")};
  }
  bool stamp(const wxString& hash_id, const wxString& text) {
    // The job holds pointers to the domain and the key, so both must live until make_stamp
    // returns; here they are members of the fixture.
    stamp_job job{doc, doc + wxT(".ects"), text, hash_id, &dom.p256, &key};
    return make_stamp(job);
  }
  verdict check(check_outcome& out, const ell_pubkey* signer = nullptr) {
    // Without a signer the check uses the public half of the stamping key.
    return check_stamp(doc, doc + wxT(".ects"), signer ? *signer : pub, dom.p256, &dom.list, out);
  }
  std::string stamp_bytes() { return read_text(dir.file("report.pdf.ects")); }
  void put_stamp(const std::string& b) { write_text(dir.file("report.pdf.ects"), b); }

  temp_dir dir, work;
  domains dom;
  seeded_pool pool{17};
  ell_privkey key;
  ell_pubkey pub;
  wxString doc;

 private:
  std::string saved_tmp_;
};

TEST_F(stamp_test, every_offered_hash_proves_and_shows_the_timing_text) {
  const wxString text = timing_text(fields(), kWhen);
  // Starts at -1 to cover the case of no selection as well. Each round replaces the stamp of the
  // round before.
  for (int i = -1; i < hash_choice_count; ++i) {
    const wxString id = hash_id_of_choice(i);
    scripted_responder ui;
    ASSERT_TRUE(stamp(id, text)) << id;
    EXPECT_TRUE(ui.saw(wxT("Timestamp generated!")));
    check_outcome out;
    // Has to hold before the timing block in out is read back.
    ASSERT_EQ(check(out), verdict::valid) << id;
    timing_data d;
    ASSERT_TRUE(read_timing_block(out.timing_block, d)) << id;
    EXPECT_EQ(s(timing_display(d)),
              "Timestamped  report.pdf    for client anonymous\nat: 2023-11-14 22:13:20  MEZ\n"
              "by stamper: Ann_Lee   using_key_id: stamper-1\nComment: quarterly_close")
        << id;
    const std::string b = stamp_bytes();
    // The 16 characters are the domain line with its line break and the space that starts the r
    // line.
    EXPECT_EQ(b.compare(0, 16, "Domnam: p256r1\n "), 0);
    // The hash line is followed by the marker "stamp_data: " and then at once by the opening star
    // line of the timing block, so the star line's own line break ends the marker line.
    EXPECT_NE(b.find(" \nHash: " + s(id) + " \n\nstamp_data: \n* ***"), std::string::npos) << id;
  }
}

TEST_F(stamp_test, any_changed_byte_is_rejected) {
  scripted_responder ui;
  ASSERT_TRUE(stamp(wxT("sha4"), timing_text(fields(), kWhen)));
  const std::string good = stamp_bytes();
  const std::string doc_text = read_text(dir.file("report.pdf"));
  // The labels are 4 characters long, so an offset of 5 is the second hex digit of the value.
  const size_t r_at = good.find(" r: ") + 5, s_at = good.find(" s: ") + 5;
  // An offset of 3 is the letter n in "using_key", so this changes a label of the timing text and
  // not one of its values. The signature covers the labels too.
  const size_t timing_at = good.find("using_key: ") + 3;
  const size_t comment_at = good.find("quarterly_close");
  for (size_t at : {r_at, s_at, timing_at, comment_at}) {
    std::string bad = good;
    // An a becomes b, anything else becomes a. The byte changes in every case, and a changed digit
    // of r or s is still a hex digit, so the stamp can be read and is rejected instead of stopping
    // the check.
    bad[at] = bad[at] == 'a' ? 'b' : 'a';
    put_stamp(bad);
    check_outcome out;
    EXPECT_EQ(check(out), verdict::rejected) << at;
  }
  put_stamp(good);
  std::string bad_doc = doc_text;
  // Flips the lowest bit of the fourth byte; the length stays the same.
  bad_doc[3] ^= 1;
  write_text(dir.file("report.pdf"), bad_doc);
  check_outcome out;
  EXPECT_EQ(check(out), verdict::rejected);
  write_text(dir.file("report.pdf"), doc_text);
  // With the document restored the stamp is valid again, which shows that the rejections came from
  // the changed bytes and that the checks altered neither file.
  EXPECT_EQ(check(out), verdict::valid);
}

TEST_F(stamp_test, a_stamp_without_its_marker_is_rejected_after_the_warning) {
  scripted_responder ui;
  ASSERT_TRUE(stamp(wxT("sha2"), timing_text(fields(), kWhen)));
  std::string b = stamp_bytes();
  // Both words have 11 characters, so nothing behind the marker moves and only the missing marker
  // can matter.
  b.replace(b.find("stamp_data:"), 11, "stamp_date:");
  put_stamp(b);
  // Drops the messages of the stamping, so the warning below must come from the check.
  ui.clear();
  check_outcome out;
  // The check goes on after the warning and ends with a verdict, rejected, not with stopped.
  EXPECT_EQ(check(out), verdict::rejected);
  EXPECT_TRUE(ui.saw(wxT("Warning, Splitmarker not found")));
}

TEST_F(stamp_test, the_checker_stops_before_a_verdict) {
  scripted_responder ui;
  ASSERT_TRUE(stamp(wxT("JH"), timing_text(fields(), kWhen)));
  {
    ell_pubkey other;
    // The generator of the other domain serves as a public point, so no second private key is
    // needed. The check compares domain names and stops before the signature is evaluated.
    other.set(dom.s253.g, dom.s253, wxT("x"), wxT("y"));
    check_outcome out;
    EXPECT_EQ(check(out, &other), verdict::stopped);
    EXPECT_TRUE(ui.saw(wxT("Domain name conflict!\nSignature claimed domain: p256r1\n                  key claimed domain: stretchdom_253")));
  }
  {
    check_outcome out;
    ellipse_list empty;
    ell_domain elsewhere;
    elsewhere.set_stretchdom_253();
    // The signer's key matches the domain named in the stamp, so the name comparison passes. The
    // name is then found neither in the empty list nor in the domain handed over, and the check
    // stops there.
    EXPECT_EQ(check_stamp(doc, doc + wxT(".ects"), pub, elsewhere, &empty, out), verdict::stopped);
    EXPECT_TRUE(ui.saw(wxT("key/signature_domain doesn't match any in the ellipse portfolio")));
  }
  {
    check_outcome out;
    // First the document path, then the stamp path is made to point to nothing; each has its own
    // message, and neither case gives a verdict.
    EXPECT_EQ(check_stamp(doc + wxT("x"), doc + wxT(".ects"), pub, dom.p256, &dom.list, out), verdict::stopped);
    EXPECT_TRUE(ui.saw(wxT("stamped file does not exist!\nDo Nothing.")));
    EXPECT_EQ(check_stamp(doc, doc + wxT(".ectsx"), pub, dom.p256, &dom.list, out), verdict::stopped);
    EXPECT_TRUE(ui.saw(wxT("stampfile does not exist!\nDo Nothing.")));
  }
}

TEST_F(stamp_test, failures_write_no_stamp_and_keep_an_old_one) {
  const wxString text = timing_text(fields(), kWhen);
  {
    // Nothing to hash: the family hash fails on an empty document.
    scripted_responder ui;
    write_text(dir.file("report.pdf"), "");
    EXPECT_FALSE(stamp(wxT("Vorta_c"), text));
    EXPECT_TRUE(ui.saw(wxT("Error!\nFailed to create timestamp.")));
    EXPECT_FALSE(ward::test::exists(dir.file("report.pdf.ects")));
    // Gives the document content again, so the cases below fail for their own reason and not
    // because it is empty.
    write_text(dir.file("report.pdf"), "content");
  }
  {
    // The dummy record left by a disarm does not sign.
    scripted_responder ui;
    ell_privkey dummy;
    // Built by hand because stamp() signs with the key of the fixture.
    stamp_job job{doc, doc + wxT(".ects"), text, wxT("sha2"), &dom.p256, &dummy};
    EXPECT_FALSE(make_stamp(job));
    EXPECT_TRUE(ui.saw(wxT("Error!\nFailed to create timestamp.")));
    EXPECT_FALSE(ward::test::exists(dir.file("report.pdf.ects")));
  }
  {
    scripted_responder ui;
    put_stamp("old stamp");
    {
      // The failure comes at the rename, when the new stamp would take the place of the old one.
      // The old bytes must still be there, and TearDown checks that the file to be renamed is
      // gone.
      ward::rename_fault_scope renames_fail(true);
      EXPECT_FALSE(stamp(wxT("sha2"), text));
    }
    EXPECT_TRUE(ui.saw(wxT("Error!\nFailed to create timestamp.")));
    EXPECT_EQ(stamp_bytes(), "old stamp");
  }
}

// ---- frozen bytes ----

// tests/data/timestamp_golden.txt: one line per hash choice, "<id> <hex of
// the .ects>", stamped with the pool seeded by 17 right before.  Set
// WARD_WRITE_GOLDEN=1 to write the file afresh.
TEST_F(stamp_test, golden_ects_bytes_per_hash) {
  const std::string path = std::string(WARD_TEST_DATA) + "/timestamp_golden.txt";
  // If the file or a line of it is missing, frozen[id] gives an empty string, and the comparison
  // fails instead of being skipped.
  std::map<std::string, std::string> frozen;
  {
    std::ifstream in(path);
    std::string id, hex;
    while (in >> id >> hex) frozen[id] = hex;
  }
  const bool write = getenv("WARD_WRITE_GOLDEN") != nullptr;
  std::ostringstream lines;
  scripted_responder ui;
  for (int i = 0; i < hash_choice_count; ++i) {
    const std::string id = hash_choice_at(i).id;
    // A new pool for each round makes the bytes of one hash independent of the rounds before it.
    // Without it, adding or moving a choice would change the stamps of all later ones.
    seeded_pool again(17);
    ASSERT_TRUE(stamp(wxString::FromUTF8(id), timing_text(fields(), kWhen))) << id;
    std::string hex;
    static const char digits[] = "0123456789abcdef";
    // Read as unsigned char, so bytes from 0x80 upwards give indices 0 to 15 and not negative
    // ones: 0xc3 becomes "c3".
    for (unsigned char c : stamp_bytes()) {
      hex += digits[c >> 4];
      hex += digits[c & 15];
    }
    lines << id << " " << hex << "\n";
    if (!write) {
      EXPECT_EQ(frozen[id], hex) << id;
    }
  }
  // The file is written after the last round only. A stamp that fails leaves the test through the
  // ASSERT above, and the old file stays whole.
  if (write) std::ofstream(path) << lines.str();
}

}  // namespace

// Cancel at the first, a middle and the last chunk of the hashing and the
// signature: no stamp (an older one stays as it was), no working file.
TEST_F(stamp_test, a_cancelled_stamp_or_check_leaves_the_folders) {
  // Gives the cancelled stamping something to lose: the folder has to hold exactly these bytes
  // after each cancel.
  put_stamp("an older stamp");
  // Both folders are watched, the one with the document and the one TMPDIR points to, so a partial
  // stamp or a working file shows up in either.
  ward::test::expect_cancel_leaves_folders(
      {"stamp", {dir.path(), work.path()},
       [&] { stamp(wxT("sha4"), timing_text(fields(), kWhen)); },
       wxT("Time stamp aborted:\nno stamp was written."), {}});
  // Replaces the placeholder text by a real stamp, since the check must get as far as hashing to
  // be cancelled there.
  ASSERT_TRUE(stamp(wxT("sha4"), timing_text(fields(), kWhen)));
  ward::test::expect_cancel_leaves_folders({"check", {dir.path(), work.path()},
                                            [&] {
                                              // The outcome is dropped: a cancelled check is
                                              // judged by its message and by the unchanged
                                              // folders.
                                              check_outcome out;
                                              check(out);
                                            },
                                            wxT("Time stamp check aborted:\nthe stamp was not checked."),
                                            {}});
}
