// Key records, .pell files, look-ups in locked fixture stores.
#include <gtest/gtest.h>

#include <algorithm>

#include <wx/filefn.h>

#include "common/messages.h"
#include "ellkeys/ell_keys.h"
#include "ellkeys/key_session.h"
#include "ellkeys/maintainer.h"
#include "ellkeys/nada_cap.h"
#include "ellkeys_fixture.h"
#include "filecipher/lockfile.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"

using namespace ellkeys_test;
using ward::test::scripted_responder;
using ward::test::temp_dir;

namespace {

// utf8_str returns a temporary buffer, so the bytes are copied into a std::string before it goes
// away at the end of the expression.
std::string utf8(const wxString& s) { return std::string(s.utf8_str().data()); }

// The tests write key records as text into a temporary secrets folder, lock them under sfk and
// then look keys up by id through the session. A private number is protected twice, by its own
// enciphering inside the record and by the lock on the file.
class store_test : public ::testing::Test {
 protected:
  void SetUp() override {
    gui_ready = 1;
    // secrets_dir is global. Without the restore in TearDown, later tests would look for stores in
    // a folder that is gone.
    saved_dir = secrets_dir;
    secrets_dir = dir.wx();
    sfk = number_hex("5a17c0ffee0123456789abcdef00112233445566778899aabbccddeeff102938");
    alice = ell_privkey::generate(dom.p256, wxT("alice-1"), wxT("Alice_A"));
    carol = ell_privkey::generate(dom.s253, wxT("carol-1"), wxT("Carol"));
    bob = ell_privkey::generate(dom.p256, wxT("bob-1"), wxT("Bob"));
  }
  void TearDown() override { secrets_dir = saved_dir; }
  // lonu_encipher works in place, so it runs on a copy. The fixture's own key must keep its clear
  // d for the comparisons after loading.
  std::string dfield(const longnumber& d) {
    longnumber c;
    c.copy_plain(d);
    c.lonu_encipher(sfk, wxT("Nzjab_6_2"));
    return hex_of(c);
  }
  // The records differ in layout on purpose: alice and dave spread over two lines, carol on one,
  // and the reader must take both. Dave has Alice's valid number, so his unknown domain is the
  // only ground for refusal.
  void write_private_store() {
    std::string t = "  ";
    t += "\n id: alice-1  Name: Alice_A DomainName: p256r1\n d: " + dfield(alice.d) + "  \n";
    t += " id: carol-1 Name: Carol DomainName: stretchdom_253 d: " + dfield(carol.d) + " \n";
    t += "\n id: dave-1  Name: Dave DomainName: nonesuch\n d: " + dfield(alice.d) + "  \n";
    ward::test::write_text(dir.file("ell_Keyfile.kyf"), t);
    // ASSERT_TRUE inside a helper leaves only the helper; the calling test goes on and then fails
    // at its first load.
    ASSERT_TRUE(lock_file_legacy(dir.wxfile("ell_Keyfile.kyf"), sfk, wxT("Nzjab_6_2"), 0));
  }
  // The tag here is DomName, while private records use DomainName; the two store formats are not
  // interchangeable.
  std::string pub_record(const std::string& id, const std::string& dn, const ell_point& p) {
    return "id: " + id + "  Name: Holder_of_" + id + " DomName: " + dn + "\nAx: " + hex_of(p.x) +
           " \n Ay: " + hex_of(p.y) + " \n \n";
  }
  void write_public_store() {
    ell_point off = bob.q;
    off.y.increment();
    // Eve has a good point on an unknown domain, and mallory a known domain with a point off the
    // curve. Carol comes last, so finding her shows that unusable records in front do not stop the
    // search.
    std::string t = pub_record("bob-1", "p256r1", bob.q) + pub_record("eve-1", "nonesuch", bob.q) +
                    pub_record("mallory-1", "p256r1", off) +
                    pub_record("carol-1", "stretchdom_253", carol.q);
    ward::test::write_text(dir.file("e_ell_Keyfile.kyf"), t);
    // This lock leaves a file ending in _cph, while the legacy lock of the private store leaves
    // one ending in _c3. Look-ups must handle both.
    ASSERT_TRUE(lock_file(dir.wxfile("e_ell_Keyfile.kyf"), sfk, wxT("A_erm_8x"), 0));
  }
  // No store may stay in clear, and the locked forms stay in place.
  void expect_locked() {
    EXPECT_FALSE(ward::test::exists(dir.file("ell_Keyfile.kyf")));
    EXPECT_FALSE(ward::test::exists(dir.file("e_ell_Keyfile.kyf")));
    EXPECT_TRUE(ward::test::exists(dir.file("ell_Keyfile.kyf_c3")));
    EXPECT_TRUE(ward::test::exists(dir.file("e_ell_Keyfile.kyf_cph")));
  }

  scripted_responder ui;
  seeded_pool pool{11};
  domains dom;
  temp_dir dir;
  wxString saved_dir;
  longnumber sfk;
  // The session holds addresses, so sfk may get its value later, in SetUp. The member must stay
  // below dom and sfk: members are destroyed in reverse order, and the session has to end before
  // what it points to.
  ward::key_session_scope stores_open{{&dom.p256, &dom.list, &sfk}};
  ell_privkey alice, carol, bob;
};

TEST_F(store_test, default_records) {
  ell_pubkey p;
  EXPECT_EQ(p.domain_name, wxT("empty"));
  EXPECT_EQ(p.id, wxT("Trivial"));
  EXPECT_EQ(p.holder, wxT("Do_not_use_this_Trivial_Key"));
  // The default public key is the base point itself, which belongs to the private number 1. That
  // is why it counts as trivial although it is a valid point.
  EXPECT_TRUE(p.q.equals(dom.p256.g));
  EXPECT_FALSE(p.q.neutral);
  EXPECT_TRUE(is_trivial_pubkey(p));
  EXPECT_FALSE(p.assign(nullptr));
  ell_privkey k;
  EXPECT_EQ(k.domain_name, wxT("p256r1"));
  EXPECT_EQ(k.set(carol.d, wxT("stretchdom_253"), wxT("x"), wxT("y")), 1);
  EXPECT_TRUE(k.q.neutral);  // set leaves the point as it was
  ell_privkey small = ell_privkey::ell_privkey_from_int(5, dom.s253, wxT("five"), wxT("F"));
  ell_point g5 = dom.s253.g;
  // g5 starts as one g and four more are added, giving 5g. The first step adds g to itself, so add
  // must also handle doubling.
  for (int i = 0; i < 4; ++i) g5.add(dom.s253.g, dom.s253);
  EXPECT_TRUE(small.q.equals(g5));
}

TEST_F(store_test, check_refuses_unknown_domain_neutral_and_off_curve_points) {
  // One answer is queued for each of the three refusals below; the accepted key opens no box.
  for (int i = 0; i < 3; ++i) ui.answer_box(wxOK);
  ell_pubkey p;
  p.set(bob.q, dom.p256, wxT("bob-1"), wxT("Bob"));
  EXPECT_TRUE(p.check(1));
  p.domain_name = wxT("nonesuch");
  EXPECT_FALSE(p.check(1));
  p.domain_name = wxT("p256r1");
  p.q.y.increment();
  EXPECT_FALSE(p.check(1));
  p.q = ell_point();
  EXPECT_FALSE(p.check(1));
  // The boxes are compared by position, so each refusal must show one box with its own reason, in
  // the order of the checks above.
  const auto boxes = ui.texts("box");
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0], wxT("key domain unknown\n will not accept public key!"));
  EXPECT_EQ(boxes[1], wxT("key is incompatible with own domain\n will not accept key!"));
  EXPECT_EQ(boxes[2], wxT("Public key is neutral elementn\n will not accept key!"));
}

TEST_F(store_test, private_keys_load_by_id_from_the_locked_store) {
  write_private_store();
  // The public store is written too, although only private keys are loaded here, because
  // expect_locked looks for both locked files.
  write_public_store();
  ell_privkey k;
  ASSERT_TRUE(load_privkey_by_id(k, wxT("alice-1")));
  EXPECT_EQ(hex_of(k.d), hex_of(alice.d));
  EXPECT_EQ(k.holder, wxT("Alice_A"));
  EXPECT_EQ(k.domain_name, wxT("p256r1"));
  EXPECT_TRUE(k.q.equals(alice.q));
  EXPECT_TRUE(ui.saw(wxT("new private key accepted.")));
  expect_locked();

  ASSERT_TRUE(load_privkey_by_id(k, wxT("carol-1")));  // recode form
  EXPECT_EQ(hex_of(k.d), hex_of(carol.d));
  EXPECT_EQ(k.domain_name, wxT("stretchdom_253"));
  expect_locked();

  ui.clear();
  EXPECT_FALSE(load_privkey_by_id(k, wxT("dave-1")));
  EXPECT_TRUE(ui.saw(wxT("reject to load key based on unknown domain!\nmust import domain: "
                         "\"nonesuch\" t first!")));
  // "alice" is the beginning of "alice-1", so a prefix comparison would wrongly find a key.
  EXPECT_FALSE(load_privkey_by_id(k, wxT("alice")));  // ids compare whole
  EXPECT_TRUE(ui.saw(wxT("Private Key not found/File read Error!")));
  EXPECT_EQ(k.id, wxT("carol-1"));  // unchanged on failure
  expect_locked();

  // Another secret-file key: the store does not open, nothing stays in clear.
  ui.answer_box(wxOK);  // the locked file does not decipher
  longnumber wrong = number_hex("99");
  // This inner session takes the place of the fixture's for the next look-up, with the same
  // domains but another key number.
  ward::key_session_scope wrong_key({&dom.p256, &dom.list, &wrong});
  EXPECT_FALSE(load_privkey_by_id(k, wxT("alice-1")));
  expect_locked();
}

TEST_F(store_test, public_keys_load_by_id_from_the_locked_store) {
  write_private_store();
  write_public_store();
  ell_pubkey p;
  ASSERT_TRUE(p.load_by_id(wxT("bob-1")));
  EXPECT_TRUE(p.q.equals(bob.q));
  EXPECT_EQ(p.holder, wxT("Holder_of_bob-1"));
  ASSERT_TRUE(p.load_by_id(wxT("carol-1")));
  EXPECT_EQ(p.domain_name, wxT("stretchdom_253"));
  expect_locked();
  // Each id fails for its own reason: unknown domain, point off the curve, no such record. After
  // each one p must still hold Carol's key, and the store must be locked again.
  for (const wchar_t* id : {L"eve-1", L"mallory-1", L"nobody"}) {
    EXPECT_FALSE(p.load_by_id(id)) << wxString(id);
    EXPECT_EQ(p.id, wxT("carol-1"));
    expect_locked();
  }
  EXPECT_TRUE(ui.saw(wxT("key domain unknown")));
  EXPECT_TRUE(ui.saw(wxT("key is incompatible with own domain!?!")));
  EXPECT_TRUE(ui.saw(wxT("Key not found/File read Error!")));
}

TEST_F(store_test, pell_files) {
  // The literal is split after \xb6 because the b that follows is also a hex digit, and unsplit it
  // would be read as part of the escape.
  const std::string good = "ID_of_key: bob-1 \nName_of_Keyholder: B\xc3\xb6" "b \n"
                           "EllipCurve_Domain_Name: p256r1 \nAx: " + hex_of(bob.q.x) +
                           " \nAy: " + hex_of(bob.q.y) + " \n";
  ward::test::write_text(dir.file("bob.pell"), good);
  ell_pubkey p;
  ASSERT_TRUE(read_pubkey_file(p, dir.wxfile("bob.pell")));
  EXPECT_EQ(p.id, wxT("bob-1"));
  EXPECT_EQ(utf8(p.holder), "B\xc3\xb6" "b");
  EXPECT_TRUE(p.q.equals(bob.q));

  auto up = [](std::string t) {
    // The cast is needed since toupper is undefined for negative values, which a plain char can
    // hold.
    for (char& c : t) c = (char)std::toupper((unsigned char)c);
    return t;
  };
  // Only the coordinates are in capitals; the tags keep their spelling, so this tests hex digits
  // and not tag matching.
  const std::string upper = "ID_of_key: bob-1 \nName_of_Keyholder: B \nEllipCurve_Domain_Name: p256r1 "
                            "\nAx: " + up(hex_of(bob.q.x)) + " \nAy: " + up(hex_of(bob.q.y)) + " \n";
  ward::test::write_text(dir.file("upper.pell"), upper);
  ell_pubkey u;
  ASSERT_TRUE(read_pubkey_file(u, dir.wxfile("upper.pell")));
  EXPECT_TRUE(u.q.equals(bob.q));

  // A single blank before the first tag is enough for refusal, so the file must begin with the tag
  // itself.
  ward::test::write_text(dir.file("blank.pell"), " " + good);
  EXPECT_FALSE(read_pubkey_file(u, dir.wxfile("blank.pell")));
  EXPECT_TRUE(ui.saw(wxT("malformed key\ncannot load")));
  // Everything before the Ay tag is kept, so reading fails only at the last field.
  ward::test::write_text(dir.file("cut.pell"), good.substr(0, good.find("Ay:")));
  ell_pubkey c;
  EXPECT_FALSE(read_pubkey_file(c, dir.wxfile("cut.pell")));
  EXPECT_EQ(c.id, wxT("bob-1"));  // fields read so far stay
  EXPECT_FALSE(read_pubkey_file(c, dir.wxfile("none.pell")));
  EXPECT_TRUE(ui.saw(wxT("File not present!")));
  std::string longname = dir.path();
  // Each pass adds 201 characters, so a folder path of 30 grows to 231, 432 and then 633. Names of
  // 200 stay within the usual limit for one component, so the file can exist and the refusal is
  // about path length.
  while (longname.size() < 600) {
    longname += "/" + std::string(200, 'n');
    wxMkdir(wxString::FromUTF8(longname.c_str()));
  }
  longname += "/k.pell";
  ward::test::write_text(longname, good);
  EXPECT_FALSE(read_pubkey_file(c, wxString::FromUTF8(longname.c_str())));
  EXPECT_TRUE(ui.saw(wxT("Filename has excessive length\n will not load key!")));
}

// Before: a .pell of any size was read whole; a domain name that was not
// UTF-8 became an empty name.
TEST_F(store_test, oversized_pell_and_unreadable_domain_names_are_refused) {
  const std::string good = "ID_of_key: bob-1 \nName_of_Keyholder: B \n"
                           "EllipCurve_Domain_Name: p256r1 \nAx: " + hex_of(bob.q.x) +
                           " \nAy: " + hex_of(bob.q.y) + " \n";
  // The record in front is complete and valid, and the added blanks bring the file to over 1 MiB.
  // Only the 16 KiB limit can refuse it.
  ward::test::write_text(dir.file("big.pell"), good + std::string(1 << 20, ' '));
  ell_pubkey k;
  const double ms =
      ward::test::ms_taken([&] { EXPECT_FALSE(read_pubkey_file(k, dir.wxfile("big.pell"))); });
  EXPECT_TRUE(ui.saw(wxT("key file too large\n(over 16 KiB): will not load key!")));
  // Sanitizers slow the code down, so the time limit applies to plain builds only.
  if (!ward::test::sanitizer_build) {
    EXPECT_LT(ms, 10.0);
  }
  std::string bad_name = good;
  // The byte 0xff occurs nowhere in valid UTF-8, so this name cannot be converted and the whole
  // key must be refused.
  bad_name.replace(bad_name.find("p256r1"), 6, "p256\xff");
  ward::test::write_text(dir.file("name.pell"), bad_name);
  ui.clear();
  EXPECT_FALSE(read_pubkey_file(k, dir.wxfile("name.pell")));
  EXPECT_TRUE(ui.saw(wxT("malformed key\ncannot load")));
}

}  // namespace
