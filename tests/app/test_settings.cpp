// settings.txt: the written bytes, round trips of every field and position,
// and the reader's behaviour on hand-edited and damaged files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/settings.h"
#include "common/files.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"

using ward::settings::values;

namespace {

// Each test gets its own folder and its own responder. read_settings and write_settings are not
// handed the responder, yet what they tell the user ends up in its log, so it has to exist before
// they are called; as a member it does.
struct settings_test : ::testing::Test {
  ward::test::temp_dir dir;
  ward::test::scripted_responder said;
  wxString path() const { return dir.wxfile("settings.txt"); }
  // Puts raw text in place without write_settings, for files the writer itself would not produce.
  // The name must match the one in path(), or the reader would find no file and leave the values
  // alone without a message.
  void put(const std::string& text) { ward::test::write_text(dir.file("settings.txt"), text); }
  // The reader's messages as "text|seconds".
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    // Other kinds of log entry are skipped and the order is kept, so comparing whole vectors also
    // catches a surplus, missing or reordered message.
    for (const auto& s : said.log())
      if (s.kind == "message") out.push_back(std::string(s.text.utf8_str()) + "|" + std::to_string(s.seconds));
    return out;
  }
};

// EXPECT rather than ASSERT, so one wrong field does not hide the others. Failures are reported at
// these lines, which is why the loops below set a SCOPED_TRACE to tell their cases apart.
void expect_same(const values& got, const values& want) {
  EXPECT_EQ(got.docpath, want.docpath);
  EXPECT_EQ(got.cryptpath, want.cryptpath);
  EXPECT_EQ(got.pubkey, want.pubkey);
  EXPECT_EQ(got.privkey, want.privkey);
  EXPECT_EQ(got.def_cip, want.def_cip);
  EXPECT_EQ(got.def_hash, want.def_hash);
}

TEST_F(settings_test, FirstWriteBytesAndNextStart) {
  ASSERT_TRUE(ward::settings::write_settings(path(), values{}));
  EXPECT_EQ(ward::test::read_text(dir.file("settings.txt")),
            " docpath: empty \n\n cryptpath: empty \n\n pubkey: empty \n\n privkey: empty \n"
            "\n def_cip: V_cnt_lc \n\n def_hash: Vorta_b \n");
  values v;
  ward::settings::read_settings(path(), v);
  // The unset positions -1 and -1 went out as V_cnt_lc and Vorta_b, so they come back as 4 and 3.
  // The reader reports the empty docpath but says nothing about the other three "empty" entries.
  expect_same(v, values{wxString(), wxString(), wxString(), wxString(), 4, 3});
  EXPECT_EQ(messages(), std::vector<std::string>{"docpath still empty|1"});
}

TEST_F(settings_test, NoFileNoMessage) {
  values v;
  // A value set beforehand shows that a missing file leaves the caller's values alone instead of
  // clearing them.
  v.docpath = wxT("/kept");
  ward::settings::read_settings(path(), v);
  expect_same(v, values{wxT("/kept"), wxString(), wxString(), wxString(), -1, -1});
  EXPECT_TRUE(said.log().empty());
}

// Every cipher and hash position, with string values that the plain format
// could not carry: blanks, a tab, "%", non-ASCII, "empty" and keywords.
TEST_F(settings_test, EveryFieldAndPositionRoundTrips) {
  const wxString strings[] = {wxT("/home/ann/My Documents"), wxT("a\tb"), wxT("100%done"),
                              wxString::FromUTF8("/home/j\xc3\xb6rg/\xe6\x96\x87"), wxT("empty"),
                              wxT("cryptpath:"), wxT("docpath:"), wxT("%41"), wxString(),
                              wxString(400, wxT('x')), wxT("Ann_Lee-1a2b-3c4d")};
  const int n = sizeof strings / sizeof strings[0];
  for (int cip = -1; cip < ward::settings::cipher_count; ++cip)
    for (int hash = -1; hash < ward::settings::hash_count; ++hash) {
      // Shifts the strings by one for each hash and by seven for each cipher, so each string
      // visits each of the four fields. With cip 0 and hash 2, k is 7 + 3 = 10: docpath takes the
      // last of the 11 strings and the other fields wrap round to the first three.
      const int k = (cip + 1) * 7 + hash + 1;
      const values v{strings[k % n], strings[(k + 1) % n], strings[(k + 2) % n],
                     strings[(k + 3) % n], cip, hash};
      ASSERT_TRUE(ward::settings::write_settings(path(), v));
      values back;
      said.clear();
      ward::settings::read_settings(path(), back);
      SCOPED_TRACE(ward::test::read_text(dir.file("settings.txt")));
      values want = v;
      want.def_cip = cip < 0 ? 4 : cip;     // written "V_cnt_lc"
      want.def_hash = hash < 0 ? 3 : hash;  // written "Vorta_b"
      expect_same(back, want);
      // Allows the docpath message without demanding it, since docpath is the empty string only
      // when k % n is 8. Any other message means that an entry was misread.
      for (const std::string& m : messages()) EXPECT_EQ(m, "docpath still empty|1");
    }
}

TEST_F(settings_test, ValueThatCannotBeKeptIsDroppedAndSaid) {
  // 134 characters of three UTF-8 bytes each: 1206 bytes once encoded.
  const values v{wxString(134, wxChar(0x6587)), wxT("/c"), wxT("k1"), wxT("k2"), 0, 0};
  // Dropping one value does not fail the write: the call returns true, the user is told, and the
  // entries after the dropped one must still be readable.
  ASSERT_TRUE(ward::settings::write_settings(path(), v));
  EXPECT_TRUE(said.saw(wxT("could not be kept")));
  values back;
  ward::settings::read_settings(path(), back);
  expect_same(back, values{wxString(), wxT("/c"), wxT("k1"), wxT("k2"), 0, 0});
}

TEST_F(settings_test, WriteFailureIsReported) {
  ward::test::write_text(dir.file("settings.txt"), "old");
  {
    // The inner block ends the fault before the file is read back. The old bytes must survive, so
    // a failed write may not leave a truncated or half-written file in place of the old one.
    ward::write_fault_scope fault(3);
    EXPECT_FALSE(ward::settings::write_settings(path(), values{}));
  }
  EXPECT_TRUE(said.saw(wxT("Could not write settings.txt!")));
  EXPECT_EQ(ward::test::read_text(dir.file("settings.txt")), "old");
}

// Hand-edited and damaged files.
TEST_F(settings_test, ReaderEdgeCases) {
  // All entries after docpath, so a row built with it varies only the first one. Here aes stands
  // for position 0 and skein for 2.
  const std::string tail = "\n cryptpath: /c \n\n pubkey: pk \n\n privkey: sk \n\n def_cip: aes \n"
                           "\n def_hash: skein \n";
  // The messages, in file order, when the scan gets stuck just after docpath. With "/a b" the
  // value ends at the blank and "b" stands where cryptpath: is expected; with 450 characters the
  // reader takes 400 and the other 50 block the way.
  const std::vector<std::string> later_fail = {
      "cryptpath still empty!|1", "default public key still empty!|1",
      "default private key still empty!|1", "default cipher still undetermined!|1",
      "default hash still undetermined!|1"};
  // The row's said holds expected messages in the form messages() gives, not to be confused with
  // the fixture's responder. In the out-of-order row, cryptpath fails at pubkey:, pubkey is then
  // read normally, and privkey fails at cryptpath:, where the scan stays for the rest. Unknown
  // texts fall back to cipher 4 and hash 1, while the writer puts position 3 for an unset hash.
  const struct {
    const char* name;
    std::string text;
    values want;
    std::vector<std::string> said;
  } rows[] = {
      {"all entries", " docpath: /d \n" + tail, {wxT("/d"), wxT("/c"), wxT("pk"), wxT("sk"), 0, 2}, {}},
      {"docpath missing", " docpath:" + tail,
       {wxString(), wxT("/c"), wxT("pk"), wxT("sk"), 0, 2}, {"docpath info missing|1"}},
      // Was: "pubkey:" became the cryptpath and every later entry failed.
      {"cryptpath missing",
       " docpath: /d \n\n cryptpath: \n\n pubkey: pk \n\n privkey: sk \n\n def_cip: aes \n"
       "\n def_hash: skein \n",
       {wxT("/d"), wxString(), wxT("pk"), wxT("sk"), 0, 2}, {"cryptpath still empty!|1"}},
      {"def_cip missing",
       " docpath: /d \n\n cryptpath: /c \n\n pubkey: pk \n\n privkey: sk \n\n def_cip: \n"
       "\n def_hash: skein \n",
       {wxT("/d"), wxT("/c"), wxT("pk"), wxT("sk"), -1, 2}, {"default cipher still undetermined!|1"}},
      {"empty values",
       " docpath: empty \n\n cryptpath: empty \n\n pubkey: empty \n\n privkey: empty \n"
       "\n def_cip: chimera \n\n def_hash: Vorta_d \n",
       {wxString(), wxString(), wxString(), wxString(), 8, 5}, {"docpath still empty|1"}},
      {"blank in an old docpath", " docpath: /a b \n" + tail,
       {wxT("/a"), wxString(), wxString(), wxString(), -1, -1}, later_fail},
      {"capital keyword", " Docpath: /d \n" + tail, {},
       [&] {
         std::vector<std::string> m = {"Could not read docpath parameter!|2"};
         m.insert(m.end(), later_fail.begin(), later_fail.end());
         return m;
       }()},
      {"over-long value", " docpath: " + std::string(450, 'x') + " \n" + tail,
       {wxString(400, wxT('x')), wxString(), wxString(), wxString(), -1, -1}, later_fail},
      {"unknown texts",
       " docpath: /d \n\n cryptpath: /c \n\n pubkey: pk \n\n privkey: sk \n\n def_cip: V_cnt_1c \n"
       "\n def_hash: sha2 \n",
       {wxT("/d"), wxT("/c"), wxT("pk"), wxT("sk"), 4, 1},
       {"Warning, could not assign default cipher.|3", "Warning, could not assign default hash.|3"}},
      // A scan that meets another keyword fails and stays there.
      {"out of order",
       " docpath: /d \n\n pubkey: pk \n\n cryptpath: /c \n\n privkey: sk \n\n def_cip: aes \n"
       "\n def_hash: skein \n",
       {wxT("/d"), wxString(), wxT("pk"), wxString(), -1, -1},
       {"cryptpath still empty!|1", "default private key still empty!|1",
        "default cipher still undetermined!|1", "default hash still undetermined!|1"}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    put(r.text);
    said.clear();
    // Fresh for each row: entries the reader cannot find keep their old value, so a reused object
    // would carry results over from the row before.
    values v;
    ward::settings::read_settings(path(), v);
    expect_same(v, r.want);
    EXPECT_EQ(messages(), r.said);
  }
}

}  // namespace
