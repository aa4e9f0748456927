// The signature check: verdicts for changed documents, numbers and keys,
// the thread threshold, the reading messages, and the signer key and system
// domain handlers.
#include <gtest/gtest.h>

#include "common/files.h"
#include "ellkeys/ell_keys.h"
#include "ellkeys/ell_sig.h"
#include "keys/key_store.h"
#include "signing/signature_file.h"
#include "signing/verify_job.h"
#include "signing_fixture.h"
#include "support/cancel_table.h"

using namespace signing_test;
using namespace ward::signing;

namespace {

// SetUp signs the document with sha4 and keeps the own public key as signer, so a test starts from
// a signature that verifies and then spoils one thing about it.
class verify_test : public session_fixture {
 protected:
  void SetUp() override {
    session_fixture::SetUp();
    sign_as(wxT("sha4"));
    signer = own_pubkey();
  }
  void TearDown() override {
    // The probe is set through a free function and may hold references to a test's locals, so it
    // must not outlive the test.
    set_size_probe(nullptr);
    session_fixture::TearDown();
  }
  // r, s and the .ecsg beside the document are written anew, so the last call decides what input()
  // checks. A failed ASSERT ends only this helper.
  void sign_as(const wxString& hash) {
    wxString h = hash;
    ASSERT_EQ(sign_file(doc, current_domain, current_privkey, r, s, h, 0, 0, nullptr), 0);
    ASSERT_TRUE(write_ecsg_file(doc, current_domain.name, r, s, h));
  }
  prove_input input() {
    prove_input in;
    in.document = doc;
    in.signature_file = doc + wxT(".ecsg");
    // The domain name and the coordinates are taken from signer at the time of the call, as text,
    // so a test can change one field and leave the rest right. The signer itself is passed by
    // address, not copied.
    in.key_domain = signer.domain_name;
    in.ax = wx(hex_of(signer.q.x));
    in.ay = wx(hex_of(signer.q.y));
    in.signer = &signer;
    return in;
  }
  prove_result prove(const prove_input& in) {
    wxString file_name;
    return prove_signature(in, file_name, &threaded);
  }
  longnumber r, s;
  ell_pubkey signer;
  bool threaded = false;
};

TEST_F(verify_test, a_good_signature_verifies_on_the_thread) {
  wxString file_name;
  EXPECT_EQ(prove_signature(input(), file_name, &threaded), prove_result::verified);
  EXPECT_TRUE(threaded);
  EXPECT_EQ(file_name, doc);
  EXPECT_TRUE(ui.saw(wxT("Make sure you trust the\nsource of the presumed signers public key!")));
  EXPECT_FALSE(ui.saw(wxT("MB.")));
}

TEST_F(verify_test, any_changed_byte_of_document_r_or_s_or_another_key_is_rejected) {
  // A changed document byte.
  std::vector<unsigned char> bytes = ward::test::read_bytes(dir.file("report.pdf"));
  // This flips the lowest bit of the fifth byte. The signature file is copied unchanged under the
  // new name, so only the document differs.
  bytes[4] ^= 0x01;
  ward::test::write_bytes(dir.file("changed.pdf"), bytes);
  ward::test::write_text(dir.file("changed.pdf.ecsg"), ward::test::read_text(dir.file("report.pdf.ecsg")));
  prove_input in = input();
  in.document = dir.wxfile("changed.pdf");
  in.signature_file = in.document + wxT(".ecsg");
  EXPECT_EQ(prove(in), prove_result::rejected);
  // One changed digit of r, then of s.
  const std::string text = ward::test::read_text(dir.file("report.pdf.ecsg"));
  for (const char* label : {"\n r: ", "\n s: "}) {
    std::string t = text;
    // The label is five characters long, so + 6 lands on the second digit of the number. Swapping
    // between 1 and 2 gives a digit that surely differs and is still valid hex, so the verdict
    // refuses it and not the reader.
    size_t at = t.find(label) + 6;
    t[at] = t[at] == '1' ? '2' : '1';
    ward::test::write_text(dir.file("bad.ecsg"), t);
    in = input();
    in.signature_file = dir.wxfile("bad.ecsg");
    EXPECT_EQ(prove(in), prove_result::rejected) << label;
  }
  // Another key on the same domain.
  ell_privkey other = ell_privkey::generate(current_domain, wxT("eve"), wxT("Eve"));
  in = input();
  // Only the coordinates are replaced; in.signer still points at the true key. The rejection shows
  // that the check goes by ax and ay.
  in.ax = wx(hex_of(other.q.x));
  in.ay = wx(hex_of(other.q.y));
  EXPECT_EQ(prove(in), prove_result::rejected);
  // And the untouched one still verifies.
  EXPECT_EQ(prove(input()), prove_result::verified);
}

TEST_F(verify_test, the_thread_threshold_is_two_million_bytes) {
  // The rows stand on both sides of the limit: 2000000 still uses the thread, 2000001 does not.
  // The note names whole millions, cut and not rounded, so 3999999 gives 3 MB.
  const struct {
    long long size;
    bool thread;
    const char* note;
  } rows[] = {{2000000, true, nullptr},
              {2000001, false, "File is longer than 2 MB.\nMay take long to hash,\nno precalculation!"},
              {3999999, false, "File is longer than 3 MB."}};
  for (const auto& row : rows) {
    ui.clear();
    // The probe only reports a size; the bytes hashed are still those of the fixture's document,
    // so the check verifies in each row.
    set_size_probe([&](const wxString&) { return row.size; });
    EXPECT_EQ(prove(input()), prove_result::verified) << row.size;
    EXPECT_EQ(threaded, row.thread) << row.size;
    if (row.note)
      EXPECT_TRUE(ui.saw(wx(row.note))) << row.size;
    else
      EXPECT_FALSE(ui.saw(wxT("File is longer than"))) << row.size;
  }
}

TEST_F(verify_test, reading_messages_and_refusals) {
  // The first four texts each get one item further: no file, no domain name, no r, no s. "P256R1"
  // shows that domain names are compared with regard to case. An unknown hash only warns: the
  // check goes on and rejects the made-up r and s.
  const struct {
    std::string sig;  // empty: the signature file is missing
    const char* message;
    prove_result result;
  } rows[] = {
      {"", "VIDA-Signature-File does not exist", prove_result::stopped},
      {"x", "Domnam read error", prove_result::stopped},
      {"Domnam: p256r1\n", "Parameter r read error", prove_result::stopped},
      {"Domnam: p256r1\n r: 0a\n", "Parameter s read error", prove_result::stopped},
      {"Domnam: P256R1\n r: 0a\n s: 0b \nHash: sha4 ", "Domain name conflict!\nSignature claimed domain: P256R1",
       prove_result::stopped},
      {"Domnam: p256r1\n r: 0a\n s: 0b \nHash: SHA2 ", "warning: unknown Hash specifier!", prove_result::rejected},
  };
  for (const auto& row : rows) {
    ui.clear();
    prove_input in = input();
    in.signature_file = dir.wxfile("t.ecsg");
    ward::remove_file(in.signature_file);
    if (!row.sig.empty()) ward::test::write_text(dir.file("t.ecsg"), row.sig);
    EXPECT_EQ(prove(in), row.result) << row.sig;
    EXPECT_TRUE(ui.saw(wx(row.message))) << row.sig;
  }
  // A missing document, names over 800 characters.
  prove_input in = input();
  in.document = dir.wxfile("none.pdf");
  EXPECT_EQ(prove(in), prove_result::stopped);
  EXPECT_TRUE(ui.saw(wxT("\n does not exist !?!??")));
  in = input();
  in.document = wxString(801, wxT('a'));
  EXPECT_EQ(prove(in), prove_result::stopped);
  EXPECT_TRUE(ui.saw(wxT("Alert! Filename excessively long\n refusing!")));
  in = input();
  // "/" and 800 letters make 801 characters, one over the limit. The log is cleared because the
  // long document name has already brought up the same message.
  in.signature_file = wxT("/") + wxString(800, wxT('b'));
  ui.clear();
  EXPECT_EQ(prove(in), prove_result::stopped);
  EXPECT_TRUE(ui.saw(wxT("Alert! Filename excessively long\n refusing!")));
  // A domain neither current nor listed.
  in = input();
  // Key and signature name the same domain, so the conflict check passes and the refusal comes
  // from the lookup.
  in.key_domain = wxT("nowhere_1");
  ward::test::write_text(dir.file("n.ecsg"), "Domnam: nowhere_1\n r: 0a\n s: 0b \nHash: sha4 ");
  in.signature_file = dir.wxfile("n.ecsg");
  EXPECT_EQ(prove(in), prove_result::stopped);
  EXPECT_TRUE(ui.saw(wxT("key/signature_domain doesn't match any in the ellipse portfolio")));
}

TEST_F(verify_test, a_signature_without_its_hash_line_is_checked_with_nzjab) {
  // The document is signed again with the hash that the check falls back on; the sha4 signature
  // from SetUp would not verify under it.
  sign_as(wxT("Nzjab_6_2"));
  std::string t = ward::test::read_text(dir.file("report.pdf.ecsg"));
  t.erase(t.find("\nHash:"));
  ward::test::write_text(dir.file("report.pdf.ecsg"), t);
  EXPECT_EQ(prove(input()), prove_result::verified);
  EXPECT_TRUE(ui.saw(wxT("Warning, \ncould not read Hash specifier")));
}

TEST_F(verify_test, a_point_off_the_curve_is_rejected_unverified) {
  prove_input in = input();
  // The right x with a wrong y gives a point off the curve, which has a verdict of its own, apart
  // from an ordinary rejection.
  in.ay = wxT("05");
  ui.answer_box(wxOK);
  EXPECT_EQ(prove(in), prove_result::rejected_off_curve);
  EXPECT_EQ(ui.texts("box").at(0), wxT("Public key is incompatible with own domain\n will not even try to verify!"));
}

// ---- signer key and system domain ----------------------------------------

std::string pell_text(const ell_pubkey& k) {
  return "ID_of_key: " + std::string(k.id.utf8_str()) + "\nName_of_Keyholder: " +
         std::string(k.holder.utf8_str()) + "\nEllipCurve_Domain_Name: " +
         std::string(k.domain_name.utf8_str()) + "\nAx: " + hex_of(k.q.x) + "\nAy: " + hex_of(k.q.y) + "\n";
}

TEST_F(verify_test, importing_a_key_file) {
  ell_pubkey kept;
  kept.assign(signer);
  ell_privkey bob = ell_privkey::generate(stretch_domain, wxT("bob-2"), wxT("Bob"));
  ell_pubkey b;
  b.set(bob.q, stretch_domain, bob.id, bob.holder);
  ward::test::write_text(dir.file("bob.pell"), pell_text(b));
  ASSERT_TRUE(import_pubkey_file(signer, dir.wxfile("bob.pell")));
  EXPECT_EQ(signer.id, wxT("bob-2"));
  // The import also makes the key the current public key and leaves the default name at "empty".
  EXPECT_EQ(current_pubkey.id, wxT("bob-2"));
  EXPECT_EQ(default_pubkey_name, wxT("empty"));
  // Unknown domain, then a point off the curve: signer restored.
  for (int off = 0; off < 2; ++off) {
    // Each round starts from a fresh copy of Bob's key and spoils either y or the domain name. As
    // c has its own ID, "bob-2" afterwards proves that the last imported key is back, not the
    // fixture's own.
    ell_pubkey c(b);
    c.id = wxT("c-3");
    if (off)
      c.q.y.increment();
    else
      c.domain_name = wxT("nowhere_1");
    ward::test::write_text(dir.file("c.pell"), pell_text(c));
    ui.answer_box(wxOK);
    EXPECT_FALSE(import_pubkey_file(signer, dir.wxfile("c.pell")));
    EXPECT_EQ(signer.id, wxT("bob-2"));
    EXPECT_TRUE(signer.q.equals(b.q));
  }
  const std::vector<wxString> boxes = ui.texts("box");
  EXPECT_EQ(boxes.at(0), wxT("key domain unknown\n will not load!\nresetting to last valid key"));
  EXPECT_EQ(boxes.at(1), wxT("key is incompatible with own domain\n will not load!\nresetting to last valid key"));
  EXPECT_FALSE(import_pubkey_file(signer, wxString()));
  EXPECT_TRUE(ui.saw(wxT("Rejecting key!\naborting load.")));
  EXPECT_EQ(signer.id, wxT("bob-2"));
}

TEST_F(verify_test, adding_a_key_to_the_store) {
  // Only the point of this key is used. The ID and holder stored are the ones passed below, with
  // spaces turned into underscores.
  ell_privkey bob = ell_privkey::generate(current_domain, wxT("x"), wxT("x"));
  const wxString ax = wx(hex_of(bob.q.x)), ay = wx(hex_of(bob.q.y));
  ASSERT_TRUE(add_key_to_store(signer, wxT("bob two"), wxT("Bob Brown"), wxT("p256r1"), ax, ay));
  EXPECT_EQ(signer.id, wxT("bob_two"));
  std::string names, keys;
  ASSERT_EQ(ward::keys::pub_name_store().read(names), ward::keys::read_result::ok);
  ASSERT_EQ(ward::keys::pub_key_store().read(keys), ward::keys::read_result::ok);
  EXPECT_NE(names.find("id: bob_two  Name: Bob_Brown  \n"), std::string::npos);
  EXPECT_NE(keys.find("id: bob_two  Name: Bob_Brown DomName: p256r1\nAx: " + hex_of(bob.q.x)),
            std::string::npos);
  // The same ID again, a private key's ID.
  EXPECT_FALSE(add_key_to_store(signer, wxT("bob two"), wxT("B"), wxT("p256r1"), ax, ay));
  EXPECT_TRUE(ui.saw(wxT("\nThis key ID is already in use \n Please import with changed ID!\nnot importing!")));
  // The ID is taken by a private key recorded just before, which is enough to refuse it for a
  // public one.
  ASSERT_TRUE(append_privkey_record(wxT("alice-1"), wxT("Alice"), wxT("p256r1"), current_privkey.d));
  EXPECT_FALSE(add_key_to_store(signer, wxT("alice-1"), wxT("B"), wxT("p256r1"), ax, ay));
  // The system domain alone does not do: the list must hold it.
  current_domain.set_holmer_768_1();
  // The key is generated on the new system domain, so its point is good and only the missing list
  // entry can refuse it.
  ell_privkey h = ell_privkey::generate(current_domain, wxT("h"), wxT("h"));
  EXPECT_FALSE(add_key_to_store(signer, wxT("hh"), wxT("H"), wxT("holmer_768_1"), wx(hex_of(h.q.x)),
                                wx(hex_of(h.q.y))));
  EXPECT_TRUE(ui.saw(wxT("key domain doesn't match any in the ellipse portfolio")));
  // Off the curve.
  ui.answer_box(wxOK);
  EXPECT_FALSE(add_key_to_store(signer, wxT("dd"), wxT("D"), wxT("p256r1"), ax, wxT("07")));
  EXPECT_EQ(ui.texts("box").back(), wxT("key is incompatible with own domain\n will not store!"));
}

TEST_F(verify_test, adding_a_key_never_replaces_a_store_that_does_not_unlock) {
  ward::test::write_text(dir.file("e_ell_Keyfile.kyf_cph"), "damaged container");
  const std::vector<unsigned char> before = ward::test::read_bytes(dir.file("e_ell_Keyfile.kyf_cph"));
  // The names file is compared as well: a successful add writes to both stores, so a half-done one
  // could leave a name without its key.
  const std::vector<unsigned char> names = ward::test::read_bytes(dir.file("e_ell_knamfile.knf_cph"));
  // Guards the last comparison: two empty reads would be equal and prove nothing.
  ASSERT_FALSE(names.empty());
  EXPECT_FALSE(add_key_to_store(signer, wxT("zed"), wxT("Z"), wxT("p256r1"), wx(hex_of(signer.q.x)),
                                wx(hex_of(signer.q.y))));
  EXPECT_EQ(ward::test::read_bytes(dir.file("e_ell_Keyfile.kyf_cph")), before);
  EXPECT_EQ(ward::test::read_bytes(dir.file("e_ell_knamfile.knf_cph")), names);
}

std::string elps_text(const ell_domain& d) {
  return "ID: " + std::string(d.name.utf8_str()) + "\n MODUL: " + hex_of(d.p) + "\n coeff_A: " +
         hex_of(d.a) + "\n coeff_B: " + hex_of(d.b) + "\n q_MODUL: " + hex_of(d.q) + "\n X0: " +
         hex_of(d.g.x) + "\n Y0: " + hex_of(d.g.y) + "\n";
}

TEST_F(verify_test, a_new_system_domain_only_after_it_reads_and_passes_the_checks) {
  ell_domain s253;
  s253.set_stretchdom_253();
  s253.name = wxT("outside_253");
  ward::test::write_text(dir.file("good.elps"), elps_text(s253));
  ell_domain bad(s253);
  bad.name = wxT("bad_253");
  bad.q.set_uint(65537);  // prime, so the reader takes it, but far too small an order
  ward::test::write_text(dir.file("bad.elps"), elps_text(bad));
  ell_domain composite(s253);
  composite.name = wxT("composite_253");
  // q + 2 is odd again, so the refusal cannot be owed to an even order.
  composite.q.increment();
  composite.q.increment();
  ward::test::write_text(dir.file("composite.elps"), elps_text(composite));
  ward::test::write_text(dir.file("broken.elps"), "ID: broken\n MODUL: 0f\n coeff_A: ");

  EXPECT_FALSE(load_system_domain(wxString()));
  EXPECT_TRUE(ui.log().empty());
  EXPECT_FALSE(load_system_domain(dir.wxfile("none.elps")));
  EXPECT_TRUE(ui.saw(wxT("Error, File does not exist!\n do nothing")));
  EXPECT_FALSE(load_system_domain(wxString(801, wxT('e'))));
  for (const char* f : {"broken.elps", "bad.elps", "composite.elps"}) {
    EXPECT_FALSE(load_system_domain(dir.wxfile(f))) << f;
    EXPECT_EQ(current_domain.name, wxT("p256r1")) << f;
    // The order is compared as well as the name: a load that had overwritten the numbers before
    // refusing could keep the name, but would fail here.
    EXPECT_TRUE(current_domain.q.compare(domain_list.at(0).q) == 0) << f;
  }
  EXPECT_TRUE(ui.saw(wxT("Domain failed the safety check.\nSystem domain unchanged.")));
  EXPECT_TRUE(ui.saw(wxT("Domain refused:\nmodulus p or order q is not prime")));
  ui.clear();
  ASSERT_TRUE(load_system_domain(dir.wxfile("good.elps")));
  EXPECT_EQ(current_domain.name, wxT("outside_253"));
  EXPECT_TRUE(ui.saw(wxT("Domain: outside_253 has Group order size \n of 32 bytes\n simple test: d0 is in elliptic curve!")));
  EXPECT_TRUE(ui.saw(wxT("Found:\nSound arithmetics!")));
}

}  // namespace

namespace {

// Cancel at the first, a middle and the last chunk of the document's hash,
// on the worker and on the calling thread: no verdict, no file changed.
TEST_F(verify_test, a_cancelled_check_gives_no_verdict) {
  // 300000 bytes make the hash pass more than two cancel points, which the cancel table requires.
  // The new text must be signed again, since the signature from SetUp belongs to the old one.
  ward::test::write_text(dir.file("report.pdf"), std::string(300000, 'r'));
  sign_as(wxT("sha4"));
  for (const long long size : {1000LL, verify_thread_limit + 1}) {
    // The probe only chooses the thread: 1000 stays on the worker, one over the limit runs on the
    // calling thread. The real 300000 bytes are hashed either way.
    set_size_probe([size](const wxString&) { return size; });
    ward::test::expect_cancel_leaves_folders(
        {size > verify_thread_limit ? "calling thread" : "worker",
         {dir.path()},
         [&] { prove(input()); },
         wxT("Verification aborted:\nthe signature was not checked."),
         {}});
  }
}

}  // namespace
