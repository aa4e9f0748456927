// Store locks: round trips of both lock forms for every identifier, the files
// present after each call, the container's MAC against every flipped byte,
// the one-time conversion of a legacy store, wrong keys and injected faults.
#include <sys/stat.h>

#include <cstring>

#include <wx/defs.h>

#include "filecipher/filecipher.h"
#include "filecipher/lockfile.h"
#include "lockfile_fixture.h"

namespace {

using namespace lockfile_test;
using ward::test::read_bytes;
using ward::test::write_bytes;
using names = std::vector<std::string>;

const wxString sha_algo = wxT("A_erm_8x");
const wxString legacy = wxT("Nzjab_6_2");

class LockFile : public lock_fixture {
 protected:
  // The plain file's path, as the lock calls take it. They add the suffix themselves, so this
  // stays the argument even when only a locked form exists.
  wxString P() const { return wxfile("store.kyf"); }
  // The same path for the byte helpers, with an optional suffix: p("_c3") is the legacy store,
  // p("_cph") the container.
  std::string p(const char* tail = "") const { return file(std::string("store.kyf") + tail); }
  // Tests that need another size assign this before put_plain(), so that later comparisons follow
  // the new content.
  bytes plain = pattern(1500, 5);
  void put_plain() { write_bytes(p(), plain); }
};

// Permission bits only, as the mask drops the file type. A file that cannot be examined gives -1,
// which matches no expected mode.
int mode_of(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

TEST_F(LockFile, BothFormsRoundTripForEveryIdentifier) {
  for (std::size_t i = 0; i < ward::cipher_count(); ++i) {
    const ward::cipher_entry& e = ward::cipher_table()[i];
    const wxString id = wxString::FromAscii(e.identifier);
    SCOPED_TRACE(e.identifier);
    put_plain();
    ASSERT_TRUE(lock_file_legacy(P(), key, id, 0));
    // Exactly one name: the suffix comes from the identifier's table entry, and the plain file
    // must be gone once its locked form stands.
    EXPECT_EQ(files(), names{std::string("store.kyf") + e.suffix});
    ASSERT_TRUE(unlock_file_legacy(P(), key, id, 0, 1));
    EXPECT_EQ(read_bytes(p()), plain);
    EXPECT_EQ(mode_of(p()), 0600);

    // Needs no new put_plain(), because the legacy unlock has just brought the plain file back.
    ASSERT_TRUE(lock_file(P(), key, id, 0));
    EXPECT_EQ(files(), names{"store.kyf_cph"});
    // No identifier is passed, unlike in the legacy call: the container's own header names the
    // cipher. The fourth argument set to 1 selects the strict form, which refuses a bad MAC
    // without asking.
    ASSERT_TRUE(unlock_file(P(), key, 0, 1, 1));
    EXPECT_EQ(read_bytes(p()), plain);
    EXPECT_EQ(mode_of(p()), 0600);
    EXPECT_EQ(files(), names{"store.kyf"});
    // The next identifier has to start from an empty folder, or the listings above would show one
    // name too many.
    ward::remove_file(P());
  }
  EXPECT_FALSE(shown_anywhere(ui, wxT("severe warning")));
}

// A plain file of zero bytes counts as present and locks like any other; it is not taken for a
// missing one.
TEST_F(LockFile, EmptyStoreRoundTrips) {
  plain.clear();
  put_plain();
  ASSERT_TRUE(lock_file(P(), key, sha_algo, 0));
  ASSERT_TRUE(unlock_file(P(), key, 0, 1, 1));
  EXPECT_TRUE(read_bytes(p()).empty());
}

// Which files exist after each call, starting from the listed ones.
TEST_F(LockFile, FilesPresentAfterEachCall) {
  // One call with its starting files and its expected outcome. The list in after is compared as a
  // vector, so its names must stand in the order files() returns them, with "_c3" before "_cph".
  struct row {
    const char* call;
    names before;
    bool result;
    names after;
  };
  // Rules behind the rows: a lock or relock leaves just the locked form, an unlock just the plain
  // file, and the keep forms leave a store beside it. The container calls also accept a lone
  // "_c3": unlock_file ends with the plain file only, while unlock_file_keep leaves a new "_cph"
  // in its place. When both stores are there, unlock_file_keep removes neither.
  const row rows[] = {
      {"lock_file_legacy", {"store.kyf"}, true, {"store.kyf_c3"}},
      {"lock_file_legacy", {}, false, {}},
      {"unlock_file_legacy", {"store.kyf_c3"}, true, {"store.kyf"}},
      {"unlock_file_legacy", {}, false, {}},
      {"unlock_file_legacy_keep", {"store.kyf_c3"}, true, {"store.kyf", "store.kyf_c3"}},
      {"relock_file_legacy", {"store.kyf", "store.kyf_c3"}, true, {"store.kyf_c3"}},
      {"relock_file_legacy", {"store.kyf"}, true, {"store.kyf_c3"}},
      {"lock_file", {"store.kyf"}, true, {"store.kyf_cph"}},
      {"lock_file", {"store.kyf", "store.kyf_cph"}, true, {"store.kyf_cph"}},
      {"lock_file", {}, false, {}},
      {"unlock_file", {"store.kyf_cph"}, true, {"store.kyf"}},
      {"unlock_file", {"store.kyf", "store.kyf_cph"}, true, {"store.kyf"}},
      {"unlock_file", {}, false, {}},
      {"unlock_file", {"store.kyf_c3"}, true, {"store.kyf"}},
      {"unlock_file_keep", {"store.kyf_cph"}, true, {"store.kyf", "store.kyf_cph"}},
      {"unlock_file_keep", {"store.kyf_c3"}, true, {"store.kyf", "store.kyf_cph"}},
      {"unlock_file_keep", {"store.kyf_c3", "store.kyf_cph"}, true,
       {"store.kyf", "store.kyf_c3", "store.kyf_cph"}},
      {"relock_file", {"store.kyf", "store.kyf_cph"}, true, {"store.kyf_cph"}},
      {"relock_file", {"store.kyf"}, true, {"store.kyf_cph"}},
  };
  // Locked forms made once from the plain bytes.
  put_plain();
  // Locking uses up the plain file, hence a put_plain() before each of the two locks.
  ASSERT_TRUE(lock_file_legacy(P(), key, legacy, 0));
  const bytes c3 = read_bytes(p("_c3"));
  put_plain();
  ASSERT_TRUE(lock_file(P(), key, sha_algo, 0));
  const bytes cph = read_bytes(p("_cph"));
  for (const row& r : rows) {
    SCOPED_TRACE(r.call + std::string(" from ") + std::to_string(r.before.size()) + " files");
    // Clears whatever the previous row, or the two locks above, left behind, so that before is the
    // whole content of the folder.
    for (const std::string& f : files()) ward::remove_file(wxfile(f));
    for (const std::string& f : r.before)
      write_bytes(file(f), f == "store.kyf_c3" ? c3 : f == "store.kyf_cph" ? cph : plain);
    const std::string c = r.call;
    // The legacy lock's alert for a missing plain file.
    if (!r.result && c == "lock_file_legacy") ui.answer_box(wxOK);
    // The last arm is taken for any name not matched above it, so a row with a new call needs its
    // own arm here; otherwise it would run relock_file.
    bool got = c == "lock_file_legacy"          ? lock_file_legacy(P(), key, legacy, 0)
               : c == "unlock_file_legacy"      ? unlock_file_legacy(P(), key, legacy, 0, 1)
               : c == "unlock_file_legacy_keep" ? unlock_file_legacy_keep(P(), key, legacy, 0)
               : c == "relock_file_legacy"      ? relock_file_legacy(P(), key, legacy, 0)
               : c == "lock_file"               ? lock_file(P(), key, sha_algo, 0)
               : c == "unlock_file"             ? unlock_file(P(), key, 0, 1, 1)
               : c == "unlock_file_keep"        ? unlock_file_keep(P(), key, 0, 1)
                                                : relock_file(P(), key, sha_algo, 0);
    EXPECT_EQ(got, r.result);
    EXPECT_EQ(files(), r.after);
    // A queued answer that was not used would show here, so this also proves that the alert really
    // appeared.
    EXPECT_EQ(ui.pending(), 0u);
    // Holds for rows that began with a plain file as well as for those where the call had to
    // produce it.
    if (ward::file_exists(P())) {
      EXPECT_EQ(read_bytes(p()), plain);
    }
    ui.clear();
  }
}

TEST_F(LockFile, MessagesOfMissingFilesAndExistingPlain) {
  EXPECT_FALSE(lock_file(P(), key, sha_algo, 0));
  EXPECT_TRUE(ui.saw(wxT("cannot encipher!\nPlaintext not found!")));
  // With the third argument set to 1 a missing store is reported. The same call with 0 below must
  // fail without a word.
  EXPECT_FALSE(unlock_file(P(), key, 1, 1, 1));
  EXPECT_TRUE(ui.saw(wxT("cipher does not exist!\n Do nothing.")));
  ui.clear();
  EXPECT_FALSE(unlock_file(P(), key, 0, 1, 1));  // quiet about a missing store
  EXPECT_TRUE(ui.log().empty());

  put_plain();
  ASSERT_TRUE(lock_file(P(), key, sha_algo, 0));
  // Three bytes that differ from the stored content, so the last check can tell whether the unlock
  // really replaced them.
  write_bytes(p(), {1, 2, 3});
  ASSERT_TRUE(unlock_file_keep(P(), key, 0, 1));
  auto msgs = ui.log();
  ASSERT_FALSE(msgs.empty());
  // The warning has to be the first message of the call, which means it comes before any other
  // report on the unlock.
  EXPECT_EQ(msgs[0].text, wxT("Uups!?!  Plaintext already exists 8-O\n") + P() +
                              wxT(" will be overwritten "));
  EXPECT_EQ(msgs[0].seconds, 5);
  EXPECT_EQ(read_bytes(p()), plain);
}

TEST_F(LockFile, LegacyRefusals) {
  // The plain file is present, so the identifier, which the lock does not know, is the only reason
  // left to refuse.
  put_plain();
  EXPECT_FALSE(unlock_file_legacy(P(), key, wxT("rot13"), 0, 1));
  EXPECT_TRUE(ui.saw(wxT("Alert! Unknown Algorithm, \nCannot unlock!")));
  EXPECT_FALSE(relock_file_legacy(P(), key, wxT("rot13"), 0));
  EXPECT_TRUE(ui.saw(wxT("unknown algorithm! \n aborting (1)")));
  // Of the three legacy calls only the lock ends in a box here, so its answer is queued just
  // before it.
  ui.answer_box(wxOK);
  EXPECT_FALSE(lock_file_legacy(P(), key, wxT("rot13"), 0));
  EXPECT_EQ(ui.texts("box").back(),
            wxT("ALERT!!!, error enciphering!!! \n Manual cleaning of sensitive "
                "file-fragments mandatory!!"));
  EXPECT_EQ(files(), names{"store.kyf"});
  // Now the identifier is good and the file is missing, which must give a different message from
  // the one above.
  ward::remove_file(P());
  ui.answer_box(wxOK);
  EXPECT_FALSE(lock_file_legacy(P(), key, legacy, 0));
  EXPECT_TRUE(ui.saw(wxT("File does not exist!!\nAborting.")));
}

TEST_F(LockFile, WrongKeyLeavesStoresAsTheyWere) {
  put_plain();
  ASSERT_TRUE(lock_file_legacy(P(), key, legacy, 0));
  const bytes c3 = read_bytes(p("_c3"));
  // A copy of the right key with a single bit changed in byte 7, the smallest difference a key can
  // have.
  longnumber other(key);
  other.data[7] ^= 1;
  // The legacy unlock closes with a box and needs an answer; the container unlock further down
  // reports through info texts alone.
  ui.answer_box(wxOK);
  EXPECT_FALSE(unlock_file_legacy(P(), other, legacy, 0, 1));
  EXPECT_TRUE(ui.saw(wxT("Could not decipher file")));
  EXPECT_EQ(ui.texts("box").back(),
            wxT("error deciphering, \n cannot proceed! \n cipherfile corrupted?"));
  EXPECT_EQ(read_bytes(p("_c3")), c3);
  EXPECT_EQ(files(), names{"store.kyf_c3"});

  // The failed unlock left the legacy store in place. It has to go so that the container half
  // starts with the plain file alone.
  ward::remove_file(wxfile("store.kyf_c3"));
  put_plain();
  ASSERT_TRUE(lock_file(P(), key, sha_algo, 0));
  const bytes cph = read_bytes(p("_cph"));
  ui.clear();
  EXPECT_FALSE(unlock_file(P(), other, 0, 1, 1));
  // The whole list is compared, so both texts must come in this order and nothing else may be
  // said. To the MAC a wrong key looks the same as a damaged store.
  EXPECT_EQ(ui.texts("info"), (std::vector<wxString>{wxT("severe warning!\ncipher integrity violated!"),
                                                     wxT("Error in unlocking file 8-O")}));
  EXPECT_EQ(read_bytes(p("_cph")), cph);
  EXPECT_EQ(files(), names{"store.kyf_cph"});
}

// Any flipped byte: the strict form refuses without a question, the other
// form asks; "No" refuses, and the store is never touched.
TEST_F(LockFile, EveryFlippedContainerByteIsCaught) {
  // The loop below unlocks once or twice for each byte of the container, so a short text keeps it
  // quick.
  plain = pattern(40, 8);
  put_plain();
  ASSERT_TRUE(lock_file(P(), key, sha_algo, 0));
  const bytes good = read_bytes(p("_cph"));
  std::size_t header = 0;
  // Stops just past the fifth newline: the increment still runs after the newline that ends the
  // count, so header becomes the offset of the first body byte. The loop has no other bound and
  // relies on the container having five header lines.
  for (int lines = 0; lines < 5; ++header)
    if (good[header] == '\n') ++lines;
  for (std::size_t i = 0; i < good.size(); ++i) {
    SCOPED_TRACE(i);
    bytes bad = good;
    // XOR with a nonzero value changes the byte whatever it was. For a letter it only switches the
    // case, 'a' (0x61) to 'A' (0x41), so a header that differs just in case must be refused too.
    bad[i] ^= 0x20;
    write_bytes(p("_cph"), bad);
    ui.clear();
    EXPECT_FALSE(unlock_file(P(), key, 0, 1, 1));
    EXPECT_TRUE(ui.saw(wxT("severe warning!\ncipher integrity violated!")));
    EXPECT_TRUE(ui.texts("ask").empty());
    // Header positions are left out because a header that does not read is refused without the
    // question, and the queued answer would then stay pending.
    if (i >= header && i % 16 == 0) {  // the asking form, on a sample of body positions
      ui.answer_ask(0);
      EXPECT_FALSE(unlock_file(P(), key, 0, 0, 1));
      // Zero pending answers show that the question was put and that the refusal came from the
      // "No".
      EXPECT_EQ(ui.pending(), 0u);
    }
    EXPECT_EQ(read_bytes(p("_cph")), bad);
    // An assertion rather than an expectation: once a call has added or removed a file, the
    // remaining positions would only repeat the failure.
    ASSERT_EQ(files(), names{"store.kyf_cph"});
  }
}

// Before: the header's engine values were taken up to the engines' limits,
// so a header asking for a half block of 16384 made the asking form run
// 5.8 s before "wrong key"; and any MAC identifier was taken.  Now only what
// the lock writes reads, and anything else is refused without the question.
TEST_F(LockFile, OnlyTheHeaderTheLockWritesIsRead) {
  plain = pattern(40, 8);
  put_plain();
  ASSERT_TRUE(lock_file(P(), key, sha_algo, 0));
  const bytes good = read_bytes(p("_cph"));
  const std::string text(good.begin(), good.end());
  // Each case changes one item and leaves the rest as written. The first three raise the half
  // block from 480 to 16384, the rounds from 4 to 127 and the develop rounds from 3 to 64; the
  // others swap the cipher or the MAC identifier for another name.
  const struct {
    const char* from;
    const char* to;
  } cases[] = {
      {"A_erm_8x 480 4 3", "A_erm_8x 16384 4 3"},
      {"A_erm_8x 480 4 3", "A_erm_8x 480 127 3"},
      {"A_erm_8x 480 4 3", "A_erm_8x 480 4 64"},
      {"A_erm_8x 480 4 3", "Vorta_l 480 4 3"},
      {"mac_algo: sha4", "mac_algo: sha2"},
      {"mac_algo: sha4", "mac_algo: skein"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    std::string bad = text;
    // Guards the replace below, which would throw if the text were not found. It fails here first
    // if the lock's header ever changes its wording.
    ASSERT_NE(bad.find(c.from), std::string::npos);
    bad.replace(bad.find(c.from), std::strlen(c.from), c.to);
    write_bytes(p("_cph"), bytes(bad.begin(), bad.end()));
    ui.clear();
    // Time is part of the check: the refusal has to come before any engine is run with the values
    // from the header.
    const double ms = ward::test::ms_taken(
        [&] { EXPECT_FALSE(unlock_file(P(), key, 0, 0, 1)); });  // the asking form
    EXPECT_TRUE(ui.saw(wxT("severe warning!\ncipher integrity violated!")));
    EXPECT_TRUE(ui.texts("ask").empty());
    EXPECT_EQ(files(), names{"store.kyf_cph"});
    // Sanitizer builds run much slower, so the limit of 10 ms is applied to plain builds only.
    if (!ward::test::sanitizer_build) {
      EXPECT_LT(ms, 10.0);
    }
  }
}

TEST_F(LockFile, AnsweringOkDeciphersADamagedBody) {
  plain = pattern(40, 8);
  put_plain();
  ASSERT_TRUE(lock_file(P(), key, sha_algo, 0));
  bytes bad = read_bytes(p("_cph"));
  bad.back() ^= 1;  // last plaintext byte
  write_bytes(p("_cph"), bad);
  // Answer 1 accepts the risk, so the unlock goes on although the MAC does not match.
  ui.answer_ask(1);
  EXPECT_TRUE(unlock_file(P(), key, 0, 0, 0));
  EXPECT_EQ(ui.texts("ask").at(0),
            wxT("Cannot verify Cipher Integrity!!\nOnly click OK if you know how this came "
                "about:\nTake the risk and try to decipher anyways?"));
  // The flipped bit comes out at the same place in the plain file and the other 39 bytes are
  // intact, so damage does not spread with this identifier.
  bytes expect = plain;
  expect.back() ^= 1;
  EXPECT_EQ(read_bytes(p()), expect);
}

TEST_F(LockFile, LegacyStoreConvertsOnce) {
  put_plain();
  ASSERT_TRUE(lock_file_legacy(P(), key, legacy, 0));
  // Only "_c3" exists at this point, so the call has to convert it to a container while it
  // unlocks. The legacy store is gone afterwards.
  ASSERT_TRUE(unlock_file_keep(P(), key, 0, 1));
  EXPECT_TRUE(ui.saw(wxT("Conversion successful :-)")));
  EXPECT_EQ(files(), (names{"store.kyf", "store.kyf_cph"}));
  ASSERT_TRUE(relock_file(P(), key, sha_algo, 0));
  EXPECT_EQ(files(), names{"store.kyf_cph"});
  ui.clear();
  ASSERT_TRUE(unlock_file(P(), key, 0, 1, 1));
  // An empty log proves that the second unlock read the container and converted nothing again.
  EXPECT_TRUE(ui.log().empty());
  EXPECT_EQ(read_bytes(p()), plain);

  // The plain file left by the unlock is cleared away before the second half, which tries the
  // conversion with a wrong key.
  ward::remove_file(P());
  put_plain();
  ASSERT_TRUE(lock_file_legacy(P(), key, legacy, 0));
  longnumber other(key);
  other.data[0] ^= 1;
  ui.clear();
  ui.answer_box(wxOK);
  EXPECT_FALSE(unlock_file(P(), other, 0, 1, 1));
  EXPECT_TRUE(ui.saw(wxT("cannot unlock, fatal error.")));
  // A conversion that fails must keep the legacy store, the only copy of the data, and leave no
  // half-made container.
  EXPECT_EQ(files(), names{"store.kyf_c3"});
}

TEST_F(LockFile, OverlongPathIsRefusedNotCut) {
  // Pads the real path to 801 characters whatever the length of the temporary folder's name. That
  // name must be shorter than this, as the subtraction is unsigned; the assertion confirms the
  // result.
  const wxString longp = P() + wxString(wxT('x'), 801 - P().length());
  ASSERT_EQ(longp.length(), 801u);
  put_plain();
  EXPECT_FALSE(lock_file(longp, key, sha_algo, 0));
  EXPECT_FALSE(lock_file_legacy(longp, key, legacy, 0));
  EXPECT_FALSE(unlock_file(longp, key, 1, 1, 1));
  EXPECT_FALSE(unlock_file_legacy(longp, key, legacy, 0, 1));
  for (const wxString& t : ui.texts("info"))
    EXPECT_EQ(t, wxT("Alert! Filename excessively long\n truncating!\nmust check for malicious "
                     "attack!"));
  // One alert for each of the four calls. The text speaks of truncating, yet each call stops there
  // and the real plain file is left alone.
  EXPECT_EQ(ui.texts("info").size(), 4u);
  EXPECT_EQ(files(), names{"store.kyf"});
}

// Injected faults while a store is being replaced: the old store stays byte
// for byte, the plain file stays for the caller, no temporary remains.
TEST_F(LockFile, FailedWritesAndRenamesKeepEveryStore) {
  put_plain();
  ASSERT_TRUE(lock_file(P(), key, sha_algo, 0));
  // The container lock consumed the plain file. A second copy goes into the legacy lock, so both
  // stores stand side by side and each form can be checked for harming the other's.
  put_plain();
  ASSERT_TRUE(lock_file_legacy(P(), key, legacy, 0));
  const bytes cph = read_bytes(p("_cph")), c3 = read_bytes(p("_c3"));
  // Differs from the stored content in length and bytes, so a store that was replaced, even in
  // part, could not pass for the old one.
  const bytes newer = pattern(3000, 6);
  // The write budgets stay below the 3000 bytes of the new content, so each of them runs out
  // before a store is complete.
  const long long budgets[] = {0, 1, 100, 700, 2500, -2};  // -2: failed rename
  for (long long budget : budgets) {
    for (int form = 0; form < 2; ++form) {
      SCOPED_TRACE(std::to_string(budget) + (form ? " legacy" : " container"));
      // Written before the fault scopes are opened; they end with each pass, so the setup is not
      // hit by a fault.
      write_bytes(p(), newer);
      ui.clear();
      ui.answer_box(wxOK);
      // The mark -2 belongs to this loop alone. It becomes -1 here, which sets no write limit, and
      // turns on the rename fault in the next line.
      ward::write_fault_scope fault(budget == -2 ? -1 : budget);
      ward::rename_fault_scope renames_fail(budget == -2);
      bool ok = form ? lock_file_legacy(P(), key, legacy, 0) : lock_file(P(), key, sha_algo, 0);
      EXPECT_FALSE(ok);
      EXPECT_EQ(ui.texts("box").size(), 1u);
      EXPECT_EQ(read_bytes(p("_cph")), cph);
      EXPECT_EQ(read_bytes(p("_c3")), c3);
      // The plain file may be removed only once the new store is in place, because after a failure
      // it is the only copy of the newer data.
      EXPECT_EQ(read_bytes(p()), newer);
      EXPECT_EQ(files(), (names{"store.kyf", "store.kyf_c3", "store.kyf_cph"}));
    }
  }
  // Unlocking under faults: the plain file is not made, the stores stay.
  ward::remove_file(P());
  // The largest budget, 1499, is one less than the 1500 plain bytes, so it covers a write that
  // fails at the very end.
  const long long unlock_budgets[] = {0, 1, 100, 1499, -2};
  for (long long budget : unlock_budgets) {
    for (int form = 0; form < 2; ++form) {
      SCOPED_TRACE(std::to_string(budget) + (form ? " legacy unlock" : " container unlock"));
      ward::write_fault_scope fault(budget == -2 ? -1 : budget);
      ward::rename_fault_scope renames_fail(budget == -2);
      bool ok = form ? unlock_file_legacy(P(), key, legacy, 0, 1) : unlock_file(P(), key, 0, 1, 1);
      EXPECT_FALSE(ok);
      EXPECT_EQ(read_bytes(p("_cph")), cph);
      EXPECT_EQ(read_bytes(p("_c3")), c3);
      // Neither a partial plain file nor a temporary may be left, since either would expose
      // deciphered bytes.
      EXPECT_EQ(files(), (names{"store.kyf_c3", "store.kyf_cph"}));
    }
  }
}

}  // namespace
