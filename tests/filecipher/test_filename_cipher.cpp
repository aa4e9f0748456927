/*
 * Tests that files are renamed to an enciphered form of their own name and back, in a temporary
 * folder that also serves as the evidence: after a call its listing shows what was moved. A
 * fixture holds that folder, the key and a responder that collects messages. Its helper computes a
 * hidden name without touching a file, so tests can plant names the enciphering call would not be
 * given, or occupy a name before it is needed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filecipher/filename_cipher.h"
#include "common/files.h"
#include "common/messages.h"
#include "longnumber/longnumber.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"

namespace {

using ward::test::list_dir;
using ward::test::read_text;
using ward::test::write_text;

class FilenameCipher : public ::testing::Test {
 protected:
  FilenameCipher() { key.set_uint(0x5eed1234); }

  // The hidden name that encipher_filename gives `name` under `k`.
  std::string hidden_name(const std::string& name, const longnumber& k) {
    // Same steps the cipher must take: name to number, number enciphered under k, result as hex.
    // NeverReplacesAFileAndReportsFailedRenames needs this to equal the name encipher_filename
    // picks.
    longnumber n;
    n.set_from_wxstring(wxString::FromUTF8(name.c_str()));
    n.lonu_encipher(k, wxT("Nzjab_6_2"));
    std::wstring h;
    n.to_hex(h, 0);
    return wxString(h).ToStdString();
  }

  ward::test::temp_dir d;
  ward::test::scripted_responder r;
  longnumber key;
};

TEST_F(FilenameCipher, RoundTripsKeepFolderAndContents) {
  // The literal is split after \xbc because a hex escape takes in following hex digits, and the b
  // and e of "ber" would count as such.
  for (const char* name : {"notes.txt", "README", "ends.in.a.dot.", "x", "\xc3\xbc" "ber blank.doc"}) {
    r.clear();
    write_text(d.file(name), name);
    wxString hidden;
    ASSERT_EQ(encipher_filename(d.wxfile(name), key, &hidden), 1) << name;
    const std::string h = hidden.AfterLast(wxT('/')).ToStdString();
    EXPECT_EQ(hidden, d.wxfile(h));
    EXPECT_GE(h.size(), 28u);
    EXPECT_EQ(h.find_first_not_of("0123456789abcdef"), std::string::npos) << h;
    EXPECT_EQ(list_dir(d.path()), std::vector<std::string>{h});
    ASSERT_EQ(decipher_filename(hidden, key), 1) << name;
    EXPECT_EQ(list_dir(d.path()), std::vector<std::string>{name});
    EXPECT_EQ(read_text(d.file(name)), name);
    // The responder is not cleared between the two calls, so enciphering must add no info text of
    // its own.
    EXPECT_EQ(r.texts("info"), std::vector<wxString>{wxString::FromUTF8(name)});
    ward::remove_file(d.wxfile(name));
  }
}

// Fixed: a deciphered name was joined to the folder as it came out, so a
// crafted hidden name could move the file elsewhere or replace another file.
TEST_F(FilenameCipher, CraftedNamesAreRefused) {
  write_text(d.file("taken"), "keep me");
  // In order: the parent folder, a subfolder, the two dot names and a file already present.
  for (const char* target : {"../escaped", "sub/x", ".", "..", "taken"}) {
    r.clear();
    const std::string h = hidden_name(target, key);
    write_text(d.file(h), "hidden");
    EXPECT_EQ(decipher_filename(d.wxfile(h), key), 0) << target;
    EXPECT_EQ(read_text(d.file(h)), "hidden");
    EXPECT_EQ(r.texts("info").size(), 2u) << target;  // the name, then the refusal
    ward::remove_file(d.wxfile(h));
  }
  EXPECT_EQ(list_dir(d.path()), std::vector<std::string>{"taken"});
  EXPECT_EQ(read_text(d.file("taken")), "keep me");
  EXPECT_FALSE(ward::test::exists(d.path() + "/../escaped"));
}

// Fixed: a deciphered name kept its control characters, escape sequences
// included, and the file was renamed to exactly that.
TEST_F(FilenameCipher, DecipheredNamesLoseTheirControlCharacters) {
  const std::string h = hidden_name("ab\x1b[31mred\x07\x7f.txt", key);
  write_text(d.file(h), "hidden");
  ASSERT_EQ(decipher_filename(d.wxfile(h), key), 1);
  // ESC, BEL and DEL each become one underscore; "[31m" is printable and stays.
  EXPECT_EQ(list_dir(d.path()), std::vector<std::string>{"ab_[31mred__.txt"});
  EXPECT_EQ(r.texts("info"), std::vector<wxString>{wxT("ab_[31mred__.txt")});
}

TEST_F(FilenameCipher, NeverReplacesAFileAndReportsFailedRenames) {
  write_text(d.file("a.txt"), "a");
  const std::string h = hidden_name("a.txt", key);
  // Occupies the very name that a.txt would be given.
  write_text(d.file(h), "other");
  EXPECT_EQ(encipher_filename(d.wxfile("a.txt"), key, nullptr), 0);
  EXPECT_EQ(read_text(d.file(h)), "other");
  EXPECT_EQ(read_text(d.file("a.txt")), "a");
  ward::remove_file(d.wxfile(h));
  // The hidden name is free again, so only the rename itself can fail now.
  ward::rename_fault_scope renames_fail(true);
  EXPECT_EQ(encipher_filename(d.wxfile("a.txt"), key, nullptr), 0);
  EXPECT_EQ(list_dir(d.path()), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(r.texts("info").size(), 2u);
  EXPECT_TRUE(r.saw(wxT("could not rename")));
}

TEST_F(FilenameCipher, SelfTest) {
  ward::secrets_dir_scope secrets(d.wx());
  EXPECT_FALSE(filename_cipher_selftest());
  EXPECT_EQ(r.texts("info"), std::vector<wxString>{wxT("File not found cannot test")});
  write_text(d.file("DiesIstMeinFilenameTest.txt"), "test");
  EXPECT_TRUE(filename_cipher_selftest());
  // The test file must be back under its own name, with no hidden name left behind.
  EXPECT_EQ(list_dir(d.path()), std::vector<std::string>{"DiesIstMeinFilenameTest.txt"});
}

}  // namespace
