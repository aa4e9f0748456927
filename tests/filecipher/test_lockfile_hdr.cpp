// Compound cipher files: the body behind a clear header equals the legacy
// lock of header || plain for the block identifiers; counter and stream
// bodies give the payload back under the stored name with the "_old" rule;
// unusable stored names and failures leave every file as it was.
#include <sys/stat.h>

#include <wx/defs.h>

#include "filecipher/filecipher.h"
#include "filecipher/lockfile.h"
#include "lockfile_fixture.h"
#include "support/fault_driver.h"

namespace {

using namespace lockfile_test;
using ward::test::read_bytes;
using ward::test::write_bytes;
using ward::test::write_text;
using names = std::vector<std::string>;

// Engine values the elliptic cipher hands for each identifier.
struct hdr_case {
  const char* id;
  // Initialisers follow this order, half block first, but the cipher calls take rounds, develop
  // rounds and then half block. With three values of one type the compiler would not notice a
  // swap.
  int32_t half_block, rounds, develop_rounds;
};
// These values must equal those the legacy lock uses by itself for each identifier, because the
// two bodies are compared byte for byte and that lock is given only the name.
const hdr_case block_cases[] = {
    {"Vorta_4", 512, 5, 3},  {"Vorta_5", 512, 5, 3},  {"Vorta_x2", 512, 5, 3},
    {"Vorta_x5", 512, 5, 3}, {"Vorta_o2", 512, 4, 2}, {"Vorta_o5", 512, 4, 2},
    {"Vorta_l", 512, 4, 2},  {"Vorta_ls", 480, 4, 2}, {"Qespi_y7", 480, 4, 3},
    {"Vorta_lc", 480, 4, 3}, {"Vorta_ld", 480, 4, 3}, {"Vorta_lb", 480, 4, 3},
    {"aes", 16, 0, 1},
};
// Tests pick entries by position, [1] for V_cnt_1c and [3] for A_erm_8x, so new entries belong at
// the end.
const hdr_case stream_cases[] = {
    {"threefish", 128, 0, 0}, {"V_cnt_1c", 480, 4, 3}, {"V_cnt_1d", 480, 4, 3},
    {"A_erm_8x", 480, 4, 3},  {"vlight", 480, 2, 1},   {"vlightx", 480, 2, 1},
    {"chimera", 512, 2, 1},
};

// Its 22 bytes are also the offset where deciphering starts. The algo value is a mere filler, as
// the tests pass the identifier to the call.
const std::string clear_header = "kid: 0a1b2c\nalgo: x\nX:";

class CompoundFile : public lock_fixture {
 protected:
  // The used bytes of the key number, so that these calls work with the same key the legacy lock
  // gets as a number. Each caller receives its own copy.
  bytes key_bytes() const { return bytes(key.data, key.data + key.used); }
  // Appends the enciphered header and plain files to a cipher file that must already exist.
  // Callers therefore write the clear header anew before a run, or the body would be added to an
  // earlier one.
  bool encipher(const hdr_case& c, const std::string& cipher, const std::string& header,
                const std::string& plain) {
    bytes k = key_bytes();
    return encipher_file_hdr(wxfile(cipher), wxfile(header), wxfile(plain), k.data(),
                             static_cast<int32_t>(k.size()), c.rounds, c.develop_rounds,
                             c.half_block, 1, wxString::FromAscii(c.id), 0);
  }
  // Gives 1 on success and 0 on failure, not a bool. On success the path of the restored file is
  // in restored.
  int decipher(const hdr_case& c, const std::string& cipher, wxString& restored) {
    bytes k = key_bytes();
    return decipher_file_hdr(static_cast<long long>(clear_header.size()), wxfile(cipher),
                             restored, k.data(), static_cast<int32_t>(k.size()), c.rounds,
                             c.develop_rounds, c.half_block, 1, wxString::FromAscii(c.id), 1);
  }
  // An inner stream: 30 lead-in bytes, the metainfo, filler and " X:".
  void inner_stream(const std::string& path, const std::string& name, std::size_t filler = 7) {
    // Any 'X' in the lead-in becomes 'Y', so the first "X:" in the stream is the one that ends the
    // metainfo.
    bytes s = pattern(30, 3);
    for (auto& b : s)
      if (b == 'X') b = 'Y';
    // With "doc.txt" and the default filler this is 7 + 7 + 7 + 3 = 24 bytes, 54 with the lead-in.
    // The filler spaces must not become part of the restored name.
    std::string meta = " fnam: " + name + std::string(filler, ' ') + " X:";
    s.insert(s.end(), meta.begin(), meta.end());
    write_bytes(path, s);
  }
};

TEST_F(CompoundFile, BlockBodyEqualsLegacyLockOfHeaderAndPlain) {
  const bytes F = pattern(2100, 11);
  inner_stream(file("s2nd_1"), "doc.txt");
  write_bytes(file("plain.bin"), F);
  // What the body stands for: the inner stream followed directly by the plain bytes, with nothing
  // between them.
  bytes HF = read_bytes(file("s2nd_1"));
  HF.insert(HF.end(), F.begin(), F.end());
  for (const hdr_case& c : block_cases) {
    SCOPED_TRACE(c.id);
    write_text(file("cipher"), clear_header);
    // Seeded with the same value before both locks. Each then draws the same random values, and
    // without that the two bodies could not be equal.
    seed_draws(17);
    ASSERT_TRUE(encipher(c, "cipher", "s2nd_1", "plain.bin"));
    bytes all = read_bytes(file("cipher"));
    ASSERT_EQ(std::string(all.begin(), all.begin() + clear_header.size()), clear_header);
    // Everything after the clear header, which the assertion above has just shown to be unchanged.
    const bytes body(all.begin() + clear_header.size(), all.end());

    write_bytes(file("joined"), HF);
    seed_draws(17);
    const wxString id = wxString::FromAscii(c.id);
    ASSERT_TRUE(lock_file_legacy(wxfile("joined"), key, id, 0));
    const std::string locked = file("joined") + ward::find_cipher(id)->suffix;
    EXPECT_EQ(read_bytes(locked), body);
    // Also shows that the legacy reader can open such a body once the clear header is cut off.
    ASSERT_TRUE(unlock_file_legacy(wxfile("joined"), key, id, 0, 1));
    EXPECT_EQ(read_bytes(file("joined")), HF);
    ward::remove_file(wxfile("joined"));
  }
}

TEST_F(CompoundFile, StreamBodiesRestoreUnderTheStoredNameWithOldRule) {
  const bytes F = pattern(3000, 12);
  write_bytes(file("plain.bin"), F);
  // A filler of 300 makes the inner stream 347 bytes long, so the end of the metainfo lies far
  // behind the name.
  inner_stream(file("s2nd_1"), "doc.txt", 300);
  for (const hdr_case& c : stream_cases) {
    SCOPED_TRACE(c.id);
    write_text(file("cipher"), clear_header);
    ASSERT_TRUE(encipher(c, "cipher", "s2nd_1", "plain.bin"));
    wxString restored;
    ASSERT_EQ(decipher(c, "cipher", restored), 1);
    EXPECT_EQ(restored, wxfile("doc.txt"));
    EXPECT_EQ(read_bytes(file("doc.txt")), F);
    // A first restore finds no file of that name, so it must not warn about one.
    EXPECT_FALSE(ui.saw(wxT("Attention")));

    // Again: the first copy becomes doc.txt_old, an older _old goes.
    write_text(file("doc.txt"), "newer");
    // Three different contents, so the checks can tell the payload, the moved file and the dropped
    // "_old" apart.
    write_text(file("doc.txt_old"), "older");
    wxString again;
    ASSERT_EQ(decipher(c, "cipher", again), 1);
    EXPECT_TRUE(ui.saw(wxT("Attention, File with orig name already exists\nwill rename to *_old and continue")));
    EXPECT_EQ(read_bytes(file("doc.txt")), F);
    EXPECT_EQ(ward::test::read_text(file("doc.txt_old")), "newer");
    // The cipher file is still there after two restores, and no temporary is left beside the
    // results.
    EXPECT_EQ(files(), (names{"cipher", "doc.txt", "doc.txt_old", "plain.bin", "s2nd_1"}));
    // Both copies go, or the next identifier's first restore would find doc.txt and print the
    // warning.
    ward::remove_file(wxfile("doc.txt"));
    ward::remove_file(wxfile("doc.txt_old"));
    ui.clear();
  }
}

TEST_F(CompoundFile, UnusableStoredNamesAreRefused) {
  write_bytes(file("plain.bin"), pattern(100, 1));
  // Gives the last name in the list a real folder to collide with.
  ASSERT_EQ(::mkdir(file("adir").c_str(), 0700), 0);
  const hdr_case& c = stream_cases[3];
  // "sub/.." and "../" are bad only after the folder part is dropped, which leaves ".." and an
  // empty name. The name with a NUL needs its length of 3, or the string would end after the 'a'.
  const std::string bad_names[] = {"", ".", "..", "sub/..", "../", std::string("a\0b", 3), "adir"};
  for (const std::string& name : bad_names) {
    SCOPED_TRACE(name);
    inner_stream(file("s2nd_1"), name);
    write_text(file("cipher"), clear_header);
    ASSERT_TRUE(encipher(c, "cipher", "s2nd_1", "plain.bin"));
    // Taken after enciphering, so the check below covers the clear header and the body together.
    const bytes before = read_bytes(file("cipher"));
    wxString restored;
    ui.clear();
    EXPECT_EQ(decipher(c, "cipher", restored), 0);
    EXPECT_TRUE(restored.empty());
    // One message for each refusal; restored stays empty, so a caller has no path to act on.
    EXPECT_EQ(ui.texts("info").size(), 1u);
    EXPECT_EQ(files(), (names{"adir", "cipher", "plain.bin", "s2nd_1"}));
    // The listing of the outer folder would not show a payload that had been put inside adir.
    EXPECT_EQ(ward::test::list_dir(file("adir")), names{});
    EXPECT_EQ(read_bytes(file("cipher")), before);
  }
  // A stream without "X:" has no metainfo.
  write_bytes(file("s2nd_1"), bytes(10, 'b'));
  // Neither the ten 'b' bytes nor the plain ones contain an "X:", so a search running on from the
  // header into the payload finds none either.
  write_bytes(file("plain.bin"), bytes(100, 'a'));
  write_text(file("cipher"), clear_header);
  ASSERT_TRUE(encipher(c, "cipher", "s2nd_1", "plain.bin"));
  wxString restored;
  ui.clear();
  EXPECT_EQ(decipher(c, "cipher", restored), 0);
  EXPECT_TRUE(ui.saw(wxT("Error: no file name found in cipher\n aborting")));
  EXPECT_EQ(files(), (names{"adir", "cipher", "plain.bin", "s2nd_1"}));
}

// A stored name keeps only its last part: the payload lands in the cipher
// file's folder and nothing is written outside it.
TEST_F(CompoundFile, StoredNamesLoseTheirFolderPart) {
  const bytes F = pattern(700, 5);
  write_bytes(file("plain.bin"), F);
  // The folder really exists, so a payload written to "sub/x" would succeed and show up in the
  // listing below.
  ASSERT_EQ(::mkdir(file("sub").c_str(), 0700), 0);
  const hdr_case& c = stream_cases[1];
  const wxString above = wxString::FromUTF8((dir.path() + "/../x").c_str());
  // A file of that name may already lie above the temporary folder, outside the test's control, so
  // its presence is compared before and after instead of being ruled out.
  const bool was_above = ward::file_exists(above);
  // Relative, nested and absolute names; each of them has to end as plain "x".
  for (const char* name : {"../x", "sub/x", "/etc/x", "a/b/x"}) {
    SCOPED_TRACE(name);
    inner_stream(file("s2nd_1"), name);
    write_text(file("cipher"), clear_header);
    ASSERT_TRUE(encipher(c, "cipher", "s2nd_1", "plain.bin"));
    wxString restored;
    ASSERT_EQ(decipher(c, "cipher", restored), 1);
    EXPECT_EQ(restored, wxfile("x"));
    EXPECT_EQ(read_bytes(file("x")), F);
    EXPECT_EQ(files(), (names{"cipher", "plain.bin", "s2nd_1", "sub", "x"}));
    EXPECT_EQ(ward::test::list_dir(file("sub")), names{});
    ward::remove_file(wxfile("x"));
  }
  EXPECT_EQ(ward::file_exists(above), was_above);
}

TEST_F(CompoundFile, WrongKeyAndBlockIdentifiersRestoreNothing) {
  write_bytes(file("plain.bin"), pattern(100, 1));
  inner_stream(file("s2nd_1"), "doc.txt");
  write_text(file("cipher"), clear_header);
  ASSERT_TRUE(encipher(stream_cases[1], "cipher", "s2nd_1", "plain.bin"));
  // A file under the stored name, to show that a failed run neither replaces it nor moves it to
  // "_old".
  write_text(file("doc.txt"), "mine");
  // Changes the fixture's own key, so both decipher calls below use the wrong one.
  key.data[3] ^= 1;
  wxString restored;
  EXPECT_EQ(decipher(stream_cases[1], "cipher", restored), 0);
  EXPECT_TRUE(ui.saw(wxT("Could not decipher file")));
  EXPECT_EQ(ward::test::read_text(file("doc.txt")), "mine");
  EXPECT_EQ(decipher(block_cases[0], "cipher", restored), 0);
  EXPECT_EQ(files(), (names{"cipher", "doc.txt", "plain.bin", "s2nd_1"}));
}

TEST_F(CompoundFile, MissingFilesAndFaultsLeaveTheCipherFile) {
  const hdr_case& c = stream_cases[3];
  write_bytes(file("plain.bin"), pattern(5000, 1));
  inner_stream(file("s2nd_1"), "doc.txt");
  // Each row names one file that does not exist and the message for it. These come as "message",
  // not as "info" like other refusals.
  struct {
    const char *cipher, *header, *plain, *message;
  } missing[] = {
      {"none", "s2nd_1", "plain.bin", "File to append cipher to does not exist!!\nAborting."},
      {"cipher", "none", "plain.bin", "File for first level header does not exist!!\nAborting."},
      {"cipher", "s2nd_1", "none", "Plainfile does not exist!!\nAborting."},
  };
  write_text(file("cipher"), clear_header);
  for (const auto& m : missing) {
    ui.clear();
    EXPECT_FALSE(encipher(c, m.cipher, m.header, m.plain));
    ASSERT_EQ(ui.texts("message").size(), 1u);
    EXPECT_EQ(ui.texts("message")[0], wxString::FromUTF8(m.message));
  }
  // The largest budget, 4000, is below the 5000 plain bytes, so the write fails before the body is
  // complete. As above, -2 stands for a failed rename.
  for (long long budget : {0LL, 10LL, 600LL, 4000LL, -2LL}) {
    SCOPED_TRACE(budget);
    ward::write_fault_scope fault(budget == -2 ? -1 : budget);
    ward::rename_fault_scope renames_fail(budget == -2);
    EXPECT_FALSE(encipher(c, "cipher", "s2nd_1", "plain.bin"));
    // Since a failed run must leave just the clear header, the loop need not write it again
    // between passes.
    EXPECT_EQ(ward::test::read_text(file("cipher")), clear_header);
    EXPECT_EQ(files(), (names{"cipher", "plain.bin", "s2nd_1"}));
  }
  // With the faults gone the same call succeeds, so the failures above were not caused by the
  // setup.
  ASSERT_TRUE(encipher(c, "cipher", "s2nd_1", "plain.bin"));
  for (long long budget : {0LL, 100LL, 4000LL, -2LL}) {
    SCOPED_TRACE(budget);
    // Set before the fault scopes open. The restore has to fail without taking the name from this
    // file.
    write_text(file("doc.txt"), "mine");
    ward::write_fault_scope fault(budget == -2 ? -1 : budget);
    ward::rename_fault_scope renames_fail(budget == -2);
    wxString restored;
    EXPECT_EQ(decipher(c, "cipher", restored), 0);
    EXPECT_EQ(ward::test::read_text(file("doc.txt")), "mine");
    // No "doc.txt_old": the existing file may not be left renamed when the payload could not be
    // put in its place.
    EXPECT_EQ(files(), (names{"cipher", "doc.txt", "plain.bin", "s2nd_1"}));
  }
}

// Every open, read, write, sync, link, rename and close failing in turn.
// Before, a failed open of the plain file or of the inner stream went
// unnoticed: "enciphered" for a cipher holding an empty or no plaintext.
TEST_F(CompoundFile, EveryFailingCallFailsTheRunAndChangesNothing) {
  // The list holds copies, but id is a pointer and is copied as such, which is why the pointer
  // comparison further down still recognises the block case.
  for (const hdr_case& c : {block_cases[0], stream_cases[1]}) {
    SCOPED_TRACE(c.id);
    write_bytes(file("plain.bin"), pattern(70000, 1));
    inner_stream(file("s2nd_1"), "doc.txt");
    // Setup for the fault runs: restores the clear header and empties the log, so that the log
    // check sees only the messages of the run being judged.
    const auto enciphered = [&] {
      write_text(file("cipher"), clear_header);
      ui.clear();
    };
    int points = ward::test::fail_at_every_point(
        enciphered, [&] { return encipher(c, "cipher", "s2nd_1", "plain.bin"); },
        [&](int n, ward::fault_point p, bool ok) {
          SCOPED_TRACE(std::to_string(n) + " " + ward::test::point_name(p));
          EXPECT_FALSE(ok);
          // A failed run must say something as well as return false.
          EXPECT_FALSE(ui.log().empty());
          EXPECT_EQ(ward::test::read_text(file("cipher")), clear_header);
          EXPECT_EQ(files(), (names{"cipher", "plain.bin", "s2nd_1"}));
        });
    // A lower bound on the calls that were made to fail, so the test cannot pass by hitting hardly
    // any.
    EXPECT_GE(points, 7);  // three opens, reads, writes, sync, close, link
    ASSERT_TRUE(encipher(c, "cipher", "s2nd_1", "plain.bin"));
    // The block identifiers are deciphered by the legacy lock's reader.
    if (c.id == block_cases[0].id) continue;
    // The finished cipher file, against which each failed restore is compared: deciphering may
    // only read it.
    const std::string cipher = ward::test::read_text(file("cipher"));
    points = ward::test::fail_at_every_point(
        [&] {
          write_text(file("doc.txt"), "mine");
          ui.clear();
        },
        [&] {
          wxString restored;
          // The result is an int, so success is tested against 1 exactly.
          return decipher(c, "cipher", restored) == 1;
        },
        [&](int n, ward::fault_point p, bool ok) {
          SCOPED_TRACE(std::to_string(n) + " " + ward::test::point_name(p));
          EXPECT_FALSE(ok);
          EXPECT_EQ(ward::test::read_text(file("doc.txt")), "mine");
          EXPECT_EQ(ward::test::read_text(file("cipher")), cipher);
          EXPECT_EQ(files(), (names{"cipher", "doc.txt", "plain.bin", "s2nd_1"}));
        });
    EXPECT_GE(points, 5);
    // Leaves the folder as it was before the restores, for any case added after this one. A file
    // that does not exist is no problem here, as the result is ignored.
    std::remove(file("doc.txt").c_str());
    std::remove(file("doc.txt_old").c_str());
  }
}

}  // namespace
