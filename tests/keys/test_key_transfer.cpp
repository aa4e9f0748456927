// Private key export files written and read back, the key ID rules, the
// secrets refused for filing, and the private key list's delete.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include <wx/filename.h>

#include "common/files.h"
#include "ellkeys/ell_keys.h"
#include "filecipher/lockfile.h"
#include "keys/privkey_list.h"
#include "keys/privkey_transfer.h"
#include "keys/store_append.h"
#include "keys_fixture.h"
#include "session/process_state.h"
#include "support/fault_driver.h"
#include "support/output_points.h"

using namespace ward::keys;
using namespace ward::test;
using namespace keys_test;

namespace {

// Each test gets its own key and an empty folder. The two writers below produce the salted form
// and the nude form of that same key, and expect_restored checks either one after an import.
class transfer_test : public transfer_fixture {
 protected:
  void SetUp() override {
    transfer_fixture::SetUp();
    key = ell_privkey::generate(p256, wxT("Jo_Doe-ab12"), wxT("John_Doe"));
  }
  // Exports key under the password to out/name + ".ciph".
  bool export_to(const std::string& name, const wxString& password = wxT("pass word")) {
    // The stretched key is derived first. The factor and domain used for it then go to the writer
    // as well, because the header has to name what an import needs to derive the same key again.
    // If the derivation fails, nothing is written.
    export_key k;
    if (!k.derive(password, stretch_domain, export_stretch_factor)) return false;
    return write_privkey_export(out.wxfile(name), key, k, export_stretch_factor,
                                stretch_domain.name);
  }
  // The nude form: the record locked under the password's own bytes.
  std::string nude_file(const std::string& name, const wxString& password, const char* algo) {
    // The password's bytes become the number k, which is used twice: it enciphers d by itself,
    // then locks the whole text that holds the enciphered d. The returned path is the plain name.
    // The locked file lies beside it under an ending picked by the algorithm, so Vorta_o5 turns
    // key.prv into key.prv_o5.
    longnumber k;
    k.set_from_wxstring(password);
    longnumber d;
    // The cipher works in place, so it gets a copy. key.d has to stay in clear for the comparison
    // in expect_restored.
    d.copy(key.d, 0);
    EXPECT_EQ(d.lonu_encipher(k, wxString::FromAscii(algo)), 1);
    const std::string plain = out.file(name);
    // Every value is followed by a space, the last one included.
    write_text(plain, "id: " + key.id.utf8_string() + " \nfullnam: " +
                          key.holder.utf8_string() + " \ndomnam: p256r1 \nd: " + hex_of(d) + " ");
    EXPECT_TRUE(lock_file_legacy(wxString::FromUTF8(plain.c_str()), k, wxString::FromAscii(algo), 0));
    return plain;
  }
  // The record's d is compared after decipher(), since it may still be enciphered when the file
  // has just been read. The ASSERT leaves this helper and not the calling test, which runs on
  // after a failure here.
  void expect_restored(import_record& r) {
    ASSERT_TRUE(r.decipher());
    EXPECT_EQ(r.id, key.id);
    EXPECT_EQ(r.holder, key.holder);
    EXPECT_EQ(r.domain, wxT("p256r1"));
    EXPECT_EQ(r.d.compare(key.d), 0);
  }

  // The exact listings in the tests rely on this folder holding nothing but what the test itself
  // wrote.
  temp_dir out;
  ell_privkey key;
};

TEST_F(transfer_test, ExportThenEitherImportRestoresTheKey) {
  key.domain_name = wxT("p256r1");
  ASSERT_TRUE(export_to("k"));
  // Comparing the full listing also catches a working file left beside the export.
  EXPECT_EQ(list_dir(out.path()), std::vector<std::string>{"k.ciph"});
  EXPECT_TRUE(said.saw(wxT("private key cipher created")));
  const std::vector<unsigned char> before = read_bytes(out.file("k.ciph"));
  // One export has to serve both rule sets. The password is queued again for each pass because
  // each import asks for it.
  for (const import_rules* rules : {&workbench_import, &list_import}) {
    said.answer_input(wxT("pass word"));
    import_record r;
    ASSERT_TRUE(read_privkey_export(out.wxfile("k.ciph"), *rules, r));
    expect_restored(r);
  }
  // Importing reads the file and must leave its bytes as they were.
  EXPECT_EQ(read_bytes(out.file("k.ciph")), before);
  EXPECT_EQ(list_dir(out.path()), std::vector<std::string>{"k.ciph"});
}

TEST_F(transfer_test, HeaderIsGoldenUnderAScriptedPool) {
  key.domain_name = wxT("p256r1");
  unsigned char next = 0;
  // The scripted source hands out 0, 1, 2 and so on, wrapping after 255, which makes the salt and
  // so the header predictable.
  ward::random_source_scope counting{[&] { return next++; }};
  ASSERT_TRUE(export_to("g"));
  std::string salt;
  // The first 64 draws fill the salt from its lowest byte up, so draw 63 lands on top and the hex
  // text runs down: 3f3e3d ... 0100. For b = 63 the two digits are 63 >> 4 = 3 and 63 & 15 = f.
  for (int b = 63; b >= 0; --b) {
    static const char* digits = "0123456789abcdef";
    salt += digits[b >> 4];
    salt += digits[b & 15];
  }
  const std::string head = "salt: " + salt +
                           " \nalgo: Vorta_o5 \nstretch: 50 stretchdom_253 \nend_header_info::";
  const std::string file = read_text(out.file("g.ciph"));
  // The file must be longer than the header, or there would be no enciphered body after the
  // marker.
  ASSERT_GT(file.size(), head.size());
  // The body is left out of the comparison; the header is pinned to the byte, spaces before the
  // line ends included.
  EXPECT_EQ(file.substr(0, head.size()), head);
}

TEST_F(transfer_test, SaltWithZeroTopByteReadsBack) {
  key.domain_name = wxT("p256r1");
  // Counting starts at 1 because of the pre-increment, so draw 63 returns 0x3f and draw 64 returns
  // 0.
  int n = 0;
  {
    // Draw 64 (the salt's top byte) is zero.
    ward::random_source_scope script{[&] { return static_cast<unsigned char>(++n == 64 ? 0 : n); }};
    // The script ends with this block, so the import below runs on the normal source.
    ASSERT_TRUE(export_to("z"));
  }
  const std::string file = read_text(out.file("z.ciph"));
  // A zero top byte is not written, which leaves 63 bytes or 126 digits. The algo line then starts
  // at 6 + 126 = 132 instead of 134, and the reader has to accept the shorter salt.
  EXPECT_EQ(file.find(" \nalgo:"), std::string("salt: ").size() + 126);
  said.answer_input(wxT("pass word"));
  import_record r;
  ASSERT_TRUE(read_privkey_export(out.wxfile("z.ciph"), workbench_import, r));
  expect_restored(r);
}

// Key and password are the same in both runs; the freshly drawn salt has to make the files differ.
TEST_F(transfer_test, TwoExportsOfOneKeyDiffer) {
  ASSERT_TRUE(export_to("a"));
  ASSERT_TRUE(export_to("b"));
  EXPECT_NE(read_bytes(out.file("a.ciph")), read_bytes(out.file("b.ciph")));
}

// The collision check concerns the name with its .ciph ending. A file under the bare name is no
// obstacle and is not overwritten either.
TEST_F(transfer_test, ExistingTargetStaysAndPlainNameIsUntouched) {
  write_text(out.file("x.ciph"), "mine");
  write_text(out.file("y"), "also mine");
  EXPECT_FALSE(export_to("x"));
  EXPECT_TRUE(said.saw(wxT("Name collision for key cipher!")));
  EXPECT_EQ(read_text(out.file("x.ciph")), "mine");
  ASSERT_TRUE(export_to("y"));
  EXPECT_EQ(read_text(out.file("y")), "also mine");
}

// A wrong password says so, once.  Before, two boxes told of a corrupted
// file and a failed unlock, and neither named the password.
TEST_F(transfer_test, WrongPasswordChangesNothing) {
  ASSERT_TRUE(export_to("k"));
  const std::vector<unsigned char> before = read_bytes(out.file("k.ciph"));
  // This adds the nude form, locked under a password of its own, so that the loop covers both
  // unlock paths with one wrong answer.
  const std::string nude = nude_file("key.prv", wxT("nude pw"), "Vorta_o5");
  for (const char* file : {"k.ciph", "key.prv_o5"}) {
    SCOPED_TRACE(file);
    // The export has already logged its success message, which would otherwise be counted below.
    said.clear();
    said.answer_input(wxT("wrong"));
    import_record r;
    EXPECT_FALSE(read_privkey_export(out.wxfile(file), list_import, r));
    // Texts of all three notice kinds are gathered in log order, so a second notice of any of them
    // makes the vector longer than the single expected entry.
    std::vector<wxString> seen;
    for (const shown& e : said.log())
      if (e.kind == "message" || e.kind == "info" || e.kind == "box") seen.push_back(e.text);
    EXPECT_EQ(seen, std::vector<wxString>{wxT("wrong password or damaged file")});
    // Equality with the info texts shows that the one notice came as an info and not as a message
    // or a box.
    EXPECT_EQ(said.texts("info"), seen);
  }
  EXPECT_EQ(read_bytes(out.file("k.ciph")), before);
  EXPECT_EQ(list_dir(out.path()), (std::vector<std::string>{"k.ciph", "key.prv_o5"}));
}

// Both imports ask through the toolkit's password dialog, with no time
// limit.  Before, the 90-second question asked.
TEST_F(transfer_test, ThePasswordIsAskedInThePassphraseDialog) {
  ASSERT_TRUE(export_to("k", wxT("pass word")));
  for (const import_rules* rules : {&workbench_import, &list_import}) {
    said.clear();
    said.answer_input(wxT("pass word"));
    import_record r;
    ASSERT_TRUE(read_privkey_export(out.wxfile("k.ciph"), *rules, r));
    expect_restored(r);
    // The log keeps the passphrase dialog and the plain question apart as "password" and "input".
    // One of the first and none of the second is expected for each import.
    ASSERT_EQ(said.texts("password").size(), 1u);
    EXPECT_TRUE(said.texts("input").empty());
    for (const shown& e : said.log())
      if (e.kind == "password") {
        EXPECT_EQ(e.text, wxString(rules->password_prompt));
        EXPECT_EQ(e.detail, wxT("Passphrase Dialog"));
        EXPECT_TRUE(e.masked);
      }
  }
  // The loop compares the prompt with the rules' own text and would accept any wording, so the
  // wording itself is pinned here.
  EXPECT_EQ(wxString(workbench_import.password_prompt), wxT("Give private key export passwd!"));
  EXPECT_EQ(wxString(list_import.password_prompt),
            wxT("Give passphrase of private key emitting instance!"));
}

// Before, a 1 GB file was read whole (2.1 GB of memory, 2 GB copied to a
// working folder) before the unlock failed.  Now its size refuses it, before
// the password is asked, in bounded memory and without a working folder.
TEST_F(transfer_test, AnOversizedImportFileIsRefusedUnread) {
  // The size limit has to hold for both forms, which are told apart by the file's ending.
  for (const char* name : {"big.ciph", "big.prv_o5"}) {
    SCOPED_TRACE(name);
    said.clear();
    const std::string path = out.file(name);
    {
      std::FILE* f = std::fopen(path.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      ASSERT_EQ(::ftruncate(::fileno(f), 1ll << 30), 0);  // sparse: no disk used
      std::fclose(f);
    }
    // ru_maxrss is a high-water mark that does not fall again, so the difference shows only growth
    // beyond the peak reached before the import.
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    const bool nude = std::string(name).find(".ciph") == std::string::npos;
    // The nude path reports the failed unlock in a box as well, and that box needs an answer. The
    // salted path stops after the size notice.
    if (nude) said.answer_box(wxOK);
    import_record r;
    EXPECT_FALSE(read_privkey_export(out.wxfile(name), list_import, r));
    EXPECT_TRUE(said.texts("input").empty());  // no password asked
    ::getrusage(RUSAGE_SELF, &after);
    EXPECT_TRUE(said.saw(wxT("import file too large\n(over 16 KiB): not read")));
    EXPECT_EQ(said.saw(wxT("could not unlock importfile!")), nude);
    // 100 << 10 is 102400 KiB, or 100 MiB, far below the 1 GiB that reading the file whole would
    // take.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 100l << 10);  // KiB
    EXPECT_EQ(ward::file_size(out.wxfile(name)), 1ll << 30);
    ASSERT_TRUE(ward::remove_file(out.wxfile(name)));
  }
  // Working folders are looked for in the system's temp folder by their prefix, whose 11
  // characters are the length given to compare().
  const wxString tmp = wxFileName::GetTempDir();
  for (const std::string& n : list_dir(ward::path_bytes(tmp)))
    EXPECT_NE(n.compare(0, 11, "wardl_work_"), 0) << n;
}

// The export through every fault point of its run (the same draws each
// time), then the import with each of its points failing: the export file
// whole or absent, the import's file unchanged and no working file.
TEST_F(transfer_test, ExportAndImportAtEachFaultPoint) {
  key.domain_name = wxT("p256r1");
  // next is captured by reference, so the prepare step further down can rewind the draws for each
  // run.
  unsigned char next = 0;
  ward::random_source_scope counting{[&] { return next++; }};
  ASSERT_TRUE(export_to("k"));
  const std::string made = read_text(out.file("k.ciph"));
  ward::test::output_case c;
  c.folder = out.path();
  c.target = out.file("k.ciph");
  // The old target has to go because an existing file makes the export refuse. Resetting next
  // gives every run the same salt, without which no rerun could equal the reference text.
  c.prepare = [&] {
    ::unlink(c.target.c_str());
    next = 0;
  };
  c.write = [&] { return export_to("k"); };
  // A file counts as whole only if it equals the undisturbed export to the last character.
  c.whole = [&](const std::string& t) { return t == made; };
  c.ui = &said;
  c.done = wxT("Secret key exported to");
  c.name = "key export";
  ward::test::drive_output(c);

  // The fault runs may have left the target absent, so the reference export is put back before the
  // imports start.
  write_text(c.target, made);
  int refused = 0;
  const int points = ward::test::fail_at_every_point(
      [&] {
        // The answers are queued anew for each run. The box answer is there for the runs in which
        // the failure is reported that way.
        said.clear();
        said.answer_input(wxT("pass word"));
        said.answer_box(wxOK);
      },
      [&] {
        import_record r;
        return read_privkey_export(out.wxfile("k.ciph"), list_import, r);
      },
      [&](int at, ward::fault_point kind, bool read) {
        SCOPED_TRACE("import, point " + std::to_string(at) + " (" +
                     ward::test::point_name(kind) + ") failing");
        // A false read adds 1. The total is checked at the end, because a loop in which no fault
        // stopped the import would prove nothing.
        refused += !read;
        if (!read) {
          // A refused import has to tell the user, in a message or in a box; which one depends on
          // the point that failed.
          EXPECT_FALSE(said.texts("message").empty() && said.texts("box").empty());
        }
        EXPECT_EQ(read_text(c.target), made);
        EXPECT_EQ(list_dir(out.path()), std::vector<std::string>{"k.ciph"});
        EXPECT_TRUE(list_dir(work.path()).empty());
      });
  EXPECT_GT(refused, 0);
  std::printf("key import: %d fault points, %d refused runs\n", points, refused);
}

// The file's ending names the algorithm, so no warning about it may appear, and the locked file
// must survive the import unchanged.
TEST_F(transfer_test, NudeFileImportsAndStaysByteIdentical) {
  nude_file("key.prv", wxT("nude pw"), "Vorta_o5");
  const std::vector<unsigned char> before = read_bytes(out.file("key.prv_o5"));
  said.answer_input(wxT("nude pw"));
  import_record r;
  ASSERT_TRUE(read_privkey_export(out.wxfile("key.prv_o5"), list_import, r));
  expect_restored(r);
  EXPECT_FALSE(said.saw(wxT("could not determine")));
  EXPECT_EQ(read_bytes(out.file("key.prv_o5")), before);
  EXPECT_EQ(list_dir(out.path()), std::vector<std::string>{"key.prv_o5"});
}

TEST_F(transfer_test, NudeEndingsPickTheAlgorithm) {
  // Only key.prv_x5 exists in this test, which is what makes the last row fail.
  nude_file("key.prv", wxT("pw"), "Vorta_x5");
  // The rule sets differ on _x5: the workbench takes it silently, while the list import warns and
  // still reads the file. For the unknown _zz the workbench warns and falls back to key.prv_o5,
  // which is not there.
  const struct {
    const import_rules* rules;
    const char* file;
    bool warned, read;
  } rows[] = {
      {&workbench_import, "key.prv_x5", false, true},
      {&list_import, "key.prv_x5", true, true},
      {&workbench_import, "key.prv_zz", true, false},  // looked for as key.prv_o5
  };
  for (const auto& row : rows) {
    said.clear();
    said.answer_input(wxT("pw"));
    if (!row.read) said.answer_box(wxOK);
    import_record r;
    EXPECT_EQ(read_privkey_export(out.wxfile(row.file), *row.rules, r), row.read) << row.file;
    EXPECT_EQ(said.saw(wxT("could not determine")), row.warned) << row.file;
    if (row.read) expect_restored(r);
  }
}

// A salted file with a header of our own and the body of a real export.
TEST_F(transfer_test, HeaderFaultsStopBeforeTheUnlock) {
  ASSERT_TRUE(export_to("k"));
  const std::string file = read_text(out.file("k.ciph"));
  const std::string marker = "end_header_info::";
  // The body is everything after the marker, so each rebuilt file pairs a changed header with a
  // body that is genuine.
  const std::string body = file.substr(file.find(marker) + marker.size());
  // The salt starts after the 6 characters of "salt: " and ends before the first space and line
  // end.
  const std::string salt = file.substr(6, file.find(" \n") - 6);
  // Most rows spoil one header field and keep the real salt. The row without a salt lacks the
  // stretch line too, and the salt error is the one it has to show.
  const struct {
    std::string header;
    const char* seen;
  } rows[] = {
      {"salt: " + salt + " \nalgo: Vorta_o5 \nstretch: 801 stretchdom_253 \n",
       "Could not prepare key"},
      {"salt: " + salt + " \nalgo: vlight \nstretch: 50 stretchdom_253 \n", "Unknown Algorithm"},
      {"salt: " + salt + " \nalgo: Vorta_o5 \nstretch: 50 nonesuch \n", "unknown stretch ellipse"},
      {"algo: Vorta_o5 \n", "error reading salt"},
      {"salt: " + salt + " \nstretch: 50 stretchdom_253 \n", "error reading algo"},
      {"salt: " + salt + " \nalgo: Vorta_o5 \nstretch: many stretchdom_253 \n",
       "error reading stretch"},
  };
  for (const auto& row : rows) {
    said.clear();
    write_text(out.file("h.ciph"), row.header + marker + body);
    // The password is the right one, so a refusal comes from the header and not from a wrong key.
    said.answer_input(wxT("pass word"));
    import_record r;
    EXPECT_FALSE(read_privkey_export(out.wxfile("h.ciph"), workbench_import, r)) << row.seen;
    EXPECT_TRUE(said.saw(wxString::FromUTF8(row.seen))) << row.seen;
    EXPECT_EQ(read_text(out.file("h.ciph")), row.header + marker + body);
  }
}

TEST_F(transfer_test, SuffixRules) {
  // The suffix is built from the first two hex digits of each coordinate: 3f from x and a1 from y
  // give -3fa1.
  ell_point a;
  a.x = number_hex("3f0011");
  a.y = number_hex("a1ffee");
  EXPECT_EQ(id_suffix(a), wxT("-3fa1"));
  // An ID without a suffix gets one appended, whatever its length. A wrong one is replaced, and in
  // X-1234-1234 both groups are replaced, not just the last.
  const struct {
    const char* id;
    const char* fixed;
  } rows[] = {
      {"ABC-1234", "ABC-3fa1"},
      {"ABC", "ABC-3fa1"},
      {"ABCDEF", "ABCDEF-3fa1"},
      {"X-1234-1234", "X-3fa1-3fa1"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(enforce_id_suffix(wxString::FromUTF8(row.id), wxT("-3fa1")),
              wxString::FromUTF8(row.fixed))
        << row.id;
  // An ID counts as a placeholder by its beginning, a name only when it is the placeholder text
  // and nothing more.
  EXPECT_TRUE(id_is_placeholder(wxT("ID?xyz")));
  EXPECT_FALSE(id_is_placeholder(wxT("xID?")));
  EXPECT_TRUE(name_is_placeholder(wxT("NAME?")));
  EXPECT_FALSE(name_is_placeholder(wxT("NAME? Smith")));
}

TEST_F(transfer_test, SecretsRefusedForFiling) {
  // The domain's order is refused along with zero because it is zero modulo itself.
  const struct {
    longnumber d;
    bool refused;
  } rows[] = {
      {p256.q, true},
      {number_hex("0"), true},
      {number_hex("25"), true},                 // the start-up placeholder, 37
      {number_hex("1f3a7c05e9d2b8461"), true},  // the disarm placeholder
      {key.d, false},
  };
  for (const auto& row : rows) {
    said.clear();
    EXPECT_EQ(secret_refused(row.d, &p256), row.refused) << hex_of(row.d);
    // A refusal tells the user exactly once, and an accepted secret produces no notice.
    EXPECT_EQ(said.texts("info").size(), row.refused ? 1u : 0u);
  }
}

// ---- delete ----

class delete_test : public transfer_test {
 protected:
  void SetUp() override {
    transfer_test::SetUp();
    for (int i = 0; i < 3; ++i)
      keys[i] = ell_privkey::generate(p256, wxString::Format(wxT("k%d"), i + 1),
                                      wxString::Format(wxT("Holder_%d"), i + 1));
    // Key 3's field starts with a zero byte.
    for (;;) {
      // Only d is redrawn, so this key's q no longer belongs to it. The delete tests compare d
      // alone; a test that needs the public point should use another key.
      keys[2].d.makerandom(31);
      if (dfield(keys[2].d).compare(0, 2, "00") == 0) break;
    }
    // Two spaces are the text of an empty store, and the records are appended to that.
    std::string names = "  ", text = "  ";
    for (const ell_privkey& k : keys) {
      names += priv_name_append(k.id.utf8_string(), k.holder.utf8_string());
      text += priv_key_append(k.id.utf8_string(), k.holder.utf8_string(), "p256r1", dfield(k.d));
    }
    put(priv_name_store(), names);
    put(priv_key_store(), text);
  }
  // Returns the enciphered bytes as they lie on disk, for checks that a refused delete did not
  // write the file again.
  std::vector<unsigned char> locked(const store_file& f) {
    return read_bytes(ward::path_bytes(f.locked_path()));
  }
  ell_privkey keys[3];
};

TEST_F(delete_test, DeletingKeyTwoOfThreeRewritesOneAndThree) {
  // The fields are taken in their stored text form, so the comparison below covers the digits and
  // not just the number they stand for.
  const std::string f1 = dfield(keys[0].d), f3 = dfield(keys[2].d);
  ASSERT_EQ(delete_privkey(wxT("k2")), delete_result::deleted);
  // A delete writes the remaining records in the rewrite form, which differs from the append form
  // used in SetUp, and without the two leading spaces.
  EXPECT_EQ(plain(priv_name_store()),
            priv_name_rewrite("k1", "Holder_1") + priv_name_rewrite("k3", "Holder_3"));
  EXPECT_EQ(plain(priv_key_store()), priv_key_rewrite("k1", "Holder_1", "p256r1", f1) +
                                         priv_key_rewrite("k3", "Holder_3", "p256r1", f3));
  // Key 3's field begins with 00. Reading it back shows that the zero byte does no harm to the
  // value.
  longnumber d;
  ASSERT_TRUE(read_d_field(f3, sfk, d));
  EXPECT_EQ(d.compare(keys[2].d), 0);
  expect_no_plain_store();
}

TEST_F(delete_test, DeleteFindsTheRecordByItsId) {
  // The name file in another order than the key file.
  put(priv_name_store(), priv_name_rewrite("k3", "Holder_3") + priv_name_rewrite("k1", "Holder_1") +
                             priv_name_rewrite("k2", "Holder_2"));
  // k3 comes first in the name file and third in the key file, so a delete that went by position
  // would remove another key's record from one of them.
  ASSERT_EQ(delete_privkey(wxT("k3")), delete_result::deleted);
  const std::string names = plain(priv_name_store());
  EXPECT_EQ(names, priv_name_rewrite("k1", "Holder_1") + priv_name_rewrite("k2", "Holder_2"));
  // An unknown ID is reported as not_found and leaves the names as the first delete left them.
  EXPECT_EQ(delete_privkey(wxT("k9")), delete_result::not_found);
  EXPECT_EQ(plain(priv_name_store()), names);
}

TEST_F(delete_test, DamagedRecordLeavesBothFilesUnchanged) {
  const std::string good = plain(priv_key_store());
  // The damage is in an extra record behind the three good ones: a misspelt domain label, a d that
  // is not hex, and a d of 402 digits.
  const struct {
    std::string extra;
    const char* seen;
  } rows[] = {
      {"\n id: bad  Name: B DomName: p256r1\n d: 1234  \n", "Domain read Error!"},
      {"\n id: bad  Name: B DomainName: p256r1\n d: zz  \n", "error reading Key d"},
      {"\n id: bad  Name: B DomainName: p256r1\n d: " + std::string(402, 'a') + "  \n",
       "Private Key d: read Error!"},
  };
  for (const auto& row : rows) {
    said.clear();
    put(priv_key_store(), good + row.extra);
    // The bytes are taken after put(), which has just written the key store for this row.
    const std::vector<unsigned char> names = locked(priv_name_store()),
                                     text = locked(priv_key_store());
    // k1 itself is intact. The delete is still refused, since rewriting the store would mean
    // carrying over a record that cannot be read.
    EXPECT_EQ(delete_privkey(wxT("k1")), delete_result::refused) << row.seen;
    EXPECT_TRUE(said.saw(wxString::FromUTF8(row.seen))) << row.seen;
    EXPECT_EQ(locked(priv_name_store()), names);
    EXPECT_EQ(locked(priv_key_store()), text);
  }
}

TEST_F(delete_test, StoredKeyMatch) {
  EXPECT_EQ(stored_privkey_match(wxT("k1"), keys[0].d), stored_match::same);
  EXPECT_EQ(stored_privkey_match(wxT("k1"), keys[1].d), stored_match::other);
  // keys[1].d is on file under k2, yet k7 is missing: the lookup goes by ID, and the secret is
  // compared after that.
  EXPECT_EQ(stored_privkey_match(wxT("k7"), keys[1].d), stored_match::missing);
}

}  // namespace
