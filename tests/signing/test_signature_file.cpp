// Signature files: the bytes every writer produces, the reading rules of
// every reader, the hash tables of the dialogs.
#include <gtest/gtest.h>

#include "common/files.h"
#include "signing/signature_file.h"
#include "signing_fixture.h"

using namespace signing_test;
using namespace ward::signing;
using ward::test::scripted_responder;
using ward::test::temp_dir;

namespace {

// Each byte of a number takes two hex digits, so 0x0abc01 keeps its leading zero, while the value
// zero is the single digit 0. The spaces count as well: one follows the s value and the hash name,
// none follows the r value.
TEST(ecsg_file, layout_byte_by_byte) {
  longnumber r = number_hex("0abc01"), s;  // top byte below 16; s zero
  EXPECT_EQ(ecsg_text(wxT("p256r1"), r, s, wxT("sha4")),
            "Domnam: p256r1\n r: 0abc01\n s: 0 \nHash: sha4 ");
  // Wide names go out as UTF-8.
  EXPECT_EQ(ecsg_text(wxString::FromUTF8("d\xc3\xb6m"), s, r, wxT("JH")),
            "Domnam: d\xc3\xb6m\n r: 0\n s: 0abc01 \nHash: JH ");
}

TEST(ecsg_file, write_replaces_and_a_failed_write_is_reported_and_keeps_the_old_file) {
  scripted_responder ui;
  temp_dir dir;
  const wxString doc = dir.wxfile("a.txt");
  ward::test::write_text(dir.file("a.txt.ecsg"), "old");
  longnumber r = number_hex("01"), s = number_hex("02");
  // The document a.txt itself does not exist: the call needs its path alone and appends .ecsg to
  // it.
  ASSERT_TRUE(write_ecsg_file(doc, wxT("p256r1"), r, s, wxT("sha2")));
  EXPECT_EQ(ward::test::read_text(dir.file("a.txt.ecsg")), ecsg_text(wxT("p256r1"), r, s, wxT("sha2")));
  {
    // The fault ends with this block, so the reads below see the folder as the failed write left
    // it.
    ward::write_fault_scope fault(3);
    EXPECT_FALSE(write_ecsg_file(doc, wxT("x"), r, s, wxT("sha4")));
  }
  EXPECT_TRUE(ui.saw(wxT("Could not write signature file")));
  EXPECT_EQ(ward::test::read_text(dir.file("a.txt.ecsg")), ecsg_text(wxT("p256r1"), r, s, wxT("sha2")));
  // The one entry allowed is a.txt.ecsg.
  EXPECT_EQ(ward::test::list_dir(dir.path()).size(), 1u) << "a temporary was left";
}

TEST(ecsg_file, reading_rules) {
  scripted_responder ui;
  temp_dir dir;
  // verify_widths takes 50 letters of a domain name. With 51, the first 50 become the name, the
  // last d stands where the r label is expected, and the status is no_r. d50 must outlive rows,
  // which keeps pointers into it.
  const std::string d50(50, 'd'), d51(51, 'd');
  const struct {
    std::string text;
    ecsg_status status;
    const char *domain, *r, *hash;
  } rows[] = {
      {"Domnam: p256r1\n r: 0a\n s: 0b \nHash: sha4 ", ecsg_status::ok, "p256r1", "0a", "sha4"},
      // the sign-and-encipher tail
      {"Domnam: p256r1\n r: 0a\n s: 0b \nHash: sha4  end_sig:     ", ecsg_status::ok, "p256r1", "0a", "sha4"},
      {"Domnam: p256r1\r\n\n\n r: 0a\r\n\n s: 0b \r\nHash: sha4 ", ecsg_status::ok, "p256r1", "0a", "sha4"},
      {"Domnam: p256r1\n r: 0\n s: 0b \nHash: sha4 ", ecsg_status::ok, "p256r1", "0", "sha4"},
      {"Domnam: p256r1\n r: 0a\n s: 0b ", ecsg_status::no_hash, "p256r1", "0a", ""},
      {"Domnam: p256r1\n", ecsg_status::no_r, "p256r1", "", ""},
      {"", ecsg_status::no_domain, "", "", ""},
      {"\xef\xbb\xbf" "Domnam: p256r1\n r: 0a\n s: 0b ", ecsg_status::no_domain, "", "", ""},
      {" Domnam: p256r1\n r: 0a\n s: 0b ", ecsg_status::no_domain, "", "", ""},
      {"Domnam: p256r1\n s: 0b \n r: 0a\nHash: sha4 ", ecsg_status::no_r, "p256r1", "", ""},
      {"Domnam: " + d50 + "\n r: 0a\n s: 0b \nHash: sha2 ", ecsg_status::ok, d50.c_str(), "0a", "sha2"},
      {"Domnam: " + d51 + "\n r: 0a\n s: 0b \nHash: sha2 ", ecsg_status::no_r, d50.c_str(), "", ""},
  };
  for (const auto& row : rows) {
    ward::test::write_text(dir.file("x.ecsg"), row.text);
    // A fresh record for each row, so a field that was not reached cannot show the value of the
    // row before.
    ecsg_fields f;
    EXPECT_EQ(read_ecsg_file(dir.wxfile("x.ecsg"), verify_widths, true, f), row.status) << row.text;
    if (row.status == ecsg_status::no_domain) continue;
    EXPECT_EQ(f.domain_name, wx(row.domain)) << row.text;
    // An empty r column means that reading stopped before r. Every row that does reach r has 0b as
    // its s.
    if (*row.r) {
      EXPECT_EQ(hex_of(f.r), row.r) << row.text;
      EXPECT_EQ(hex_of(f.s), "0b") << row.text;
    }
    EXPECT_EQ(f.hash_id, wx(row.hash)) << row.text;
  }
  ecsg_fields f;
  EXPECT_EQ(read_ecsg_file(dir.wxfile("none.ecsg"), verify_widths, true, f), ecsg_status::cannot_open);
  // Over 16 KiB it is not read (before: read whole, whatever its size).
  ward::test::write_text(dir.file("big.ecsg"), rows[0].text + std::string(max_ecsg_bytes, ' '));
  // The text in front is the valid first row, so the size alone causes the refusal, reported with
  // the same status as a missing file.
  EXPECT_EQ(read_ecsg_file(dir.wxfile("big.ecsg"), verify_widths, true, f), ecsg_status::cannot_open);
  // The time-stamp checker reads names of up to 100 bytes.
  ward::test::write_text(dir.file("y.ecsg"), "Domnam: " + d51 + "\n r: 0a\n s: 0b \nHash: sha2 ");
  EXPECT_EQ(read_ecsg_file(dir.wxfile("y.ecsg"), stamp_widths, false, f), ecsg_status::ok);
  EXPECT_EQ(f.domain_name, wx(d51));
}

TEST(ecsg_file, hash_tables) {
  const char* ids[] = {"sha2", "sha4", "JH", "skein", "Vorta_lx3", "Vorta_c", "Vorta_d", "Vorta_b"};
  // ids is indexed up to sign_hash_count, so a new choice in the table needs its name here too, at
  // the same position.
  for (int i = 0; i < sign_hash_count; ++i) EXPECT_STREQ(sign_hash_choice[i].id, ids[i]);
  EXPECT_STREQ(sign_hash_choice[0].label, "sha256 (256bit)");
  EXPECT_STREQ(sign_hash_choice[7].label, "Vorta_b(4096 bit,2 paths)");
  // Pairs of hash setting and dialog item: setting 3 selects item 7, Vorta_b. Settings outside 0
  // to 5, here -1 and 6, fall back to item 1, sha4.
  const int pre[][2] = {{-1, 1}, {0, 1}, {1, 2}, {2, 3}, {3, 7}, {4, 5}, {5, 6}, {6, 1}};
  for (auto& p : pre) EXPECT_EQ(sign_hash_preselect(p[0]), p[1]) << p[0];
  // Vorta_l is accepted in a signature although no dialog choice offers it. Names are compared
  // with their case.
  EXPECT_TRUE(is_signature_hash(wxT("Vorta_l")));
  EXPECT_FALSE(is_signature_hash(wxT("SHA2")));
  EXPECT_TRUE(is_list_signature_hash(wxT("Vorta_lc")));
  EXPECT_FALSE(is_list_signature_hash(wxT("Vorta_l")));
  EXPECT_FALSE(is_list_signature_hash(wxT("JH")));
}

}  // namespace
