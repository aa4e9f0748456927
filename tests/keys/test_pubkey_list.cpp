// The .pell exchange file, the public key list's moves, deletion, export and
// import, and the partner key's filing and import, on a fixture store.
#include <cstdio>
#include <filesystem>

#include "common/files.h"
#include "ellkeys/ell_keys.h"
#include "keys/key_select.h"
#include "keys/partner_key.h"
#include "keys/pell_file.h"
#include "keys/pubkey_list.h"
#include "keys_fixture.h"
#include "session/process_state.h"
#include "support/output_points.h"

using namespace ward::keys;
using namespace keys_test;
using ward::test::read_bytes;

namespace {

// Tests run against locked stores that start empty, with the file chooser and message boxes
// replaced by the scripted log said. The usual path is to file keys, script an answer, call one
// list, export or partner function, then compare its return value, the logged text and the stores.
// The key file gives the order and the name file must follow it, so successful changes are checked
// in both. Refusals are checked by comparing the locked bytes from before and after. Since the
// functions under test also change session globals, those are saved before each test and put back
// afterwards.
class pubkey_list_test : public store_fixture {
 protected:
  // The base fixture goes first, because empty_stores() works on the store it sets up. The globals
  // are saved before any test can change them.
  void SetUp() override {
    store_fixture::SetUp();
    saved_tray = ward::session::key_tray_dir();
    // key_tray_dir() hands out a reference, so this assignment redirects the session itself.
    // ExportReadsBackEqual checks that the chooser then opens in this folder.
    ward::session::key_tray_dir() = tray.wx();
    // Deletion and partner import overwrite the session's current key, so its contents are copied
    // here; without that, one test's key would leak into the next.
    saved_current.assign(ward::session::current_pubkey());
    saved_default = default_pubkey_name;
    empty_stores();
  }
  // Undoes SetUp in reverse: the session globals first, the base fixture last.
  void TearDown() override {
    ward::session::key_tray_dir() = saved_tray;
    ward::session::current_pubkey().assign(saved_current);
    default_pubkey_name = saved_default;
    store_fixture::TearDown();
  }
  // The point is computed from the private number d, so it belongs to dom, and the same d and dom
  // give the same point again. Tests use this to rebuild an expected key instead of keeping the
  // original.
  ell_pubkey key(uint32_t d, const ell_domain& dom, const wxString& id, const wxString& holder) {
    const ell_privkey k = ell_privkey::ell_privkey_from_int(d, dom, id, holder);
    ell_pubkey p;
    p.set(k.q, dom, id, holder);
    return p;
  }
  // Three keys k1, k2, k3 filed in that order.
  void three_keys() {
    // The numbers are d = 11, 12 and 13 with holders Hk1, Hk2 and Hk3. Later tests rebuild these
    // keys, for example k2 as key(12, p256, "k2", "Hk2"), so the numbering must stay in step with
    // them. A failing ASSERT here ends only this helper, not the calling test.
    for (int i = 1; i <= 3; ++i) {
      const wxString id = wxString::Format(wxT("k%d"), i);
      ASSERT_TRUE(append_pubkey_record(key(10 + i, p256, id, wxT("H") + id)));
    }
  }
  // The IDs of the key file, in order, and the name file as it must follow.
  std::string order() {
    // read_pub_store allocates the list and free_pubkey_list releases it, with the same count. A
    // failed read gives "unreadable", which matches no expected order, while an empty key file
    // gives an empty string.
    ell_pubkey** list = nullptr;
    int count = 0;
    std::string ids;
    if (!read_pub_store(list, count)) return "unreadable";
    for (int i = 0; i < count; ++i) ids += (i ? " " : "") + list[i]->id.utf8_string();
    free_pubkey_list(count, list);
    return ids;
  }
  // Splits ids at single blanks and gives each ID the holder "H" + id, so it fits only keys named
  // the way three_keys() names them. "k2 k1" yields the record of k2 with Hk2, then that of k1
  // with Hk1; an empty string yields an empty name file.
  std::string name_file_of(const std::string& ids) {
    std::string names;
    size_t at = 0;
    while (at < ids.size()) {
      size_t end = ids.find(' ', at);
      if (end == std::string::npos) end = ids.size();
      const std::string id = ids.substr(at, end - at);
      names += pub_name_record(id, "H" + id);
      // Steps over the blank. After the last ID, end equals the size, so at lands one past it and
      // the loop stops.
      at = end + 1;
    }
    return names;
  }
  // Both locked files of the public store.
  std::pair<std::vector<unsigned char>, std::vector<unsigned char>> locked() {
    // Raw locked bytes are compared, so a test can show that a refused call changed neither file
    // without having to unlock them.
    return {read_bytes(dir.file("e_ell_knamfile.knf_cph")),
            read_bytes(dir.file("e_ell_Keyfile.kyf_cph"))};
  }
  std::string pell_file_text(const ell_pubkey& k) { return pell_text(k); }

  ward::test::temp_dir tray;  // the .pell files, apart from the store
  wxString saved_tray, saved_default;
  ell_pubkey saved_current;
};

// ---- the .pell file ----

TEST_F(pubkey_list_test, PellGoldenBytes) {
  // The fields are filled by hand and the point lies on no particular curve, since pell_text only
  // formats and does not check. The coordinates show two cases of the hex form: 0x0a0b keeps its
  // leading zero, and zero is a single digit.
  ell_pubkey k;
  k.id = wxT("alice");
  k.holder = wxT("Alice_Lee");
  k.domain_name = wxT("p256r1");
  k.q.x.set_uint(0x0a0b);
  k.q.y.set_uint(0);
  EXPECT_EQ(pell_text(k),
            "ID_of_key: alice \nName_of_Keyholder: Alice_Lee \nEllipCurve_Domain_Name: p256r1 "
            "\nAx: 0a0b \nAy: 0 \n");
  // The workbench's cut to the first characters of each text value.
  EXPECT_EQ(pell_text(k, 3),
            "ID_of_key: ali \nName_of_Keyholder: Ali \nEllipCurve_Domain_Name: p25 \nAx: 0a0b "
            "\nAy: 0 \n");
  k.id = wxString::FromUTF8("J\xc3\xb6rg");
  // The label takes 11 bytes, the name 5 because its second letter is two bytes in UTF-8, and the
  // closing blank 1, which makes 17.
  EXPECT_EQ(pell_text(k).substr(0, 17), "ID_of_key: J\xc3\xb6rg ");
}

TEST_F(pubkey_list_test, ExportReadsBackEqual) {
  // The ID is given as UTF-8 and the holder as a wide character, both with the same non-ASCII
  // letter, so the round trip covers the conversion to the file's bytes and back in both text
  // fields.
  const ell_pubkey k = key(77, s253, wxString::FromUTF8("J\xc3\xb6rg-1"), wxT("J\xf6rg"));
  const wxString path = tray.wxfile("out.pell");
  said.answer_file(path);
  EXPECT_EQ(export_pubkey_file(k, wxT("Name?"), wxT("x.pell")), pell_export::written);
  // The first log entry is the file chooser, with its folder and filter; the result message comes
  // after it.
  EXPECT_EQ(said.log().front().folder, tray.wx());
  EXPECT_EQ(said.log().front().detail, wxT("*.pell"));
  EXPECT_EQ(said.texts("message").back(), wxT("Public key exported to \n\n") + path);
  EXPECT_EQ(ward::test::read_text(path.utf8_string()), pell_text(k));
  ell_pubkey back;
  ASSERT_TRUE(read_pubkey_file(back, path));
  EXPECT_EQ(back.id, k.id);
  EXPECT_EQ(back.holder, k.holder);
  EXPECT_EQ(back.domain_name, k.domain_name);
  EXPECT_TRUE(back.q.equals(k.q));
}

// The .pell export through every fault point of its run, over an older file.
TEST_F(pubkey_list_test, ExportAtEachFaultPointIsWholeOrAsItWas) {
  const ell_pubkey k = key(77, s253, wxT("k-1"), wxT("K"));
  ward::test::output_case c;
  c.folder = tray.path();
  c.target = tray.file("out.pell");
  // Both the older file and the chooser's answer must be in place before write runs: the first is
  // what a failed export has to leave behind, the second supplies the target path.
  c.prepare = [&] {
    ward::test::write_text(c.target, "an older key file");
    said.answer_file(tray.wxfile("out.pell"));
  };
  // Cancelled and failed both count as not written here.
  c.write = [&] {
    return export_pubkey_file(k, wxT("Name?"), wxT("x.pell")) == pell_export::written;
  };
  c.whole = [&](const std::string& t) { return t == pell_text(k); };
  c.ui = &said;
  c.done = wxT("Public key exported to");
  c.name = ".pell export";
  ward::test::drive_output(c);
}

// One limit for writer and reader: a text value of 300 bytes goes out and
// comes back whole, a longer one goes out cut to what the reader takes (on
// a whole character).  Before, the workbench wrote IDs of up to 600
// characters that no reader could read back.
TEST_F(pubkey_list_test, TextValuesAtTheLimitAndOneByteOverReadBack) {
  const std::string oe = "\xc3\xb6";  // two bytes
  // Each row gives the text written and the text expected back. With 299 letters plus the two-byte
  // character the value is 301 bytes; cutting at 300 would split that character, so it goes
  // entirely and 299 remain. With 298 letters it ends exactly at 300 and stays.
  struct row {
    std::string id;
    std::string back;
  } rows[] = {
      {std::string(300, 'i'), std::string(300, 'i')},
      {std::string(301, 'i'), std::string(300, 'i')},
      {std::string(299, 'i') + oe, std::string(299, 'i')},  // the 301st byte is in the o
      {std::string(298, 'i') + oe, std::string(298, 'i') + oe},
  };
  // The row lengths above are written out for this limit, so a change to the constant has to be
  // followed there.
  EXPECT_EQ(pell_text_bytes, 300u);
  for (const row& c : rows) {
    SCOPED_TRACE(c.id.size());
    // The same text serves as ID and holder, so both fields are tried at the limit.
    ell_pubkey k = key(9, p256, wxString::FromUTF8(c.id.c_str()), wxString::FromUTF8(c.id.c_str()));
    ward::test::write_text(tray.file("limit.pell"), pell_text(k));
    ell_pubkey back;
    ASSERT_TRUE(read_pubkey_file(back, tray.wxfile("limit.pell")));
    EXPECT_EQ(back.id.utf8_string(), c.back);
    EXPECT_EQ(back.holder.utf8_string(), c.back);
    EXPECT_TRUE(back.q.equals(k.q));
  }
  // The reader alone refuses a value one byte over.
  ell_pubkey k = key(9, p256, wxT("i"), wxT("h"));
  std::string text = pell_text(k);
  // The first "i " in the text is the ID value with its closing blank. Replacing it in the
  // finished text gets past the writer's own cut, so the reader alone has to refuse the 301 bytes.
  text.replace(text.find("i "), 1, std::string(301, 'i'));
  ward::test::write_text(tray.file("over.pell"), text);
  ell_pubkey back;
  EXPECT_FALSE(read_pubkey_file(back, tray.wxfile("over.pell")));
  EXPECT_TRUE(said.saw(wxT("malformed key\ncannot load")));
}

TEST_F(pubkey_list_test, ReaderTakesUpperCaseAndRefusesALeadingByte) {
  const ell_pubkey k = key(5, p256, wxT("k"), wxT("H"));
  const std::string text = pell_text(k);
  std::string upper = text;
  // Adding 4 skips the keyword and its blank, and the loop stops at the blank that ends the value.
  // Only the hex digits change case, never the keywords.
  for (const char* kw : {"Ax: ", "Ay: "}) {
    size_t at = upper.find(kw) + 4;
    for (; upper[at] != ' '; ++at) upper[at] = static_cast<char>(std::toupper(upper[at]));
  }
  // Without a letter among the digits both texts would be equal and the read below would prove
  // nothing about upper case.
  ASSERT_NE(upper, text);
  ward::test::write_text(tray.file("u.pell"), upper);
  ell_pubkey back;
  ASSERT_TRUE(read_pubkey_file(back, tray.wxfile("u.pell")));
  EXPECT_TRUE(back.q.equals(k.q));
  // A single blank or line feed ahead of the first keyword is enough for a refusal, so the file
  // has to begin with the keyword itself.
  for (const char* lead : {" ", "\n"}) {
    ward::test::write_text(tray.file("l.pell"), lead + text);
    said.clear();
    EXPECT_FALSE(read_pubkey_file(back, tray.wxfile("l.pell"))) << int(lead[0]);
    EXPECT_EQ(said.texts("message").back(), wxT("malformed key\ncannot load"));
  }
}

TEST_F(pubkey_list_test, ExportOutcomes) {
  const ell_pubkey k = key(5, p256, wxT("k"), wxT("H"));
  // A name of 800 characters is written, one of 801 refused.
  std::string deep = tray.path();
  while (deep.size() < 560) deep += "/" + std::string(120, 'd');
  std::filesystem::create_directories(deep);
  // The loop stops with deep between 560 and 680 bytes for a usual temporary folder, which leaves
  // 119 to 239 for the file name after the slash. That stays under the 255 bytes common file
  // systems allow for one name, so the path length alone decides the outcome.
  const std::string at800 = deep + "/" + std::string(800 - deep.size() - 1, 'n');
  ASSERT_EQ(at800.size(), 800u);
  // An empty path stands for a chooser closed without a choice. The last row's missing folder is
  // reported and not created.
  const struct {
    std::string path;
    pell_export outcome;
    const char* kind;
    wxString text;
  } rows[] = {
      {"", pell_export::cancelled, "message", wxT("cancelled\naborting.")},
      {at800, pell_export::written, "message",
       wxT("Public key exported to \n\n") + wxString::FromUTF8(at800)},
      {at800 + "x", pell_export::failed, "message",
       wxT("more than 800 byte Filename! Are you nuts?\naborting.")},
      {tray.file("no/such/k.pell"), pell_export::failed, "info",
       wxT("Error!\nCannot open file in selected directory\nPlease check if directory "
           "exists!\nexpected: ") +
           tray.wxfile("no/such/k.pell") + wxT("\naborting!")},
  };
  for (const auto& r : rows) {
    said.clear();
    said.answer_file(wxString::FromUTF8(r.path));
    EXPECT_EQ(export_pubkey_file(k, wxT("Name?"), wxT("k.pell")), r.outcome) << r.path;
    EXPECT_EQ(said.texts(r.kind).back(), r.text) << r.path;
    // Only the written outcome may leave a file at the path; a cancelled or failed export must
    // not.
    EXPECT_EQ(ward::test::exists(r.path), r.outcome == pell_export::written) << r.path;
  }
  EXPECT_EQ(ward::test::read_text(at800), pell_text(k));
}

// ---- the list's moves ----

TEST_F(pubkey_list_test, FourMovesAtFirstMiddleAndLast) {
  // Top and bottom shift the keys in between and keep their order: k3 to the top gives k3 k1 k2,
  // whereas one step up gives k1 k3 k2. For the middle key both kinds of move give the same
  // result.
  const struct {
    key_move move;
    const char* id;
    const char* after;  // null: refused with the message
    const char* message;
  } rows[] = {
      {key_move::up, "k1", nullptr, "Already on top\ndo nothing"},
      {key_move::up, "k2", "k2 k1 k3", nullptr},
      {key_move::up, "k3", "k1 k3 k2", nullptr},
      {key_move::down, "k1", "k2 k1 k3", nullptr},
      {key_move::down, "k2", "k1 k3 k2", nullptr},
      {key_move::down, "k3", nullptr, "Already on bottom\ndo nothing"},
      {key_move::top, "k1", nullptr, "Already on top\ndo nothing"},
      {key_move::top, "k2", "k2 k1 k3", nullptr},
      {key_move::top, "k3", "k3 k1 k2", nullptr},
      {key_move::bottom, "k1", "k2 k3 k1", nullptr},
      {key_move::bottom, "k2", "k1 k3 k2", nullptr},
      {key_move::bottom, "k3", nullptr, "Already on bottom\ndo nothing"},
      {key_move::up, "zz", nullptr, "Error, Name not found???"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.id) + " move " + std::to_string(static_cast<int>(r.move)));
    // A successful move changes the order, so every row files the three keys anew.
    empty_stores();
    three_keys();
    const auto before = locked();
    said.clear();
    EXPECT_EQ(move_pubkey(wxString::FromUTF8(r.id), r.move), r.after != nullptr);
    if (r.after) {
      EXPECT_EQ(order(), r.after);
      // The name file must have moved along with the key file, record for record.
      EXPECT_EQ(plain(pub_name_store()), name_file_of(r.after));
      EXPECT_TRUE(said.log().empty());
    } else {
      // The whole vector is compared, so exactly one info message is allowed.
      EXPECT_EQ(said.texts("info"), std::vector<wxString>{wxString::FromUTF8(r.message)});
      EXPECT_EQ(locked(), before);
    }
    expect_no_plain_store();
  }
}

TEST_F(pubkey_list_test, MovesOnOneKeyAndOnEqualIds) {
  ASSERT_TRUE(append_pubkey_record(key(11, p256, wxT("k1"), wxT("Hk1"))));
  const auto one = locked();
  // With a single key all four moves are refused silently, unlike the "Already on top" and
  // "Already on bottom" messages that the table above expects with three keys.
  for (key_move m : {key_move::up, key_move::down, key_move::top, key_move::bottom})
    EXPECT_FALSE(move_pubkey(wxT("k1"), m));
  EXPECT_TRUE(said.log().empty());
  EXPECT_EQ(locked(), one);

  // Two records of one ID: the first moves.  A name file out of step with
  // the key file is written anew from the key file's records.
  const ell_pubkey a = key(21, p256, wxT("dup"), wxT("First"));
  const ell_pubkey b = key(22, p256, wxT("dup"), wxT("Second"));
  const ell_pubkey c = key(23, p256, wxT("c"), wxT("C"));
  // The records are built as text and put straight into the store, without append_pubkey_record.
  // Their order is c, dup of First, dup of Second.
  std::string keys;
  for (const ell_pubkey* k : {&c, &a, &b})
    keys += pub_key_record(k->id.utf8_string(), k->holder.utf8_string(), "p256r1",
                           hex_of(k->q.x), hex_of(k->q.y));
  put(pub_key_store(), keys);
  // This name file holds an ID the key file lacks and has no entry for dup, so patching its rows
  // could not give the expected result.
  put(pub_name_store(), pub_name_record("stale", "S") + pub_name_record("c", "C"));
  // The first match, at index 1, goes to the front and the other dup stays last, giving First, C,
  // Second.
  ASSERT_TRUE(move_pubkey(wxT("dup"), key_move::top));
  EXPECT_EQ(plain(pub_name_store()), pub_name_record("dup", "First") + pub_name_record("c", "C") +
                                         pub_name_record("dup", "Second"));
}

// ---- deletion and export by ID ----

TEST_F(pubkey_list_test, DeleteByIdWithAnOutOfStepNameFile) {
  three_keys();
  // The name file lists the keys in another order and one that is gone.
  put(pub_name_store(), name_file_of("k3 gone k1 k2"));
  // k2 is the fourth row of the name file but the second of the key file, so the key has to be
  // found by its ID, not by a row number taken from the names. The rewritten name file also loses
  // the entry that had no key.
  ASSERT_TRUE(delete_pubkey(wxT("k2")));
  EXPECT_EQ(order(), "k1 k3");
  EXPECT_EQ(plain(pub_name_store()), name_file_of("k1 k3"));
  const auto before = locked();
  said.clear();
  EXPECT_FALSE(delete_pubkey(wxT("gone")));
  EXPECT_EQ(said.texts("info"), std::vector<wxString>{wxT("Error, Name not found???")});
  EXPECT_EQ(locked(), before);
  expect_no_plain_store();
}

TEST_F(pubkey_list_test, DeletingTheCurrentKey) {
  three_keys();
  ell_pubkey& current = ward::session::current_pubkey();
  // Built with d = 11, this is the same key that three_keys() filed as k1. current is a reference,
  // so the checks below see what deletion does to the session.
  current.assign(key(11, p256, wxT("k1"), wxT("Hk1")));
  default_pubkey_name = wxT("k1");
  ASSERT_TRUE(delete_pubkey(wxT("k1")));
  EXPECT_EQ(current.id, wxT("k2"));  // the first key left, not the deleted one
  EXPECT_TRUE(current.q.equals(key(12, p256, wxT("k2"), wxT("Hk2")).q));
  EXPECT_EQ(default_pubkey_name, wxT("empty"));

  default_pubkey_name = wxT("k3");
  // The current key is k2 by now, so it is replaced again, this time by k3. The default name is
  // reset only when it names the deleted key.
  ASSERT_TRUE(delete_pubkey(wxT("k2")));
  EXPECT_EQ(current.id, wxT("k3"));
  EXPECT_EQ(default_pubkey_name, wxT("k3"));  // names a key that is still there
  said.clear();
  // No key is left to take over, so the current key becomes the one named Trivial and the default
  // name goes back to "empty", with a warning.
  ASSERT_TRUE(delete_pubkey(wxT("k3")));
  EXPECT_EQ(said.texts("message"), std::vector<wxString>{wxT("warning messed up default key :-/")});
  EXPECT_EQ(current.id, wxT("Trivial"));
  EXPECT_EQ(default_pubkey_name, wxT("empty"));
  EXPECT_EQ(order(), "");
  EXPECT_EQ(plain(pub_name_store()), "");
}

TEST_F(pubkey_list_test, ExportLeavesTheLockedFilesByteIdentical) {
  three_keys();
  const auto before = locked();
  const wxString path = tray.wxfile("k2.pell");
  said.answer_file(path);
  ASSERT_TRUE(export_stored_pubkey(wxT("k2")));
  EXPECT_EQ(ward::test::read_text(path.utf8_string()), pell_text(key(12, p256, wxT("k2"), wxT("Hk2"))));
  EXPECT_EQ(said.log().front().text, wxT("Filename for export, please leave \".pell\" extension."));
  // An empty answer is a cancelled chooser, and export_stored_pubkey reports that as false.
  said.answer_file(wxString());
  EXPECT_FALSE(export_stored_pubkey(wxT("k3")));
  said.clear();
  EXPECT_FALSE(export_stored_pubkey(wxT("zz")));  // no chooser opens
  EXPECT_EQ(said.texts("info"), std::vector<wxString>{wxT("Error, Name not found???")});
  // Covers all three calls above: the export that succeeded, the cancelled one and the unknown ID.
  EXPECT_EQ(locked(), before);
  expect_no_plain_store();
}

// ---- import from a .pell file ----

TEST_F(pubkey_list_test, ImportRefusalsAppendNothing) {
  three_keys();
  // Files own-1 as a private key's ID, which the own.pell row needs for its refusal.
  put(priv_name_store(), priv_name_append("own-1", "Me"));
  // Writes one .pell file into the tray and returns its path. A non-empty edit replaces the whole
  // text rather than changing part of it.
  auto pell = [&](const std::string& name, ell_pubkey k, const std::string& edit = "") {
    std::string t = pell_text(k);
    if (!edit.empty()) t = edit;
    ward::test::write_text(tray.file(name), t);
    return tray.wxfile(name);
  };
  ell_pubkey off = key(31, p256, wxT("off"), wxT("O"));
  // Adding one to x alone takes the point off its curve while the domain name stays a known one.
  off.q.x.increment();
  ell_pubkey unknown = key(32, p256, wxT("unk"), wxT("U"));
  // The name is changed after the key was made, so the coordinates are sound and only the domain
  // lookup can fail.
  unknown.domain_name = wxT("nonesuch");
  // Each row trips one check. k2.pell carries the stored key's own number but another holder, and
  // the ID alone gets it refused. The 250-byte ID in long.pell passes the .pell reader, which
  // takes 300 bytes, and fails only at the store's limit of 200.
  const struct {
    wxString path;
    const char* kind;
    wxString text;
  } rows[] = {
      {wxString(), "box", wxT("importfile doesn't exist!\nDo nothing!")},
      {tray.wxfile("absent.pell"), "box", wxT("importfile doesn't exist!\nDo nothing!")},
      {pell("bad.pell", off, "ID_of_key: x \n"), "box", wxT("invalid importfile\nDo nothing!")},
      {pell("unk.pell", unknown), "box", wxT("claimed key domain is not known\n will not load!")},
      {pell("off.pell", off), "box", wxT("key is incompatible with claimed domain\n will not load!")},
      {pell("k2.pell", key(12, p256, wxT("k2"), wxT("Other"))), "info",
       wxT("k2\nThis key ID is already in use for a Public Key\n Please use other ID!")},
      {pell("own.pell", key(33, p256, wxT("own-1"), wxT("Me"))), "message",
       wxT("own-1\nThis key ID is already used for a Private Key\nIf this is the corresponding "
           "Public Part-> derive in \"make new key\" dialog\nElse use other ID!\n Nothing done "
           "here!")},
      {pell("long.pell", key(34, p256, wxString(250, wxT('i')), wxT("L"))), "message",
       wxT("Key ID, holder name and domain name must each be\n1 to 200 bytes long, without "
           "tabs or line breaks.\nNot stored!")},
  };
  // Taken once for all rows, so a record slipping in at one row would also fail the rows after it.
  const auto before = locked();
  for (const auto& r : rows) {
    said.clear();
    said.answer_box(wxOK);
    EXPECT_FALSE(import_pubkey_file_to_store(r.path)) << r.text;
    const auto t = said.texts(r.kind);
    // back() on an empty vector is undefined, so a missing message has to end the test here.
    ASSERT_FALSE(t.empty()) << r.text;
    EXPECT_EQ(t.back(), r.text);
    EXPECT_EQ(locked(), before) << r.text;
  }
  expect_no_plain_store();

  // A good file appears as the last row.
  said.clear();
  ASSERT_TRUE(import_pubkey_file_to_store(pell("new.pell", key(35, s253, wxT("new"), wxT("N")))));
  wxArrayString lines, ids;
  list_key_names(pub_name_store(), 500, lines, ids);
  // Three keys from three_keys() and the new one; own-1 is in the private store and does not
  // count.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines.back(), wxT("new  N"));
  EXPECT_EQ(order(), "k1 k2 k3 new");
}

// ---- the partner key ----

TEST_F(pubkey_list_test, PartnerSaveAppendsExactlyTheRecords) {
  const ell_pubkey k = key(41, p256, wxT("pk-1"), wxT("Pat"));
  const std::string ax = hex_of(k.q.x), ay = hex_of(k.q.y);
  ell_pubkey& current = ward::session::current_pubkey();
  // A copy rather than a reference, to show at the end that saving a partner key fills working and
  // leaves the session's current key alone.
  const wxString current_id = current.id;
  ell_pubkey working;
  // A blank inside a coordinate field is skipped by the parser.
  const wxString ax_field = wxString::FromUTF8(ax.substr(0, 10) + " " + ax.substr(10));
  // The holder is entered with a blank and stored as Pat_Lee, because in the record a blank
  // separates the name from the next label. The split Ax field is stored as one unbroken run of
  // digits.
  ASSERT_TRUE(save_partner_key(working, wxT("pk-1"), wxT("Pat Lee"), wxT("p256r1"), ax_field,
                               wxString::FromUTF8(ay)));
  EXPECT_EQ(said.texts("info").back(), wxT("public key saved to \nprotected internal storage!"));
  EXPECT_EQ(plain(pub_name_store()), "  id: pk-1  Name: Pat_Lee  \n");
  EXPECT_EQ(plain(pub_key_store()),
            "  id: pk-1  Name: Pat_Lee DomName: p256r1\nAx: " + ax + " \n Ay: " + ay + " \n \n");
  EXPECT_EQ(working.holder, wxT("Pat_Lee"));
  EXPECT_EQ(current.id, current_id);
  expect_no_plain_store();
}

TEST_F(pubkey_list_test, PartnerSaveRefusalsWriteNothing) {
  ASSERT_TRUE(append_pubkey_record(key(41, p256, wxT("taken"), wxT("T"))));
  put(priv_name_store(), priv_name_append("own-1", "Me"));
  const ell_pubkey k = key(42, p256, wxT("new"), wxT("N"));
  const wxString ax = wxString::FromUTF8(hex_of(k.q.x)), ay = wxString::FromUTF8(hex_of(k.q.y));
  // "1f 2a" parses as hex but gives no point of the curve with this y, so it fails later than "zz"
  // and the empty field, which stop at the parser with messages of their own. A null text marks
  // the long private-key message, of which only the beginning is compared.
  const struct {
    const char* id;
    wxString ax;
    const char* kind;
    const char* text;
  } rows[] = {
      {"new", wxT("1f 2a"), "message", "invalid public key"},
      {"new", wxT("zz"), "info", "no hex in string"},
      {"new", wxString(), "info", "empty string"},
      {"taken", ax, "info", "taken\nThis key ID is already in use for a Public Key\n Please use other ID!"},
      {"own-1", ax, "message", nullptr},
  };
  const auto before = locked();
  for (const auto& r : rows) {
    said.clear();
    said.answer_box(wxOK);
    ell_pubkey working;
    EXPECT_FALSE(save_partner_key(working, wxString::FromUTF8(r.id), wxT("N"), wxT("p256r1"),
                                  r.ax, ay))
        << r.id;
    if (r.text) {
      EXPECT_EQ(said.texts(r.kind).back(), wxString::FromUTF8(r.text));
    } else {
      EXPECT_TRUE(said.texts(r.kind).back().StartsWith(wxT("own-1\nThis key ID is already used")));
      // This message is also a timed one, logged with 20 seconds.
      EXPECT_EQ(said.log().back().seconds, 20);
    }
    EXPECT_EQ(locked(), before) << r.id;
  }
  // The parser took the hex digits of "1f 2a".
  ell_pubkey working;
  said.answer_box(wxOK);
  // The result is not looked at, since the first row already covers the refusal. What counts is
  // that working holds the parsed x even though nothing was stored.
  save_partner_key(working, wxT("new"), wxT("N"), wxT("p256r1"), wxT("1f 2a"), ay);
  EXPECT_EQ(hex_of(working.q.x), "1f2a");

  // A tampered key file: refused without a question, left as it was.
  const std::string kf = dir.file("e_ell_Keyfile.kyf_cph");
  auto damaged = read_bytes(kf);
  // Flips a single bit in the middle of the locked key file.
  damaged[damaged.size() / 2] ^= 4;
  ward::test::write_bytes(kf, damaged);
  const auto names = read_bytes(dir.file("e_ell_knamfile.knf_cph"));
  said.clear();
  // The coordinates are valid and the ID is free this time, so the damaged file is the only reason
  // left to refuse.
  EXPECT_FALSE(save_partner_key(working, wxT("new"), wxT("N"), wxT("p256r1"), ax, ay));
  EXPECT_TRUE(said.texts("ask").empty());
  EXPECT_EQ(read_bytes(kf), damaged);
  EXPECT_EQ(read_bytes(dir.file("e_ell_knamfile.knf_cph")), names);
}

TEST_F(pubkey_list_test, PartnerImport) {
  ell_pubkey& current = ward::session::current_pubkey();
  const ell_pubkey before = key(51, p256, wxT("before"), wxT("B"));
  // Both the session key and the working key start as the same known key, so a refused import can
  // be seen to leave, or put back, both.
  current.assign(before);
  ell_pubkey working;
  working.assign(before);
  ell_pubkey off = key(52, p256, wxT("off"), wxT("O"));
  off.q.y.increment();
  ell_pubkey unknown = key(53, p256, wxT("unk"), wxT("U"));
  unknown.domain_name = wxT("nonesuch");
  ward::test::write_text(tray.file("off.pell"), pell_text(off));
  ward::test::write_text(tray.file("unk.pell"), pell_text(unknown));
  // Only one of the five lines of a .pell file, so the reader has to reject it.
  ward::test::write_text(tray.file("bad.pell"), "Ax: 1 \n");
  // An empty path gets the same text as a malformed file here, whereas import_pubkey_file_to_store
  // reports that the file doesn't exist.
  const struct {
    wxString path;
    const char* kind;
    const char* text;
  } rows[] = {
      {tray.wxfile("bad.pell"), "info", "malformed key\n aborting key_load!"},
      {wxString(), "info", "malformed key\n aborting key_load!"},
      {tray.wxfile("unk.pell"), "box",
       "claimed key domain is not known\n will not load!\nresetting to last key"},
      {tray.wxfile("off.pell"), "box",
       "key is incompatible with claimed domain\n will not load!\nresetting to last key"},
  };
  for (const auto& r : rows) {
    said.clear();
    said.answer_box(wxOK);
    EXPECT_FALSE(import_partner_key(working, r.path)) << r.text;
    EXPECT_EQ(said.texts(r.kind).back(), wxString::FromUTF8(r.text));
    for (const ell_pubkey* k : {&working, &current}) {
      EXPECT_EQ(k->id, wxT("before"));
      EXPECT_TRUE(k->q.equals(before.q));
    }
  }
  const ell_pubkey good = key(54, s253, wxT("good"), wxT("G"));
  ward::test::write_text(tray.file("good.pell"), pell_text(good));
  const auto stores = locked();
  // A good import sets both the working key and the session's current key.
  ASSERT_TRUE(import_partner_key(working, tray.wxfile("good.pell")));
  EXPECT_EQ(working.id, wxT("good"));
  EXPECT_EQ(current.domain_name, wxT("stretchdom_253"));
  EXPECT_TRUE(current.q.equals(good.q));
  EXPECT_EQ(locked(), stores);  // the import files nothing
}

}  // namespace
