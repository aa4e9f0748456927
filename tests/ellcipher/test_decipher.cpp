// "Do Decipher" and the block-family deciphers on files the encipher route
// writes and on hand-made ones: round trips, the header reader, the key
// loader, the cap question loop, stored names, the "_old" rule, compound
// splits, and what is left in the folder afterwards.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include <wx/filename.h>

#include "ellcipher_ops_fixture.h"

namespace {

using namespace ellcipher_ops_test;
using ward::ellcipher::encipher_from_fields;
using ward::ellcipher::encipher_result;

// 5000 bytes that run through all 256 values, since 131 is odd: 7, 138, 13 and so on. Zero bytes
// and control characters are thus covered. Neighbouring bytes always differ by 131 modulo 256, so
// "X:" cannot occur in it (88 + 131 = 219, not 58), and a search for a marker never stops inside
// the document by chance.
const std::string document = [] {
  std::string s;
  for (int i = 0; i < 5000; ++i) s.push_back(static_cast<char>((i * 131 + 7) % 256));
  return s;
}();

// The tests get their input in three ways: encipher_doc goes through the real encipher route,
// craft builds a file around a chosen inner stream, and header_to_bob gives only a clear header to
// which a test adds any body it likes.
class Decipher : public ops_fixture {
 protected:
  // The bytes of a store's locked form (never empty: it was filed).
  static std::string locked(const ward::keys::store_file& f) {
    const std::string bytes = read_text(utf8(f.locked_path()));
    // Callers compare the result before and after an action. Without this check, two failed reads
    // would compare equal and hide a lost store.
    EXPECT_FALSE(bytes.empty());
    return bytes;
  }
  // A clear header to bob under the identifier, ending in its end mark.
  std::string header_to_bob(const wxString& identifier) {
    // Any multiple of bob's public point lies on the curve, so the header passes the point check.
    // No body key is derived from it, which makes this suitable only for tests that stop before
    // real deciphering.
    ell_point B;
    B.assign(bob.q);
    B.mult(number_hex("99"), current_domain, 0);
    return ward::ellcipher::cipher_header_text(bob.id, current_domain.name, B, identifier);
  }
  // Enciphers doc.txt to k under the identifier (cap: null none, else the
  // word), then removes the plain file.
  void encipher_doc(const ell_privkey& k, const wxString& identifier, const wchar_t* cap,
                    const std::string& plain = "doc.txt") {
    // Since the plain file is removed at the end, a doc.txt found later can only come from the
    // decipher. The messages of the enciphering are cleared for the same reason. A failing ASSERT
    // in here ends only this helper, not the test that called it.
    write_text(work.file(plain), document);
    ward::ellcipher::encipher_fields f = fields_for(k, identifier, plain);
    f.cap = cap != nullptr;
    ASSERT_EQ(encipher_from_fields(f, answer(cap ? wxString(cap) : wxString())),
              encipher_result::enciphered);
    ASSERT_TRUE(ward::remove_file(work.wxfile(plain)));
    ui.clear();
  }
};

// ---- round trips ------------------------------------------------------------------

const char* const round_trip_ids[] = {"Vorta_lc", "aes",      "threefish", "A_erm_8x",
                                      "V_cnt_1c", "V_cnt_1d", "vlightx",   "chimera"};

// Each identifier runs with a clear header and with the intrinsic cap, and the result must be the
// same apart from one message. The folder is emptied after each round, so the exact listing in the
// next one also proves that no working file was left.
TEST_F(Decipher, ClearAndIntrinsicRoundTripsRestoreTheFileUnderItsName) {
  for (const char* id : round_trip_ids) {
    for (bool capped : {false, true}) {
      SCOPED_TRACE(std::string(id) + (capped ? " intrinsic" : " clear"));
      encipher_doc(bob, wxString::FromAscii(id), capped ? L"intrinsic" : nullptr);
      scripted_session s;
      decipher(s);
      EXPECT_EQ(read_text(work.file("doc.txt")), document);
      EXPECT_EQ(files(), (names{"cipher", "doc.txt"}));  // no working file left
      // Holds for the capped files too: the intrinsic cap is tried without asking, and the user is
      // questioned only if it does not fit.
      EXPECT_TRUE(s.cap_prompts.empty());
      EXPECT_EQ(ui.saw(wxT("Appears to have intrinsic NADA-Cap :-)")), capped);
      // The block family and the other identifiers go through different code and report success in
      // different words, so the expected text depends on the family.
      const bool block = ward::ellcipher::is_block_family(wxString::FromAscii(id));
      EXPECT_TRUE(ui.saw(block ? wxT("Plainfile restored successfully")
                               : wxT("successfully deciphered!\nPlaintext was put into the\n"
                                     "cipherfile's folder.")));
      EXPECT_TRUE(ui.texts("info").empty()) << utf8(ui.texts("info").front());
      EXPECT_EQ(s.pars_set, 1);
      ASSERT_TRUE(ward::remove_file(work.wxfile("doc.txt")));
      ASSERT_TRUE(ward::remove_file(work.wxfile("cipher")));
      ui.clear();
    }
  }
}

// Stretching the cap word is slow: one file per family.
TEST_F(Decipher, WordCapsAskAgainAfterAWrongWordAndStopWhenAborted) {
  for (const char* id : {"Vorta_lc", "V_cnt_1d"}) {
    SCOPED_TRACE(id);
    encipher_doc(bob, wxString::FromAscii(id), L"green tea");
    scripted_session s;
    // The first answer is wrong by one letter, the second is right. The result 1 in both means the
    // question was answered.
    s.cap_answers = {{wxT("green tee"), false, 1}, {wxT("green tea"), false, 1}};
    decipher(s);
    EXPECT_EQ(read_text(work.file("doc.txt")), document);
    EXPECT_EQ(files(), (names{"cipher", "doc.txt"}));
    // The question first offers "intrinsic" and afterwards the word tried last, so a typing error
    // can be corrected instead of typing the whole word again.
    EXPECT_EQ(s.cap_prefills, (std::vector<wxString>{wxT("intrinsic"), wxT("green tee")}));
    EXPECT_EQ(s.cap_prompts[0], wxT("cipher may be NADA-Capped, give NADA-Cap key!"));
    EXPECT_TRUE(ui.saw(wxT("attempt failed!\nTry again ?")));
    EXPECT_TRUE(ui.saw(wxT("successful decapping!")));
    EXPECT_FALSE(ui.saw(wxT("Appears to have intrinsic")));
    // The cipher file is kept. The next round writes over it, and the one from the last round
    // serves the loop below.
    ASSERT_TRUE(ward::remove_file(work.wxfile("doc.txt")));
    ui.clear();
  }
  // The question given up (also by a result other than 1): nothing written.
  for (int result : {0, 2}) {
    // Works on the V_cnt_1d file capped in the last round above. Any result but 1 counts as giving
    // up, even though a word was filled in.
    scripted_session s;
    s.cap_answers = {{wxT("green tee"), false, result}};
    decipher(s);
    EXPECT_EQ(files(), (names{"cipher"}));
    EXPECT_TRUE(ui.saw(wxT("Aborted, Do nothing!")));
    // No key parameters were set, so a later step cannot go on as if the cap had come off.
    EXPECT_EQ(s.pars_set, 0);
    ui.clear();
  }
}

// A cap word under the legacy KDF comes off only with the box ticked: the
// decipher session hands the box's answer on.  Before, it handed 0 whatever
// the box said, and such a file could never be deciphered ("attempt
// failed!" for ever).
TEST_F(Decipher, ALegacyKdfCapWordComesOffOnlyWithTheBoxTicked) {
  // Done by hand instead of through encipher_doc, because the cap question has to be answered with
  // the legacy box ticked.
  write_text(work.file("doc.txt"), document);
  ward::ellcipher::encipher_fields f = fields_for(bob, wxT("V_cnt_1c"), "doc.txt");
  f.cap = true;
  ASSERT_EQ(encipher_from_fields(f,
                                 [](wxString& word, bool& legacy) {
                                   word = wxT("green tea");
                                   legacy = true;
                                   return 1;
                                 }),
            encipher_result::enciphered);
  ASSERT_TRUE(ward::remove_file(work.wxfile("doc.txt")));
  ui.clear();
  {
    scripted_session s;
    // The first answer has the right word but the wrong box and must fail; the result 0 in the
    // second ends the loop of questions. Without it the session would have no scripted way out.
    s.cap_answers = {{wxT("green tea"), false, 1}, {wxT("green tea"), false, 0}};
    decipher(s);
    EXPECT_TRUE(ui.saw(wxT("attempt failed!\nTry again ?")));
    EXPECT_TRUE(ui.saw(wxT("Aborted, Do nothing!")));
    EXPECT_EQ(files(), (names{"cipher"}));
  }
  ui.clear();
  // A new session on the same cipher file, which the failed attempt left as it was. Only the
  // ticked box differs, so the box alone decides.
  scripted_session s;
  s.cap_answers = {{wxT("green tea"), true, 1}};
  decipher(s);
  EXPECT_TRUE(ui.saw(wxT("successful decapping!")));
  EXPECT_FALSE(ui.saw(wxT("attempt failed!")));
  EXPECT_EQ(read_text(work.file("doc.txt")), document);
  EXPECT_EQ(files(), (names{"cipher", "doc.txt"}));
}

// A clear header without its end mark: the splitter's warning, then the
// unlock's box on the empty body; no plaintext.  Before, one box said
// "Splitting not successful".
TEST_F(Decipher, AClearHeaderWithoutItsEndMarkGivesTheSplittersWarning) {
  std::string header = header_to_bob(wxT("Vorta_lc"));
  // Makes sure that the three characters cut off next really are the end mark. If the header text
  // changed its ending, the test would otherwise cut something else and still seem to work.
  ASSERT_EQ(header.substr(header.size() - 3), " X:");
  header.resize(header.size() - 3);
  // Neither the blank nor the run of 'b' can form an "X:", so the splitter finds no mark anywhere
  // in the file.
  write_text(work.file("cipher"), header + " " + std::string(300, 'b'));
  ui.answer_box(wxOK);
  scripted_session s;
  decipher(s);
  EXPECT_EQ(ui.texts("message").front(), wxT("Warning, Splitmarker not found"));
  // One reply was scripted, so exactly one box may appear. The loop then checks that it is the one
  // from the unlock.
  ASSERT_EQ(ui.texts("box").size(), 1u);
  for (const auto& e : ui.log())
    if (e.kind == "box") {
      EXPECT_EQ(e.detail, wxT("Grave Problem:"));
    }
  EXPECT_FALSE(ui.saw(wxT("Splitting not successful")));
  EXPECT_FALSE(ui.saw(wxT("restored successfully")));
  EXPECT_EQ(files(), (names{"cipher"}));
}

// The header names carol while another key is selected. The word cap hides the header at first, so
// the contradiction can come up only after decapping. Answering 1 lets the session load the named
// key and carry on to the plain file.
TEST_F(Decipher, AContradictingIdAnsweredOkLoadsTheKeyTheHeaderNames) {
  encipher_doc(carol, wxT("V_cnt_1c"), L"sesame");
  scripted_session s;
  s.cap_answers = {{wxT("sesame"), false, 1}};
  ui.answer_ask(1);
  decipher(s);
  EXPECT_EQ(ui.texts("ask"),
            (std::vector<wxString>{wxT("Contradicting IDs 8-O Try retreaving cipher claimed key?")}));
  EXPECT_EQ(current_privkey.id, wxT("carol@home"));
  EXPECT_EQ(default_privkey_name, wxT("carol@home"));
  EXPECT_EQ(read_text(work.file("doc.txt")), document);
  EXPECT_EQ(files(), (names{"cipher", "doc.txt"}));
}

TEST_F(Decipher, UnknownIdentifiersAndAMissingFileStop) {
  write_text(work.file("cipher"), header_to_bob(wxT("Vorta_3")) +
                 std::string(200, 'b'));
  scripted_session s;
  decipher(s);
  EXPECT_TRUE(ui.saw(wxT("unknown algorithm, aborting!")));
  EXPECT_EQ(files(), (names{"cipher"}));
  ui.clear();
  // The same session takes a second file, so the earlier stop must not block it. Comparing the
  // whole message list shows that a missing file gives this one message and nothing else.
  decipher(s, "none");
  EXPECT_EQ(ui.texts("message"),
            (std::vector<wxString>{wxT("file to decipher does not exist!\nDo Nothing.")}));
}

// ---- the header reader --------------------------------------------------------------

TEST_F(Decipher, ReadHeaderTable) {
  ell_point B;
  B.assign(bob.q);
  B.mult(number_hex("1234567"), current_domain, 0);
  const std::string bx = hex_of(B.x), by = hex_of(B.y);
  // Used as the y coordinate, so the reader gets two well-formed numbers that still fail the curve
  // check.
  const std::string off_y = hex_of(B.x);  // (x, x) lies on no curve point here
  struct row {
    const char* name;
    std::string text;
    int result;
    const char* algo;     // hdr_algo afterwards (null: not checked)
    const char* kid;
    const char* shown;    // a message or info text shown (null: none at all)
  };
  const row rows[] = {
      {"five fields", "kid: bob-1 domnam: p256r1\n Bx: " + bx + "\n By: " + by + " algo: aes X:",
       1, "aes", "bob-1", nullptr},
      {"four fields", "kid: bob-1 domnam: p256r1\n Bx: " + bx + "\n By: " + by, 1, "Nzjab_6_2",
       "bob-1", "could not read Algorithm specifier\ntrying Nzjab_6_2 as default"},
      {"three fields", "kid: bob-1 domnam: p256r1\n Bx: " + bx + "\n", 0, nullptr, nullptr,
       nullptr},
      {"hidden recipient", "kid: xxx domnam: p256r1 Bx: " + bx + " By: " + by + " algo: V_cnt_1c",
       1, "V_cnt_1c", "xxx", "Hidden recipient key ID in cipher!\n You must select presumed private key."},
      {"unknown domain", "kid: bob-1 domnam: nowhere Bx: " + bx + " By: " + by + " algo: aes", 1,
       "aes", "bob-1", "unknown or hidden key domain\nmay not be able to decipher!"},
      {"B off the curve", "kid: bob-1 domnam: p256r1 Bx: " + bx + " By: " + off_y + " algo: aes",
       0, nullptr, nullptr, "B not in elliptic curve\nmust load other domain!"},
      {"no leading kid:", " kid: bob-1 domnam: p256r1 Bx: " + bx + " By: " + by + " algo: aes", 0,
       nullptr, nullptr, nullptr},
      {"capped bytes", std::string("\x91\x03kid: bob-1", 12), 0, nullptr, nullptr, nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    write_text(work.file("h"), r.text);
    scripted_session s;
    // Every row starts from the current domain. For the unknown domain name the reader has to
    // leave this value in place, which the check of dec_domain below confirms.
    s.dec_domain.assign(current_domain);
    ui.clear();
    EXPECT_EQ(s.read_header(work.wxfile("h")), r.result);
    if (r.algo) {
      EXPECT_EQ(s.hdr_algo, wxString::FromAscii(r.algo));
    }
    if (r.kid) {
      EXPECT_EQ(s.hdr_kid, wxString::FromAscii(r.kid));
    }
    if (r.result == 1) {
      EXPECT_EQ(s.dec_domain.name, wxT("p256r1"));  // also kept for the unknown domain
      // The point is compared as a number, so both hex coordinates must have been read completely.
      // It holds for all rows with result 1, including those without algorithm or with a hidden
      // recipient.
      EXPECT_TRUE(s.hdr_b.equals(B));
    }
    const std::vector<ward::test::shown> log = ui.log();
    if (r.shown) {
      // Exactly one message, or none at all in the other branch: a reader that reported the same
      // trouble twice would fail here.
      ASSERT_EQ(log.size(), 1u);
      EXPECT_EQ(log[0].text, wxString::FromUTF8(r.shown));
    } else {
      EXPECT_TRUE(log.empty());
    }
  }
  // The header domain is looked up: stretchdom_253 for a key there.
  ell_point C;
  // The reader only needs a point on the named curve, so carol's public point serves as B without
  // any multiplication.
  C.assign(carol.q);
  write_text(work.file("h"), "kid: carol@home domnam: stretchdom_253 Bx: " + hex_of(C.x) +
                                 " By: " + hex_of(C.y) + " algo: Vorta_lc X:");
  scripted_session s;
  EXPECT_EQ(s.read_header(work.wxfile("h")), 1);
  EXPECT_EQ(s.dec_domain.name, wxT("stretchdom_253"));
  // No file; a path of 1001 characters is refused, not cut.
  ui.clear();
  EXPECT_EQ(s.read_header(work.wxfile("missing")), 0);
  EXPECT_TRUE(ui.log().empty());
  // The padding makes up the total whatever the length of the folder's path: with 20 characters it
  // is 20 + 1 + 980 = 1001.
  const wxString long_path = work.wx() + wxT("/") + wxString(wxT('a'), 1000 - work.wx().length());
  EXPECT_EQ(long_path.length(), 1001u);
  EXPECT_EQ(s.read_header(long_path), 0);
  EXPECT_EQ(ui.texts("info"),
            (std::vector<wxString>{wxT("Alert! Filename excessively long\n refused!\nmust check for malicious attack!")}));
}

// ---- the key loader -----------------------------------------------------------------

TEST_F(Decipher, LoadPrivKeyFindsTheThirdRecordAndLeavesTheStoreAsItWas) {
  // Both stores are compared in their locked form at the end. Reading a key must not write the
  // stores again, not even with equal content.
  const std::string names_before = locked(ward::keys::priv_name_store());
  const std::string keys_before = locked(ward::keys::priv_key_store());
  // A different key is selected first, so that a loader which did nothing could not pass the
  // checks below.
  current_privkey = erik;
  scripted_session s;
  EXPECT_EQ(s.load_priv_key(wxT("bob-1")), 1);
  EXPECT_EQ(current_privkey.id, wxT("bob-1"));
  EXPECT_EQ(current_privkey.holder, wxT("Bob the Builder"));  // "_" read back as blanks
  EXPECT_EQ(current_privkey.d.compare(bob.d), 0);
  EXPECT_TRUE(current_privkey.q.equals(bob.q));
  EXPECT_EQ(s.sel_key.id, wxT("bob-1"));
  EXPECT_EQ(s.dec_domain.name, wxT("p256r1"));
  EXPECT_EQ(s.pars_set, 1);
  EXPECT_EQ(default_privkey_name, wxT("bob-1"));
  EXPECT_TRUE(ui.saw(wxT("sucessfully selected appropriate private key.")));
  // A key on the other domain takes its domain along.
  EXPECT_EQ(s.load_priv_key(wxT("carol@home")), 1);
  EXPECT_EQ(s.dec_domain.name, wxT("stretchdom_253"));
  // Not filed: refused, the session key stays.
  EXPECT_EQ(s.load_priv_key(wxT("bob")), 0);
  // The ID "bob" is only the beginning of "bob-1". A search by prefix would have loaded the wrong
  // key here, so the whole ID has to match.
  EXPECT_EQ(current_privkey.id, wxT("carol@home"));
  EXPECT_EQ(locked(ward::keys::priv_name_store()), names_before);
  EXPECT_EQ(locked(ward::keys::priv_key_store()), keys_before);
  // Only the four locked forms.
  names stores;
  for (const auto& f : {ward::keys::priv_name_store(), ward::keys::priv_key_store(),
                        ward::keys::pub_name_store(), ward::keys::pub_key_store()})
    stores.push_back(utf8(wxFileName(f.locked_path()).GetFullName()));
  std::sort(stores.begin(), stores.end());
  // An opened form of a store left behind would show up as an extra name. The listing covers the
  // whole folder, so the check does not depend on knowing what such a file would be called.
  EXPECT_EQ(ward::test::list_dir(secrets.path()), stores);
}

// The loader's messages: one on success, and the record's fault named.
// Before, "new private key accepted." came first, and every fault read
// "Private Key not found/File read Error!".
TEST_F(Decipher, LoadPrivKeyTellsWhatItFound) {
  scripted_session s;
  current_privkey = erik;
  EXPECT_EQ(s.load_priv_key(wxT("bob-1")), 1);
  EXPECT_EQ(ui.texts("message"),
            std::vector<wxString>{wxT("sucessfully selected appropriate private key.")});
  EXPECT_TRUE(ui.texts("info").empty());
  std::string order;  // a d field that reads back as q itself
  // A private key must be smaller than the order of the base point, and the order itself would act
  // like zero. The field is locked properly, so the last row fails on its value and not on its
  // form.
  ASSERT_TRUE(
      ward::keys::make_d_field(current_domain.q, ward::session::secret_file_key(), order));
  // Each record breaks off or goes wrong one field later than the one before: no such ID, no Name,
  // "DomName" instead of "DomainName", no d, and a d out of range. The message must name the field
  // at which reading stopped.
  struct row {
    std::string store;
    const wchar_t* seen;
  } rows[] = {
      {"  \n id: other  Name: O DomainName: p256r1\n d: 12  \n", L"Key read Error!"},
      {"  \n id: lost\n", L"Name read Error!"},
      {"  \n id: lost  Name: L DomName: p256r1\n d: 12  \n", L"DomainName read Error!"},
      {"  \n id: lost  Name: L DomainName: p256r1\n", L"Privkey d read Error!"},
      {"  \n id: lost  Name: L DomainName: p256r1\n d: " + order + "  \n", L"error reading d"},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.store);
    ui.clear();
    // Replaces the whole store, so only the record of this row can be found.
    ASSERT_TRUE(ward::keys::priv_key_store().write(c.store));
    EXPECT_EQ(s.load_priv_key(wxT("lost")), 0);
    EXPECT_EQ(ui.texts("info"), std::vector<wxString>{wxString(c.seen)});
    EXPECT_TRUE(ui.texts("message").empty());
    // The key loaded at the start of the test stays selected through every failed load; a broken
    // record must not leave a half-filled key behind.
    EXPECT_EQ(current_privkey.id, wxT("bob-1"));
  }
}

TEST_F(Decipher, AKeyOfAnUnknownDomainIsRefused) {
  // Files bob's good key under a domain name that cannot be resolved, so the domain is the only
  // reason to refuse.
  file_keys({&bob}, "nowhere");
  const std::string keys_before = locked(ward::keys::priv_key_store());
  current_privkey = erik;
  scripted_session s;
  // Set to something recognisable, so the checks below can tell an untouched domain from one that
  // was reset.
  s.dec_domain.assign(s253);
  EXPECT_EQ(s.load_priv_key(wxT("bob-1")), 0);
  EXPECT_TRUE(ui.saw(wxT("reject to load key based on unknown domain!")));
  EXPECT_EQ(current_privkey.id, wxT("erik"));
  EXPECT_EQ(s.dec_domain.name, wxT("stretchdom_253"));
  EXPECT_EQ(s.pars_set, 0);
  EXPECT_EQ(locked(ward::keys::priv_key_store()), keys_before);
}

// Choosing a cipher file already looks into its clear header and selects the named key. The result
// 1 reports a readable header, not a loaded key: it is still 1 when the ID is missing from the
// store, and 0 only for the file without a header.
TEST_F(Decipher, TheKeyAutoloadTakesTheKeyTheHeaderNames) {
  encipher_doc(carol, wxT("aes"), nullptr);
  current_privkey = erik;
  scripted_session s;
  EXPECT_EQ(s.take_cipher_file(work.wxfile("cipher")), 1);
  EXPECT_EQ(current_privkey.id, wxT("carol@home"));
  // Unlike a direct load_priv_key, which leaves this at 1, the autoload does not count the
  // parameters as set.
  EXPECT_EQ(s.pars_set, 0);
  // An ID the store does not hold.
  file_keys({&erik});
  ui.clear();
  EXPECT_EQ(s.take_cipher_file(work.wxfile("cipher")), 1);
  EXPECT_EQ(ui.texts("info"),
            (std::vector<wxString>{wxT("private_key_id: carol@home not in store! no autoload\n must "
                                       "guess and load decipher key later on!")}));
  // A file without a clear header: the hint.
  write_text(work.file("noise"), "\x01\x02 not a header");
  ui.clear();
  EXPECT_EQ(s.take_cipher_file(work.wxfile("noise")), 0);
  EXPECT_EQ(ui.texts("info"),
            (std::vector<wxString>{wxT("No plaintext header, NADA Capped?,\n Hint: Must select key manually.")}));
}

// ---- stored names ---------------------------------------------------------------------

TEST_F(Decipher, StoredNamesRestoreInTheCipherFilesFolderOnBothPaths) {
  // The folder has to exist: otherwise a restore to "sub/x" would fail for lack of it, and the
  // test could not show that the path was cut on purpose.
  ASSERT_EQ(::mkdir(work.file("sub").c_str(), 0700), 0);
  for (const char* id : {"Vorta_lc", "V_cnt_1c"}) {
    for (const char* stored : {"../x", "sub/x"}) {
      SCOPED_TRACE(std::string(id) + " " + stored);
      craft(bob, wxString::FromAscii(id), inner_of(stored), document);
      scripted_session s;
      decipher(s);
      // Only the part after the last slash counts, so both "../x" and "sub/x" end up as "x" beside
      // the cipher file. The listing of "sub" below confirms that nothing went there.
      EXPECT_EQ(read_text(work.file("x")), document);
      EXPECT_EQ(files(), (names{"cipher", "sub", "x"}));
      EXPECT_EQ(ward::test::list_dir(work.file("sub")), names{});
      ASSERT_TRUE(ward::remove_file(work.wxfile("x")));
    }
  }
}

TEST_F(Decipher, UnusableStoredNamesAreRefusedOnBothPaths) {
  for (const char* id : {"Vorta_lc", "V_cnt_1c"}) {
    // "." and ".." name folders, and "sub/" has nothing after its slash. The last one is built
    // with an explicit length of 3, because a plain literal would end at its zero byte and become
    // the usable name "a".
    for (const std::string& stored :
         {std::string("."), std::string(".."), std::string("sub/"), std::string("a\0b", 3)}) {
      SCOPED_TRACE(std::string(id) + " " + stored);
      craft(bob, wxString::FromAscii(id), inner_of(stored), document);
      ui.clear();
      scripted_session s;
      decipher(s);
      EXPECT_TRUE(ui.saw(wxT("Error: stored file name unusable\n aborting")));
      EXPECT_EQ(files(), (names{"cipher"}));
    }
    // No name at all.
    craft(bob, wxString::FromAscii(id), std::string(30, 'L') + " fnam:      X:", document);
    ui.clear();
    scripted_session s;
    decipher(s);
    // Only the folder is checked here, since a name of nothing but blanks may be reported in other
    // words.
    EXPECT_EQ(files(), (names{"cipher"}));
  }
}

// Fixed: a stored name kept its control characters, so "ab\x1b[31mred\x07.txt"
// was restored under exactly that name and coloured every listing of the folder.
TEST_F(Decipher, StoredNamesLoseTheirControlCharactersOnBothPaths) {
  // Each control byte turns into one "_", 0x7f included, so the length stays the same: four of
  // them give "____". Bytes above 0x7f are kept, so the UTF-8 name survives. The folder part is
  // cut as well: "../..\x1b" leaves "..\x1b", which becomes the ordinary name ".._".
  const struct {
    const char* stored;
    const char* restored;
  } cases[] = {
      {"ab\x1b[31mred\x07.txt", "ab_[31mred_.txt"},
      {"\x1b]0;title\x07", "_]0;title_"},
      {"del\x7f.txt", "del_.txt"},
      {"\x01\x08\x0e\x1f", "____"},
      {"sub/\x1b[2Jx", "_[2Jx"},
      {"../..\x1b", ".._"},
      {"\xc3\xbc" "ber\x7f", "\xc3\xbc" "ber_"},
      {"plain.txt", "plain.txt"},
  };
  for (const char* id : {"Vorta_lc", "V_cnt_1c"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(id) + " " + c.stored);
      craft(bob, wxString::FromAscii(id), inner_of(c.stored), document);
      scripted_session s;
      decipher(s);
      EXPECT_EQ(read_text(work.file(c.restored)), document);
      names expected{"cipher", c.restored};
      // The place of "cipher" varies: "_[2Jx" sorts before it and "plain.txt" after it.
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(files(), expected);
      ASSERT_TRUE(ward::remove_file(work.wxfile(c.restored)));
    }
  }
}

TEST_F(Decipher, AnExistingFileMovesToOld) {
  for (const char* id : {"aes", "threefish"}) {
    SCOPED_TRACE(id);
    craft(bob, wxString::FromAscii(id), inner_of("doc.txt"), document);
    write_text(work.file("doc.txt"), "mine");
    // Only one older generation is kept. "mine" moves to doc.txt_old and replaces "older", which
    // is then gone.
    write_text(work.file("doc.txt_old"), "older");
    scripted_session s;
    decipher(s);
    EXPECT_EQ(read_text(work.file("doc.txt")), document);
    EXPECT_EQ(read_text(work.file("doc.txt_old")), "mine");
    EXPECT_TRUE(ui.saw(wxT("Attention, File with orig name already exists\nwill rename to *_old and continue")));
    EXPECT_EQ(files(), (names{"cipher", "doc.txt", "doc.txt_old"}));
    remove(work.file("doc.txt").c_str());
    remove(work.file("doc.txt_old").c_str());
    ui.clear();
  }
}

// The block family looks past an "X:" in the lead-in of older writers, but
// never into the plain bytes.
TEST_F(Decipher, BlockNameSearchTable) {
  // The first three rows must find the name, the last two must give up. In the second row 5 + 2 +
  // 23 = 30 keeps the lead-in at its usual length, so only the stray "X:" is unusual. In the last
  // row the second mark stands at 50 + 2 + 248 = 300.
  struct row {
    const char* name;
    std::string inner;
    bool restored;
    const char* shown;  // a text the search shows
  };
  const row rows[] = {
      {"lead-in of 30", inner_of("a.txt"), true, nullptr},
      {"X: in the lead-in", inner_of("a.txt", std::string(5, 'q') + "X:" + std::string(23, 'r')),
       true, "found it!!"},
      {"short lead-in", inner_of("a.txt", std::string(20, 'q')), true, "found it!!"},
      {"no name, X: at 150", std::string(150, 'n') + "X:", false,
       "could not determine filename?!?\n cannot proceed :-0 "},
      {"no name, X: at 50 then at 300",
       std::string(50, 'n') + "X:" + std::string(248, 'p') + "X:", false,
       "could not determine filename?!?\n cannot proceed :-0 "},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    craft(bob, wxT("Vorta_lb"), r.inner, document);
    ui.clear();
    scripted_session s;
    decipher(s);
    if (r.restored) {
      EXPECT_EQ(read_text(work.file("a.txt")), document);
      EXPECT_EQ(files(), (names{"a.txt", "cipher"}));
      remove(work.file("a.txt").c_str());
    } else {
      // When no name is found, nothing is restored, not even under a substitute name.
      EXPECT_EQ(files(), (names{"cipher"}));
    }
    if (r.shown) {
      EXPECT_TRUE(ui.saw(wxString::FromUTF8(r.shown)));
    }
  }
}

// ---- compounds ----------------------------------------------------------------------------

const std::string signature = "Domnam: p256r1\n r: 1a2b\n s: 3c4d \nHash: sha4";

// Covers both compound layouts on the three paths, stream, decapped block and clear block, because
// each path has its own splitting and its own messages.
TEST_F(Decipher, CompoundLayoutsSplitIntoSignatureAndDocument) {
  struct row {
    const char* name;
    const char* id;
    bool capped;
    std::string compound;
    bool split;
    // What follows the signature text in the .ecsg file. The current layout is cut at "end_sig:",
    // so the two blanks before that mark remain; the older one is cut at "split_here:" and leaves
    // nothing extra.
    const char* sig;  // the .ecsg afterwards
    const char* shown;
  };
  const std::string current = signature + "  end_sig:      split_here:" + document;
  const std::string older = signature + "split_here:" + document;
  const row rows[] = {
      {"current, stream", "V_cnt_1c", false, current, true, "  ",
       "splitting successful!\n you may now check validity"},
      {"older, stream", "A_erm_8x", false, older, true, "",
       "Legacy splitting successful!\nNow manually check the sig validity"},
      {"current, decapped block", "aes", true, current, true, "  ",
       "splitting successful!\n you may now check validity"},
      {"older, decapped block", "Vorta_lc", true, older, true, "",
       "Legacy splitting successful!\nyou may now check validity"},
      {"older, clear block", "aes", false, older, true, "",
       "splitting successful!\n you may now check validity"},
      {"no split_here:, stream", "V_cnt_1d", false, signature + "  end_sig: " + document, false,
       nullptr, "sorry, couldn't split. Compound"},
      {"no split_here:, decapped block", "aes", true, signature + document, false, nullptr,
       "sorry, could not split compound"},
      {"no split_here:, clear block", "aes", false, signature + document, false, nullptr,
       nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    craft(bob, wxString::FromAscii(r.id), inner_of("report.pdf.sf"), r.compound, "cipher",
          r.capped ? wxT("intrinsic") : wxString());
    // Stands in the way of the new signature on purpose. A successful split moves it to "_old"; a
    // failed one must leave it untouched under its own name.
    write_text(work.file("report.pdf.ecsg"), "an older signature");
    default_privkey_name = wxT("empty");
    ui.clear();
    scripted_session s;
    decipher(s);
    if (r.split) {
      EXPECT_EQ(read_text(work.file("report.pdf.ecsg")), signature + r.sig);
      EXPECT_EQ(read_text(work.file("report.pdf.ecsg_old")), "an older signature");
      EXPECT_EQ(read_text(work.file("report.pdf")), document);
      EXPECT_EQ(files(), (names{"cipher", "report.pdf", "report.pdf.ecsg", "report.pdf.ecsg_old"}));
    } else {
      // A compound that cannot be split is not lost: it stays complete under its stored name with
      // ".sf".
      EXPECT_EQ(read_text(work.file("report.pdf.sf")), r.compound);
      EXPECT_EQ(read_text(work.file("report.pdf.ecsg")), "an older signature");
      EXPECT_EQ(files(), (names{"cipher", "report.pdf.ecsg", "report.pdf.sf"}));
    }
    if (r.shown) {
      EXPECT_TRUE(ui.saw(wxString::FromUTF8(r.shown)));
    }
    // Expected in every row, so the key name is taken over even if the split fails. It was set to
    // "empty" before the run to make the change visible.
    EXPECT_EQ(default_privkey_name, wxT("bob-1"));
    for (const std::string& f : files()) remove(work.file(f).c_str());
  }
  // The checkbox keeps the compound whole.
  craft(bob, wxT("V_cnt_1c"), inner_of("report.pdf.sf"), signature + "split_here:x");
  scripted_session s;
  // Asks the session not to split. The compound here does contain "split_here:", so only this flag
  // keeps it whole, and the default key name is then left alone too.
  s.enforce = true;
  default_privkey_name = wxT("empty");
  decipher(s);
  EXPECT_EQ(files(), (names{"cipher", "report.pdf.sf"}));
  EXPECT_EQ(default_privkey_name, wxT("empty"));
}

// ---- what the folder holds afterwards -------------------------------------------------------

TEST_F(Decipher, FilesNamedLikeWorkingFilesAreUntouched) {
  // A compound under an intrinsic cap passes through decapping, header split, deciphering and
  // signature split, so one run gives many chances to collide with these names. The content
  // records the name, so an exchange of two files would be noticed as well.
  const char* lookalikes[] = {"sh_0a1b2c", "sb_0a1b2c.ciph_lc", "sb_0a1b2c", "metainfo0a1b2c",
                              "s3_0a1b2c", "cipherdecap", ".report.pdf.ecsg.part"};
  for (const char* n : lookalikes) write_text(work.file(n), std::string("keep ") + n);
  for (const char* id : {"Vorta_lc", "chimera"}) {
    SCOPED_TRACE(id);
    craft(bob, wxString::FromAscii(id), inner_of("report.pdf.sf"),
          signature + "  end_sig: split_here:" + document, "cipher", wxT("intrinsic"));
    scripted_session s;
    decipher(s);
    EXPECT_EQ(read_text(work.file("report.pdf")), document);
    for (const char* n : lookalikes) EXPECT_EQ(read_text(work.file(n)), std::string("keep ") + n);
    names expected(std::begin(lookalikes), std::end(lookalikes));
    for (const char* n : {"cipher", "report.pdf", "report.pdf.ecsg"}) expected.push_back(n);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files(), expected);
    // Removes only the results. The lookalikes stay for the next identifier and must survive that
    // run too.
    remove(work.file("report.pdf").c_str());
    remove(work.file("report.pdf.ecsg").c_str());
  }
}

TEST_F(Decipher, AfterAFailedReloginNothingIsReadOrWritten) {
  encipher_doc(bob, wxT("V_cnt_1c"), nullptr);
  craft(bob, wxT("aes"), inner_of("doc.txt"), document, "capped", wxT("intrinsic"));
  const std::string store_before = locked(ward::keys::priv_key_store());
  // Put in place only after both cipher files exist, so the preparation runs with a working login.
  // From here on each activity check reports failure.
  ward::session::activity_check_scope relogin_fails{[] { return false; }};
  for (const char* file : {"cipher", "capped"}) {
    SCOPED_TRACE(file);
    scripted_session s;
    ui.clear();
    decipher(s, file);
    EXPECT_EQ(s.close_requests, 1);
    EXPECT_TRUE(s.stopped());
    // The session ends silently: the closing request is the only sign, and no message about the
    // cipher file is shown.
    EXPECT_TRUE(ui.log().empty());
    EXPECT_EQ(files(), (names{"capped", "cipher"}));
    // Every further step refuses at once, without asking again.
    EXPECT_EQ(s.read_header(work.wxfile(file)), 0);
    EXPECT_EQ(s.load_priv_key(wxT("bob-1")), 0);
    s.DoDecipherSplit();
    // Still 1 after three more calls. A stopped session remembers its state and does not ask for
    // closing again.
    EXPECT_EQ(s.close_requests, 1);
  }
  EXPECT_EQ(locked(ward::keys::priv_key_store()), store_before);
}

// Calls the step directly, without the header reading and key loading that normally come before
// it. It has to refuse with its own message instead of working with unset parameters, and the
// capped file stays the only one in the folder.
TEST_F(Decipher, TheDecappedBlockPathNeedsItsParameters) {
  craft(bob, wxT("aes"), inner_of("doc.txt"), document, "cipher", wxT("intrinsic"));
  scripted_session s;
  s.DoDecipherCBC(work.wxfile("cipher"));
  EXPECT_EQ(ui.texts("info"),
            (std::vector<wxString>{wxT("Error, cannot call DoDecipherCBC \nwhen Pars are not set!")}));
  EXPECT_EQ(files(), (names{"cipher"}));
}

}  // namespace
