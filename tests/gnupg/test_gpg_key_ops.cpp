// Key generation and the key operations: the parameter block, real keys made
// and listed, imports judged by gpg's counts, exports that change nothing
// unless gpg wrote the key, deletions seen in the next listing, the guards,
// and certifications found in gpg's signature listing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/arrstr.h>

#include "gnupg/gpg_key_ops.h"
#include "gnupg/gpg_keygen.h"
#include "gnupg/gpg_keys.h"
#include "gnupg_test_util.h"
#include "session/process_state.h"
#include "support/gnupg_home.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"

namespace {

using ward::gnupg::export_outcome;
using ward::gnupg::pw_outcome;
using ward::test::read_text;
using ward::test::strings;
using strs = std::vector<std::string>;

wxString wx(const std::string& s) { return wxString::FromUTF8(s.c_str()); }

TEST(KeyBlock, Lines) {
  const struct {
    const char* name;
    const char *real, *comment, *email, *algo, *length, *pass, *expiry;
    strs block;
  } cases[] = {
      {"the dialog's defaults, no comment", "Ann Lee", "", "ann@example.org", "RSA", "3072", "pw",
       "5y",
       {"Key-Type: RSA\n", "Passphrase: pw\n", "Key-Length: 3072\n", "Name-Real: Ann Lee\n",
        "Name-Email: ann@example.org\n", "Expire-Date: 5y\n", "%commit\n", "%echo Done\n"}},
      {"DSA with an Elgamal subkey of 1024 bits whatever the length", "Ann", "work", "a@x.org",
       "DSA", "4096", "pw", "1y",
       {"Key-Type: DSA\n", "Subkey-Type: ELG-E\n", "Subkey-Length: 1024\n", "Passphrase: pw\n",
        "Key-Length: 4096\n", "Name-Real: Ann\n", "Name-Comment: work\n", "Name-Email: a@x.org\n",
        "Expire-Date: 1y\n", "%commit\n", "%echo Done\n"}},
      // a blank comment was left out before; it is written as typed
      {"a blank comment is kept", "Ann", " ", "a@x.org", "RSA", "2048", "pw", "20y",
       {"Key-Type: RSA\n", "Passphrase: pw\n", "Key-Length: 2048\n", "Name-Real: Ann\n",
        "Name-Comment:  \n", "Name-Email: a@x.org\n", "Expire-Date: 20y\n", "%commit\n",
        "%echo Done\n"}},
      {"a blank name is kept", "  ", "", "a@x.org", "RSA", "1024", "pw", "5y",
       {"Key-Type: RSA\n", "Passphrase: pw\n", "Key-Length: 1024\n", "Name-Real:   \n",
        "Name-Email: a@x.org\n", "Expire-Date: 5y\n", "%commit\n", "%echo Done\n"}},
      {"an empty name leaves its line out", "", "", "a@x.org", "RSA", "1024", "pw", "5y",
       {"Key-Type: RSA\n", "Passphrase: pw\n", "Key-Length: 1024\n", "Name-Email: a@x.org\n",
        "Expire-Date: 5y\n", "%commit\n", "%echo Done\n"}},
      {"a blank e-mail is kept", "Ann", "", " \t ", "RSA", "1024", "a b", "5y",
       {"Key-Type: RSA\n", "Passphrase: a b\n", "Key-Length: 1024\n", "Name-Real: Ann\n",
        "Name-Email:  \t \n", "Expire-Date: 5y\n", "%commit\n", "%echo Done\n"}},
      {"an empty e-mail leaves its line out", "Ann", "", "", "RSA", "1024", "pw", "5y",
       {"Key-Type: RSA\n", "Passphrase: pw\n", "Key-Length: 1024\n", "Name-Real: Ann\n",
        "Expire-Date: 5y\n", "%commit\n", "%echo Done\n"}},
      {"only exactly RSA is RSA", "Ann", "", "", "rsa", "1024", "pw", "5y",
       {"Key-Type: DSA\n", "Subkey-Type: ELG-E\n", "Subkey-Length: 1024\n", "Passphrase: pw\n",
        "Key-Length: 1024\n", "Name-Real: Ann\n", "Expire-Date: 5y\n", "%commit\n",
        "%echo Done\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    wxString refusal = wxT("stale");
    const wxArrayString block = ward::gnupg::key_block(
        wx(c.real), wx(c.comment), wx(c.email), wx(c.algo), wx(c.length), wx(c.pass),
        wx(c.expiry), refusal);
    EXPECT_EQ(strings(block), c.block);
    EXPECT_EQ(refusal, wxString());
  }
}

TEST(KeyBlock, Refusals) {
  const wxString line_break =
      wxT("Line break in a field!\nName, comment, e-mail and passphrase\nmust be one line each.");
  const struct {
    const char* name;
    const char *real, *comment, *email, *pass;
    wxString refusal;
  } cases[] = {
      // a line break would start a parameter line of its own
      {"LF in the name", "Ann\nKey-Type: RSA", "", "a@x.org", "pw", line_break},
      {"CR in the comment", "Ann", "x\r", "a@x.org", "pw", line_break},
      {"LF in the e-mail", "Ann", "", "a@x.org\n%commit", "pw", line_break},
      {"LF in the passphrase", "Ann", "", "a@x.org", "pw\nName-Real: Eve", line_break},
      // gpg 2.2 stops at "Passphrase: " with "missing argument"
      {"empty passphrase", "Ann", "", "a@x.org", "",
       wxT("Empty passphrase!\nGnuPG needs a passphrase for the new key.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    wxString refusal;
    const wxArrayString block = ward::gnupg::key_block(wx(c.real), wx(c.comment), wx(c.email),
                                                       wxT("RSA"), wxT("1024"), wx(c.pass),
                                                       wxT("5y"), refusal);
    EXPECT_TRUE(block.empty());
    EXPECT_EQ(refusal, c.refusal);
  }
}

TEST(ExportFileName, BlanksSlashesAndControlsBecomeUnderscoresAngleBracketsGo) {
  const struct {
    const char* line;
    const char* name;
  } cases[] = {
      // the angle brackets of the address stood in the name before
      {"C1AFE0AE   RSA 1024   Ann Lee <a@x.org>", "C1AFE0AE___RSA_1024___Ann_Lee_a@x.org.asc"},
      {"C1AFE0AE   EdDSA 255   ../../etc/x", "C1AFE0AE___EdDSA_255___.._.._etc_x.asc"},
      {"C1AFE0AE   EdDSA 255   a\x01\x7f" "b", "C1AFE0AE___EdDSA_255___a__b.asc"},
      {"C1AFE0AE   EdDSA 255   J\xc3\xbcrgen", "C1AFE0AE___EdDSA_255___J\xc3\xbcrgen.asc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ward::gnupg::export_file_name(wx(c.line)), wx(c.name));
  }
}

// A real key ring in a throwaway home; messages and passphrase requests
// scripted.
class RealKeys : public testing::Test {
 protected:
  void SetUp() override {
    ward::test::use_real_gpg();
    ward::test::fresh_key_tables();
  }
  void TearDown() override { ward::test::reset_gnupg_choice(); }
  std::string secret_file(const std::string& fpr, const std::string& pass) {
    home.export_secret(fpr, pass, dir.file(fpr + ".sec.asc"));
    return dir.file(fpr + ".sec.asc");
  }
  std::string public_file(const std::string& fpr) {
    home.export_public(fpr, dir.file(fpr + ".asc"));
    return dir.file(fpr + ".asc");
  }
  ward::test::gnupg_home home;
  ward::test::temp_dir dir;
  ward::test::scripted_responder says;
  ward::test::scripted_asker asks;
};

TEST_F(RealKeys, GenerationMakesListedKeys) {
  const struct {
    const char* algo;
    const char* length;
    const char* shown_algo;
  } cases[] = {{"DSA", "1024", "DSA"}, {"RSA", "1024", "RSA"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.algo);
    const int before = read_gpg_seckeys();
    EXPECT_TRUE(gpg_gen_key(wxT("Rita Sa"), wxT("test"), wxT("rita@example.org"), wx(c.algo),
                            wx(c.length), wxT("geheim"), wxT("2y")));
    ASSERT_EQ(read_gpg_seckeys(), before + 1);
    EXPECT_EQ(gpg_seckeys.uids.Last(), wxT("Rita Sa (test) <rita@example.org>"));
    EXPECT_EQ(gpg_seckeys.algos.Last(), wx(c.shown_algo));
    EXPECT_EQ(gpg_seckeys.lengths.Last(), wx(c.length));
  }
  // the passphrase went with the block: the (RSA) key is protected by it
  asks.answer(wxT("wrong"));
  EXPECT_EQ(ward::gnupg::export_key(true, dir.wxfile("k.asc"), gpg_seckeys.fprs.Last()),
            export_outcome::not_exported);
  asks.answer(wxT("geheim"));
  EXPECT_EQ(ward::gnupg::export_key(true, dir.wxfile("k.asc"), gpg_seckeys.fprs.Last()),
            export_outcome::written);
  EXPECT_TRUE(says.saw(wxT("Bad Passphrase")));
}

// gpg prints KEY_NOT_CREATED and still echoes "Done": once taken for a key.
TEST_F(RealKeys, NoUserIdMakesNoKey) {
  EXPECT_FALSE(gpg_gen_key(wxT(""), wxT(""), wxT(""), wxT("RSA"), wxT("1024"), wxT("pw"),
                           wxT("1y")));
  EXPECT_EQ(read_gpg_seckeys(), 0);
  ASSERT_FALSE(says.texts("message").empty());
  const wxString told = says.texts("message")[0];
  EXPECT_TRUE(told.StartsWith(wxT("GnuPG made no key!\n"))) << told.utf8_string();
  EXPECT_TRUE(told.Contains(wxT("no User-ID"))) << told.utf8_string();

  says.clear();
  EXPECT_FALSE(gpg_gen_key(wxT("Ann"), wxT(""), wxT(""), wxT("RSA"), wxT("1024"), wxT(""),
                           wxT("1y")));
  EXPECT_EQ(says.texts("message"),
            std::vector<wxString>{wxT("Empty passphrase!\nGnuPG needs a passphrase for the new key.")});
  EXPECT_EQ(read_gpg_seckeys(), 0);
}

TEST_F(RealKeys, SecretImport) {
  const std::string k = home.make_key("Kim <kim@example.org>", "pw");
  const std::string file = secret_file(k, "pw");
  home.delete_key(k);
  ASSERT_EQ(read_gpg_seckeys(), 0);

  EXPECT_TRUE(gpg_import_secret(wx(file)));
  EXPECT_EQ(strings(gpg_seckeys.fprs), strs{k});
  EXPECT_TRUE(says.log().empty());

  const struct {
    const char* name;
    std::string path;
    const char* told;
  } failures[] = {
      {"again", file, "private key already in GnuPG"},
      {"missing file", dir.file("none.asc"), "Keyfile not found"},
      {"a public key only", public_file(k), nullptr},
  };
  for (const auto& c : failures) {
    SCOPED_TRACE(c.name);
    says.clear();
    EXPECT_FALSE(gpg_import_secret(wx(c.path)));
    EXPECT_EQ(says.texts("message"),
              c.told ? std::vector<wxString>{wx(c.told)} : std::vector<wxString>{});
  }
}

TEST_F(RealKeys, SecretExportChangesNothingUnlessWritten) {
  const std::string k = home.make_key("Kim <kim@example.org>", "pw");
  const wxString target = dir.wxfile("kim.asc");
  const struct {
    const char* name;
    const char* answer;
    pw_outcome how;
  } refused[] = {
      {"wrong passphrase", "nope", pw_outcome::submitted},
      {"request closed", "", pw_outcome::closed},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    ward::test::write_text(dir.file("kim.asc"), "kept as it was\n");
    asks.answer(wx(c.answer), c.how);
    EXPECT_EQ(ward::gnupg::export_key(true, target, wx(k)), export_outcome::not_exported);
    EXPECT_EQ(read_text(dir.file("kim.asc")), "kept as it was\n");
    EXPECT_EQ(ward::test::list_dir(dir.path()), strs{"kim.asc"});  // no temporary left
  }
  asks.answer(wxT("pw"));
  EXPECT_TRUE(gpg_export_secret(target, wx(k)));
  EXPECT_EQ(read_text(dir.file("kim.asc")).rfind("-----BEGIN PGP PRIVATE KEY BLOCK-----", 0), 0u);
  EXPECT_EQ(ward::test::list_dir(dir.path()), strs{"kim.asc"});

  gpg_prefix = wxT("none");  // GnuPG off: nothing starts, nothing is made
  EXPECT_EQ(ward::gnupg::export_key(true, dir.wxfile("other.asc"), wx(k)),
            export_outcome::not_started);
  EXPECT_EQ(ward::test::list_dir(dir.path()), strs{"kim.asc"});
}

TEST_F(RealKeys, SecretDeleteWithoutQuestionButNeverTheLast) {
  const std::string a = home.make_key("Ann <ann@example.org>", "pw");
  const std::string b = home.make_key("Bob <bob@example.org>", "pw");
  ASSERT_EQ(read_gpg_seckeys(), 2);
  // no passphrase request is scripted: any question fails the test
  EXPECT_TRUE(gpg_delete_secret(wx(a)));
  EXPECT_EQ(strings(gpg_seckeys.fprs), strs{b});
  EXPECT_TRUE(asks.prompts.empty());

  EXPECT_FALSE(gpg_delete_secret(wx(b)));
  EXPECT_EQ(says.texts("message"), std::vector<wxString>{wxT("will not delete last private key!")});
  EXPECT_EQ(read_gpg_seckeys(), 1);
}

TEST_F(RealKeys, SecretDeleteOfAnUnknownKey) {
  home.make_key("Ann <ann@example.org>");
  home.make_key("Bob <bob@example.org>");
  ASSERT_EQ(read_gpg_seckeys(), 2);
  EXPECT_FALSE(gpg_delete_secret(wxT("0123456789ABCDEF0123456789ABCDEF01234567")));
  EXPECT_EQ(says.texts("message"), std::vector<wxString>{wxT("Key not found")});
  EXPECT_EQ(read_gpg_seckeys(), 2);
}

TEST_F(RealKeys, PublicImportFromFileAndText) {
  const std::string k = home.make_key("Kim <kim@example.org>");
  const std::string file = public_file(k);
  home.delete_key(k);
  ASSERT_EQ(read_gpg_pubkeys(), 0);
  EXPECT_TRUE(gpg_import_public(wx(file)));
  EXPECT_EQ(strings(gpg_pubkeys.fprs), strs{k});

  EXPECT_FALSE(gpg_import_public(wx(file)));
  EXPECT_EQ(says.texts("message"), std::vector<wxString>{wxT("public key already in GnuPG")});

  // the same key as pasted lines, with text around it
  home.delete_key(k);
  wxArrayString lines;
  lines.Add(wxT("Here is my key:"));
  wxArrayString key_lines = wxSplit(wx(read_text(file)), wxT('\n'), wxT('\0'));
  for (const wxString& l : key_lines) lines.Add(l);
  lines.Add(wxT(""));
  says.clear();
  EXPECT_TRUE(ward::gnupg::import_public_text(lines));
  EXPECT_EQ(strings(gpg_pubkeys.fprs), strs{k});
  EXPECT_FALSE(ward::gnupg::import_public_text(lines));
  EXPECT_EQ(says.texts("message"), std::vector<wxString>{wxT("public key already in GnuPG")});
  says.clear();
  wxArrayString empty_field;
  empty_field.Add(wxString());
  EXPECT_FALSE(ward::gnupg::import_public_text(empty_field));
  EXPECT_TRUE(says.log().empty());
}

TEST_F(RealKeys, PublicDeleteGuards) {
  const std::string own = home.make_key("Own <own@example.org>");
  const std::string a = home.make_key("Ann <ann@example.org>");
  const std::string b = home.make_key("Bob <bob@example.org>");
  home.delete_secret(a);
  home.delete_secret(b);
  ASSERT_EQ(read_gpg_pubkeys(), 3);
  ward::gnupg::select_pubkey(2);  // Bob

  EXPECT_FALSE(gpg_delete_public(wx(own)));
  EXPECT_EQ(says.texts("message"), std::vector<wxString>{wxT("will not delete,\nprivate key associated!")});

  says.clear();
  EXPECT_TRUE(gpg_delete_public(wx(a)));
  EXPECT_TRUE(says.log().empty());
  EXPECT_EQ(strings(gpg_pubkeys.fprs), (strs{own, b}));
  EXPECT_EQ(gpg_pub_selected, 1);  // still Bob

  // no private key at all is no failure of the guard
  home.delete_key(own);
  ASSERT_EQ(read_gpg_pubkeys(), 1);
  EXPECT_FALSE(gpg_delete_public(wx(b)));
  EXPECT_EQ(says.texts("message"), std::vector<wxString>{wxT("will not delete last public key!")});
  EXPECT_EQ(read_gpg_pubkeys(), 1);
}

TEST_F(RealKeys, PublicDeleteNeedsTwoPublicKeysAndNoPrivateOnes) {
  const std::string a = home.make_key("Ann <ann@example.org>");
  const std::string b = home.make_key("Bob <bob@example.org>");
  home.delete_secret(a);
  home.delete_secret(b);
  ASSERT_EQ(read_gpg_seckeys(), 0);
  ASSERT_EQ(read_gpg_pubkeys(), 2);
  EXPECT_TRUE(gpg_delete_public(wx(b)));
  EXPECT_EQ(strings(gpg_pubkeys.fprs), strs{a});
}

TEST_F(RealKeys, PublicExport) {
  const std::string k = home.make_key("Kim <kim@example.org>");
  ward::test::write_text(dir.file("kim.asc"), "old\n");
  EXPECT_TRUE(gpg_export_public(dir.wxfile("kim.asc"), wx(k)));
  const std::string text = read_text(dir.file("kim.asc"));
  EXPECT_EQ(text.rfind("-----BEGIN PGP PUBLIC KEY BLOCK-----", 0), 0u);
  // it holds that key: gpg shows it
  std::vector<std::string> out;
  ASSERT_EQ(home.gpg({"--with-colons", "--show-keys", dir.file("kim.asc")}, "", &out), 0);
  bool found = false;
  for (const std::string& l : out) found = found || l.find(k) != std::string::npos;
  EXPECT_TRUE(found);

  // an unknown key: gpg exports nothing, the file stays
  EXPECT_EQ(ward::gnupg::export_key(false, dir.wxfile("kim.asc"),
                                    wxT("0123456789ABCDEF0123456789ABCDEF01234567")),
            export_outcome::not_exported);
  EXPECT_EQ(read_text(dir.file("kim.asc")), text);
  EXPECT_EQ(ward::test::list_dir(dir.path()), strs{"kim.asc"});
}

TEST_F(RealKeys, SigningLeavesTheChosenKeysCertification) {
  const std::string a = home.make_key("Ann <ann@example.org>", "pa");
  const std::string b = home.make_key("Bob <bob@example.org>", "pb");
  const std::string other = home.make_key("Other <other@example.org>");
  home.delete_secret(other);
  ASSERT_EQ(read_gpg_seckeys(), 2);
  ward::gnupg::select_seckey(1);  // Bob signs
  EXPECT_FALSE(ward::gnupg::certified_by(wx(other), wx(b)));

  asks.answer(wxT("wrong"));
  EXPECT_FALSE(gpg_sign_key(wx(other)));
  EXPECT_EQ(says.texts("message"), std::vector<wxString>{wxT("Bad Passphrase")});

  asks.answer(wxT("pb"));
  EXPECT_TRUE(gpg_sign_key(wx(other)));
  // gpg's own signature listing: a certification issued by Bob's key
  std::vector<std::string> sigs;
  ASSERT_EQ(home.gpg({"--with-colons", "--list-sigs", other}, "", &sigs), 0);
  int by_bob = 0;
  for (const std::string& l : sigs)
    by_bob += l.rfind("sig:", 0) == 0 && l.find(":10x:") != std::string::npos &&
              l.find(b) != std::string::npos;
  EXPECT_EQ(by_bob, 1);
  EXPECT_TRUE(ward::gnupg::certified_by(wx(other), wx(b)));
  EXPECT_FALSE(ward::gnupg::certified_by(wx(other), wx(a)));
  ASSERT_EQ(asks.prompts.size(), 2u);
  EXPECT_TRUE(asks.prompts[1].Contains(wxT("Bob <bob@example.org>")));

  // again: gpg says ALREADY_SIGNED and asks nothing
  EXPECT_TRUE(gpg_sign_key(wx(other)));
  EXPECT_EQ(asks.prompts.size(), 2u);
}

TEST_F(RealKeys, SigningWithoutPrivateKey) {
  const std::string other = home.make_key("Other <other@example.org>");
  home.delete_secret(other);
  EXPECT_FALSE(gpg_sign_key(wx(other)));
  EXPECT_EQ(says.texts("message"), std::vector<wxString>{wxT("No private key to sign with!")});
}

}  // namespace
