// Signatures: sign then verify on every built-in domain and hash, tampering,
// deterministic numbers, precalculation, the shipped domain list's .ecsm.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "common/builtin.h"
#include "common/messages.h"
#include "ellkeys/ell_keys.h"
#include "ellkeys/ell_sig.h"
#include "ellkeys/maintainer.h"
#include "ellkeys_fixture.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"

using namespace ellkeys_test;
using ward::test::scripted_responder;
using ward::test::temp_dir;

namespace {

// The hashes the signing dialog offers, and the time-stamp maker's extra one.
const char* const offered[] = {"sha2",    "sha4",    "JH",      "skein",
                               "Vorta_lx3", "Vorta_c", "Vorta_d", "Vorta_b"};
// The 21 identifiers include the eight in offered, so this list also covers names that appear in
// no dialog.
const char* const all_ids[] = {"Nzjab_6_2", "sha2",     "Vorta_3",  "Vorta_4",  "Vorta_5",
                               "Vorta_x2",  "Vorta_x5", "Vorta_o2", "Vorta_o5", "sha4",
                               "Vorta_l",   "Vorta_lx", "Vorta_lx3", "Vorta_lc", "Vorta_ld",
                               "Vorta_lb",  "Vorta_b",  "Vorta_c",  "Vorta_d",  "JH",
                               "skein"};

// A new fixture object is built for each test, so no test sees the keys, files or messages of
// another. The signing and verifying calls take the file by its path in doc. Messages gather in ui
// until a test clears them, so a check that something was not shown depends on what ran earlier in
// the same test.
class sig_test : public ::testing::Test {
 protected:
  void SetUp() override {
    gui_ready = 1;
    doc = dir.wxfile("report.pdf");
    // The text matters: the tampering test later writes this same line back and expects the old
    // signature to hold again.
    ward::test::write_text(dir.file("report.pdf"), "The quarterly report, signed as is.\n");
  }
  // Each call draws a new key, so two calls on one domain give different keys, with the public
  // point in q and the secret number in d. The tampering test relies on that for its second key.
  ell_privkey key_on(const ell_domain& d) {
    return ell_privkey::generate(d, wxT("alice-1"), wxT("Alice"));
  }
  scripted_responder ui;
  seeded_pool pool{7};
  domains dom;
  temp_dir dir;
  wxString doc;
};

TEST_F(sig_test, sign_then_verify_on_every_domain_with_every_offered_hash) {
  for (const ell_domain* d : dom.all()) {
    ell_privkey k = key_on(*d);
    for (const char* id : offered) {
      // r and s are outputs of sign_file; h goes in and may come back changed, so it is built anew
      // for each pass.
      longnumber r, s;
      wxString h = wxString::FromUTF8(id);
      ASSERT_EQ(sign_file(doc, *d, k, r, s, h, 0, 0, nullptr), 0) << id << " on " << d->name;
      // sign_file replaces a name it does not know and still returns 0. An unchanged h shows that
      // the requested hash was the one used, not a substitute.
      EXPECT_EQ(h, wxString::FromUTF8(id));
      // The verifier gets only the public point k.q, and the last argument 0 keeps it from opening
      // dialogs.
      EXPECT_TRUE(verify_file_threaded(doc, *d, k.q, r, s, h, 0)) << id << " on " << d->name;
    }
  }
}

TEST_F(sig_test, every_known_identifier_signs_and_verifies) {
  ell_privkey k = key_on(dom.p256);
  for (const char* id : all_ids) {
    longnumber r, s;
    // Verification below takes h as sign_file left it, not id, because the signature belongs to
    // the hash named there.
    wxString h = wxString::FromUTF8(id);
    ASSERT_EQ(sign_file(doc, dom.p256, k, r, s, h, 0, 0, nullptr), 0) << id;
    EXPECT_TRUE(verify_file_threaded(doc, dom.p256, k.q, r, s, h, 0)) << id;
    EXPECT_GT(sig_hash_size(h), 0u);
  }
}

TEST_F(sig_test, changed_file_r_s_key_or_hash_fail) {
  for (const ell_domain* d : dom.all()) {
    // Both keys are on the same domain, so a refusal under other.q comes from the key and not from
    // mismatched curve parameters.
    ell_privkey k = key_on(*d), other = key_on(*d);
    longnumber r, s;
    wxString h = wxT("sha4");
    ASSERT_EQ(sign_file(doc, *d, k, r, s, h, 0, 0, nullptr), 0);
    longnumber r1, s1;
    // The changes go into copies, since r and s are needed intact for the remaining checks. Adding
    // 1 is the smallest change, so closeness must not count as a match.
    r1.copy_plain(r);
    r1.increment();
    s1.copy_plain(s);
    s1.increment();
    EXPECT_FALSE(verify_file_threaded(doc, *d, k.q, r1, s, h, 0)) << d->name;
    EXPECT_FALSE(verify_file_threaded(doc, *d, k.q, r, s1, h, 0)) << d->name;
    EXPECT_FALSE(verify_file_threaded(doc, *d, other.q, r, s, h, 0)) << d->name;
    // The file and numbers are right here, but sha2 gives another digest than the sha4 that was
    // signed.
    EXPECT_FALSE(verify_file_threaded(doc, *d, k.q, r, s, wxT("sha2"), 0)) << d->name;
    // Only the final full stop becomes an exclamation mark. The length stays the same, so the
    // refusal must come from the content.
    ward::test::write_text(dir.file("report.pdf"), "The quarterly report, signed as is!\n");
    EXPECT_FALSE(verify_file_threaded(doc, *d, k.q, r, s, h, 0)) << d->name;
    // Writing the old text back must make the signature valid again, which ties the refusals above
    // to the changes made. It also gives the next domain the original file.
    ward::test::write_text(dir.file("report.pdf"), "The quarterly report, signed as is.\n");
    EXPECT_TRUE(verify_file_threaded(doc, *d, k.q, r, s, h, 0)) << d->name;
  }
}

TEST_F(sig_test, out_of_range_numbers_and_points_are_refused) {
  ell_privkey k = key_on(dom.p256);
  longnumber r, s;
  wxString h = wxT("sha2");
  ASSERT_EQ(sign_file(doc, dom.p256, k, r, s, h, 0, 0, nullptr), 0);
  // zero is left as constructed and stands for the number 0, which is below the permitted range
  // for r and for s.
  longnumber zero, s_plus_q;
  s_plus_q.copy_plain(s);
  s_plus_q.addnum(dom.p256.q, 0);  // s + q: same value mod q, out of range
  EXPECT_FALSE(verify_file_threaded(doc, dom.p256, k.q, zero, s, h, 0));
  EXPECT_FALSE(verify_file_threaded(doc, dom.p256, k.q, r, zero, h, 0));
  EXPECT_FALSE(verify_file_threaded(doc, dom.p256, k.q, r, s_plus_q, h, 0));
  // r is an x coordinate and so at most p - 1, which makes p the first value too large for it.
  EXPECT_FALSE(verify_file_threaded(doc, dom.p256, k.q, dom.p256.p, s, h, 0));
  ell_point off = k.q;
  // For a given x only y and p - y fit the curve equation, so moving y by one leaves the curve. x
  // is untouched, which means a test of x alone would not notice.
  off.y.increment();
  EXPECT_FALSE(verify_file_threaded(doc, dom.p256, off, r, s, h, 0));
  // A default ell_point is the neutral element, which is no usable public key.
  EXPECT_FALSE(verify_file_threaded(doc, dom.p256, ell_point(), r, s, h, 0));
  // r = x(kG) unreduced: below p, and the verifier compares it whole.
  EXPECT_LT(r.compare(dom.p256.p), 0);
}

TEST_F(sig_test, two_random_signatures_differ_deterministic_ones_repeat) {
  ell_privkey k = key_on(dom.s253);
  longnumber r1, s1, r2, s2;
  wxString h = wxT("sha4");
  // With 0 as the second to last argument k is drawn at random. Both r and s must then differ,
  // although file, key and hash are the same.
  ASSERT_EQ(sign_file(doc, dom.s253, k, r1, s1, h, 0, 0, nullptr), 0);
  ASSERT_EQ(sign_file(doc, dom.s253, k, r2, s2, h, 0, 0, nullptr), 0);
  EXPECT_NE(hex_of(r1), hex_of(r2));
  EXPECT_NE(hex_of(s1), hex_of(s2));

  // With the flag at 1, k depends on this word among other inputs. The second word has the first
  // as its beginning, so it also shows that the whole word counts.
  const wxString word = wxT("tulip"), other = wxT("tulips");
  longnumber dr1, ds1, dr2, ds2, dr3, ds3, dr4, ds4;
  ASSERT_EQ(sign_file(doc, dom.s253, k, dr1, ds1, h, 0, 1, &word), 0);
  ASSERT_EQ(sign_file(doc, dom.s253, k, dr2, ds2, h, 0, 1, &word), 0);
  ASSERT_EQ(sign_file(doc, dom.s253, k, dr3, ds3, h, 0, 1, &other), 0);
  // A null word is allowed in deterministic mode and gives a different k from the one that "tulip"
  // gives.
  ASSERT_EQ(sign_file(doc, dom.s253, k, dr4, ds4, h, 0, 1, nullptr), 0);
  // r depends on k alone for a given domain, so equal r values show that the same k was derived,
  // and different ones that k changed.
  EXPECT_EQ(hex_of(dr1), hex_of(dr2));
  EXPECT_EQ(hex_of(ds1), hex_of(ds2));
  EXPECT_NE(hex_of(dr1), hex_of(dr3));
  EXPECT_NE(hex_of(dr1), hex_of(dr4));
  EXPECT_TRUE(verify_file_threaded(doc, dom.s253, k.q, dr3, ds3, h, 0));
  // The pool plays no part in a deterministic signature.
  seeded_pool other_pool(99);
  longnumber dr5, ds5;
  ASSERT_EQ(sign_file(doc, dom.s253, k, dr5, ds5, h, 0, 1, &word), 0);
  EXPECT_EQ(hex_of(dr1), hex_of(dr5));
  EXPECT_EQ(hex_of(ds1), hex_of(ds5));
}

TEST_F(sig_test, long_word_is_cut_to_100_characters) {
  ell_privkey k = key_on(dom.p256);
  // w101 is w100 plus one x, so cutting it to 100 characters drops just that x and leaves the same
  // word.
  const wxString w100(wxT('w'), 100), w101 = w100 + wxT("x");
  longnumber r1, s1, r2, s2;
  wxString h = wxT("sha2");
  ASSERT_EQ(sign_file(doc, dom.p256, k, r1, s1, h, 0, 1, &w100), 0);
  // Exactly 100 characters is still within the limit and must pass without a message.
  EXPECT_FALSE(ui.saw(wxT("excessively long")));
  ASSERT_EQ(sign_file(doc, dom.p256, k, r2, s2, h, 0, 1, &w101), 0);
  EXPECT_TRUE(ui.saw(wxT("Alert! suggested determinate excessively long\n truncating!")));
  // Equal r means equal k, so the signature was made with the shortened word and not refused or
  // made with the long one.
  EXPECT_EQ(hex_of(r1), hex_of(r2));
}

TEST_F(sig_test, messages_of_the_signing_engine) {
  ell_privkey k = key_on(dom.holmer);
  longnumber r, s;
  wxString h = wxT("no_such_hash");
  // An unknown hash is no error for the signer: it returns 0 and writes the substitute into h. A
  // caller must store h after the call, or the signature will not verify under the name it first
  // asked for.
  ASSERT_EQ(sign_file(doc, dom.holmer, k, r, s, h, 0, 0, nullptr), 0);
  EXPECT_EQ(h, wxT("Nzjab_6_2"));
  EXPECT_TRUE(ui.saw(wxT("unknown hash,\n using Nzjab_6_2 instead")));
  // 128-byte digest below a 96-byte order: no warning; sha2 (32 bytes): warning.
  EXPECT_FALSE(ui.saw(wxT("Hash size is smaller")));
  // A second variable is needed because h now holds the substitute name.
  wxString h2 = wxT("sha2");
  ASSERT_EQ(sign_file(doc, dom.holmer, k, r, s, h2, 0, 0, nullptr), 0);
  EXPECT_TRUE(ui.saw(wxT("Hash size is smaller than domain size.")));
  EXPECT_TRUE(verify_file_threaded(doc, dom.holmer, k.q, r, s, h2, 0));

  ui.clear();
  EXPECT_EQ(sign_file(dir.wxfile("missing"), dom.holmer, k, r, s, h2, 0, 0, nullptr), -1);
  EXPECT_TRUE(ui.saw(wxT("File does not exist error\ncannot verify")));
  ward::test::write_text(dir.file("empty"), "");
  wxString h3 = wxT("Nzjab_6_2");  // the family hashes have no value for an empty file
  EXPECT_EQ(sign_file(dir.wxfile("empty"), dom.holmer, k, r, s, h3, 0, 0, nullptr), -1);
  EXPECT_TRUE(ui.saw(wxT(" hash calculation failed")));

  ui.clear();
  // Hash names are case-sensitive, so "SHA2" is unknown. Unlike the signer, the verifier picks no
  // substitute but stops and returns false.
  EXPECT_FALSE(verify_file_threaded(doc, dom.holmer, k.q, r, s, wxT("SHA2"), 1));
  EXPECT_TRUE(ui.saw(wxT("Unknown Hash specifier\naborting verification!")));
  EXPECT_FALSE(verify_file_threaded(dir.wxfile("missing"), dom.holmer, k.q, r, s, h2, 1));
  // The call above ran with dialogs on. Its messages must go before the same call with dialogs off
  // can be shown to leave the log empty.
  ui.clear();
  EXPECT_FALSE(verify_file_threaded(dir.wxfile("missing"), dom.holmer, k.q, r, s, h2, 0));
  EXPECT_TRUE(ui.log().empty());  // dialogs 0: no window at all
}

TEST_F(sig_test, placeholder_and_dummy_keys_never_sign) {
  longnumber r, s;
  wxString h = wxT("sha2");
  // There are two kinds of placeholder: the default-constructed key, and the one made for a
  // domain. Both must be recognised, and both must be refused by sign_file with -1.
  ell_privkey dummy;  // disarm placeholder
  ell_privkey start = make_placeholder_privkey(dom.p256);
  EXPECT_TRUE(is_placeholder_privkey(dummy));
  EXPECT_TRUE(is_placeholder_privkey(start));
  EXPECT_EQ(start.id, wxT("37"));
  EXPECT_EQ(dummy.id, wxT("BSE"));
  EXPECT_EQ(dummy.holder, wxT("Mad_Cow_Desease"));
  EXPECT_TRUE(dummy.q.neutral);
  // hex_of writes this number with one more leading zero than the constant has, hence the zero
  // joined in front.
  EXPECT_EQ(hex_of(dummy.d), std::string("0") + ward::builtin::disarm_placeholder_hex);
  // The counter-check: a generated key must not be taken for a placeholder, or nobody could sign.
  EXPECT_FALSE(is_placeholder_privkey(key_on(dom.p256)));
  EXPECT_EQ(sign_file(doc, dom.p256, dummy, r, s, h, 0, 0, nullptr), -1);
  EXPECT_EQ(sign_file(doc, dom.p256, start, r, s, h, 0, 0, nullptr), -1);
  EXPECT_TRUE(ui.saw(wxT("no valid private key loaded")));
}

TEST_F(sig_test, precalculated_value_serves_one_signature) {
  ell_privkey k = key_on(dom.p256);
  ell_sig_precalc ctx;
  // flags[2] is 1 while no value is held and flags[1] is 1 while one is ready; the two swap when a
  // value is made and again when it is used.
  EXPECT_EQ(ctx.flags[2], 1);
  prec_Thread* t = new prec_Thread(&ctx, dom.p256);
  // flags[3] marks a running calculation and the thread clears it. It must be set before Run,
  // since setting it afterwards could overwrite the cleared value of a thread that had already
  // finished.
  ctx.flags[3] = 1;
  ctx.flags[1] = 0;
  ASSERT_EQ(t->Create(), wxTHREAD_NO_ERROR);
  ASSERT_EQ(t->Run(), wxTHREAD_NO_ERROR);
  // Wait joins the thread, so the flags and ctx.r can be read without a race, and deleting the
  // object is allowed only after it.
  t->Wait();
  delete t;
  EXPECT_EQ(ctx.flags[1], 1);
  EXPECT_EQ(ctx.flags[2], 0);
  EXPECT_EQ(ctx.flags[3], 0);
  EXPECT_EQ(ctx.domain_name, wxT("p256r1"));
  // Kept as text because signing uses up the value in ctx.
  const std::string r_pre = hex_of(ctx.r);

  longnumber r, s;
  wxString h = wxT("skein");
  ASSERT_EQ(ctx.sign_file(doc, dom.p256, k, r, s, h), 0);
  EXPECT_EQ(hex_of(r), r_pre);
  EXPECT_TRUE(verify_file_threaded(doc, dom.p256, k.q, r, s, h, 0));
  // One k may serve only one signature. Two different digests signed with the same k give two
  // equations in k and d, from which the private key can be computed.
  EXPECT_EQ(ctx.flags[1], 0);
  EXPECT_EQ(ctx.flags[2], 1);
  EXPECT_EQ(ctx.domain_name, wxT("empty"));

  // Consumed: the next signature draws a fresh k.
  longnumber r2, s2;
  ASSERT_EQ(ctx.sign_file(doc, dom.p256, k, r2, s2, h), 0);
  EXPECT_NE(hex_of(r2), r_pre);
  EXPECT_TRUE(verify_file_threaded(doc, dom.p256, k.q, r2, s2, h, 0));

  // Made on another domain: not used.
  ASSERT_TRUE(ctx.make_ephemeral(dom.s253, 0));
  const std::string r_other = hex_of(ctx.r);
  longnumber r3, s3;
  // A value made for another domain does not make signing fail: a fresh k is drawn for this domain
  // and the stored value stays.
  ASSERT_EQ(ctx.sign_file(doc, dom.p256, k, r3, s3, h), 0);
  EXPECT_NE(hex_of(r3), r_other);
  EXPECT_EQ(ctx.flags[1], 1);  // still ready for its own domain
}

TEST_F(sig_test, precalc_sign_of_a_missing_file_fails) {
  // Before, a missing file gave 0, which the dialog took for success.
  ell_privkey k = key_on(dom.p256);
  ell_sig_precalc ctx;
  ASSERT_TRUE(ctx.make_ephemeral(dom.p256, 0));
  longnumber r, s;
  wxString h = wxT("sha2");
  EXPECT_EQ(ctx.sign_file(dir.wxfile("gone.txt"), dom.p256, k, r, s, h), -1);
  EXPECT_TRUE(ui.saw(wxT("File does not exist error\ncannot verify")));
  EXPECT_EQ(ctx.flags[1], 1);  // the value was not consumed
}

// The .ecsm beside the shipped list, read by the patterns of the list check.
TEST(shipped_domain_list, verifies_through_its_maintainer_signature) {
  scripted_responder ui;
  const std::string base = std::string(WARD_SOURCE_DIR) + "/resources/ellipse_list.els";
  std::FILE* f = std::fopen((base + ".ecsm").c_str(), "r");
  ASSERT_NE(f, nullptr);
  // Each buffer has one byte more than the width in its format: %50s stores up to 50 characters
  // and a closing zero, which takes 51.
  char dn[51] = {0}, rh[801] = {0}, sh[801] = {0}, hh[51] = {0};
  // The fields must be read in file order. The blank at the end of each format skips spaces and
  // line ends, so that the next literal tag meets its first letter.
  ASSERT_EQ(std::fscanf(f, "Domnam: %50s ", dn), 1);
  ASSERT_EQ(std::fscanf(f, "r: %800s ", rh), 1);
  ASSERT_EQ(std::fscanf(f, "s: %800s ", sh), 1);
  ASSERT_EQ(std::fscanf(f, "Hash: %50s ", hh), 1);
  std::fclose(f);
  ell_domain stretch;
  stretch.set_stretchdom_253();
  ell_pubkey master;
  install_maintainer_key(master, stretch);
  EXPECT_EQ(master.id, wxT("master_01"));
  EXPECT_EQ(master.holder, wxT("Program_Maintainer(K.Holmer)"));
  EXPECT_EQ(master.domain_name, wxT("stretchdom_253"));
  EXPECT_TRUE(master.q.is_on_curve(stretch));
  const wxString list = wxString::FromUTF8(base.c_str());
  longnumber r = number_hex(rh), s = number_hex(sh);
  EXPECT_TRUE(verify_file_threaded(list, stretch, master.q, r, s, wxString::FromUTF8(hh), 0));

  // The shipped list holds the built-in domains, and a changed copy fails.
  ellipse_list l;
  ASSERT_GT(l.read_file(list, 0), 0);
  EXPECT_EQ(l.size(), 4);
  for (const char* n : {"p256r1", "stretchdom_253", "stretchdom_1024", "holmer_768_1"})
    EXPECT_TRUE(l.contains(wxString::FromUTF8(n))) << n;
  temp_dir dir;
  std::vector<unsigned char> bytes = ward::test::read_bytes(base);
  // Flipping one bit in the middle keeps the length. The changed list goes to the temporary
  // folder, so the shipped file is never written.
  bytes[bytes.size() / 2] ^= 1;
  ward::test::write_bytes(dir.file("ellipse_list.els"), bytes);
  EXPECT_FALSE(verify_file_threaded(dir.wxfile("ellipse_list.els"), stretch, master.q, r, s,
                                    wxString::FromUTF8(hh), 0));
}

}  // namespace
