// Key listings: GnuPG 2.2's colon records (tests/gnupg/data, from a real
// run) read by field numbers into the tables, the odd records, the limits,
// the selections across readings, and listings of a real key ring.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "gnupg/gpg_keys.h"
#include "gnupg/gpg_program.h"
#include "gnupg_test_util.h"
#include "session/process_state.h"
#include "support/gnupg_home.h"
#include "support/scripted_responder.h"

namespace {

using ward::test::scripted_responder;
using ward::test::strings;
using strs = std::vector<std::string>;
namespace gnupg = ward::gnupg;

wxArrayString listing(const std::string& name) {
  std::ifstream f(std::string(WARD_SOURCE_DIR) + "/tests/gnupg/data/" + name);
  EXPECT_TRUE(f.good()) << name;
  wxArrayString lines;
  std::string l;
  while (std::getline(f, l)) lines.Add(wxString::FromUTF8(l.c_str()));
  return lines;
}

wxArrayString records(std::initializer_list<const char*> ls) {
  wxArrayString a;
  for (const char* l : ls) a.Add(wxString::FromUTF8(l));
  return a;
}

gpg_key_table parse(const wxArrayString& lines, const char* type, bool* truncated = nullptr,
                    std::size_t limit = gnupg::seckey_limit) {
  gpg_key_table t;
  bool cut = false;
  gnupg::parse_key_listing(lines, wxString::FromUTF8(type), limit, t, cut);
  if (truncated) *truncated = cut;
  return t;
}

TEST(ColonRecord, FieldsByGnupgsNumbersWithEmptyFieldsKept) {
  gnupg::colon_record r(wxT("uid:u::::1798400945::ED61FA1D::Alice <a@x.org>::::::::::0:"));
  EXPECT_EQ(r.field(1), wxT("uid"));
  EXPECT_EQ(r.field(2), wxT("u"));
  EXPECT_EQ(r.field(3), wxT(""));
  EXPECT_EQ(r.field(6), wxT("1798400945"));
  EXPECT_EQ(r.field(8), wxT("ED61FA1D"));
  EXPECT_EQ(r.field(10), wxT("Alice <a@x.org>"));
  EXPECT_EQ(r.count(), 21u);
  EXPECT_EQ(r.field(0), wxT(""));
  EXPECT_EQ(r.field(22), wxT(""));  // beyond the record
  EXPECT_EQ(gnupg::colon_record(wxT("")).field(1), wxT(""));
}

TEST(KeyListing, RealSecretListing) {
  const gpg_key_table t = parse(listing("seckeys_2_2.txt"), "sec");
  EXPECT_EQ(strings(t.ids), (strs{"92069973C1AFE0AE", "077019DA0A835F4B", "B59DD072B901AD44",
                                  "BAE64BA4ED3DAAEE"}));
  // the primary key's fingerprint, not the subkey's
  EXPECT_EQ(strings(t.fprs), (strs{"B4C8E33E064645FC25F1BE6792069973C1AFE0AE",
                                   "4E4CB8B21274890CDAF616C9077019DA0A835F4B",
                                   "45CA3924EF14AC09834F1BA6B59DD072B901AD44",
                                   "EA709100B985785176643D44BAE64BA4ED3DAAEE"}));
  // the first of two user IDs
  EXPECT_EQ(t.uids[0], wxT("Alice Second <alice2@example.org>"));
  EXPECT_EQ(strings(t.algos), (strs{"EdDSA", "RSA", "EdDSA", "RSA"}));
  EXPECT_EQ(strings(t.lengths), (strs{"255", "1024", "255", "1024"}));
  EXPECT_EQ(t.lines[0], wxT("C1AFE0AE   EdDSA 255   Alice Second <alice2@example.org>"));
  EXPECT_EQ(t.lines[1], wxT("0A835F4B   RSA 1024   Bob NoPass <bob@example.org>"));
}

TEST(KeyListing, RealPublicListingHasFingerprintsToo) {
  const gpg_key_table t = parse(listing("pubkeys_2_2.txt"), "pub", nullptr, gnupg::pubkey_limit);
  EXPECT_EQ(t.size(), 4u);
  EXPECT_EQ(t.fprs[0], wxT("B4C8E33E064645FC25F1BE6792069973C1AFE0AE"));
  EXPECT_EQ(t.uids[3], wxT("Dave <d@example.org>"));
  // the "tru" record and the secret records are not keys of this table
  EXPECT_EQ(parse(listing("pubkeys_2_2.txt"), "sec").size(), 0u);
}

TEST(KeyListing, OddRecords) {
  const struct {
    const char* name;
    wxArrayString lines;
    strs ids, fprs, uids, algos;
  } cases[] = {
      {"key without user ID, then the next key",
       records({"sec:u:255:22:92069973C1AFE0AE:1798400945:::u:::scESC:::+::ed25519:::0:",
                "fpr:::::::::B4C8E33E064645FC25F1BE6792069973C1AFE0AE:",
                "ssb:u:255:18:405D88BA5914335A:1798400947::::::e:::+::cv25519::",
                "fpr:::::::::F059E1C63C494FB57D1C7703405D88BA5914335A:",
                "sec:u:1024:1:077019DA0A835F4B:1798400948:1829936948::u:::scSC:::+:::::0:",
                "uid:u::::1798400948::E04D3C62::Bob <bob@example.org>::::::::::0:"}),
       {"92069973C1AFE0AE", "077019DA0A835F4B"},
       {"B4C8E33E064645FC25F1BE6792069973C1AFE0AE", "empty"},
       {"empty", "Bob <bob@example.org>"},
       {"EdDSA", "RSA"}},
      // the name hash and the expiry date are fields 8 and 7, not the name
      {"user ID with an expiry date",
       records({"sec:u:255:22:B59DD072B901AD44:1798400956:1830000000::u:::scSC:::+::ed25519:::0:",
                "uid:u::::1798400956:1830000000:4D832377DC5760A6::Carol <c@example.org>::::::::::0:"}),
       {"B59DD072B901AD44"}, {"empty"}, {"Carol <c@example.org>"}, {"EdDSA"}},
      {"empty validity field",
       records({"sec::2048:17:1111222233334444:1600000000:::::::::::::",
                "uid:::::1600000000::AAAA::Dee::::::::::0:"}),
       {"1111222233334444"}, {"empty"}, {"Dee"}, {"DSA"}},
      // every algorithm gpg 2.2 lists; the elliptic ones stood as numbers before
      {"algorithm names",
       records({"sec:u:2048:16:000000000000AAAA:1::::", "sec:u:2048:20:000000000000BBBB:1::::",
                "sec:u:4096:1:000000000000CCCC:1::::", "sec:u:256:19:000000000000DDDD:1::::",
                "sec:u:2048:2:000000000000EEEE:1::::", "sec:u:2048:3:000000000000FFFF:1::::",
                "sec:u:2048:17:0000000000001111:1::::", "sec:u:256:18:0000000000002222:1::::",
                "sec:u:255:22:0000000000003333:1::::", "sec:u:1:99:0000000000004444:1::::"}),
       {"000000000000AAAA", "000000000000BBBB", "000000000000CCCC", "000000000000DDDD",
        "000000000000EEEE", "000000000000FFFF", "0000000000001111", "0000000000002222",
        "0000000000003333", "0000000000004444"},
       strs(10, "empty"),
       strs(10, "empty"),
       {"elGamal(no sig)", "elGamal", "RSA", "ECDSA", "RSA-E", "RSA-S", "DSA", "ECDH", "EdDSA",
        "99"}},
      {"short and empty records read nothing beyond them",
       records({"", ":", "sec", "sec:u:255", "uid", "fpr", "sec:u:255:22:ABCDEF0123456789",
                "fpr", "uid:u"}),
       {"ABCDEF0123456789"}, {"empty"}, {"empty"}, {"EdDSA"}},
      {"escaped user ID",
       records({"sec:u:255:22:ABCDEF0123456789:1:::u:::scSC::::::::0:",
                "uid:u::::1::AB::Jo \\x3a Ann \\x5c x\\x0a <jo@x.org>::::::::::0:"}),
       {"ABCDEF0123456789"}, {"empty"}, {"Jo : Ann \\ x\\x0a <jo@x.org>"}, {"EdDSA"}},
      {"UTF-8 user ID",
       records({"sec:u:255:22:ABCDEF0123456789:1:::u:::scSC::::::::0:",
                "uid:u::::1::AB::J\xc3\xbcrgen <j@x.org>::::::::::0:"}),
       {"ABCDEF0123456789"}, {"empty"}, {"J\xc3\xbcrgen <j@x.org>"}, {"EdDSA"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const gpg_key_table t = parse(c.lines, "sec");
    EXPECT_EQ(strings(t.ids), c.ids);
    EXPECT_EQ(strings(t.fprs), c.fprs);
    EXPECT_EQ(strings(t.uids), c.uids);
    EXPECT_EQ(strings(t.algos), c.algos);
    EXPECT_EQ(t.lines.size(), t.size());
  }
}

// n keys made from the real record block of one key, with their own IDs.
wxArrayString many_keys(int n, const char* type, bool with_uid) {
  wxArrayString a;
  for (int i = 0; i < n; ++i) {
    const wxString id = wxString::Format(wxT("%016X"), 0x1000 + i);
    a.Add(wxString(type) + wxT(":u:255:22:") + id + wxT(":1798400956:::u:::scSC:::+::ed25519:::0:"));
    a.Add(wxT("fpr:::::::::45CA3924EF14AC09834F1BA6") + id + wxT(":"));
    if (with_uid) a.Add(wxString::Format(wxT("uid:u::::1798400956::4D83::Key %d::::::::::0:"), i));
    a.Add(wxT("ssb:u:255:18:405D88BA5914335A:1798400947::::::e:::+::cv25519::"));
    a.Add(wxT("fpr:::::::::F059E1C63C494FB57D1C7703405D88BA5914335A:"));
  }
  return a;
}

TEST(KeyListing, Limits) {
  const struct {
    const char* name;
    int keys;
    bool uids;
    const char* type;
    std::size_t limit, rows;
    bool truncated;
  } cases[] = {
      {"150 private keys", 150, true, "sec", gnupg::seckey_limit, 100, true},
      {"150 private keys without user IDs", 150, false, "sec", gnupg::seckey_limit, 100, true},
      {"exactly 100 with subkeys after the last", 100, true, "sec", gnupg::seckey_limit, 100,
       false},
      {"501 public keys", 501, true, "pub", gnupg::pubkey_limit, 501, false},
      {"502 public keys", 502, true, "pub", gnupg::pubkey_limit, 501, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool cut = false;
    const gpg_key_table t = parse(many_keys(c.keys, c.type, c.uids), c.type, &cut, c.limit);
    EXPECT_EQ(t.size(), c.rows);
    EXPECT_EQ(cut, c.truncated);
    // every row is complete: its own fingerprint and user ID
    EXPECT_TRUE(t.fprs.Last().EndsWith(t.ids.Last()));
    if (c.uids) {
      EXPECT_EQ(t.uids.Last(), wxString::Format(wxT("Key %d"), int(c.rows) - 1));
    }
  }
}

// Listings of a real key ring in a throwaway home.
class RealKeyring : public testing::Test {
 protected:
  void SetUp() override {
    ward::test::use_real_gpg();
    ward::test::fresh_key_tables();
  }
  void TearDown() override { ward::test::reset_gnupg_choice(); }
  ward::test::gnupg_home home;
  scripted_responder says;
};

// The peak of the resident set since the last reset (VmHWM), in KiB; a
// reset sets it to the resident set of the moment.
long peak_resident_kib(bool reset) {
  if (reset) std::ofstream("/proc/self/clear_refs") << "5";
  std::ifstream f("/proc/self/status");
  std::string key;
  long value = -1;
  while (f >> key) {
    if (key == "VmHWM:") f >> value;
    f.ignore(1 << 10, '\n');
  }
  return value;
}

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer holds freed memory back before it reuses it.
constexpr long kQuarantineMib = 256;
#else
constexpr long kQuarantineMib = 0;
#endif

// A stand-in gpg that prints a gigabyte: the listing is refused with its
// reason, in bounded memory and time (every line was kept: 8.8 GB).
TEST(KeyListing, GigabyteOfOutputIsRefused) {
  ward::test::fake_path path;
  path.add_script("gpg", std::string("if [ \"$1\" = --version ]; then echo 'gpg (GnuPG) 2.2.40'; "
                                     "exit 0; fi\nexec ") +
                             WARD_TEST_CHILD + " bulk:1073741824\n");
  ward::test::reset_gnupg_choice();
  gnupg::detect_programs();
  ASSERT_EQ(gpg_prefix, wxT("gpg "));
  scripted_responder says;
  const long before = peak_resident_kib(true);
  ASSERT_GT(before, 0);
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(read_gpg_seckeys(), -1);
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::steady_clock::now() - t0).count();
  EXPECT_LT(peak_resident_kib(false) - before, (100 + kQuarantineMib) * 1024);
  EXPECT_LT(s, 30);
  const auto log = says.log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_TRUE(log[0].text.StartsWith(
      wxT("Error: \ncould not get private Keylist!\n\nGnuPG's output was cut: more than 4 MiB or "
          "50000 lines,\n")))
      << log[0].text.utf8_string();
  EXPECT_EQ(log[1].text, wxT("Error in get privkeylist"));
  ward::test::reset_gnupg_choice();
}

TEST_F(RealKeyring, EmptyRingHasNoKeys) {
  EXPECT_EQ(read_gpg_seckeys(), 0);
  EXPECT_EQ(read_gpg_pubkeys(), 0);
  EXPECT_TRUE(says.log().empty());
  EXPECT_TRUE(gpg_signing_key_id.empty());
}

TEST_F(RealKeyring, ListingFillsBothTablesAndSelectionsFollowTheirKey) {
  const std::string a = home.make_key("Anna <anna@example.org>");
  const std::string b = home.make_key("Bert <bert@example.org>", "", "ed25519", true);
  const std::string c = home.make_key("Cleo <cleo@example.org>", "", "rsa1024");
  ASSERT_EQ(read_gpg_seckeys(), 3);
  ASSERT_EQ(read_gpg_pubkeys(), 3);
  EXPECT_EQ(strings(gpg_seckeys.fprs), (strs{a, b, c}));
  EXPECT_EQ(strings(gpg_pubkeys.fprs), (strs{a, b, c}));
  EXPECT_EQ(gpg_seckeys.uids[1], wxT("Bert <bert@example.org>"));
  EXPECT_EQ(gpg_seckeys.algos[2], wxT("RSA"));
  EXPECT_EQ(gpg_signing_key_id, gpg_seckeys.ids[0]);

  gnupg::select_seckey(2);
  gnupg::select_pubkey(1);
  EXPECT_EQ(gpg_signing_key_id, gpg_seckeys.ids[2]);
  home.delete_key(a);  // an earlier row goes
  ASSERT_EQ(read_gpg_seckeys(), 2);
  ASSERT_EQ(read_gpg_pubkeys(), 2);
  EXPECT_EQ(gpg_sec_selected, 1);
  EXPECT_EQ(gpg_seckeys.fprs[gpg_sec_selected], wxString(c));
  EXPECT_EQ(gpg_signing_key_id, gpg_seckeys.ids[1]);
  EXPECT_EQ(gpg_pub_selected, 0);
  EXPECT_EQ(gpg_pubkeys.fprs[gpg_pub_selected], wxString(b));

  home.delete_key(c);  // the chosen key goes: row 0
  ASSERT_EQ(read_gpg_seckeys(), 1);
  EXPECT_EQ(gpg_sec_selected, 0);
  EXPECT_EQ(gpg_signing_key_id, gpg_seckeys.ids[0]);
  EXPECT_TRUE(says.log().empty());
}

TEST_F(RealKeyring, FailedListingKeepsTheTables) {
  home.make_key("Anna <anna@example.org>");
  ASSERT_EQ(read_gpg_seckeys(), 1);
  gpg_prefix = wxT("none");  // GnuPG switched off: nothing runs
  EXPECT_EQ(read_gpg_seckeys(), -1);
  EXPECT_EQ(gpg_seckeys.size(), 1u);
  EXPECT_EQ(read_gpg_pubkeys(), -1);
  const auto log = says.log();
  ASSERT_EQ(log.size(), 4u);
  const wxString not_started = wxT("GnuPG could not be started.\nno GnuPG program chosen\n");
  EXPECT_EQ(log[0].text, wxT("Error: \ncould not get private Keylist!\n\n") + not_started);
  EXPECT_EQ(log[0].seconds, 20);
  EXPECT_EQ(log[1].kind, "info");
  EXPECT_EQ(log[1].text, wxT("Error in get privkeylist"));
  EXPECT_EQ(log[2].text, wxT("Error: \ncould not get public Keylist!\n\n") + not_started);
  EXPECT_EQ(log[3].text, wxT("Error in get pubkeylist"));
}

TEST_F(RealKeyring, FailureShowsUpToTenErrorLines) {
  // a home that is no folder: gpg fails with its reasons on standard error
  setenv("GNUPGHOME", home.file("gpg-agent.conf").c_str(), 1);
  wxArrayString lines;
  EXPECT_FALSE(gpg_list_secret_raw(lines));
  setenv("GNUPGHOME", home.path().c_str(), 1);
  ASSERT_EQ(says.log().size(), 1u);
  const wxString text = says.log()[0].text;
  EXPECT_TRUE(text.StartsWith(wxT("Error: \ncould not get private Keylist!\n\n\ngpg: ")))
      << text.utf8_string();
  EXPECT_LE(text.Freq(wxT('\n')), 4 + 10);
}

}  // namespace
