// ".mac" files: the byte layout, the stored hex read as a number, one changed
// byte of file or key, and the messages of the checker.
#include <regex>

#include "filecipher/lockfile.h"
#include "lockfile_fixture.h"

namespace {

using namespace lockfile_test;
using ward::test::read_text;
using ward::test::write_bytes;
using ward::test::write_text;

// Tests write a MAC for a 5000-byte pattern file, then alter the MAC file, the file it covers or
// the key, and check again. GoogleTest builds a new fixture for each test, so the constructor lays
// the pattern down afresh and no test sees another's changes. The writer is given only the covered
// file's path, and its output is expected at that path plus ".mac". Messages gather in ui, which a
// quiet check must leave empty.
class MacFile : public lock_fixture {
 protected:
  MacFile() { write_bytes(file("ellipse_list.els"), pattern(5000, 21)); }
  wxString G() const { return wxfile("ellipse_list.els"); }
  wxString M() const { return wxfile("ellipse_list.els.mac"); }
  std::string m() const { return file("ellipse_list.els.mac"); }
  bool check(int quiet = 1) { return check_mac_file(key, G(), M(), quiet); }
};

TEST_F(MacFile, LayoutAndCheck) {
  ASSERT_TRUE(write_mac_file(key, G(), wxT("sha4"), wxT("Qespi_y7")));
  const std::string text = read_text(m());
  std::smatch got;
  ASSERT_TRUE(std::regex_match(text, got,
                               std::regex("MAC: ([0-9a-f]+) \nh_algo: sha4 \nc_algo: Qespi_y7 \n")));
  longnumber mac(8);
  ASSERT_TRUE(make_mac(mac, key, G(), wxT("sha4"), wxT("Qespi_y7"), false));
  EXPECT_EQ(got[1].str(), hex_of(mac));
  // 64 bytes make 128 hex digits; the bound of 120 leaves room for leading zero digits that a
  // number does not print.
  EXPECT_GE(got[1].str().size(), 120u);  // a 64-byte value enciphered at number level
  EXPECT_TRUE(check());
  EXPECT_TRUE(ui.log().empty());

  // Another identifier pair gives another value.
  longnumber other(8);
  ASSERT_TRUE(make_mac(other, key, G(), wxT("sha2"), wxT("Qespi_y7"), false));
  EXPECT_NE(hex_of(other), hex_of(mac));
  ASSERT_TRUE(make_mac(other, key, G(), wxT("sha4"), wxT("Nzjab_6_2"), false));
  EXPECT_NE(hex_of(other), hex_of(mac));
  // The key's allocation does not matter, only its value.
  longnumber wide(200);
  wide.set_bytes(key.data, key.used);
  wide.resize(200, 0);
  ASSERT_TRUE(make_mac(other, wide, G(), wxT("sha4"), wxT("Qespi_y7"), false));
  EXPECT_EQ(hex_of(other), hex_of(mac));
}

TEST_F(MacFile, StoredHexIsComparedAsANumber) {
  ASSERT_TRUE(write_mac_file(key, G(), wxT("sha4"), wxT("Qespi_y7")));
  std::string text = read_text(m());
  // "MAC: " takes five characters, so the digits start at index 5 and end before the space that
  // closes the line.
  std::string hex = text.substr(5, text.find(' ', 5) - 5);
  std::string upper = hex;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string forms[] = {"000" + hex, upper, "0" + upper};
  for (const std::string& f : forms) {
    write_text(m(), "MAC: " + f + " \nh_algo: sha4 \nc_algo: Qespi_y7 \n");
    EXPECT_TRUE(check()) << f;
  }
  // The fields are separated by any white space: leading blanks, line ends, a tab, and no line end
  // after the last word.
  write_text(m(), "  MAC:\n" + hex + "\n\th_algo: sha4\nc_algo:   Qespi_y7");
  EXPECT_TRUE(check());
  // A zero at the end multiplies the value by 16, unlike the zeros put in front above.
  write_text(m(), "MAC: " + hex + "0 \nh_algo: sha4 \nc_algo: Qespi_y7 \n");
  EXPECT_FALSE(check());
  write_text(m(), "MAC: " + hex + "g \nh_algo: sha4 \nc_algo: Qespi_y7 \n");
  EXPECT_FALSE(check());
}

TEST_F(MacFile, OneChangedByteOfFileOrKeyFails) {
  ASSERT_TRUE(write_mac_file(key, G(), wxT("sha4"), wxT("Qespi_y7")));
  bytes g = pattern(5000, 21);
  // First, middle and last byte of the 5000, so a MAC that skipped either end would be noticed.
  for (std::size_t i : {std::size_t(0), std::size_t(2500), std::size_t(4999)}) {
    bytes bad = g;
    bad[i] ^= 1;
    write_bytes(file("ellipse_list.els"), bad);
    EXPECT_FALSE(check()) << i;
  }
  // The original bytes must be back before the key is varied, or the checks below would fail
  // because of the file.
  write_bytes(file("ellipse_list.els"), g);
  EXPECT_TRUE(check());
  // Index 63 needs a key of at least 64 bytes.
  for (uint32_t i : {0u, 31u, 63u}) {
    longnumber k2(key);
    k2.data[i] ^= 0x10;
    EXPECT_FALSE(check_mac_file(k2, G(), M(), 1)) << i;
  }
  EXPECT_TRUE(ui.log().empty());  // quiet throughout

  // This alters the fixture's own key, and the loud check adds a message, so both come after the
  // quiet assertion.
  key.data[5] ^= 1;
  EXPECT_FALSE(check(0));
  EXPECT_EQ(ui.texts("message").back(), wxT("Wrong MAC."));
}

TEST_F(MacFile, CheckerMessages) {
  struct row {
    const char* content;  // nullptr: no MAC file
    const char* message;
  };
  // Each of the first rows gets one field further than the row before; the last is well formed and
  // fails on the number alone.
  const row rows[] = {
      {nullptr, "Mac-File not found.\nchecking for master_key authorization..."},
      {"", "Could not read docpath parameter!"},
      {"MAC: 12ab \n", "Could not read hash name!"},
      {"MAC: 12ab \nh_algo: sha4 \n", "Could not read cipher name!"},
      // Before: the file chose the hash and the cipher run under the key.
      {"MAC: 12ab \nh_algo: sha4 \nc_algo: no_such_cipher \n",
       "MAC file names another hash or cipher:\nnot accepted."},
      {"MAC: 12ab \nh_algo: Vorta_o5 \nc_algo: Qespi_y7 \n",
       "MAC file names another hash or cipher:\nnot accepted."},
      {"MAC: 12ab \nh_algo: sha4 \nc_algo: Nzjab_6_2 \n",
       "MAC file names another hash or cipher:\nnot accepted."},
      {"MAC: 12ab \nh_algo: sha4 \nc_algo: Qespi_y7 \n", "Wrong MAC."},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.message);
    ward::remove_file(M());
    // A null content leaves no file at all, while "" makes an empty one, and the two give
    // different messages.
    if (r.content) write_text(m(), r.content);
    // Three rows share one message, so a leftover from the previous row would satisfy the search
    // below.
    ui.clear();
    EXPECT_FALSE(check(1));
    EXPECT_TRUE(ui.log().empty());
    EXPECT_FALSE(check(0));
    EXPECT_TRUE(ui.saw(wxString::FromUTF8(r.message)));
  }
}

TEST_F(MacFile, WriterRefusals) {
  write_bytes(file("empty"), {});
  EXPECT_FALSE(write_mac_file(key, wxfile("empty"), wxT("sha4"), wxT("Qespi_y7")));
  EXPECT_TRUE(ui.saw(wxT("Error \nCould not make MAC\nAborting")));
  EXPECT_FALSE(ward::test::exists(file("empty.mac")));
  // The next refusal gives the same text, which must not be found from the first.
  ui.clear();
  EXPECT_FALSE(write_mac_file(key, G(), wxT("sha4"), wxT("no_such_cipher")));
  EXPECT_TRUE(ui.saw(wxT("Error \nCould not make MAC\nAborting")));
  // A failed write keeps the old MAC file.
  ASSERT_TRUE(write_mac_file(key, G(), wxT("sha4"), wxT("Qespi_y7")));
  const std::string before = read_text(m());
  {
    // The fault lasts only to the closing brace. The write asks for sha2 where the stored file
    // says sha4, so a replaced file would differ from the text kept in before.
    ward::write_fault_scope fault(10);
    EXPECT_FALSE(write_mac_file(key, G(), wxT("sha2"), wxT("Qespi_y7")));
  }
  EXPECT_EQ(read_text(m()), before);
  EXPECT_TRUE(check());
}

}  // namespace
