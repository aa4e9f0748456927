// Sign, then encipher: the two choices and their preselection, the output
// folder change, complete runs deciphered again through "Do Decipher" in
// another folder (the signature verifies), the refusals, a failure at every
// write of a run, and what stays in the document's folder.
#include <gtest/gtest.h>

#include <map>

#include "ellcipher/sign_encipher.h"
#include "ellcipher_ops_fixture.h"
#include "ellkeys/ell_sig.h"
#include "ellkeys/maintainer.h"
#include "signing/signature_file.h"
#include "support/cancel_table.h"

namespace {

using namespace ellcipher_ops_test;
using namespace ward::ellcipher;

TEST(SignEncipherChoices, EntriesIdentifiersAndPreselection) {
  const char* hashes[] = {"sha2", "sha4", "JH", "skein", "Vorta_b", "Vorta_c", "Vorta_d"};
  for (int i = 0; i < sign_hash_choice_count; ++i)
    EXPECT_EQ(sign_hash_identifier(i), wxString::FromAscii(hashes[i])) << i;
  EXPECT_EQ(sign_hash_identifier(-1), wxT("sha4"));
  EXPECT_EQ(sign_hash_identifier(7), wxT("sha4"));
  EXPECT_STREQ(sign_hash_label(3), "skein(128 byte)");
  EXPECT_STREQ(sign_hash_label(6), "Vorta_d  (512 byte, 4-pth)");
  EXPECT_EQ(sign_hash_label(7), nullptr);
  const char* ciphers[] = {"Vorta_l",  "Vorta_lb", "Vorta_lc", "Vorta_ld", "aes",    "threefish",
                           "A_erm_8x", "V_cnt_1c", "V_cnt_1d", "vlightx",  "chimera"};
  for (int i = 0; i < sign_cipher_choice_count; ++i) {
    EXPECT_EQ(sign_cipher_identifier(i), wxString::FromAscii(ciphers[i])) << i;
    EXPECT_NE(cipher_suffix(sign_cipher_identifier(i)), nullptr) << i;
  }
  EXPECT_EQ(sign_cipher_identifier(-1), wxString());
  EXPECT_EQ(sign_cipher_identifier(11), wxString());
  EXPECT_STREQ(sign_cipher_label(6), "A_erm_8x   (Blsiz 4k, 2_paths)");
  EXPECT_STREQ(sign_cipher_label(7), "V_cnt_1c   (Blsiz 4k, 3_paths)");

  struct row {
    int32_t setting;
    int hash, cipher;
  };
  // sha256 is never preselected; -1 and any index past a table keep the
  // opening selections skein and A_erm_8x.
  const row rows[] = {{-1, 3, 6}, {0, 1, 4},  {1, 2, 5}, {2, 3, 9},  {3, 4, 6},   {4, 5, 7},
                      {5, 6, 8},  {6, 3, 0},  {7, 3, 2}, {8, 3, 10}, {9, 3, 6},   {1000, 3, 6},
                      {INT32_MIN, 3, 6}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.setting);
    EXPECT_EQ(preselected_sign_hash(r.setting), r.hash);
    EXPECT_EQ(preselected_sign_cipher(r.setting), r.cipher);
  }
}

TEST(SignEncipherChoices, ChangingTheOutputFolderDropsTheExtension) {
  struct row {
    const wchar_t* field;
    const wchar_t* start;  // where the selector starts
    const wchar_t* moved;
  } rows[] = {
      {L"/home/ann/report.txt", L"/home/ann", L"/srv/out/report"},
      {L"/home/ann/3fa9c0d21b7e", L"/home/ann", L"/srv/out/3fa9c0d21b7e"},
      {L"/home/ann/a.tar.gz", L"/home/ann", L"/srv/out/a.tar"},
      {L"-", L"", L"/srv/out/-"},  // the field's initial text
  };
  for (const row& r : rows) {
    SCOPED_TRACE(wxString(r.field));
    EXPECT_EQ(output_folder(r.field), wxString(r.start));
    EXPECT_EQ(moved_output_name(r.field, wxT("/srv/out")), wxString(r.moved));
  }
}

class SignEncipher : public ops_fixture {
 protected:
  void SetUp() override {
    ops_fixture::SetUp();
    write_text(work.file("doc.txt"), document);
  }
  sign_encipher_fields fields(const ell_privkey& to, int hash, int cipher) {
    sign_encipher_fields f;
    f.document = work.wxfile("doc.txt");
    f.output = work.wxfile("cipher");
    f.hash_choice = hash;
    f.cipher_choice = cipher;
    f.recipient = public_of(to);
    return f;
  }
  // The working names a run must never touch, with contents of their own.
  std::map<std::string, std::string> plant_fixed_names(const wxString& identifier) {
    std::map<std::string, std::string> m = {
        {"doc.txt.ecsg", "an older signature"}, {"doc.txt.sf", "not a compound"},
        {"doc.txt.sfs0", "nor a lead-in"},     {"s1", "someone's s1"},
        {"s2", "someone's s2"},
        {std::string("s1") + cipher_suffix(identifier), "someone's body"}};
    for (const auto& e : m) write_text(work.file(e.first), e.second);
    return m;
  }
  void expect_untouched(const std::map<std::string, std::string>& m) {
    for (const auto& e : m) EXPECT_EQ(read_text(work.file(e.first)), e.second) << e.first;
  }
  // The cipher file deciphered by recipient in another folder, the compound
  // kept whole: its bytes.
  std::string compound_for(const ell_privkey& recipient) {
    current_privkey = recipient;
    scripted_session s;
    s.enforce = true;
    ward::test::temp_dir other;
    write_text(other.file("cipher"), read_text(work.file("cipher")));
    s.field = other.wxfile("cipher");
    s.OnDoDecipher();
    return read_text(other.file("doc.txt.sf"));
  }
  bool success_shown() const {
    return ui.saw(wxT("concatenated signature and file successfully enciphered!")) ||
           ui.saw(wxT("enciphered"));
  }

  const std::string document = "Minutes of the meeting, 14 May: the roof is to be mended.\n";
};

// Every run leaves the document's folder with the document, the planted
// files and the cipher file; deciphered elsewhere it gives the signature and
// the document, and the signature verifies with the signer's public key.
TEST_F(SignEncipher, RunsDecipherToSignatureAndDocumentAndTheSignatureVerifies) {
  struct row {
    const char* what;
    const ell_privkey* signer;
    const ell_privkey* recipient;
    int hash, cipher;
    const wchar_t* cap;  // null: clear header
    bool deterministic;
  } rows[] = {
      {"skein, A_erm_8x, clear", &bob, &carol, 3, 6, nullptr, false},
      {"sha256, Vorta_lc, intrinsic, deterministic", &dora, &erik, 0, 2, L"intrinsic", true},
      {"JH, chimera, clear", &carol, &bob, 2, 10, nullptr, false},
      {"Vorta_b, aes, cap word", &bob, &bob, 4, 4, L"green tea", false},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    current_privkey = *c.signer;
    const auto planted = plant_fixed_names(sign_cipher_identifier(c.cipher));
    sign_encipher_fields f = fields(*c.recipient, c.hash, c.cipher);
    f.deterministic = c.deterministic;
    f.cap = c.cap != nullptr;
    if (c.deterministic) ui.answer_input(wxT("tulip"));
    ASSERT_EQ(sign_then_encipher(f, answer(c.cap ? wxString(c.cap) : wxString())),
              sign_encipher_result::enciphered);
    EXPECT_TRUE(ui.saw(wxT(" Signature created !")));
    EXPECT_TRUE(ui.saw(wxT("concatenated signature and file successfully enciphered!")));
    EXPECT_EQ(default_privkey_name, c.signer->id);
    EXPECT_EQ(default_pubkey_name, c.recipient->id);
    names expected = {"cipher", "doc.txt"};
    for (const auto& e : planted) expected.push_back(e.first);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files(), expected);  // no working file left
    expect_untouched(planted);
    EXPECT_EQ(read_text(work.file("doc.txt")), document);
    const std::string cipher = read_text(work.file("cipher"));
    EXPECT_EQ(cipher.find("doc.txt"), std::string::npos);
    EXPECT_EQ(cipher.find("kid: ") == 0, c.cap == nullptr);

    ward::test::temp_dir other;
    write_text(other.file("cipher"), cipher);
    current_privkey = *c.recipient;
    scripted_session s;
    if (c.cap && wxString(c.cap) != wxT("intrinsic")) s.cap_answers = {{c.cap, false, 1}};
    s.field = other.wxfile("cipher");
    s.OnDoDecipher();
    EXPECT_EQ(ward::test::list_dir(other.path()), (names{"cipher", "doc.txt", "doc.txt.ecsg"}));
    EXPECT_EQ(read_text(other.file("doc.txt")), document);
    ward::signing::ecsg_fields sig;
    ASSERT_EQ(ward::signing::read_ecsg_file(other.wxfile("doc.txt.ecsg"),
                                            ward::signing::verify_widths, false, sig),
              ward::signing::ecsg_status::ok);
    EXPECT_EQ(sig.domain_name, c.signer->domain_name);
    EXPECT_EQ(sig.hash_id, sign_hash_identifier(c.hash));
    EXPECT_TRUE(verify_file_threaded(other.wxfile("doc.txt"), domain_of(*c.signer), c.signer->q,
                                     sig.r, sig.s, sig.hash_id, 0));
    // Any other document fails the same signature.
    write_text(other.file("doc.txt"), document + "!");
    EXPECT_FALSE(verify_file_threaded(other.wxfile("doc.txt"), domain_of(*c.signer), c.signer->q,
                                      sig.r, sig.s, sig.hash_id, 0));
    ASSERT_TRUE(ward::remove_file(work.wxfile("cipher")));
    for (const auto& e : planted) ASSERT_TRUE(ward::remove_file(work.wxfile(e.first)));
    ui.clear();
  }
}

TEST_F(SignEncipher, TheCompoundHoldsSignatureMarkersFillerAndDocument) {
  current_privkey = bob;
  ASSERT_EQ(sign_then_encipher(fields(erik, 1, 4), answer(wxString())),
            sign_encipher_result::enciphered);
  const std::string compound = compound_for(erik);
  const std::size_t end = compound.find("  end_sig:");
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(compound.rfind("Domnam: p256r1\n r: ", 0), 0u);
  EXPECT_NE(compound.find(" \nHash: sha4  end_sig:"), std::string::npos);
  const std::size_t split = compound.find("split_here:", end);
  ASSERT_NE(split, std::string::npos);
  const std::size_t blanks = split - end - 10;
  EXPECT_EQ(compound.substr(end + 10, blanks), std::string(blanks, ' '));
  EXPECT_EQ(compound.substr(split + 11), document);
}

// The filler holds floor(sqrt((256 b1 + b2) L / 16003)) + b3 blanks for a
// document of L bytes, b1 and b2 drawn before its length is taken, b3
// after.  Before, any count passed (no filler at all, another divisor).  A
// deterministic signature draws nothing, so b1, b2, b3 are the run's first
// three draws.
TEST_F(SignEncipher, TheFillerCountFollowsTheDraws) {
  struct row {
    std::size_t length;
    unsigned char b1, b2, b3;
    std::size_t blanks;
  } rows[] = {
      {2395, 211, 107, 17, 107},  // sqrt(8100.02) = 90.0001: 16009 gives 89
      {2395, 107, 211, 17, 81},   // b1 and b2 the other way round
      {0, 5, 9, 41, 41},          // the empty document: b3 alone
  };
  current_privkey = bob;
  for (const row& c : rows) {
    SCOPED_TRACE(c.blanks);
    write_text(work.file("doc.txt"), std::string(c.length, 'd'));
    sign_encipher_fields f = fields(erik, 1, 4);
    f.deterministic = true;
    ui.answer_input(wxT("fixed word"));
    int drawn = 0;
    {
      ward::random_source_scope scripted{[&]() -> unsigned char {
        const unsigned char first[] = {c.b1, c.b2, c.b3};
        return drawn < 3 ? first[drawn++] : static_cast<unsigned char>(rng());
      }};
      ASSERT_EQ(sign_then_encipher(f, answer(wxString())), sign_encipher_result::enciphered);
    }
    ASSERT_EQ(drawn, 3);
    const std::string compound = compound_for(erik);
    const std::size_t end = compound.find("  end_sig:");
    const std::size_t split = compound.find("split_here:");
    ASSERT_NE(end, std::string::npos);
    ASSERT_NE(split, std::string::npos);
    EXPECT_EQ(compound.substr(end + 10, split - end - 10), std::string(c.blanks, ' '));
    EXPECT_EQ(compound.substr(split + 11), std::string(c.length, 'd'));
    current_privkey = bob;
    ASSERT_TRUE(ward::remove_file(work.wxfile("cipher")));
    ui.clear();
  }
}

TEST_F(SignEncipher, RefusalsWriteNothingAndShowNoSuccess) {
  ell_privkey lost = bob;
  lost.domain_name = wxT("nowhere");
  ell_pubkey stranger = public_of(carol);
  stranger.domain_name = wxT("elsewhere");
  struct row {
    const char* what;
    ell_privkey signer;
    std::function<void(sign_encipher_fields&)> change;
    const wchar_t* message;  // null: none at all
    sign_encipher_result result;
  } rows[] = {
      {"start-up placeholder", make_placeholder_privkey(current_domain), nullptr,
       L"No private key loaded!\nPlease select your key first.\n\n  SIGNING REFUSED!",
       sign_encipher_result::refused},
      {"disarm dummy", ell_privkey(), nullptr,
       L"No private key loaded!\nPlease select your key first.\n\n  SIGNING REFUSED!",
       sign_encipher_result::refused},
      {"recipient domain unknown", bob, [&](sign_encipher_fields& f) { f.recipient = stranger; },
       L"unknown cipher ellipse: \"elsewhere\" cannot encipher!", sign_encipher_result::refused},
      {"signing domain unknown", lost, nullptr, L"unknown sign-key ellipse: \"nowhere\" cannot sign!",
       sign_encipher_result::refused},
      {"document missing", bob,
       [&](sign_encipher_fields& f) { f.document = work.wxfile("absent.txt"); },
       L"file to encipher does not exist!\nDo Nothing.", sign_encipher_result::refused},
      {"no cipher selected", bob, [](sign_encipher_fields& f) { f.cipher_choice = -1; },
       L"No algorithm specified! \nAborting.", sign_encipher_result::refused},
      {"output is the document", bob,
       [&](sign_encipher_fields& f) { f.output = work.wxfile("doc.txt"); },
       L"The cipher file name names the file to encipher!\nDo Nothing.",
       sign_encipher_result::refused},
      {"output is a folder", bob, [&](sign_encipher_fields& f) { f.output = work.wx(); },
       L"No cipher file name given!\nDo Nothing.", sign_encipher_result::refused},
      {"recipient point off the curve", bob,
       [](sign_encipher_fields& f) { f.recipient.q.x.increment(); }, nullptr,
       sign_encipher_result::refused},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    current_privkey = c.signer;
    sign_encipher_fields f = fields(carol, 3, 6);
    if (c.change) c.change(f);
    if (!c.message) ui.answer_box(wxOK);  // the incompatible-key box
    EXPECT_EQ(sign_then_encipher(f, answer(wxString())), c.result);
    if (c.message) {
      EXPECT_TRUE(ui.saw(c.message));
    }
    EXPECT_FALSE(success_shown());
    EXPECT_EQ(files(), (names{"doc.txt"}));
    EXPECT_EQ(default_privkey_name, wxT("empty"));
    EXPECT_EQ(ui.pending(), 0u);
    ui.clear();
  }
  // A session that cannot be re-armed: nothing at all.
  current_privkey = bob;
  ward::session::activity_check_scope refused{[] { return false; }};
  EXPECT_EQ(sign_then_encipher(fields(carol, 3, 6), answer(wxString())),
            sign_encipher_result::stopped);
  EXPECT_TRUE(ui.log().empty());
  EXPECT_EQ(files(), (names{"doc.txt"}));
}

TEST_F(SignEncipher, DeterministicWordsAreAskedAndCut) {
  current_privkey = bob;
  const std::string long_word(101, 'w');
  // The same word signs the same way; a word past 100 characters is cut.
  std::vector<std::string> signatures;
  for (const std::string& word : {std::string(100, 'w'), long_word}) {
    sign_encipher_fields f = fields(bob, 1, 4);
    f.deterministic = true;
    ui.answer_input(wx(word));
    ASSERT_EQ(sign_then_encipher(f, answer(wxString())), sign_encipher_result::enciphered);
    EXPECT_EQ(ui.saw(wxT("Alert! suggested determinate excessively long\n truncating!")),
              word.size() > 100);
    scripted_session s;
    ward::test::temp_dir other;
    write_text(other.file("cipher"), read_text(work.file("cipher")));
    s.field = other.wxfile("cipher");
    s.OnDoDecipher();
    const std::string sig = read_text(other.file("doc.txt.ecsg"));
    signatures.push_back(sig.substr(0, sig.find("Hash:")));
    ui.clear();
  }
  EXPECT_EQ(signatures[0], signatures[1]);
}

// A write failing at each point in turn, then every rename: each run stops
// with a message and no success, and leaves the folder as it was.
TEST_F(SignEncipher, AFailureAtEveryWriteIsReportedAndLeavesNothing) {
  current_privkey = bob;
  const auto planted = plant_fixed_names(wxT("Vorta_lc"));
  int failing = 1;
  for (;; ++failing) {
    ASSERT_LT(failing, 400);
    SCOPED_TRACE(failing);
    int writes = 0;
    ward::write_fault_scope no_fault(-1);
    sign_encipher_result result;
    {
      ward::fault_hook_scope hook{[&](ward::fault_point p) {
        if (p == ward::fault_point::write && ++writes == failing) ward::set_write_fault(0);
      }};
      ui.answer_box(wxOK);  // a failing engine may ask with a box
      result = sign_then_encipher(fields(carol, 3, 2), answer(wxString()));
    }
    ward::set_write_fault(-1);
    if (result == sign_encipher_result::enciphered) break;
    EXPECT_EQ(result, sign_encipher_result::failed);
    EXPECT_FALSE(success_shown());
    EXPECT_FALSE(ui.log().empty());
    names expected = {"doc.txt"};
    for (const auto& e : planted) expected.push_back(e.first);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files(), expected);
    ui.clear();
  }
  EXPECT_GT(failing, 3);  // the signature, the compound, the body and the join failed in turn
  expect_untouched(planted);
  ASSERT_TRUE(ward::remove_file(work.wxfile("cipher")));
  ui.clear();
  {
    ward::rename_fault_scope renames_fail(true);
    ui.answer_box(wxOK);
    EXPECT_EQ(sign_then_encipher(fields(carol, 3, 2), answer(wxString())),
              sign_encipher_result::failed);
  }
  EXPECT_FALSE(success_shown());
  EXPECT_FALSE(ward::file_exists(work.wxfile("cipher")));
  expect_untouched(planted);
  ui.clear();
  // A cap word whose key cannot be made.
  {
    cap_fault_scope word_fails(cap_fault::word_key);
    sign_encipher_fields f = fields(carol, 3, 2);
    f.cap = true;
    EXPECT_EQ(sign_then_encipher(f, answer(wxT("green tea"))), sign_encipher_result::failed);
  }
  EXPECT_TRUE(ui.saw(wxT("Error in cap preparation!\naborting!")));
  EXPECT_FALSE(success_shown());
  // The cap question given up.
  ui.clear();
  {
    sign_encipher_fields f = fields(carol, 3, 2);
    f.cap = true;
    EXPECT_EQ(sign_then_encipher(f, answer(wxT("intrinsic"), 0)), sign_encipher_result::aborted);
  }
  EXPECT_TRUE(ui.saw(wxT("Aborted, do nothing!")));
  EXPECT_FALSE(success_shown());
  EXPECT_FALSE(ward::file_exists(work.wxfile("cipher")));
  expect_untouched(planted);
}

}  // namespace

namespace {

// Cancel at the first, a middle and the last chunk of the signing hash and
// of the body: the folder as it was, an older cipher file byte for byte.
TEST_F(SignEncipher, ACancelledRunLeavesTheFolder) {
  write_text(work.file("doc.txt"), std::string((2u << 20) + 1000, 'd'));
  write_text(work.file("cipher"), "an older cipher file");
  current_privkey = bob;
  const sign_encipher_fields f = fields(carol, 0, 6);
  ward::test::expect_cancel_leaves_folders({"sha256, A_erm_8x",
                                            {work.path()},
                                            [&] { sign_then_encipher(f, answer(wxString())); },
                                            wxT("Aborted, do nothing!"),
                                            {}});
}

}  // namespace
