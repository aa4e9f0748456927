// Recoding every secret file from key A to key B: all stores move, the
// private numbers keep their values, the domain list's MAC follows, and any
// failure leaves every file byte for byte under A.
#include <sys/stat.h>

#include "common/text_scan.h"
#include "keys/recode_fixture.h"
#include "keys/recode.h"

using namespace session_test;
using ward::session::pending_file;
using ward::session::recode_report;

namespace {

using recode_test = recode_fixture;

// The d of every private record, by id, under the key in force.
std::map<std::string, std::string> private_numbers(const std::string& text,
                                                   const longnumber& key) {
  std::map<std::string, std::string> m;
  ward::text_scan sc(text);
  const auto rule = ward::overlong::leave_standing;
  std::string id, name, dom, d;
  while (sc.field("id:", 200, rule, id) && sc.field("Name:", 200, rule, name) &&
         sc.field("DomainName:", 200, rule, dom) && sc.field("d:", 400, rule, d)) {
    longnumber v;
    EXPECT_TRUE(ward::keys::read_d_field(d, key, v));
    std::wstring h;
    v.to_hex(h, 0);
    m[id] = std::string(h.begin(), h.end());
  }
  return m;
}

TEST_F(recode_test, EveryStoreMovesFromAToB) {
  full_stores();
  const std::string names = plain(ward::keys::priv_name_store());
  const std::string pnames = plain(ward::keys::pub_name_store());
  const std::string pkeys = plain(ward::keys::pub_key_store());
  const auto numbers = private_numbers(plain(ward::keys::priv_key_store()), a);
  ASSERT_EQ(numbers.size(), 2u);

  recode_report rep;
  ASSERT_TRUE(recode_secret_files(b, a, {}, &rep));
  EXPECT_EQ(rep.converted, 2);
  EXPECT_TRUE(rep.mac_renewed);
  EXPECT_TRUE(said.saw(wxT("Converted 2 private keys")));
  EXPECT_EQ(alerts, 0);

  use_key(b);
  EXPECT_EQ(plain(ward::keys::priv_name_store()), names);
  EXPECT_EQ(plain(ward::keys::pub_name_store()), pnames);
  EXPECT_EQ(plain(ward::keys::pub_key_store()), pkeys);
  const std::string keys_b = plain(ward::keys::priv_key_store());
  EXPECT_EQ(private_numbers(keys_b, b), numbers);
  // One record per line in the recoding's form.
  EXPECT_EQ(keys_b.find(" id: Priv-0 Name: Ann_Lee DomainName: p256r1 d: "), 0u);
  EXPECT_TRUE(check_mac_file(b, els(), els() + wxT(".mac"), 1));
  EXPECT_FALSE(check_mac_file(a, els(), els() + wxT(".mac"), 1));
  ell_privkey loaded;
  EXPECT_TRUE(load_privkey_by_id(loaded, wxT("Priv-1")));

  // Under A nothing unlocks any more.
  use_key(a);
  EXPECT_EQ(plain(ward::keys::priv_name_store()), "");
  EXPECT_EQ(plain(ward::keys::pub_key_store()), "");
  // No working folder and no plain store is left behind.
  for (const std::string& n : ward::test::list_dir(dir.path()))
    EXPECT_TRUE(n == "ellipse_list.els" || n == "ellipse_list.els.mac" ||
                n.compare(n.size() - 3, 3, "_c3") == 0 || n.compare(n.size() - 4, 4, "_cph") == 0)
        << n;
}

TEST_F(recode_test, BlankStoresConvertWithCountZero) {
  blank_stores(a);
  recode_report rep;
  // Was "could not convert any private Key": an empty store is no failure.
  ASSERT_TRUE(recode_secret_files(b, a, {}, &rep));
  EXPECT_EQ(rep.converted, 0);
  EXPECT_FALSE(said.saw(wxT("could not convert any private Key")));
  EXPECT_TRUE(said.saw(wxT("Converted 0 private keys")));
  EXPECT_TRUE(said.saw(wxT("Ellipse list not found.")));
  // Every store left the legacy form for the container.
  for (const char* n : {"ell_knamfile.knf", "ell_Keyfile.kyf", "e_ell_knamfile.knf",
                        "e_ell_Keyfile.kyf"}) {
    EXPECT_FALSE(ward::test::exists(dir.file(std::string(n) + "_c3"))) << n;
    EXPECT_TRUE(ward::test::exists(dir.file(std::string(n) + "_cph"))) << n;
  }
  use_key(b);
  EXPECT_EQ(plain(ward::keys::pub_key_store()), "  ");
  EXPECT_EQ(plain(ward::keys::priv_key_store()), "");
}

TEST_F(recode_test, SameKeyKeepsEveryNumber) {
  full_stores();
  const auto numbers = private_numbers(plain(ward::keys::priv_key_store()), a);
  ASSERT_TRUE(recode_secret_files(a, a));
  EXPECT_EQ(private_numbers(plain(ward::keys::priv_key_store()), a), numbers);
  EXPECT_TRUE(check_mac_file(a, els(), els() + wxT(".mac"), 1));
}

TEST_F(recode_test, SessionFilesCommitWithTheStores) {
  blank_stores(a);
  ward::test::write_text(dir.file("old_salts.txt"), "\n salt:01 \n");
  ward::test::write_text(dir.file("salt.txt"), " salt:01 \n stretchfactor: 1 \n");
  std::vector<pending_file> with = {
      {dir.wxfile("salt.txt"), " salt:02 \n stretchfactor: 3 \n"},
      {dir.wxfile("old_salts.txt"), "\n salt:02 \n", true},
      {dir.wxfile("paphr_hash.vort"), std::string("\x01\x02\0\0\0\0", 6)}};
  ASSERT_TRUE(recode_secret_files(b, a, with));
  EXPECT_EQ(ward::test::read_text(dir.file("salt.txt")), " salt:02 \n stretchfactor: 3 \n");
  EXPECT_EQ(ward::test::read_text(dir.file("old_salts.txt")), "\n salt:01 \n\n salt:02 \n");
  EXPECT_EQ(ward::test::read_text(dir.file("paphr_hash.vort")), std::string("\x01\x02\0\0\0\0", 6));
}

// ---- the domain list when neither its MAC nor its signature holds ----

TEST_F(recode_test, DomainListAlertAnswers) {
  const struct {
    int answer;
    bool signed_list, mac_renewed, minilist, not_implemented;
  } rows[] = {
      {ward::dom_mac_accept, false, true, false, false},
      {ward::dom_mac_check_all, false, false, false, true},
      {ward::dom_mac_minilist, false, false, true, false},
      {-1, false, false, true, false},  // the close box
      {-1, true, true, false, false},   // the maintainer signature holds: no alert
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.answer);
    ward::test::temp_dir fresh;
    secrets_dir = fresh.wx();
    use_key(a);
    blank_stores(a);
    ell_domain s253;
    s253.set_stretchdom_253();
    ellipse_list l;
    l.add(s253, 0);
    const wxString path = fresh.wxfile("ellipse_list.els");
    ASSERT_EQ(l.write_file(path), 1);
    ward::test::write_text(fresh.file("ellipse_list.els.mac"), "MAC: 00 \nh_algo: sha4 \nc_algo: Qespi_y7 \n");
    const std::string list_bytes = ward::test::read_text(fresh.file("ellipse_list.els"));
    const std::string mac_bytes = ward::test::read_text(fresh.file("ellipse_list.els.mac"));
    ward::domain_signature_check_scope signed_or_not(
        [&](const wxString& p) { return r.signed_list && p == path; });
    alert_answer = r.answer;
    alerts = 0;
    said.clear();
    ward::session::domain_list().clear();
    ward::session::domain_list().add(s253, 0);
    ell_domain holmer;
    holmer.set_holmer_768_1();
    ward::session::domain_list().add(holmer, 0);

    recode_report rep;
    ASSERT_TRUE(recode_secret_files(b, a, {}, &rep));
    EXPECT_EQ(alerts, r.signed_list ? 0 : 1);
    EXPECT_EQ(rep.mac_renewed, r.mac_renewed);
    EXPECT_EQ(check_mac_file(b, path, path + wxT(".mac"), 1), r.mac_renewed);
    if (!r.mac_renewed) {
      EXPECT_EQ(ward::test::read_text(fresh.file("ellipse_list.els.mac")), mac_bytes);
    }
    EXPECT_EQ(ward::test::read_text(fresh.file("ellipse_list.els")), list_bytes);
    EXPECT_EQ(said.saw(wxT("not implemented yet")), r.not_implemented);
    EXPECT_EQ(rep.minilist, r.minilist);
    const ellipse_list& s = ward::session::domain_list();
    if (r.minilist) {
      ASSERT_EQ(s.size(), 2);
      EXPECT_EQ(s.at(0).name, wxT("p256r1"));
      EXPECT_EQ(s.at(1).name, wxT("stretchdom_253"));
    } else {
      EXPECT_EQ(s.size(), 2);
      EXPECT_TRUE(s.contains(wxT("holmer_768_1")));
    }
    secrets_dir = dir.wx();
  }
}

// ---- failures: false, and every file as it was ----

class recode_failure : public recode_fixture {
 protected:
  void SetUp() override {
    recode_fixture::SetUp();
    full_stores();
    ward::test::write_text(dir.file("salt.txt"), " salt:01 \n stretchfactor: 1 \n");
    ward::test::write_text(dir.file("paphr_hash.vort"), std::string("\x05\x06\0\0\0\0", 6));
    ward::test::write_text(dir.file("old_salts.txt"), "\n salt:01 \n");
    with = {{dir.wxfile("salt.txt"), " salt:02 \n stretchfactor: 1 \n"},
            {dir.wxfile("old_salts.txt"), "\n salt:02 \n", true},
            {dir.wxfile("paphr_hash.vort"), std::string("\x07\x08\0\0\0\0", 6)}};
  }
  // Recoding fails (every rename too, when asked) and the folder is what it
  // was before.
  void expect_refused(bool renames_fail = false) {
    const auto before = snapshot(dir);
    {
      ward::rename_fault_scope renames(renames_fail);
      EXPECT_FALSE(recode_secret_files(b, a, with));
    }
    EXPECT_EQ(snapshot(dir), before);
    // Still everything under A.
    EXPECT_NE(plain(ward::keys::pub_key_store()), "");
  }
  // The store's locked file replaced by the same plain text locked under c.
  void relock_under(const ward::keys::store_file& f, const longnumber& c) {
    const std::string text = plain(f);
    use_key(c);
    ASSERT_TRUE(f.write(text));
    use_key(a);
  }
  std::vector<pending_file> with;
};

TEST_F(recode_failure, StoreThatDoesNotUnlock) {
  const longnumber c = key_of(3);
  const ward::keys::store_file stores[] = {ward::keys::priv_name_store(), ward::keys::priv_key_store(),
                                           ward::keys::pub_name_store(), ward::keys::pub_key_store()};
  for (const auto& f : stores) {
    SCOPED_TRACE(std::string(f.path().utf8_str()));
    const std::string locked = ward::test::read_text(std::string(f.locked_path().utf8_str()));
    relock_under(f, c);
    const auto before = snapshot(dir);
    EXPECT_FALSE(recode_secret_files(b, a, with));
    EXPECT_EQ(snapshot(dir), before);
    ward::test::write_text(std::string(f.locked_path().utf8_str()), locked);
  }
}

// Before: the recoding asked whether to decipher a public key file whose
// integrity check failed, and went on with whatever it gave.
TEST_F(recode_failure, DamagedContainerIsRefusedWithoutAsking) {
  for (const auto& f : {ward::keys::priv_name_store(), ward::keys::priv_key_store(),
                        ward::keys::pub_name_store(), ward::keys::pub_key_store()}) {
    SCOPED_TRACE(std::string(f.path().utf8_str()));
    const std::string p(f.locked_path().utf8_str());
    auto bytes = ward::test::read_bytes(p);
    ASSERT_FALSE(bytes.empty());
    bytes[bytes.size() - 2] ^= 0x10;
    ward::test::write_bytes(p, bytes);
    said.clear();
    const auto before = snapshot(dir);
    EXPECT_FALSE(recode_secret_files(b, a, with));
    EXPECT_EQ(snapshot(dir), before);
    EXPECT_TRUE(said.saw(wxT("cipher integrity violated!")));
    EXPECT_TRUE(said.texts("ask").empty());
    bytes[bytes.size() - 2] ^= 0x10;
    ward::test::write_bytes(p, bytes);
  }
}

TEST_F(recode_failure, StoreThatIsMissing) {
  const ward::keys::store_file stores[] = {ward::keys::priv_name_store(), ward::keys::priv_key_store(),
                                           ward::keys::pub_name_store(), ward::keys::pub_key_store()};
  for (const auto& f : stores) {
    if (f.path().EndsWith(wxT("e_ell_Keyfile.kyf"))) continue;  // checked by expect_refused
    const std::string p = std::string(f.locked_path().utf8_str());
    const std::string locked = ward::test::read_text(p);
    ::unlink(p.c_str());
    expect_refused();
    ward::test::write_text(p, locked);
  }
}

TEST_F(recode_failure, RecordThatDoesNotConvert) {
  const std::string good = plain(ward::keys::priv_key_store());
  const struct {
    const char* name;
    std::string text;
    const char* said;
  } rows[] = {
      {"d without hex digits", good + " id: X Name: Y DomainName: p256r1 d: zz-zz \n",
       "error reading d in recode Keyfile"},
      {"record without d", good + " id: X Name: Y DomainName: p256r1 \n",
       "some keyinfo would be lost"},
      {"stray text", good + "garbage\n", "some keyinfo would be lost"},
      {"over-long id", std::string(" id: ") + std::string(201, 'x') + " " + good.substr(5),
       "some keyinfo would be lost"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(ward::keys::priv_key_store().write(r.text));
    said.clear();
    expect_refused();
    EXPECT_TRUE(said.saw(wxString::FromUTF8(r.said)));
  }
}

// A write failing after n bytes, for every n up to the first that lets the
// recoding through.
TEST_F(recode_failure, WriteFailingAnywhere) {
  int refused = 0;
  for (long long n = 0; n < 400000; n += 701) {
    const auto before = snapshot(dir);
    bool ok;
    {
      ward::write_fault_scope fault(n);
      ok = recode_secret_files(b, a, with);
    }
    if (ok) break;
    ++refused;
    ASSERT_EQ(snapshot(dir), before) << "write fault after " << n << " bytes";
  }
  EXPECT_GT(refused, 5);
  use_key(b);
  EXPECT_NE(plain(ward::keys::priv_key_store()), "");
}

TEST_F(recode_failure, CommitThatFails) { expect_refused(true); }

// A rename fails after the first two stores are in place: they go back.
TEST_F(recode_failure, CommitUndoneAfterPartOfIt) {
  int renamed = 0;
  ward::fault_hook_scope lose_a_staged_file([&](ward::fault_point p) {
    // Counted from the intent record's own rename: the next two put the
    // private stores in place; then the third staged file disappears.
    if (p != ward::fault_point::renamed || !ward::test::exists(dir.file(".intent")) ||
        ++renamed != 3)
      return;
    for (const std::string& n : ward::test::list_dir(dir.path()))
      if (n.compare(0, 7, ".stage-") == 0) ::unlink(dir.file(n + "/new-2").c_str());
  });
  expect_refused();
  EXPECT_EQ(renamed, 3 + 1 + 2);  // the failed rename, and the two that put the old files back
}

}  // namespace
