// The separate-file pipeline of the encipher dialog on the dialog's fields
// (deciphered again by "Do Decipher"), and the split at "FIN::".
#include <gtest/gtest.h>

#include "ellcipher_ops_fixture.h"

namespace {

using namespace ellcipher_ops_test;
using namespace ward::ellcipher;

class SeparateEncipher : public ops_fixture {};

// Each row enciphers in work, then deciphers a copy in a second folder with carol's private key.
// The edited row writes a key ID that is not carol's own into the header, and the round trip must
// still give back the plain text.
TEST_F(SeparateEncipher, TheOutputDeciphersAlsoAfterTheIdFieldWasEdited) {
  const std::string plain = "a ledger of twelve lines\n";
  struct row {
    const char* what;
    const char* identifier;
    const wchar_t* key_id;  // null: the recipient's own
  } rows[] = {
      {"Vorta_lc", "Vorta_lc", nullptr},
      {"threefish", "threefish", nullptr},
      {"edited ID", "V_cnt_1c", L"carols-other-name"},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    write_text(work.file("ledger.txt"), plain);
    encipher_fields f = fields_for(carol, wxString::FromAscii(c.identifier), "ledger.txt");
    f.cap = true;  // this route never caps
    if (c.key_id) f.key_id = c.key_id;
    ASSERT_EQ(encipher_legacy_from_fields(f), encipher_result::enciphered);
    EXPECT_TRUE(ui.saw(wxT("enciphered")));
    EXPECT_EQ(files(), (names{"cipher", "ledger.txt"}));  // no working file left
    const std::string cipher = read_text(work.file("cipher"));
    // rfind with start position 0 can match only at the very beginning, so a header found further
    // in gives npos and fails.
    EXPECT_EQ(cipher.rfind("kid: " + utf8(f.key_id) + " domnam: " + utf8(carol.domain_name), 0), 0u);
    // A fresh folder holds only the cipher file, so the ledger.txt read back below must come from
    // deciphering, not from the original in work.
    ward::test::temp_dir other;
    write_text(other.file("cipher"), cipher);
    current_privkey = carol;
    scripted_session s;
    s.field = other.wxfile("cipher");
    for (int i = 0; i < 3; ++i) ui.answer_ask(1);
    s.OnDoDecipher();
    EXPECT_EQ(read_text(other.file("ledger.txt")), plain);
    // The next row must produce its own cipher file; a leftover one would satisfy the folder
    // listing.
    ASSERT_TRUE(ward::remove_file(work.wxfile("cipher")));
    ui.clear();
  }
}

// Each row spoils one field of an otherwise valid set, so the refusal and its message can be
// traced to that field.
TEST_F(SeparateEncipher, RefusalsLeaveTheFolderAsItWas) {
  write_text(work.file("ledger.txt"), "x");
  struct row {
    const char* what;
    std::function<void(encipher_fields&)> change;
    const wchar_t* message;
  } rows[] = {
      {"no cipher", [](encipher_fields& f) { f.choice = -1; }, L"No algorithm specified! \nAborting."},
      {"document missing", [&](encipher_fields& f) { f.plain_path = work.wxfile("gone"); },
       L"file to encipher does not exist!\nDo Nothing."},
      {"domain unknown", [](encipher_fields& f) { f.domain_name = wxT("nowhere"); },
       L"Adressee's Key Domain is not known 8-O\n->Must import proper Domain first!"},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    encipher_fields f = fields_for(carol, wxT("aes"), "ledger.txt");
    c.change(f);
    EXPECT_EQ(encipher_legacy_from_fields(f), encipher_result::refused);
    EXPECT_TRUE(ui.saw(c.message));
    EXPECT_FALSE(ui.saw(wxT("enciphered")));
    EXPECT_EQ(files(), (names{"ledger.txt"}));
    ui.clear();
  }
}

// The first marker decides and belongs to neither part: "aFIN::bFIN::c" gives "a" and "bFIN::c".
// Without a marker the whole content goes to teil1.txt, and the call still returns true.
TEST_F(SeparateEncipher, SpliceTestSplitsAtFin) {
  struct row {
    const char* content;
    const char* head;
    const char* tail;
    bool warned;
  } rows[] = {
      {"first partFIN::second part", "first part", "second part", false},
      {"no marker in here", "no marker in here", "", true},
      {"aFIN::bFIN::c", "a", "bFIN::c", false},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.content);
    write_text(work.file("joined.bin"), c.content);
    EXPECT_TRUE(splice_test(work.wxfile("joined.bin")));
    EXPECT_EQ(read_text(work.file("teil1.txt")), c.head);
    // The part names are reused from row to row, so the empty tail of the second row also shows
    // that the earlier "second part" was replaced.
    EXPECT_EQ(read_text(work.file("teil2.txt")), c.tail);
    EXPECT_EQ(ui.saw(wxT("Warning, Splitmarker not found")), c.warned);
    // The whole list is compared: one info message per split, with the missing-marker warning not
    // among them.
    EXPECT_EQ(ui.texts("info"), (std::vector<wxString>{wxT("splicing successful!")}));
    ui.clear();
  }
  EXPECT_FALSE(splice_test(work.wxfile("missing.bin")));
  EXPECT_TRUE(ui.saw(wxT("no splicing :-(  ")));
}

}  // namespace
