// Domain-list trust at start-up: the MAC path, the maintainer signature
// path, every answer of the alert (resulting list, .mac present and valid),
// and the default domain's display and check.
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/domain_trust.h"
#include "app/domain_view.h"
#include "common/files.h"
#include "common/messages.h"
#include "filecipher/lockfile.h"
#include "keys/keys_fixture.h"
#include "keys/domain_alert.h"
#include "session/process_state.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"

namespace {

using ward::test::scripted_responder;
using ward::test::temp_dir;

// The reference copy in the source tree. The tests only read it; what they change is a copy in a
// temporary folder.
const std::string shipped = std::string(WARD_SOURCE_DIR) + "/resources/ellipse_list.els";

// Gives each test an empty secrets folder, a fixed key and an alert that counts its calls instead
// of opening a window. The state is process-wide: TearDown empties domain_list and puts
// secrets_dir back, while the key and the two domains are simply set anew by the next SetUp.
class trust_test : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_dir = secrets_dir;
    secrets_dir = dir.wx();
    secret_file_key = keys_test::number_hex("776e5e01909a3cad4f034dd12e23c09f54515e24d63b1b59dbfa8e7c02");
    current_domain.set_p256r1();
    stretch_domain.set_stretchdom_253();
    domain_list.clear();
    list = dir.wxfile("ellipse_list.els");
  }
  void TearDown() override {
    domain_list.clear();
    secrets_dir = saved_dir;
  }
  // Overwrites the list but leaves an older .mac or .ecsm where it is, so a test that calls this
  // repeatedly has to remove those itself.
  void put_shipped(bool with_signature) {
    ward::test::write_bytes(dir.file("ellipse_list.els"), ward::test::read_bytes(shipped));
    if (with_signature)
      ward::test::write_bytes(dir.file("ellipse_list.els.ecsm"), ward::test::read_bytes(shipped + ".ecsm"));
  }
  // Uses the same secret_file_key as the load, so a MAC written there can be verified here. An
  // absent .mac counts as not valid.
  bool mac_valid() {
    return ward::file_exists(list + wxT(".mac")) &&
           check_mac_file(secret_file_key, list, list + wxT(".mac"), 1);
  }
  // Keeps the order of domain_list, so the comparisons below check the order as well as the names.
  std::vector<std::string> names() {
    std::vector<std::string> n;
    for (int i = 0; i < domain_list.size(); ++i) n.push_back(std::string(domain_list.at(i).name.utf8_str()));
    return n;
  }

  scripted_responder ui;
  temp_dir dir;
  wxString saved_dir, list;
  int answer = 2, alerts = 0;
  // The lambda reads answer when it is called, so a test can change it between two loads.
  ward::domain_alert_scope counted_alert{[this](wxWindow*) {
    ++alerts;
    return answer;
  }};
};

const std::vector<std::string> all4 = {"p256r1", "stretchdom_253", "stretchdom_1024", "holmer_768_1"};

TEST_F(trust_test, a_list_whose_mac_holds_loads_without_alert_or_signature) {
  // Without the signature beside it, a load without an alert can only be due to the MAC.
  put_shipped(false);
  ASSERT_TRUE(write_mac_file(secret_file_key, list, wxT("sha4"), wxT("Qespi_y7")));
  load_domain_list();
  EXPECT_EQ(alerts, 0);
  EXPECT_EQ(names(), all4);
  // The maintainer key is installed on this path too, although no signature was checked with it.
  EXPECT_EQ(maintainer_pubkey.id, wxT("master_01"));
  EXPECT_EQ(maintainer_pubkey.domain_name, wxT("stretchdom_253"));
}

TEST_F(trust_test, a_shipped_list_with_its_signature_gets_a_mac_and_loads) {
  put_shipped(true);
  load_domain_list();
  EXPECT_EQ(alerts, 0);
  EXPECT_EQ(names(), all4);
  EXPECT_TRUE(mac_valid());
  const std::string mac = ward::test::read_text(dir.file("ellipse_list.els.mac"));
  EXPECT_NE(mac.find("h_algo: sha4 \nc_algo: Qespi_y7 \n"), std::string::npos);
  // The next start takes the MAC path, even without the signature.
  ward::remove_file(list + wxT(".ecsm"));
  // Emptied so that the names below come from the second load and are not left over from the
  // first.
  domain_list.clear();
  load_domain_list();
  EXPECT_EQ(alerts, 0);
  EXPECT_EQ(names(), all4);
}

TEST_F(trust_test, every_alert_answer) {
  const struct {
    int answer;
    std::vector<std::string> list;
    bool mac;
  } rows[] = {
      {ward::dom_mac_accept, all4, true},
      {ward::dom_mac_check_all, all4, true},
      {ward::dom_mac_minilist, {"p256r1", "stretchdom_253", "stretchdom_1024"}, false},
      {-1, {"p256r1", "stretchdom_253"}, false},      // the close box
      {5101, {"p256r1", "stretchdom_253"}, false},    // the toolkit's cancel code
  };
  for (const auto& row : rows) {
    put_shipped(false);
    // An accepting row leaves a valid .mac, which would let the next row load without any alert.
    ward::remove_file(list + wxT(".mac"));
    domain_list.clear();
    alerts = 0;
    answer = row.answer;
    load_domain_list();
    EXPECT_EQ(alerts, 1) << row.answer;
    EXPECT_EQ(names(), row.list) << row.answer;
    EXPECT_EQ(mac_valid(), row.mac) << row.answer;
    // The answer decides what is loaded, never what is stored: the list file keeps its bytes even
    // when a shorter list is used.
    EXPECT_EQ(ward::test::read_bytes(dir.file("ellipse_list.els")), ward::test::read_bytes(shipped));
  }
  EXPECT_FALSE(ui.saw(wxT("not implemented yet")));
  // The log is not cleared between the rows, so this text may come from any of them.
  EXPECT_TRUE(ui.saw(wxT("Found:\nSound arithmetics!\nq is indeed group order.")));
}

TEST_F(trust_test, checking_all_domains_falls_back_to_the_minilist_when_one_fails) {
  ellipse_list l;
  ell_domain good, bad;
  good.set_p256r1();
  bad.set_stretchdom_253();
  bad.name = wxT("weak_253");
  bad.q.set_uint(65537);  // prime, so the list reads it, but far too small an order
  l.add(good, 0);
  l.add(bad, 0);
  ASSERT_EQ(l.write_file(list), 1);
  answer = ward::dom_mac_check_all;
  load_domain_list();
  // One failing domain drops the stored list as a whole. No MAC is written either, so the next
  // start would ask again.
  EXPECT_EQ(names(), (std::vector<std::string>{"p256r1", "stretchdom_253", "stretchdom_1024"}));
  EXPECT_FALSE(ward::file_exists(list + wxT(".mac")));
  EXPECT_TRUE(ui.saw(wxT("Domain list failed the checks,\nstarting on minilist.")));
}

TEST_F(trust_test, maintainer_signature_rules) {
  put_shipped(true);
  // Called directly because this test does not go through load_domain_list.
  install_maintainer_key();
  EXPECT_TRUE(check_domain_list_signature(list));
  const std::string sig = ward::test::read_text(shipped + ".ecsm");
  // Starts from the untouched sig each time, so the changes do not add up. from must occur in sig,
  // or replace throws on the position that find returns.
  auto with = [&](const std::string& from, const std::string& to) {
    std::string t = sig;
    t.replace(t.find(from), from.size(), to);
    ward::test::write_text(dir.file("ellipse_list.els.ecsm"), t);
  };
  // The named domain is not used.
  with("Domnam: stretchdom_253", "Domnam: p256r1");
  EXPECT_TRUE(check_domain_list_signature(list));
  // Hashes outside the nine fail unverified; a missing hash line fails.
  for (const char* h : {"Hash: JH", "Hash: Vorta_l"}) {
    with("Hash: sha4", h);
    EXPECT_FALSE(check_domain_list_signature(list)) << h;
  }
  with("\nHash: sha4 ", "");
  EXPECT_FALSE(check_domain_list_signature(list));
  // A path of 791 characters that names no file is refused like a bad signature, without a
  // message.
  EXPECT_FALSE(check_domain_list_signature(wxT("/") + wxString(790, wxT('l'))));
  EXPECT_TRUE(ui.log().empty()) << "the check is silent";
  // A changed list fails, and the alert decides.
  with("Domnam: stretchdom_253", "Domnam: stretchdom_253");
  std::vector<unsigned char> bytes = ward::test::read_bytes(shipped);
  // Flips the lowest bit of the middle byte, as from '6' to '7'; the length stays the same.
  bytes[bytes.size() / 2] ^= 1;
  ward::test::write_bytes(dir.file("ellipse_list.els"), bytes);
  EXPECT_FALSE(check_domain_list_signature(list));
}

TEST_F(trust_test, no_list_file) {
  load_domain_list();
  EXPECT_TRUE(ui.saw(wxT("Ellipse list not found.")));
  // A missing list leaves domain_list empty: the minilist is not loaded and the alert is not
  // raised.
  EXPECT_EQ(domain_list.size(), 0);
  EXPECT_EQ(alerts, 0);
}

TEST_F(trust_test, new_secrets_folder_gets_the_shipped_list) {
  temp_dir work;
  ward::test::write_bytes(work.file("ellipse_list.els"), ward::test::read_bytes(shipped));
  ward::test::write_bytes(work.file("ellipse_list.els.ecsm"), ward::test::read_bytes(shipped + ".ecsm"));
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  // The shipped list is found through the working directory, so the test moves there for the load
  // and goes back before any check of the result can end it.
  ASSERT_EQ(chdir(work.path().c_str()), 0);
  load_domain_list();
  ASSERT_EQ(chdir(old), 0);
  EXPECT_EQ(ward::test::read_bytes(dir.file("ellipse_list.els")), ward::test::read_bytes(shipped));
  EXPECT_TRUE(mac_valid());
  EXPECT_EQ(alerts, 0);
  EXPECT_EQ(domain_list.size(), 4);
  EXPECT_FALSE(ui.saw(wxT("Ellipse list not found.")));
}

TEST(domain_view, parameters_text_and_verdicts) {
  scripted_responder ui;
  ell_domain d;
  const wxString text = domain_parameters_text(d);
  EXPECT_TRUE(text.StartsWith(wxT("Domain Name:   p256r1\nCurvePar A: 7d5a0975fc2c3057eef67530417affe7fb8055c126dc5c6ce94a4b44f330b5d9\n")));
  EXPECT_TRUE(text.Contains(wxT("\nPrime Module p: a9fb57dba1eea9bc3e660a909d838d726e3bf623d52620282013481d1f6e5377\n")));
  EXPECT_TRUE(text.Contains(wxT("\nGalois Group order q: a9fb57dba1eea9bc3e660a909d838d718c397aa3b561a6f7901e0e82974856a7\n")));
  EXPECT_TRUE(text.Contains(wxT("\nStart with primitive Point X0: ")));
  EXPECT_TRUE(text.EndsWith(wxT("\n")));
  EXPECT_EQ(text.Freq(wxT('\n')), 7);
  ui.answer_box(wxOK);
  show_domain_parameters(d);
  EXPECT_EQ(ui.log().back().kind, "box");

  ell_domain off(d);
  // With the same x and y raised by one, the base point no longer lies on the curve.
  off.g.y.increment();
  EXPECT_EQ(check_default_domain(off), domain_verdict::not_sound);
  EXPECT_TRUE(ui.saw(wxT("Domain is not even sound!")));
  // The check ends at the soundness verdict, so no text about the later MOV test appears.
  EXPECT_FALSE(ui.saw(wxT("MOV")));
}

}  // namespace
