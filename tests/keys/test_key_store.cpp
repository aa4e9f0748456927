// Record forms, the stored secret number, filing into the locked stores, the
// public key list and the key ID checks.
#include <unistd.h>

#include <cstring>

#include <wx/filefn.h>

#include "common/files.h"

#include "keys/key_select.h"
#include "keys_fixture.h"

using namespace ward::keys;
using namespace keys_test;

namespace {

using store_test = store_fixture;

// The readers depend on these exact tags and blanks. Append forms begin with a line break, so they
// can follow text that does not end in one; rewrite forms begin at "id:" and end the line
// themselves. Private records say "DomainName:", public ones "DomName:".
TEST(RecordForms, GoldenBytes) {
  const struct {
    std::string got, want;
  } rows[] = {
      {priv_name_append("AB-12cd", "John_Smith"), "\n id: AB-12cd  Name: John_Smith  "},
      {priv_name_rewrite("AB-12cd", "John_Smith"), "id: AB-12cd  Name: John_Smith  \n"},
      {priv_key_append("AB-12cd", "John_Smith", "p256r1", "0a1b"),
       "\n id: AB-12cd  Name: John_Smith DomainName: p256r1\n d: 0a1b  \n"},
      {priv_key_rewrite("AB-12cd", "John_Smith", "p256r1", "0a1b"),
       "id: AB-12cd  Name: John_Smith DomainName: p256r1\nd: 0a1b  \n \n"},
      {priv_key_recode("AB-12cd", "John_Smith", "p256r1", "0a1b"),
       " id: AB-12cd Name: John_Smith DomainName: p256r1 d: 0a1b \n"},
      {pub_name_record("k1", "Ann"), "id: k1  Name: Ann  \n"},
      {pub_key_record("k1", "Ann", "p256r1", "0a", "ff01"),
       "id: k1  Name: Ann DomName: p256r1\nAx: 0a \n Ay: ff01 \n \n"},
  };
  for (const auto& r : rows) EXPECT_EQ(r.got, r.want);
}

TEST(RecordForms, FiledTokens) {
  // Fields in a record are separated by blanks, so a blank inside a holder has to become an
  // underscore. The reverse step turns every underscore into a blank, so one that was typed does
  // not survive the round trip.
  EXPECT_EQ(store_token(wxT("John Smith")), "John_Smith");
  EXPECT_EQ(underscores_to_blanks(wxT("John_Smith")), wxT("John Smith"));
  EXPECT_EQ(store_token(wxString::FromUTF8("Jörg Ölsen")), "J\xc3\xb6rg_\xc3\x96lsen");
  // Values no reader could read back are refused.
  for (const wxString& bad : {wxString(), wxString(wxT("a\tb")), wxString(wxT("a\nb")),
                              wxString(201, wxT('x')), wxString(101, wxChar(0xe9))})
    EXPECT_EQ(store_token(bad), "") << bad.utf8_string();
  // The limit of 200 counts UTF-8 bytes, not letters. The letter used in the next check takes two
  // bytes: 100 of them make 200 and pass, while the 101 above make 202 and are refused.
  EXPECT_EQ(store_token(wxString(200, wxT('x'))).size(), 200u);
  EXPECT_EQ(store_token(wxString(100, wxChar(0xe9))).size(), 200u);
}

// ---- the d field ----

TEST_F(store_test, DFieldRoundTrips) {
  // The digits count the cipher's bytes, two for each, not those of d. Numbers of 1 and 10 bytes
  // both fill 14 bytes, hence 28 digits; 33 bytes go up to the even length 34, hence 68; 32 bytes
  // stay as they are, hence 64.
  const struct {
    const char* name;
    size_t bytes, digits;
  } rows[] = {{"32-byte", 32, 64}, {"10-byte", 10, 28}, {"1-byte", 1, 28}, {"33-byte", 33, 68}};
  for (const auto& r : rows) {
    longnumber d;
    d.resize(static_cast<uint32_t>(r.bytes + 2), 0);
    // Setting the lowest bit makes each byte nonzero. The top byte then cannot vanish, and the
    // number really has the length named in the row.
    for (size_t i = 0; i < r.bytes; ++i) d.data[i] = static_cast<unsigned char>(rng() | 1);
    // The bytes were written directly into the array, so the number's own length has to be counted
    // again before it is used.
    d.recount_always();
    std::string f = dfield(d);
    EXPECT_EQ(f.size(), r.digits) << r.name;
    longnumber back;
    ASSERT_TRUE(read_d_field(f, sfk, back)) << r.name;
    EXPECT_EQ(back.compare(d), 0) << r.name;
    EXPECT_NE(f.find_first_not_of("0123456789abcdef"), 0u) << r.name;
  }
}

TEST_F(store_test, DFieldKeepsZeroTopBytes) {
  // Search a 32-byte d whose ciphertext starts with a zero byte: the field
  // keeps it ("00..."), and both readers (by digit count and by the
  // significant length of older readers) give d back.
  longnumber d, back;
  std::string f;
  // About one cipher in 256 starts with a zero byte, so 4000 tries all but exclude a miss. The
  // empty string of the first pass does not compare equal to "00", so at least one field is made.
  for (int i = 0; i < 4000 && f.compare(0, 2, "00") != 0; ++i) {
    d.resize(34, 0);
    for (int j = 0; j < 32; ++j) d.data[j] = static_cast<unsigned char>(rng());
    // The array runs from the lowest byte up, so index 31 is the top one. Its high bit keeps d at
    // a full 32 bytes, and the field at 64 digits.
    d.data[31] |= 0x80;
    d.recount_always();
    f = dfield(d);
  }
  ASSERT_EQ(f.compare(0, 2, "00"), 0) << "no zero top byte found";
  EXPECT_EQ(f.size(), 64u);
  ASSERT_TRUE(read_d_field(f, sfk, back));
  EXPECT_EQ(back.compare(d), 0);
  // The same field as an older writer left it, without the leading zeros.
  ASSERT_TRUE(read_d_field(f.substr(2), sfk, back));
  // The 62 digits left stand for 31 bytes, an odd length that no cipher has. The reader can
  // therefore tell that a byte is missing and still recover d.
  EXPECT_EQ(back.compare(d), 0);
}

TEST_F(store_test, DFieldDigitCountRestoresTwoZeroTopBytes) {
  // A 16-byte cipher whose two top bytes are zero: its significant length
  // (14) is no longer the cipher length.  Written with all its digits, it
  // deciphers to its plaintext; read by significant length it does not.
  longnumber c;
  c.resize(18, 0);
  for (int j = 0; j < 14; ++j) c.data[j] = static_cast<unsigned char>(rng());
  // The length is set by hand to 16, the true cipher length, because counting the significant
  // bytes would give 14.
  c.used = 16;
  c.counted = 0;
  std::string field;
  // Written from the top byte down, so the field has 32 digits and begins with "0000".
  for (int i = 15; i >= 0; --i) {
    char b[3];
    std::snprintf(b, sizeof b, "%02x", c.data[i]);
    field += b;
  }
  // The call turns c into its plaintext in place. The digits had to be taken from it first, and
  // from here on c is the value that the readers are compared with.
  ASSERT_EQ(c.lonu_feistel(sfk, 5, -3, wxT("Nzjab_6_2")), 1);
  longnumber back, old;
  ASSERT_TRUE(read_d_field(field, sfk, back));
  EXPECT_EQ(back.compare(c), 0);
  // Four digits less leaves 28, or 14 bytes, which is a valid cipher length in itself. Nothing
  // shows that two bytes are gone, so the read succeeds but gives another number. This is why a
  // field must keep all its digits.
  ASSERT_TRUE(read_d_field(field.substr(4), sfk, old));
  EXPECT_NE(old.compare(c), 0);
}

// ---- store files ----

TEST_F(store_test, ReadLeavesLockedFormAndNoPlainCopy) {
  put(priv_name_store(), "  hello ");
  const auto locked = ward::test::read_bytes(dir.file("ell_knamfile.knf_cph"));
  ASSERT_FALSE(locked.empty());
  EXPECT_EQ(plain(priv_name_store()), "  hello ");
  // A read must not write the file back: the locked bytes are the same before and after it.
  EXPECT_EQ(ward::test::read_bytes(dir.file("ell_knamfile.knf_cph")), locked);
  put(pub_key_store(), "x");
  EXPECT_TRUE(ward::test::exists(dir.file("e_ell_Keyfile.kyf_cph")));
  EXPECT_EQ(plain(pub_key_store()), "x");
  expect_no_plain_store();
  std::string t;
  // A store that was never written is reported as absent, which callers can tell apart from one
  // that was refused.
  EXPECT_EQ(pub_name_store().read(t), read_result::absent);
}

// Before: a store file of any size was unlocked and read whole.
TEST_F(store_test, AStoreOverTenThousandRecordsIsRefusedUnread) {
  empty_stores();
  const ward::keys::store_file f = ward::keys::pub_key_store();
  const std::string locked(f.locked_path().utf8_str());
  // The content is kept for its length, so that the file can be cut back to exactly this size
  // further down.
  const std::vector<unsigned char> before = ward::test::read_bytes(locked);
  // Sparse: the file's size passes the limit without the bytes being written.
  ASSERT_EQ(::truncate(locked.c_str(), ward::keys::max_store_file_bytes + 1), 0);
  std::string text;
  EXPECT_EQ(f.read(text), ward::keys::read_result::refused);
  // A refused read hands out no text at all.
  EXPECT_TRUE(text.empty());
  EXPECT_TRUE(said.saw(wxT("key store too large\n(over 10 000 records): not read")));
  // Cutting the file back removes only the zeros added by the enlargement, so the store reads
  // again. The size alone caused the refusal.
  ASSERT_EQ(::truncate(locked.c_str(), static_cast<off_t>(before.size())), 0);
  EXPECT_EQ(f.read(text), ward::keys::read_result::ok);
  EXPECT_EQ(text, "  ");
}

TEST_F(store_test, PlainCopyWithoutLockedFormIsLockedFirst) {
  // Only the plain file exists at this point. The read has to return its text and also leave the
  // store in locked form, with the plain copy gone.
  ward::test::write_text(dir.file("ell_knamfile.knf"), "  left over ");
  EXPECT_EQ(plain(priv_name_store()), "  left over ");
  expect_no_plain_store();
  EXPECT_TRUE(ward::test::exists(dir.file("ell_knamfile.knf_cph")));
}

TEST_F(store_test, PlainFormsWhenStoresAreNotLocked) {
  // This switch belongs to the session, not to the store, so it is turned on again at the end for
  // the tests that follow.
  ward::session::stores_locked() = false;
  put(priv_name_store(), "abc");
  EXPECT_EQ(ward::test::read_text(dir.file("ell_knamfile.knf")), "abc");
  EXPECT_EQ(plain(priv_name_store()), "abc");
  ward::session::stores_locked() = true;
}

// ---- filing a private key ----

TEST_F(store_test, AppendToEmptyStore) {
  empty_stores();
  // These 64 hex digits are 32 bytes, so the field is expected to have 64 digits as well.
  longnumber d = number_hex("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
  ASSERT_TRUE(append_privkey_record(wxT("AB-12cd"), wxT("John Smith"), wxT("p256r1"), d));
  // The two leading blanks are the whole content of an emptied store; the record follows them
  // unchanged.
  EXPECT_EQ(plain(priv_name_store()), "  \n id: AB-12cd  Name: John_Smith  ");
  const std::string keys = plain(priv_key_store());
  const std::string head = "  \n id: AB-12cd  Name: John_Smith DomainName: p256r1\n d: ";
  ASSERT_EQ(keys.compare(0, head.size(), head), 0) << keys;
  // The field is what remains between the known head and the three closing characters, two blanks
  // and a line break. It holds cipher text, so it is checked by reading it back and not against
  // fixed digits.
  const std::string field = keys.substr(head.size(), keys.size() - head.size() - 3);
  EXPECT_EQ(keys.substr(keys.size() - 3), "  \n");
  EXPECT_EQ(field.size(), 64u);
  longnumber back;
  ASSERT_TRUE(read_d_field(field, sfk, back));
  EXPECT_EQ(back.compare(d), 0);
  expect_no_plain_store();
  EXPECT_TRUE(said.log().empty());
}

TEST_F(store_test, AppendStartsAMissingStore) {
  longnumber d = number_hex("77");
  ASSERT_TRUE(append_privkey_record(wxT("k1"), wxT("H"), wxT("p256r1"), d));
  // With no store to begin from, the text starts directly with the record, without the two blanks
  // of an emptied store.
  EXPECT_EQ(plain(priv_name_store()), "\n id: k1  Name: H  ");
  expect_no_plain_store();
}

TEST_F(store_test, RefusedAppendLeavesStoreByteIdentical) {
  empty_stores();
  longnumber d = number_hex("1234");
  ASSERT_TRUE(append_privkey_record(wxT("k1"), wxT("H"), wxT("p256r1"), d));
  const std::string names = dir.file("ell_knamfile.knf_cph"), keys = dir.file("ell_Keyfile.kyf_cph");
  auto damaged = ward::test::read_bytes(keys);
  ASSERT_FALSE(damaged.empty());
  // One byte is changed in the middle and one near the start. The key store can then no longer be
  // unlocked, while the name store is still sound.
  damaged[damaged.size() / 2] ^= 0x5a;
  damaged[3] ^= 0x11;
  ward::test::write_bytes(keys, damaged);
  const auto names_before = ward::test::read_bytes(names);
  said.clear();
  // The name store could take the record, but it must not: a name without its key would be listed
  // and could never be loaded.
  EXPECT_FALSE(append_privkey_record(wxT("k2"), wxT("H"), wxT("p256r1"), d));
  EXPECT_TRUE(said.saw(wxT("cipher integrity violated!")));
  EXPECT_TRUE(said.saw(wxT("Nothing stored")));
  EXPECT_EQ(ward::test::read_bytes(keys), damaged);
  EXPECT_EQ(ward::test::read_bytes(names), names_before);
  expect_no_plain_store();

  // A wrong session key: the same refusal, nothing rewritten.
  const auto keys_before = ward::test::read_bytes(keys);
  longnumber wrong = number_hex("99887766554433221100");
  // The wrong key stays in force to the end of the test. The checks that follow compare raw file
  // bytes and so do not need the right one.
  ward::key_session_scope wrong_key({&p256, &list, &wrong});
  EXPECT_FALSE(append_privkey_record(wxT("k3"), wxT("H"), wxT("p256r1"), d));
  EXPECT_EQ(ward::test::read_bytes(names), names_before);
  EXPECT_EQ(ward::test::read_bytes(keys), keys_before);
  expect_no_plain_store();
}

TEST_F(store_test, AppendIsAllOrNothing) {
  empty_stores();
  // The key file cannot be written: a folder stands in its place.
  ward::remove_file(dir.wxfile("ell_Keyfile.kyf_cph"));
  // A folder can be neither read nor replaced as a file, so the failure comes at the key store,
  // with the name store still in order.
  ASSERT_TRUE(wxMkdir(dir.wxfile("ell_Keyfile.kyf_cph")));
  longnumber d = number_hex("1234");
  EXPECT_FALSE(append_privkey_record(wxT("k1"), wxT("H"), wxT("p256r1"), d));
  EXPECT_TRUE(said.saw(wxT("Key file could not be stored!")));
  // The name record written first is taken back.
  EXPECT_EQ(plain(priv_name_store()), "  ");
}

TEST_F(store_test, OverLongOrEmptyValuesAreRefused) {
  empty_stores();
  const auto before = ward::test::read_bytes(dir.file("ell_knamfile.knf_cph"));
  ASSERT_FALSE(before.empty());
  longnumber d = number_hex("1234");
  // Each row breaks one value only: ID, holder and domain one letter over the limit of 200, then
  // an empty ID, then a tab inside the holder.
  const struct {
    wxString id, holder, domain;
  } rows[] = {{wxString(201, wxT('i')), wxT("H"), wxT("p256r1")},
              {wxT("id"), wxString(201, wxT('h')), wxT("p256r1")},
              {wxT("id"), wxT("H"), wxString(201, wxT('d'))},
              {wxT(""), wxT("H"), wxT("p256r1")},
              {wxT("id"), wxT("a\tb"), wxT("p256r1")}};
  for (const auto& r : rows) {
    said.clear();
    EXPECT_FALSE(append_privkey_record(r.id, r.holder, r.domain, d));
    EXPECT_TRUE(said.saw(wxT("Not stored!")));
  }
  // One comparison after the loop covers all the rows, since any of them getting through would
  // have changed the name store.
  EXPECT_EQ(ward::test::read_bytes(dir.file("ell_knamfile.knf_cph")), before);
  // Exactly 200 letters are still accepted, which fixes the limit from the other side.
  EXPECT_TRUE(append_privkey_record(wxString(200, wxT('i')), wxT("H"), wxT("p256r1"), d));
}

TEST_F(store_test, AppendedKeyLoadsByIdInTheCurveEngine) {
  // The curve engine's own look-up reads what the store files.
  empty_stores();
  ell_privkey k = ell_privkey::generate(p256, wxT("AB-12cd"), wxT("Ann"));
  ASSERT_TRUE(append_privkey_record(k.id, k.holder, k.domain_name, k.d));
  ell_privkey got;
  ASSERT_TRUE(load_privkey_by_id(got, wxT("AB-12cd")));
  EXPECT_EQ(got.d.compare(k.d), 0);
  // The record holds ID, holder, domain and d but no point, so a matching point shows that it was
  // computed again from d.
  EXPECT_TRUE(got.q.equals(k.q));
  expect_no_plain_store();
}

// ---- mixed record forms in one key file ----

TEST_F(store_test, MixedRecordFormsReadAlike) {
  ell_privkey a = ell_privkey::generate(p256, wxT("a1"), wxT("A"));
  ell_privkey b = ell_privkey::generate(s253, wxT("b2"), wxT("B_B"));
  ell_privkey c = ell_privkey::generate(p256, wxT("c3"), wxT("C"));
  // The three writers differ in line breaks: the recoded form is a single line, the other two put
  // d on a second one. A file that was only partly rewritten can hold all of them, so the reader
  // has to accept any blank space between fields.
  put(priv_key_store(), "  " + priv_key_recode("a1", "A", "p256r1", dfield(a.d)) +
                            priv_key_rewrite("b2", "B_B", "stretchdom_253", dfield(b.d)) +
                            priv_key_append("c3", "C", "p256r1", dfield(c.d)));
  for (const ell_privkey* k : {&a, &b, &c}) {
    ell_privkey got;
    ASSERT_TRUE(load_stored_privkey(k->id, got)) << k->id;
    EXPECT_EQ(got.d.compare(k->d), 0);
    EXPECT_EQ(got.domain_name, k->domain_name);
    // Holders come back with blanks: "B_B" is read as "B B".
    EXPECT_EQ(got.holder, underscores_to_blanks(k->holder));
    EXPECT_TRUE(got.q.equals(k->q));
  }
  expect_no_plain_store();
}

// The signing look-ups used to end at the first damaged record, hiding every
// key filed after it.
TEST_F(store_test, CurveEngineLookUpsPassOverADamagedRecord) {
  ell_privkey a = ell_privkey::generate(p256, wxT("a1"), wxT("A"));
  // The first record has the tag "DomName:" in place of "DomainName:" and is damaged in that
  // sense. The good key follows it, so a look-up that gave up here would never find a1.
  put(priv_key_store(), "  \n id: broken  Name: B DomName: p256r1\n d: 1234  \n" +
                            priv_key_append("a1", "A", "p256r1", dfield(a.d)));
  ell_privkey got;
  ASSERT_TRUE(load_privkey_by_id(got, wxT("a1")));
  EXPECT_EQ(got.d.compare(a.d), 0);
  // Passing over the damaged record does not make it usable: asking for its own ID still fails and
  // says so.
  EXPECT_FALSE(load_privkey_by_id(got, wxT("broken")));
  EXPECT_TRUE(said.saw(wxT("Private Key not found/File read Error!")));

  // This public record ends after Ax. The next "id:" has to be taken as a new record and not
  // searched for the missing Ay.
  put(pub_key_store(), "id: cut  Name: C DomName: p256r1\nAx: 0a \n" +
                           pub_key_record("a1", "A", "p256r1", hex_of(a.q.x), hex_of(a.q.y)));
  ell_pubkey p;
  ASSERT_TRUE(p.load_by_id(wxT("a1")));
  EXPECT_TRUE(p.q.equals(a.q));
  expect_no_plain_store();
}

// ---- key ID checks ----

TEST_F(store_test, KeyIdInUseTable) {
  // The last ID has 400 letters, the longest that can match.
  put(priv_name_store(), "  \n id: alpha  Name: A  \n id: both  Name: B  \n id: " +
                             std::string(400, 'L') + "  Name: L  ");
  put(pub_name_store(), "id: beta  Name: B  \nid: both  Name: B  \nid: J\xc3\xb6rg  Name: J  \n");
  const struct {
    wxString id;
    // A sum of two flags: 1 when the private names hold the ID, 2 when the public names do. "both"
    // is in each file and gives 3.
    int result;
  } rows[] = {
      {wxT("alpha"), 1},
      {wxT("beta"), 2},
      {wxT("both"), 3},
      {wxT("gamma"), 0},
      {wxT("Alpha"), 0},   // case counts
      {wxT("alph"), 0},    // a prefix is not the ID
      {wxT("alphax"), 0},  // nor an extension
      {wxT("al pha"), 0},  // a blank never matches
      {wxString::FromUTF8("J\xc3\xb6rg"), 2},
      {wxString(400, wxT('L')), 1},
      {wxString(401, wxT('L')), 1},  // cut to 400 after the alert
      {wxString(), 0},
  };
  for (const auto& r : rows) {
    said.clear();
    EXPECT_EQ(key_id_in_use(r.id, 0), r.result) << r.id.utf8_string();
    // The alert depends on length alone. The 401-letter ID raises it, is cut to 400 letters and
    // then matches the stored one, while 400 letters pass in silence.
    EXPECT_EQ(said.saw(wxT("excessively long")), r.id.length() > 400) << r.id.length();
    // Despite their names, the two single checks answer true when the ID is free. For "beta", with
    // result 2, the private check is true and the public one false.
    EXPECT_EQ(priv_key_id_in_use(r.id, 0), (r.result & 1) == 0);
    EXPECT_EQ(pub_key_id_in_use(r.id, 0), (r.result & 2) == 0);
  }
  expect_no_plain_store();
}

TEST_F(store_test, KeyIdInUseMessages) {
  put(priv_name_store(), " id: both  Name: B ");
  put(pub_name_store(), "id: both  Name: B  \n");
  said.clear();
  // The second argument turns the messages on; with 0 the result is the same and nothing is shown.
  // One message comes for each file, the private one first.
  EXPECT_EQ(key_id_in_use(wxT("both"), 1), 3);
  const auto m = said.texts("message");
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0], wxT("both\nname already in use for private key id!"));
  EXPECT_EQ(m[1], wxT("both\nname already in use for public key id!\navoid conflict and try other name!"));
  said.clear();
  EXPECT_EQ(key_id_in_use(wxT("both"), 0), 3);
  EXPECT_TRUE(said.log().empty());
}

TEST_F(store_test, KeyIdInUseMissingOrEmptyFiles) {
  // A missing public name file: -1 even though the private one holds the ID.
  put(priv_name_store(), " id: a  Name: A ");
  said.clear();
  // A missing file outranks a match, since the answer would be incomplete: the public names might
  // hold the ID too. Callers must treat -1 apart from the flags, as its bits would read as 3.
  EXPECT_EQ(key_id_in_use(wxT("a"), 0), -1);
  EXPECT_EQ(said.texts("info").back(), wxT("Could not find public key name file\naborting!"));
  // Without the file the ID cannot be called free, so the check answers false, just as for an ID
  // that is taken.
  EXPECT_FALSE(pub_key_id_in_use(wxT("zz"), 0));
  // A file of blank space is a valid store with no records, so the scan goes on and finds the
  // private match.
  put(pub_name_store(), "   \n  ");
  EXPECT_EQ(key_id_in_use(wxT("a"), 0), 1);
  EXPECT_EQ(key_id_in_use(wxT("b"), 0), 0);
  ward::remove_file(dir.wxfile("ell_knamfile.knf_cph"));
  said.clear();
  EXPECT_EQ(key_id_in_use(wxT("b"), 0), -1);
  EXPECT_EQ(said.texts("info").back(), wxT("Could not find private key name file\naborting!"));
  EXPECT_FALSE(priv_key_id_in_use(wxT("b"), 0));
  expect_no_plain_store();
}

TEST_F(store_test, KeyIdScanStopsAtABrokenRecord) {
  // The middle ID has 401 letters, one over the limit, and ends the scan. The record before it is
  // still found, but "c" behind it counts as unused.
  put(priv_name_store(), " id: a  Name: A  id: " + std::string(401, 'x') + "  Name: X  id: c  Name: C ");
  put(pub_name_store(), "");
  EXPECT_EQ(key_id_in_use(wxT("a"), 0), 1);
  EXPECT_EQ(key_id_in_use(wxT("c"), 0), 0);
  // The 400 letters equal the start of the overlong ID. They must not match it, so a stored ID is
  // not cut down the way a typed one is.
  EXPECT_EQ(key_id_in_use(wxString(400, wxT('x')), 0), 0);  // never by its prefix
}

// ---- the public key store ----

class pub_store_test : public store_fixture {
 protected:
  void SetUp() override {
    store_fixture::SetUp();
    a = ell_privkey::ell_privkey_from_int(5, p256, wxT("k-a"), wxT("Ann"));
    b = ell_privkey::ell_privkey_from_int(7, s253, wxT("k-b"), wxT("Bob"));
  }
  // The holder is given separately, so a test can file a name with a blank that the private key
  // does not carry.
  ell_pubkey pub(const ell_privkey& k, const wxString& holder) {
    ell_pubkey p;
    p.id = k.id;
    p.holder = holder;
    p.domain_name = k.domain_name;
    p.q.assign(k.q);
    return p;
  }
  ell_privkey a, b;
};

TEST_F(pub_store_test, AppendGoldenBytes) {
  empty_stores();
  ASSERT_TRUE(append_pubkey_record(pub(a, wxT("Ann Lee"))));
  EXPECT_EQ(plain(pub_name_store()), "  id: k-a  Name: Ann_Lee  \n");
  EXPECT_EQ(plain(pub_key_store()), "  id: k-a  Name: Ann_Lee DomName: p256r1\nAx: " +
                                        hex_of(a.q.x) + " \n Ay: " + hex_of(a.q.y) + " \n \n");
  expect_no_plain_store();
}

TEST_F(pub_store_test, RefusedAppendLeavesContainerByteIdentical) {
  empty_stores();
  ASSERT_TRUE(append_pubkey_record(pub(a, wxT("Ann"))));
  const std::string kf = dir.file("e_ell_Keyfile.kyf_cph");
  auto damaged = ward::test::read_bytes(kf);
  // A change of one bit in the last byte is enough for the container to be refused.
  damaged.back() ^= 1;
  ward::test::write_bytes(kf, damaged);
  const auto names = ward::test::read_bytes(dir.file("e_ell_knamfile.knf_cph"));
  ASSERT_FALSE(names.empty());
  said.clear();
  EXPECT_FALSE(append_pubkey_record(pub(b, wxT("Bob"))));
  EXPECT_EQ(ward::test::read_bytes(kf), damaged);
  EXPECT_EQ(ward::test::read_bytes(dir.file("e_ell_knamfile.knf_cph")), names);
  expect_no_plain_store();
  ell_pubkey** list = nullptr;
  int count = 0;
  EXPECT_FALSE(read_pub_store(list, count));
  // The failed read left an empty list. Writing that back would replace a damaged but perhaps
  // recoverable store with an empty one, so the rewrite has to refuse as well.
  EXPECT_FALSE(rewrite_pub_store(list, 0));
  EXPECT_EQ(ward::test::read_bytes(kf), damaged);
  EXPECT_EQ(list, nullptr);
}

TEST_F(pub_store_test, ListRoundTripIsByteExact) {
  empty_stores();
  ASSERT_TRUE(append_pubkey_record(pub(a, wxT("Ann"))));
  ASSERT_TRUE(append_pubkey_record(pub(b, wxT("Bob"))));
  ell_pubkey** list = nullptr;
  int count = 0;
  // The list is allocated by the call and belongs to the caller, who gives it back through
  // free_pubkey_list with the same count.
  ASSERT_TRUE(read_pub_store(list, count));
  ASSERT_EQ(count, 2);
  EXPECT_EQ(list[1]->holder, wxT("Bob"));
  EXPECT_TRUE(list[0]->q.equals(a.q));
  EXPECT_EQ(list[0]->q.neutral, 0);
  // Reorder and rewrite: both files follow.
  std::swap(list[0], list[1]);
  ASSERT_TRUE(rewrite_pub_store(list, count));
  // The file now begins at "id:", because a rewrite builds the text from the records alone and
  // drops the two blanks of the emptied store.
  EXPECT_EQ(plain(pub_name_store()), "id: k-b  Name: Bob  \nid: k-a  Name: Ann  \n");
  const std::string keys = plain(pub_key_store());
  EXPECT_TRUE(free_pubkey_list(count, list));

  // setkylist followed by write_keylist on the plain files reproduces them.
  ward::session::stores_locked() = false;
  ward::test::write_text(dir.file("e_ell_Keyfile.kyf"), keys);
  // The pointer still holds the freed list, and setkylist refuses any pointer that is not null.
  list = nullptr;
  ASSERT_TRUE(setkylist(list, count, true));
  ASSERT_TRUE(write_keylist(list, count));
  EXPECT_EQ(ward::test::read_text(dir.file("e_ell_Keyfile.kyf")), keys);
  // Only the plain key file was written by this test. The name file therefore comes wholly from
  // write_keylist, in the order of the keys.
  EXPECT_EQ(ward::test::read_text(dir.file("e_ell_knamfile.knf")),
            "id: k-b  Name: Bob  \nid: k-a  Name: Ann  \n");
  EXPECT_TRUE(free_pubkey_list(count, list));
  ward::session::stores_locked() = true;
}

TEST_F(pub_store_test, SetkylistCases) {
  ward::session::stores_locked() = false;
  const std::string rec = pub_key_record("k1", "H", "p256r1", "0a", "0b");
  // Reading is all or nothing: each failing row starts with a good record, and yet the count is 0
  // and no list is returned. An empty text, on the other hand, is a success with zero records.
  const struct {
    std::string text;
    bool ok;
    int count;
    const char* message;
  } rows[] = {
      {"", true, 0, nullptr},
      {"  \n ", true, 0, nullptr},
      {"garbage##" + rec, true, 1, nullptr},  // stray bytes before "id:" are skipped
      {rec + rec, true, 2, nullptr},
      {rec + "id: k2", false, 0, "Name read Error!"},
      {rec + "id: k2  Name: H DomName: p256r1\n", false, 0, "Pubkey Ax read Error!"},
      {rec + "id: k2  Name: H\nAx: 0a \n Ay: 0b", false, 0, "Domain read Error!"},
      {rec + "id: k2  Hame: H DomName: p256r1\nAx: 0a \n Ay: 0b", false, 0, "Name read Error!"},
      {rec + "id: k2  Name: H DomName: p256r1\nAx: zz \n Ay: 0b", false, 0, "error reading Ax"},
      {rec + "id: k2  Name: H DomName: p256r1\nAx: 0a \n", false, 0, "Pubkey Ay read Error!"},
  };
  for (const auto& r : rows) {
    ward::test::write_text(dir.file("e_ell_Keyfile.kyf"), r.text);
    said.clear();
    ell_pubkey** list = nullptr;
    // Starting from -1 shows that the call sets the count itself, on failure too.
    int count = -1;
    EXPECT_EQ(setkylist(list, count, true), r.ok) << r.text;
    EXPECT_EQ(count, r.count) << r.text;
    if (r.message) {
      EXPECT_EQ(said.texts("info").back(), wxString(r.message)) << r.text;
    }
    // A success with no records still returns an allocated list, so a null pointer means failure
    // and not an empty store.
    EXPECT_EQ(list != nullptr, r.ok);
    free_pubkey_list(count, list);
  }
  ell_pubkey** list = nullptr;
  int count = 0;
  said.clear();
  EXPECT_FALSE(setkylist(list, count, false));
  EXPECT_TRUE(said.saw(wxT("nostop must be true")));
  // The pointer alone decides: the count is 0 here, and the list is still refused, because
  // overwriting the pointer would lose the array.
  list = new ell_pubkey*[1]();
  EXPECT_FALSE(setkylist(list, count, true));
  EXPECT_TRUE(said.saw(wxT("non empty keylist")));
  EXPECT_TRUE(free_pubkey_list(0, list));
  EXPECT_FALSE(free_pubkey_list(0, nullptr));
  ward::session::stores_locked() = true;
}

TEST_F(pub_store_test, CoordinatesInHex) {
  ell_pubkey k = pub(a, wxT("A"));
  k.q.x.set_uint(0);
  k.q.y.set_uint(0x0a0b);
  empty_stores();
  ASSERT_TRUE(append_pubkey_record(k));
  // Zero is written as the single digit "0". Other numbers take two digits for each byte, so
  // 0x0a0b keeps its leading zero and becomes "0a0b".
  EXPECT_NE(plain(pub_key_store()).find("Ax: 0 \n Ay: 0a0b \n"), std::string::npos);
}

// ---- every store in the authenticated container ----

const store_id kAllStores[] = {store_id::priv_names, store_id::priv_keys, store_id::pub_names,
                               store_id::pub_keys};

// Before: three of the four stores rested in the legacy form, where a
// flipped bit deciphered to changed text without a word.
TEST_F(store_test, FlippedBitInEveryStoreIsRefused) {
  for (store_id id : kAllStores) {
    const store_file f = open_store(id);
    SCOPED_TRACE(store_name(id));
    put(f, "  id: k1  Name: H  ");
    const std::string path(f.locked_path().utf8_str());
    const auto good = ward::test::read_bytes(path);
    // Guarantees that each fixed offset below lies inside the file, and that half the size, at
    // least 150, is a different place from 140.
    ASSERT_GT(good.size(), 300u);
    // In the header (version, nonce, MAC) and in the body.
    for (size_t at : {size_t{3}, size_t{40}, size_t{140}, good.size() / 2, good.size() - 1}) {
      // Each round starts from the good bytes, so exactly one bit is wrong at a time.
      auto bad = good;
      bad[at] ^= 0x04;
      ward::test::write_bytes(path, bad);
      said.clear();
      std::string t;
      EXPECT_EQ(f.read(t), read_result::refused) << at;
      EXPECT_TRUE(t.empty());
      EXPECT_TRUE(said.saw(wxT("severe warning!\ncipher integrity violated!"))) << at;
      EXPECT_TRUE(said.saw(wxT("Error in unlocking file 8-O"))) << at;
      EXPECT_TRUE(said.texts("ask").empty());  // no "decipher anyway?"
      EXPECT_EQ(ward::test::read_bytes(path), bad);
    }
    // With the good bytes back the store reads as before, so a refusal leaves nothing behind that
    // blocks later reads.
    ward::test::write_bytes(path, good);
    EXPECT_EQ(plain(f), "  id: k1  Name: H  ");
  }
  expect_no_plain_store();
}

// A store of an older version, locked in the legacy form.
void put_legacy(const store_file& f, const std::string& text, const longnumber& key) {
  // The legacy lock works on a file, so the text is first written in plain. The key is an
  // argument, which lets a test lock a store with one that the session does not have.
  ward::test::write_text(std::string(f.path().utf8_str()), text);
  ASSERT_TRUE(lock_file_legacy(f.path(), key, wxT("Nzjab_6_2"), 0));
}

TEST_F(store_test, LegacyStoreReadsAndIsAContainerAfterItsNextWrite) {
  // The notice is shown once per program start, and other tests run in the same process may
  // already have used it up.
  reset_conversion_notice();
  for (store_id id : kAllStores) {
    const store_file f = open_store(id);
    SCOPED_TRACE(store_name(id));
    put_legacy(f, "  old ", sfk);
    const auto legacy = ward::test::read_bytes(std::string(f.legacy_path().utf8_str()));
    EXPECT_EQ(plain(f), "  old ");
    // Reading alone converts nothing: the legacy file keeps its bytes and no container appears.
    // Only the write changes the form.
    EXPECT_EQ(ward::test::read_bytes(std::string(f.legacy_path().utf8_str())), legacy);
    EXPECT_FALSE(ward::test::exists(std::string(f.locked_path().utf8_str())));
    said.clear();
    ASSERT_TRUE(f.write("  old new "));
    // The old file has to go once the container exists, or two files would hold different states
    // of one store.
    EXPECT_FALSE(ward::test::exists(std::string(f.legacy_path().utf8_str())));
    EXPECT_TRUE(ward::test::exists(std::string(f.locked_path().utf8_str())));
    EXPECT_EQ(plain(f), "  old new ");
    // The notice once per start: only with the first store.
    EXPECT_EQ(said.saw(wxT("No container found:\nthe store was converted once")),
              id == store_id::priv_names);
  }
  expect_no_plain_store();
}

TEST_F(store_test, AfterLoginEveryLegacyStoreIsConvertedInOneChange) {
  reset_conversion_notice();
  put_legacy(priv_name_store(), "  \n id: k1  Name: H  ", sfk);
  put_legacy(priv_key_store(), "  ", sfk);
  put_legacy(pub_name_store(), "  ", sfk);
  put(pub_key_store(), "  ");  // already a container
  said.clear();
  // The result counts the stores that were converted. Three were in legacy form and the fourth was
  // already a container, so it is 3.
  EXPECT_EQ(convert_legacy_stores(), 3);
  // Comparing the whole list of texts also proves that one notice stands for all three stores.
  EXPECT_EQ(said.texts("info"),
            std::vector<wxString>{
                wxT("No container found:\n3 stores were converted once\nfrom their legacy lock form.")});
  for (store_id id : kAllStores) {
    EXPECT_TRUE(ward::test::exists(std::string(open_store(id).locked_path().utf8_str())));
    EXPECT_FALSE(ward::test::exists(std::string(open_store(id).legacy_path().utf8_str())));
  }
  EXPECT_EQ(plain(priv_name_store()), "  \n id: k1  Name: H  ");
  said.clear();
  // A second run finds only containers, does nothing and stays silent, so it can be called after
  // every login.
  EXPECT_EQ(convert_legacy_stores(), 0);
  EXPECT_TRUE(said.log().empty());
  expect_no_plain_store();

  // A legacy store that does not unlock stays as it is.
  ward::remove_file(priv_key_store().locked_path());
  const longnumber other = number_hex("0badc0de0badc0de0badc0de");
  put_legacy(priv_key_store(), "  ", other);
  const auto stays = ward::test::read_bytes(dir.file("ell_Keyfile.kyf_c3"));
  // The answer is queued before the call in case the legacy unlocking asks a question. Even with
  // an OK waiting, the store must not be converted.
  said.answer_box(wxOK);
  EXPECT_EQ(convert_legacy_stores(), 0);
  EXPECT_EQ(ward::test::read_bytes(dir.file("ell_Keyfile.kyf_c3")), stays);
  expect_no_plain_store();
}

TEST_F(pub_store_test, KeyPairFilesBothStoresOrNeither) {
  empty_stores();
  const ell_pubkey p = pub(a, wxT("Ann"));
  ASSERT_TRUE(append_keypair_records(a.id, wxT("Ann"), a.domain_name, a.d, p));
  // The value 3 means that both name stores hold the ID, so the pair was filed on both sides.
  EXPECT_EQ(key_id_in_use(a.id, 0), 3);
  ell_privkey got;
  ASSERT_TRUE(load_privkey_by_id(got, a.id));
  EXPECT_EQ(got.d.compare(a.d), 0);

  // The public key file cannot be replaced: neither store changes.
  const auto priv_names = ward::test::read_bytes(dir.file("ell_knamfile.knf_cph"));
  ward::remove_file(dir.wxfile("e_ell_Keyfile.kyf_cph"));
  // As above, a folder blocks the file. Here it is the public key file, so the private records
  // must not remain either.
  ASSERT_TRUE(wxMkdir(dir.wxfile("e_ell_Keyfile.kyf_cph")));
  said.clear();
  EXPECT_FALSE(append_keypair_records(b.id, wxT("Bob"), b.domain_name, b.d, pub(b, wxT("Bob"))));
  EXPECT_TRUE(said.saw(wxT("Key file could not be stored!")));
  EXPECT_EQ(ward::test::read_bytes(dir.file("ell_knamfile.knf_cph")), priv_names);
  // Both name files still exist, so 0 really means that neither holds the ID; a missing file would
  // have given -1.
  EXPECT_EQ(key_id_in_use(b.id, 0), 0);
  expect_no_plain_store();
}

}  // namespace
