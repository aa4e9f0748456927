// The encipher dialog's work: the base cipher choice and its preselection,
// the proposed cipher file name, the recipient taken from the fields as
// shown, the refusals that leave the folder as it was, and the key loads.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>

#include "ellcipher_ops_fixture.h"

namespace {

using namespace ellcipher_ops_test;
using namespace ward::ellcipher;

class Encipher : public ops_fixture {};

TEST(CipherChoice, PositionsLabelsAndThePreselectionTable) {
  const char* ids[] = {"Vorta_l",  "Vorta_lb", "Vorta_lc", "aes",     "threefish",
                       "A_erm_8x", "V_cnt_1c", "V_cnt_1d", "vlightx", "chimera"};
  for (int i = 0; i < cipher_choice_count; ++i)
    EXPECT_EQ(cipher_choice_identifier(i), wxString::FromAscii(ids[i])) << i;
  EXPECT_STREQ(cipher_choice_label(5), "V_cnt_lb (CTR, 2kb, 2pth)");
  EXPECT_STREQ(cipher_choice_label(0), "Vorta_l    (CBC, Bl:1kb 2pth)");
  EXPECT_EQ(cipher_choice_identifier(-1), wxString());
  EXPECT_EQ(cipher_choice_identifier(10), wxString());
  EXPECT_EQ(cipher_choice_label(10), nullptr);
  struct row {
    int32_t def_cip_index;
    int position;
    const char* identifier;
  };
  const row rows[] = {{-1, -1, ""},        {0, 3, "aes"},      {1, 4, "threefish"},
                      {2, 8, "vlightx"},   {3, 5, "A_erm_8x"}, {4, 6, "V_cnt_1c"},
                      {5, 7, "V_cnt_1d"},  {6, 0, "Vorta_l"},  {7, 2, "Vorta_lc"},
                      {8, 9, "chimera"},   {9, -1, ""},        {1000, -1, ""}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.def_cip_index);
    EXPECT_EQ(preselected_cipher(r.def_cip_index), r.position);
    EXPECT_EQ(cipher_choice_identifier(r.position), wxString::FromAscii(r.identifier));
  }
}

TEST_F(Encipher, TheProposedNameHas12To19HexDigitsBesideThePlainFile) {
  struct row {
    unsigned char low, top;  // nine low bytes alike, then the top byte
    std::size_t digits;
  };
  const row rows[] = {{0xab, 0x00, 18}, {0x0c, 0x01, 19}, {0x11, 0x1f, 19}, {0x11, 0x20, 18},
                      {0x11, 0x9a, 15}, {0x11, 0xe0, 12}, {0x11, 0xff, 12}};
  for (const row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.top));
    int drawn = 0;
    ward::random_source_scope pool{[&] { return drawn++ < 9 ? r.low : r.top; }};
    const wxString name = propose_cipher_name(wxT("/data/letters/plan.txt"));
    ASSERT_TRUE(name.StartsWith(wxT("/data/letters/")));
    const std::string digits = utf8(name.Mid(14));
    EXPECT_EQ(digits.size(), r.digits);
    EXPECT_EQ(digits.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The most significant byte first.
    char top[3];
    std::snprintf(top, sizeof top, "%02x", r.top ? r.top : r.low);
    EXPECT_EQ(digits.substr(0, 2), top);
  }
}

// The recipient is what the fields show: their key ID goes into the header,
// their point is enciphered to and keys an intrinsic cap.
TEST_F(Encipher, TheFieldsAsShownAreTheRecipient) {
  for (bool capped : {false, true}) {
    SCOPED_TRACE(capped);
    write_text(work.file("plan.txt"), "meet at noon");
    encipher_fields f = fields_for(bob, wxT("V_cnt_1c"), "plan.txt");
    f.key_id = wxT("edited-id");
    f.ax = wx(hex_of(erik.q.x));
    f.ay = wx(hex_of(erik.q.y));
    f.cap = capped;
    ASSERT_EQ(encipher_from_fields(f, answer(wxT("intrinsic"))), encipher_result::enciphered);
    EXPECT_TRUE(ui.saw(wxT("enciphered")));
    remove(work.file("plan.txt").c_str());
    current_privkey = erik;
    scripted_session s;
    decipher(s);
    EXPECT_EQ(s.hdr_kid, wxT("edited-id"));
    EXPECT_EQ(read_text(work.file("plan.txt")), "meet at noon");
    EXPECT_EQ(files(), (names{"cipher", "plan.txt"}));
    remove(work.file("plan.txt").c_str());
    remove(work.file("cipher").c_str());
    ui.clear();
  }
}

TEST_F(Encipher, RefusalsWriteNothing) {
  write_text(work.file("plan.txt"), "meet at noon");
  ASSERT_EQ(::link(work.file("plan.txt").c_str(), work.file("hardlink").c_str()), 0);
  struct row {
    const char* name;
    std::function<void(encipher_fields&)> edit;
    const char* kind;  // how the refusal is shown
    const char* text;
  };
  const row rows[] = {
      {"no plain file", [](encipher_fields& f) { f.plain_path += wxT(".gone"); }, "message",
       "file to encipher does not exist!\nDo Nothing."},
      {"no base cipher", [](encipher_fields& f) { f.choice = -1; }, "info",
       "No algorithm specified! \nAborting."},
      {"choice out of range", [](encipher_fields& f) { f.choice = 10; }, "info",
       "No algorithm specified! \nAborting."},
      {"no cipher file name", [](encipher_fields& f) { f.cipher_path.clear(); }, "message",
       "No cipher file name given!\nDo Nothing."},
      {"cipher name is the plain file", [&](encipher_fields& f) { f.cipher_path = f.plain_path; },
       "message", "The cipher file name names the file to encipher!\nDo Nothing."},
      {"cipher name is a link to it", [&](encipher_fields& f) { f.cipher_path = work.wxfile("hardlink"); },
       "message", "The cipher file name names the file to encipher!\nDo Nothing."},
      {"unknown domain", [](encipher_fields& f) { f.domain_name = wxT("nowhere"); }, "info",
       "Adressee's Key Domain is not known 8-O\n->Must import proper Domain first!"},
      {"point off the domain", [&](encipher_fields& f) { f.domain_name = s253.name; }, "box",
       "Public key is incompatible with current domain\n will not encipher"},
      {"Ax without hex digits", [](encipher_fields& f) { f.ax = wxT("zz"); }, "box",
       "Public key is incompatible with current domain\n will not encipher"},
      {"key ID with a blank", [](encipher_fields& f) { f.key_id = wxT("bob 1"); }, "message",
       "Recipient key ID or domain name\ncannot be carried in a cipher header!\nwill not encipher"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    encipher_fields f = fields_for(bob, wxT("aes"), "plan.txt");
    r.edit(f);
    ui.clear();
    ui.answer_box(wxOK);
    EXPECT_EQ(encipher_from_fields(f, answer(wxT("intrinsic"))), encipher_result::refused);
    const std::vector<wxString> shown = ui.texts(r.kind);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), wxString::FromUTF8(r.text));
    EXPECT_EQ(files(), (names{"hardlink", "plan.txt"}));
    EXPECT_EQ(read_text(work.file("plan.txt")), "meet at noon");
  }
  // A cancelled cap question: no cipher file at all.
  encipher_fields f = fields_for(bob, wxT("aes"), "plan.txt");
  f.cap = true;
  ui.clear();
  EXPECT_EQ(encipher_from_fields(f, answer(wxString(), 0)), encipher_result::aborted);
  EXPECT_TRUE(ui.saw(wxT("Aborted, do nothing!")));
  EXPECT_EQ(files(), (names{"hardlink", "plan.txt"}));
}

// ---- key loads ----------------------------------------------------------------------

std::string pell(const std::string& id, const std::string& domain, const std::string& ax,
                 const std::string& ay) {
  return "ID_of_key: " + id + "\nName_of_Keyholder: Someone\nEllipCurve_Domain_Name: " + domain +
         "\nAx: " + ax + "\nAy: " + ay + "\n";
}

TEST_F(Encipher, KeyFileLoadsKeepOrRestoreTheRecord) {
  struct row {
    const char* name;
    std::string content;  // empty: no file
    bool loaded;
    const char* kind;  // how the refusal is shown
    const char* shown;
  };
  const std::string cx = hex_of(carol.q.x), cy = hex_of(carol.q.y);
  const row rows[] = {
      {"carol", pell("carol@home", "stretchdom_253", cx, cy), true, nullptr, nullptr},
      {"no file", "", false, "info", "File not present!"},
      {"malformed", "ID_of_key: x\n", false, "message", "malformed key\ncannot load"},
      {"unknown domain", pell("carol@home", "nowhere", cx, cy), false, "message",
       "unknown key domain name!\nwont be able to encipher with this key."},
      {"off its domain", pell("carol@home", "p256r1", cx, cy), false, "box",
       "key is incompatible with current domain\n will not load!\nresetting to last valid key"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    if (!r.content.empty()) write_text(work.file("k.pell"), r.content);
    ell_pubkey record = public_of(bob);
    current_pubkey = public_of(bob);
    ell_domain dom;
    ui.clear();
    ui.answer_box(wxOK);
    EXPECT_EQ(load_key_file(record, dom, work.wxfile("k.pell")), r.loaded);
    const ell_pubkey& expect = r.loaded ? public_of(carol) : public_of(bob);
    EXPECT_EQ(record.id, expect.id);
    EXPECT_EQ(record.domain_name, expect.domain_name);
    EXPECT_TRUE(record.q.equals(expect.q));
    EXPECT_EQ(current_pubkey.id, expect.id);
    if (r.loaded) {
      EXPECT_EQ(dom.name, wxT("stretchdom_253"));
    }
    if (r.shown) {
      EXPECT_EQ(ui.texts(r.kind), (std::vector<wxString>{wxString::FromUTF8(r.shown)}));
    } else {
      EXPECT_TRUE(ui.log().empty());
    }
    remove(work.file("k.pell").c_str());
  }
}

TEST_F(Encipher, AStoreKeyBecomesTheSessionsPublicKey) {
  ell_pubkey k = public_of(carol);
  take_store_key(k);
  EXPECT_EQ(current_pubkey.id, wxT("carol@home"));
  EXPECT_EQ(default_pubkey_name, wxT("carol@home"));
  EXPECT_TRUE(ui.log().empty());
  k.domain_name = wxT("nowhere");
  take_store_key(k);
  EXPECT_EQ(ui.texts("message"),
            (std::vector<wxString>{wxT("key domain not known\nwon't be able to encipher!")}));
  EXPECT_EQ(current_pubkey.domain_name, wxT("nowhere"));
}

TEST_F(Encipher, AMissingDefaultPublicKeyIsReported) {
  current_pubkey = ell_pubkey();
  default_pubkey_name = wxT("nobody");
  ensure_current_pubkey();
  EXPECT_TRUE(ui.saw(wxT("Could not load default public key!")));
  EXPECT_EQ(default_pubkey_name, wxT("empty"));
  // A loaded key stays.
  current_pubkey = public_of(carol);
  ui.clear();
  ensure_current_pubkey();
  EXPECT_TRUE(ui.log().empty());
}

}  // namespace
