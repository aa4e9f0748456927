// The elliptic cipher writer: frozen files per route, recovery by the
// recipient, the cap against an independent keystream, failures and
// refusals that leave the folder as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>

#include <sys/stat.h>

#include "bytmix/bytmix.h"
#include "common/files.h"
#include "common/messages.h"
#include "ellcipher_fixture.h"
#include "support/hex.h"

using namespace ellcipher_test;
using ward::test::scripted_responder;
using ward::test::temp_dir;

namespace {

using ward::test::hex;

// The tables below hold one of these plain values for each row, and route_of turns it into the
// parameter object the writer takes. That keeps the rows simple constants.
enum class route_kind { encipher, separate, signed_stage };

// The default branch stands for encipher, so a new enumerator without its own case would run as
// the encipher route without any error. Give each new route a case here before a table uses it.
route_params route_of(route_kind k) {
  switch (k) {
    case route_kind::separate:
      return route_params::separate_file();
    case route_kind::signed_stage:
      return route_params::sign_then_encipher();
    default:
      return route_params::encipher();
  }
}

// gtest builds a new fixture for each test, so every test starts with its own folder, recipients
// and message log. Within a test the rows of a table share them, which is why the loops clear
// messages and remove files themselves.
class writer_test : public ::testing::Test {
 protected:
  void SetUp() override { gui_ready = 1; }

  // Writes the content first and then returns the path, so the call can stand directly as the path
  // argument of request. A second call with the same name replaces the content.
  wxString plain(const std::string& name, const std::string& content) {
    ward::test::write_text(dir.file(name), content);
    return dir.wxfile(name);
  }
  // The domain is looked up from the key, so key and domain match; tests that need a mismatch call
  // request_for themselves. The target is only turned into a path: a name such as "missing/cipher"
  // does not create its folder, and one failure case depends on that.
  cipher_request request(const ell_privkey& k, const wxString& algo, const wxString& plain_path,
                         const std::string& target = "cipher") {
    return request_for(k, who.domain_of(k), algo, plain_path, dir.wxfile(target));
  }
  // Plays the user in the cap question. It first checks what the writer offers, the word
  // "intrinsic" with the legacy box unticked, then puts the scripted reply into both references.
  // The result 1 means answered; the failure table uses 0 for a question given up. Word and flag
  // are captured by value, so the callback stays valid after this call returns.
  static cap_question answer(const wxString& word, bool legacy) {
    return [word, legacy](wxString& w, bool& l) {
      EXPECT_EQ(w, wxT("intrinsic"));
      EXPECT_FALSE(l);
      w = word;
      l = legacy;
      return 1;
    };
  }
  std::string target_bytes(const std::string& name = "cipher") {
    return ward::test::read_text(dir.file(name));
  }
  // The file as the recipient sees it once the cap (if any) is removed.
  opened open(const ell_privkey& k, const wxString& word = wxString(), int legacy = 0,
              const std::string& name = "cipher") {
    std::string clear = target_bytes(name);
    // An empty word means the file carries no cap and its bytes go straight to the recipient.
    // Otherwise decap_file writes the uncapped form to "snip", which is read and removed again,
    // because later checks compare the whole folder listing. A failed decap hands back a default
    // opened, so callers test ok before anything else.
    if (!word.empty()) {
      uint32_t cap_len = 0;
      if (decap_file(word, dir.wxfile(name), dir.wxfile("snip"), wxT("X:"), k.q, cap_len, 0, 0,
                     legacy) != 1)
        return opened();
      clear = ward::test::read_text(dir.file("snip"));
      remove(dir.file("snip").c_str());
    }
    return open_as_recipient(clear, k, who.domain_of(k));
  }

  // Collects the messages the code under test shows, by kind, and supplies the scripted replies to
  // its boxes.
  scripted_responder ui;
  recipients who;
  temp_dir dir;
};

// ---- frozen files ------------------------------------------------------------

struct golden_case {
  const char* name;
  route_kind route;
  int recipient;  // 0 p256r1, 1 stretchdom_253, 2 holmer_768_1, 3 stretchdom_1024
  const char* algo;
  const wchar_t* word;  // null: no cap
  // Used twice: as the ticked or unticked box in the scripted answer when writing, and as the flag
  // for decap_file when reading. Both sides must agree or the cap does not come off.
  int legacy;
  const char* plain_name;
  const char* content;
  const char* stored_as;  // null: the plain file's own name
  const char* stored;     // the name the inner stream records
};

// The position of a row is part of its frozen result, since the pool seed is 1000 plus the row
// index. "clear" draws from 1000, "intrinsic" from 1001 and so on. A row inserted in the middle
// shifts the seeds of all rows after it and changes their bytes, so add new rows at the end.
const golden_case golden_cases[] = {
    {"clear", route_kind::encipher, 0, "V_cnt_1c", nullptr, 0, "notes.txt",
     "A clear header, then the body.\n", nullptr, "notes.txt"},
    {"intrinsic", route_kind::encipher, 2, "aes", L"intrinsic", 0, "report.pdf",
     "Capped from the recipient's own key.", nullptr, "report.pdf"},
    // 1024-bit domain: the capped header runs into the second keystream block.
    {"word", route_kind::encipher, 3, "Vorta_lc", L"green tea", 0, "letter.txt",
     "Capped under an agreed word.", nullptr, "letter.txt"},
    {"separate", route_kind::separate, 0, "threefish", nullptr, 0, "photo.jpg",
     "\x89PNG not really", nullptr, "photo.jpg"},
    {"signed", route_kind::signed_stage, 1, "chimera", L"sesame", 1, "compound.part",
     "Domnam: x  end_sig:   split_here:document", "contract.txt.sf", "contract.txt.sf"},
    {"blank_and_mark", route_kind::encipher, 0, "A_erm_8x", nullptr, 0, "my X:notes.txt",
     "name with a blank and an end mark", nullptr, "my_X_notes.txt"},
    {"no_extension", route_kind::encipher, 0, "Vorta_l", nullptr, 0, "README", "read me\n",
     nullptr, "README"},
    {"empty", route_kind::encipher, 0, "V_cnt_1d", nullptr, 0, "empty.dat", "", nullptr,
     "empty.dat"},
};

// The array order has to match the numbers explained at golden_case::recipient. The index is not
// checked, so it must lie in 0 to 3. The result refers into w, which has to outlive it.
const ell_privkey& recipient_at(const recipients& w, int i) {
  const ell_privkey* all[] = {&w.p256, &w.s253, &w.holmer, &w.s1024};
  return *all[i];
}

// tests/data/ellcipher_golden.txt: "<case> <hex of the cipher file>", each
// written with the pool seeded by 1000 + its row.  WARD_WRITE_GOLDEN=1
// writes the file afresh.
TEST_F(writer_test, frozen_files_per_route_and_recovered_by_the_recipient) {
  const std::string path = std::string(WARD_TEST_DATA) + "/ellcipher_golden.txt";
  std::map<std::string, std::string> frozen;
  {
    // If the data file is absent the map just stays empty. Each lookup then yields an empty
    // string, so the comparison below fails instead of passing unnoticed.
    std::ifstream in(path);
    std::string id, h;
    while (in >> id >> h) frozen[id] = h;
  }
  // Only the presence of the variable counts: setting it to "0" or to nothing also switches to
  // writing.
  const bool write = std::getenv("WARD_WRITE_GOLDEN") != nullptr;
  std::ostringstream lines;
  int row = 0;
  for (const golden_case& c : golden_cases) {
    SCOPED_TRACE(c.name);
    const ell_privkey& k = recipient_at(who, c.recipient);
    cipher_request r = request(k, wxString::FromAscii(c.algo),
                               plain(c.plain_name, c.content));
    // Set for the signed case only. Its input is the intermediate "compound.part", while the
    // recipient should see "contract.txt.sf". The path given here has a folder, yet the inner
    // stream is expected to record the bare name.
    if (c.stored_as) r.stored_as = dir.wxfile(c.stored_as);
    if (c.word) {
      r.cap = true;
      r.ask_cap = answer(c.word, c.legacy != 0);
    }
    {
      // The seeded pool lives only for this one write, so nothing drawn elsewhere can shift the
      // frozen bytes. The increment sits here so that each case advances the seed exactly once.
      script_pool pool(1000 + row++);
      ASSERT_EQ(write_cipher_file(r, route_of(c.route)), write_status::written);
    }
    const std::string bytes = target_bytes();
    lines << c.name << " " << hex(bytes) << "\n";
    if (!write) {
      // Skipped when writing afresh, but the recovery checks below still run in that mode, so new
      // frozen bytes must at least decipher correctly.
      EXPECT_EQ(frozen[c.name], hex(bytes));
    }

    const opened o = open(k, c.word ? wxString(c.word) : wxString(), c.legacy);
    ASSERT_TRUE(o.ok);
    // The five fields are kid, domnam, Bx, By and algo.
    EXPECT_EQ(o.field_count, 5);
    EXPECT_EQ(o.fields.kid, std::string(k.id.utf8_str()));
    EXPECT_EQ(o.fields.domnam, std::string(k.domain_name.utf8_str()));
    EXPECT_EQ(o.fields.algo, c.algo);
    EXPECT_EQ(o.header.rfind("kid: " + o.fields.kid + " domnam: " + o.fields.domnam + "\n Bx: ", 0),
              0u);
    const inner_parts in = split_inner(o.inner);
    // "X:" is the end mark that closes the metadata. One inside the random lead-in would look like
    // that end before the name had even begun.
    EXPECT_EQ(in.lead_in.find("X:"), std::string::npos);
    // rfind with position 0 can match only at the very start, so this is a prefix test; whatever
    // filler follows the name is left open. Blanks and the colon of an end mark become "_", so "my
    // X:notes.txt" is recorded as "my_X_notes.txt".
    EXPECT_EQ(in.meta.rfind(std::string(" fnam: ") + c.stored, 0), 0u) << in.meta;
    EXPECT_EQ(in.plain, c.content);
    if (c.route == route_kind::signed_stage) {
      EXPECT_EQ(in.meta, std::string(" fnam: ") + c.stored + " ");  // no filler
    }
    // In a 1024-bit domain each coordinate takes up to 256 hex digits. Two of them come to about
    // 512 characters, and the labels, names and identifier push the header beyond one 512-byte
    // keystream block. This confirms that the case really reaches the second block.
    if (c.recipient == 3) {
      EXPECT_GT(o.header.size(), 512u);
    }
    // Only the plain file and the cipher file are left.
    std::vector<std::string> left = {"cipher", c.plain_name};
    // The order depends on the name: in byte order "README" comes before "cipher", while
    // "notes.txt" comes after it. Sorting makes the list comparable with the folder listing.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(ward::test::list_dir(dir.path()), left);
    remove(dir.file("cipher").c_str());
    remove(dir.file(c.plain_name).c_str());
  }
  // Reached only if no ASSERT above has failed, since a failing ASSERT leaves the test at once. A
  // run that breaks off midway therefore does not replace the data file with a partial one.
  if (write) std::ofstream(path) << lines.str();
  EXPECT_TRUE(ui.texts("info").empty());
  EXPECT_TRUE(ui.texts("box").empty());
}

// ---- the inner stream, with every pool byte 0x41 -------------------------------
//
// Lead-in 30 x 'A'; R16 = 0x4141 = 16705 and R8 = 0x41 = 65, so
// N = floor(sqrt(16705 L / divisor)) + 65.

TEST_F(writer_test, inner_streams_of_the_edge_cases) {
  const std::string lead(30, 'A');
  struct row {
    route_kind route;
    const char* name;
    size_t length;
    const char* meta;  // up to the filler
    size_t filler;
  } rows[] = {
      {route_kind::encipher, "my X:notes.txt", 1000, " fnam: my_X_notes.txt", 97},
      {route_kind::encipher, "README", 8, " fnam: README", 67},
      {route_kind::encipher, "empty.dat", 0, " fnam: empty.dat", 65},  // N = R8
      {route_kind::encipher, "divisor.bin", 2395, " fnam: divisor.bin", 114},
      {route_kind::separate, "divisor.bin", 2395, " fnam: divisor.bin", 115},
      {route_kind::separate, "a b.t X:t", 0, " fnam: a_b.t_X_t", 65},
      {route_kind::signed_stage, "doc.txt.sf", 5, " fnam: doc.txt.sf", 0},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    // Only the length enters the filler formula. A run of 'p' also cannot contain an "X:" that
    // would confuse the split.
    const std::string content(c.length, 'p');
    cipher_request r = request(who.p256, wxT("V_cnt_1c"), plain(c.name, content));
    {
      constant_pool pool(0x41);
      ASSERT_EQ(write_cipher_file(r, route_of(c.route)), write_status::written);
    }
    const opened o = open(who.p256);
    ASSERT_TRUE(o.ok);
    // Compares the whole stream, not just its parts. For the signed row the filler is 0, so after
    // the lead-in comes exactly " fnam: doc.txt.sf X:ppppp".
    EXPECT_EQ(o.inner, lead + c.meta + std::string(c.filler, ' ') + " X:" + content);
    // Only the plain file goes. The cipher file stays, so each further row also writes over an
    // existing target.
    remove(dir.file(c.name).c_str());
  }
}

// ---- the key agreement -----------------------------------------------------------

// The pool: the 6 tag bytes, then k (least significant byte first), then the
// seeded rest.
std::vector<unsigned char> tag_then_k(const std::string& k_hex, size_t k_bytes) {
  std::vector<unsigned char> s(6, 0x5a);
  // The number is padded to the full k_bytes, because the writer draws a fixed count of bytes. A
  // small k such as "2" becomes 02 followed by 31 zero bytes; without the padding the seeded rest
  // would slide into k.
  std::vector<unsigned char> k = le_bytes(number_hex(k_hex), k_bytes);
  s.insert(s.end(), k.begin(), k.end());
  return s;
}

// Runs the writer once with an all-zero k placed before the good one and once with the good one
// alone. If the zero is rejected and only k is drawn again, both runs leave the script at the same
// point and the files must be identical.
TEST_F(writer_test, a_zero_draw_for_k_is_drawn_again) {
  const std::string k = "1234567890abcdef1234567890abcdef1234567890abcdef1234567890abcdef";
  std::vector<unsigned char> with_zero(6, 0x5a);
  // These 32 zero bytes are one complete draw of k on the 256-bit domain. A different count would
  // misalign the good k that follows.
  with_zero.insert(with_zero.end(), 32, 0);
  const std::vector<unsigned char> direct = tag_then_k(k, 32);
  // Skips the six tag bytes of the second script, because the tag is drawn once, ahead of k, and
  // is already at the front of this one.
  with_zero.insert(with_zero.end(), direct.begin() + 6, direct.end());
  std::string files[2];
  int i = 0;
  for (const auto& script : {with_zero, direct}) {
    cipher_request r = request(who.p256, wxT("V_cnt_1c"), plain("p.txt", "pp"));
    // Both runs use seed 5, so everything drawn after k is the same too. With different seeds the
    // files would differ even when k agrees.
    script_pool pool(5, script);
    ASSERT_EQ(write_cipher_file(r, route_params::encipher()), write_status::written);
    files[i++] = target_bytes();
  }
  EXPECT_EQ(files[0], files[1]);
  // Computes the header point independently. The header carries k times the recipient's public
  // point, whereas the body key is taken from k times the base point. Equal files alone would not
  // prove that the scripted k was used; this comparison does.
  ell_point B = who.p256.q;
  B.mult(number_hex(k), who.dom.p256, 0);
  EXPECT_EQ(files[0].rfind("kid: bob-1 domnam: p256r1\n Bx: " + hex_of(B.x) + "\n By: ", 0), 0u);
}

// The first k from 2 on whose multiple of base passes the test, in hex.
std::string first_k(const ell_point& base, const ell_domain& d,
                    const std::function<bool(const ell_point&)>& pass) {
  // There is no upper limit, so the test passed in must be one that some small k satisfies. A zero
  // top byte turns up about once in 256 points, so a few hundred tries are normal. P starts from
  // base again in each round because mult changes the point in place.
  for (unsigned k = 2;; ++k) {
    const std::string h = std::string(wxString::Format("%x", k).utf8_str());
    ell_point P = base;
    P.mult(number_hex(h), d, 0);
    if (pass(P)) return h;
  }
}

TEST_F(writer_test, short_coordinates_and_a_short_key) {
  const ell_domain& d = who.dom.p256;
  // k1: x(k1 G) has a zero top byte, so the body key is 31 bytes.  k2: the
  // top byte of x(k2 A) is below 0x10, written with its leading "0".
  const std::string k1 = first_k(d.g, d, [](const ell_point& P) { return P.x.recount_always() == 31; });
  // The length test is needed beside the byte test. data[31] is the most significant byte of a
  // 32-byte number, and a shorter x would have 0 there and pass too. Requiring 32 bytes pins the
  // case to exactly one missing hex digit, a top byte from 0x01 to 0x0f.
  const std::string k2 = first_k(who.p256.q, d, [](const ell_point& P) {
    return P.x.recount_always() == 32 && P.x.data[31] < 0x10;
  });
  cipher_request r = request(who.p256, wxT("V_cnt_1c"), plain("p.txt", "short key"));
  {
    // The seed is the same as in the second run, and only k differs, so k alone accounts for the
    // short key here and the short coordinate there.
    script_pool pool(6, tag_then_k(k1, 32));
    ASSERT_EQ(write_cipher_file(r, route_params::encipher()), write_status::written);
  }
  opened o = open(who.p256);
  ASSERT_TRUE(o.ok);
  // Leading zero bytes are not part of the key: writer and recipient must both use 31 bytes. If
  // one side padded to 32, the body would not decipher.
  EXPECT_EQ(o.key.size(), 31u);
  EXPECT_EQ(split_inner(o.inner).plain, "short key");
  {
    script_pool pool(6, tag_then_k(k2, 32));
    ASSERT_EQ(write_cipher_file(r, route_params::encipher()), write_status::written);
  }
  o = open(who.p256);
  ASSERT_TRUE(o.ok);
  // 32 bytes give 64 digits. A formatter that dropped the leading "0" would produce 63, and the
  // next line would then look at the wrong digit, hence the ASSERT.
  ASSERT_EQ(o.fields.bx.size(), 64u);
  EXPECT_EQ(o.fields.bx[0], '0');
}

// ---- the cap against an independent keystream --------------------------------------

// Block n: the counter after its n-th increment developed under the cap key.
std::string xor_keystream(const std::string& bytes, longnumber counter, const longnumber& key) {
  // The counter is taken by value, so the increments here leave the caller's number alone. Since
  // XOR undoes itself, the same function turns capped bytes into clear ones and back.
  std::string out;
  unsigned char block[512];
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Starts a new block at offsets 0, 512, 1024 and so on. The increment comes first, so the very
    // first block already uses the stored counter plus one. The counter is copied into block
    // because the key development works on that buffer in place.
    if (i % 512 == 0) {
      counter.increment();
      std::vector<unsigned char> c = le_bytes(counter, 512);
      std::memcpy(block, c.data(), 512);
      std::vector<unsigned char> k = le_bytes(key, 512);
      EXPECT_TRUE(k_develop_v4_memblo(512, block, 0, nullptr, 512, k.data(), 2, 13, nullptr));
    }
    out.push_back((char)((unsigned char)bytes[i] ^ block[i % 512]));
  }
  return out;
}

// Writes the same file twice, clear and capped, then removes the cap in two ways: with the local
// keystream and with decap_file. Agreement with the clear header shows that the writer follows the
// documented layout and not merely its own reader.
TEST_F(writer_test, capped_header_is_the_clear_header_xor_the_keystream) {
  struct row {
    const ell_privkey* k;
    const wchar_t* word;
    int legacy;
  } rows[] = {{&who.p256, L"intrinsic", 0}, {&who.s1024, L"green tea", 0},
              {&who.s1024, L"green tea", 1}, {&who.holmer, L"Intrinsic", 0}};
  for (const row& c : rows) {
    SCOPED_TRACE(wxString(c.word) + wxString::Format(" %d", c.legacy));
    const wxString in = plain("p.txt", "payload");
    // The tag and k come first: with the same pool the clear run has the
    // same header.
    cipher_request r = request(*c.k, wxT("V_cnt_1c"), in);
    {
      script_pool pool(77);
      ASSERT_EQ(write_cipher_file(r, route_params::encipher()), write_status::written);
    }
    const std::string clear = target_bytes();
    // The end mark belongs to the header and is capped with it, hence the plus 2. find takes the
    // first "X:", which is the header's since the header comes first.
    const std::string header = clear.substr(0, clear.find("X:") + 2);
    r.cap = true;
    r.ask_cap = answer(c.word, c.legacy != 0);
    {
      script_pool pool(77);
      ASSERT_EQ(write_cipher_file(r, route_params::encipher()), write_status::written);
    }
    const std::string capped = target_bytes();
    // The comparison is exact. "Intrinsic" with a capital letter is an ordinary word and takes the
    // salted form, which is what the last row checks.
    const bool salted = wxString(c.word) != wxT("intrinsic");
    // An agreed word puts a 256-byte salt before the 512-byte counter, 768 bytes in all; the
    // intrinsic cap has the counter alone. The counter therefore starts at prefix - 512, which is
    // 256 or 0.
    const size_t prefix = salted ? 768 : 512;
    longnumber counter, key;
    counter.set_bytes(reinterpret_cast<const unsigned char*>(capped.data()) + prefix - 512, 512);
    if (salted) {
      longnumber salt;
      salt.set_bytes(reinterpret_cast<const unsigned char*>(capped.data()), 256);
      ell_domain d;
      // The word is stretched on this domain whatever the recipient's own domain is; the holmer
      // row would fail if the recipient's domain were used here.
      d.set_stretchdom_1024();
      ASSERT_TRUE(cap_prep_stretched(c.word, salt, counter, 512, key, d, 13, 512, c.legacy));
    } else {
      // The intrinsic cap key comes from the public record alone, so no word has to be agreed on
      // beforehand.
      ASSERT_TRUE(cap_prep_pubkey(public_record(*c.k, who.domain_of(*c.k)), counter, 512, key,
                                  512));
    }
    EXPECT_EQ(xor_keystream(capped.substr(prefix, header.size()), counter, key), header);

    uint32_t cap_len = 0;
    ASSERT_EQ(decap_file(c.word, dir.wxfile("cipher"), dir.wxfile("snip"), wxT("X:"), c.k->q,
                         cap_len, 0, 0, c.legacy),
              1);
    // The reported length includes the salt and counter in front, not just the header. It is
    // therefore the offset in the capped file at which the body starts.
    EXPECT_EQ(cap_len, prefix + header.size());
    const opened o = open_as_recipient(ward::test::read_text(dir.file("snip")), *c.k,
                                       who.domain_of(*c.k));
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.header, header);
    EXPECT_EQ(split_inner(o.inner).plain, "payload");
    remove(dir.file("snip").c_str());
  }
}

// An identifier from the older family is not refused. The writer warns once, ciphers with the
// fallback values, and still records the identifier it was given, so the reader has to arrive at
// the same values from that name.
TEST_F(writer_test, an_unknown_identifier_warns_and_takes_the_counter_values) {
  cipher_request r = request(who.p256, wxT("Nzjab_6_2"), plain("p.txt", "old family member"));
  {
    script_pool pool(8);
    ASSERT_EQ(write_cipher_file(r, route_params::encipher()), write_status::written);
  }
  const auto messages = ui.log();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, wxT("algortihm not known, using\nV_cnt_1c as default"));
  EXPECT_EQ(messages[0].seconds, 3);
  // Half block 480, 4 rounds, 3 develop rounds deciphers it.
  const opened o = open(who.p256);
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(o.fields.algo, "Nzjab_6_2");
  EXPECT_EQ(split_inner(o.inner).plain, "old family member");
}

// ---- failures and refusals ---------------------------------------------------------

// Files named as the working files would be, and an older target: all stay
// byte for byte.
class folder_guard {
 public:
  // Create it after the plain file is written, because the snapshot covers the whole folder. The
  // names with "5a5a5a5a5a5a" match the tag that a constant pool of 0x5a produces, so a working
  // file that took a name without looking would hit one of them.
  explicit folder_guard(const temp_dir& d) : dir_(d) {
    for (const char* n : {"cipher", "s1", "s2", "s1_lc", "s2nd_5a5a5a5a5a5a", "s15a5a5a5a5a5a",
                          "s25a5a5a5a5a5a", ".cipher.part"})
      ward::test::write_text(dir_.file(n), std::string("keep ") + n);
    before_ = snapshot();
  }
  void expect_unchanged() const { EXPECT_EQ(snapshot(), before_); }

 private:
  // Maps each name to its bytes, so one comparison notices added, removed and altered files alike.
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> m;
    for (const std::string& n : ward::test::list_dir(dir_.path()))
      m[n] = ward::test::read_text(dir_.file(n));
    return m;
  }
  // Held by reference: the folder must outlive the guard.
  const temp_dir& dir_;
  std::map<std::string, std::string> before_;
};

// Each row provokes one failure and checks status, message and folder together. The same fault can
// read differently by route: a failed word key says "legacy cap preparation" on the encipher route
// and "cap preparation" on the signed one.
TEST_F(writer_test, failures_stop_with_their_message_and_leave_no_working_file) {
  struct row {
    const char* what;
    route_kind route;
    const wchar_t* word;  // null: no cap
    cap_fault fault;
    int question;       // the cap question's result
    bool rename_fault;  // every rename fails
    bool lost_target;   // the target's folder does not exist
    int boxes;          // message boxes to answer
    const wchar_t* message;
    // 0 means the display time is not compared; any other value must match as well as the text.
    int seconds;
    write_status status;
  } rows[] = {
      {"intrinsic key", route_kind::encipher, L"intrinsic", cap_fault::intrinsic_key, 1, false,
       false, 0, L"could not determine cap key \nfrom public key\nAborting.", 10,
       write_status::failed},
      {"word key", route_kind::encipher, L"green tea", cap_fault::word_key, 1, false, false, 0,
       L"Error in legacy cap preparation!\naborting!", 5, write_status::failed},
      {"word key, signed", route_kind::signed_stage, L"green tea", cap_fault::word_key, 1, false,
       false, 0, L"Error in cap preparation!\naborting!", 5, write_status::failed},
      {"intrinsic key, signed", route_kind::signed_stage, L"intrinsic",
       cap_fault::intrinsic_key, 1, false, false, 0,
       L"could not determine cap key \nfrom public key\nAborting.", 10, write_status::failed},
      {"keystream", route_kind::encipher, L"intrinsic", cap_fault::keystream, 1, false, false, 0,
       L"Alert, keydevelop failed for cap!", 5, write_status::failed},
      {"keystream, signed", route_kind::signed_stage, L"sesame", cap_fault::keystream, 1, false,
       false, 0, L"Alert, keydevelop failed for cap!", 5, write_status::failed},
      {"question aborted", route_kind::encipher, L"intrinsic", cap_fault::none, 0, false, false,
       0, L"Aborted, do nothing!", 3, write_status::aborted},
      {"question aborted, signed", route_kind::signed_stage, L"intrinsic", cap_fault::none, 0,
       false, false, 0, L"Aborted, do nothing!", 3, write_status::aborted},
      {"engine's file not renamed", route_kind::encipher, nullptr, cap_fault::none, 1, true,
       false, 0, L"Error: could not write the output file\n aborting", 0, write_status::failed},
      // Every route writes its output into one temporary: one message for
      // every failure to put it in place.
      {"body not renamed", route_kind::separate, nullptr, cap_fault::none, 1, true, false, 0,
       L"Error: could not write the output file\n aborting", 0, write_status::failed},
      {"body not renamed, signed", route_kind::signed_stage, L"intrinsic", cap_fault::none, 1,
       true, false, 0, L"Error: could not write the output file\n aborting", 0,
       write_status::failed},
      {"no target folder", route_kind::encipher, nullptr, cap_fault::none, 1, false, true, 0,
       L"Error: could not write the output file\n aborting", 0, write_status::failed},
      {"no target folder, separate", route_kind::separate, nullptr, cap_fault::none, 1, false,
       true, 0, L"Error: could not write the output file\n aborting", 0, write_status::failed},
      {"no target folder, signed", route_kind::signed_stage, L"intrinsic", cap_fault::none, 1,
       false, true, 0, L"Error: could not write the output file\n aborting", 0,
       write_status::failed},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    const wxString in = plain("doc.txt", "the document");
    // Rebuilt in every round, after the plain file and before the write. It also puts an older
    // "cipher" in place, so a failure that had already replaced the target would show.
    folder_guard guard(dir);
    cipher_request r = request(who.p256, wxT("Vorta_lc"), in,
                               c.lost_target ? "missing/cipher" : "cipher");
    if (c.word) {
      r.cap = true;
      const wxString word = c.word;
      const int result = c.question;
      r.ask_cap = [word, result](wxString& w, bool&) {
        w = word;
        return result;
      };
    }
    ui.clear();
    for (int i = 0; i < c.boxes; ++i) ui.answer_box(wxOK);
    write_status st;
    {
      // The faults and the pool end with this block. The guard's own writing happens before it and
      // its reading after it, so neither is disturbed.
      cap_fault_scope cap_fails(c.fault);
      ward::rename_fault_scope renames_fail(c.rename_fault);
      // Every byte 0x5a: the tag is "5a5a5a5a5a5a" on every route.
      constant_pool pool(0x5a);
      st = write_cipher_file(r, route_of(c.route));
    }
    EXPECT_EQ(st, c.status);
    if (c.message) {
      bool seen = false;
      // Searches the log instead of comparing all of it, so other messages beside the expected one
      // do not fail the row.
      for (const auto& s : ui.log())
        if (s.text == c.message && (c.seconds == 0 || s.seconds == c.seconds)) seen = true;
      EXPECT_TRUE(seen) << wxString(c.message);
    }
    EXPECT_EQ(ui.pending(), 0u);
    guard.expect_unchanged();
    remove(dir.file("doc.txt").c_str());
  }
}

// A request that cannot be carried out must be turned down before any random byte is used and
// before anything appears in the folder. The limits count bytes, not characters: 101 times U+00E9
// is 202 bytes in UTF-8 and is refused, although it is only 101 characters.
TEST_F(writer_test, refusals_draw_nothing_and_write_nothing) {
  ell_domain odd_name = who.dom.p256;
  ell_privkey k = who.p256;
  struct row {
    const char* what;
    wxString id, domain, algo;
    route_kind route;
    int point;  // 0 the key's, 1 off the curve, 2 neutral
    bool plain_missing;
    // Null stands for the refusal shared by all unusable key IDs and domain names; the text is
    // spelled out once at the end of the loop.
    const wchar_t* message;
  };
  const wxString ok_id = wxT("bob-1");
  const wxString p256 = wxT("p256r1");
  const row rows[] = {
      {"empty id", wxT(""), p256, wxT("aes"), route_kind::encipher, 0, false, nullptr},
      {"blank in id", wxT("bob one"), p256, wxT("aes"), route_kind::encipher, 0, false, nullptr},
      {"tab in id", wxT("bob\tone"), p256, wxT("aes"), route_kind::separate, 0, false, nullptr},
      {"line feed in id", wxT("bob\none"), p256, wxT("aes"), route_kind::signed_stage, 0, false,
       nullptr},
      {"end mark in id", wxT("bobX:one"), p256, wxT("aes"), route_kind::encipher, 0, false,
       nullptr},
      {"201-byte id", wxString(wxT('k'), 201), p256, wxT("aes"), route_kind::encipher, 0, false,
       nullptr},
      {"202-byte UTF-8 id", wxString(wxUniChar(0xe9), 101), p256, wxT("aes"),
       route_kind::encipher, 0, false, nullptr},
      {"end mark in domain name", ok_id, wxT("p256X:r1"), wxT("aes"), route_kind::encipher, 0,
       false, nullptr},
      {"101-byte domain name", ok_id, wxString(wxT('d'), 101), wxT("aes"), route_kind::encipher,
       0, false, nullptr},
      {"empty domain name", ok_id, wxT(""), wxT("aes"), route_kind::separate, 0, false, nullptr},
      {"no identifier", ok_id, p256, wxT(""), route_kind::encipher, 0, false,
       L"No algorithm specified! \nAborting."},
      {"identifier with a blank", ok_id, p256, wxT("V_cnt 1c"), route_kind::encipher, 0, false,
       L"No algorithm specified! \nAborting."},
      {"no suffix for the identifier", ok_id, p256, wxT("Vorta_9"), route_kind::separate, 0,
       false, L"Error 3: Unknown algorithm specifier\nmust clean up manually!"},
      {"point off the curve", ok_id, p256, wxT("aes"), route_kind::encipher, 1, false,
       L"Public key is incompatible with current domain\n will not encipher"},
      {"neutral point", ok_id, p256, wxT("aes"), route_kind::signed_stage, 2, false,
       L"Public key is incompatible with current domain\n will not encipher"},
      {"plain file missing", ok_id, p256, wxT("aes"), route_kind::encipher, 0, true,
       L"file to encipher does not exist!\nDo Nothing."},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    const wxString in = c.plain_missing ? dir.wxfile("absent") : plain("doc.txt", "text");
    const auto before = ward::test::list_dir(dir.path());
    // Only the name changes. The curve stays p256r1, so the key still fits it and the name is the
    // sole reason for a refusal.
    odd_name.name = c.domain;
    cipher_request r = request_for(k, odd_name, c.algo, in, dir.wxfile("cipher"));
    r.key_record.id = c.id;
    // Adding one to y while x stays moves the point off the curve. Only the request's copy is
    // changed, so the next row starts from the good key.
    if (c.point == 1) r.recipient.y.increment();
    if (c.point == 2) r.recipient = ell_point();
    ui.clear();
    // The two rows with a bad point are refused through a message box, which needs a scripted
    // reply.
    if (c.point != 0) ui.answer_box(wxOK);
    write_status st;
    std::vector<unsigned char> drawn;
    {
      script_pool pool(3);
      st = write_cipher_file(r, route_of(c.route));
      // Copied out before the pool goes out of scope, so it can be checked afterwards.
      drawn = pool.drawn;
    }
    EXPECT_EQ(st, write_status::refused);
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(ward::test::list_dir(dir.path()), before);
    const auto log = ui.log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, c.message ? wxString(c.message)
                                     : wxString(wxT("Recipient key ID or domain name\ncannot be "
                                                    "carried in a cipher header!\nwill not encipher")));
    remove(dir.file("doc.txt").c_str());
  }
}

// Combines the largest values the writer accepts, a 200-byte ID and a 100-byte domain name, on the
// 1024-bit domain. Together with the refusals one step above each limit, this fixes both
// boundaries.
TEST_F(writer_test, the_widest_carried_recipient_stays_within_the_reader) {
  ell_domain d = who.dom.s1024;
  d.name = wxString(wxT('d'), 100);
  ell_privkey k = who.s1024;
  cipher_request r = request_for(k, d, wxT("V_cnt_1c"), plain("p.txt", "wide"), dir.wxfile("cipher"));
  r.key_record.id = wxString(wxUniChar(0xe9), 100);  // 200 bytes
  // No question is set here. The writer then uses the intrinsic cap, as the word given to
  // decap_file below shows.
  r.cap = true;
  {
    script_pool pool(4);
    ASSERT_EQ(write_cipher_file(r, route_params::encipher()), write_status::written);
  }
  uint32_t cap_len = 0;
  ASSERT_EQ(decap_file(wxT("intrinsic"), dir.wxfile("cipher"), dir.wxfile("snip"), wxT("X:"),
                       k.q, cap_len, 0, 1, 0),
            1);
  header_fields f;
  EXPECT_EQ(scan_cipher_header(ward::test::read_text(dir.file("snip")), f), 5);
  EXPECT_EQ(f.kid.size(), 200u);
  EXPECT_EQ(f.domnam.size(), 100u);
  // The 512-byte counter is taken off, leaving the header. With two coordinates of up to 256
  // digits, 300 bytes of names, the identifier and the labels it comes to about 856 bytes, well
  // below 3000.
  EXPECT_LT(cap_len - 512, 3000u);
}

TEST_F(writer_test, an_unreadable_plain_file_is_refused) {
  // Permission bits do not stop root from reading, so the refusal could not be provoked there.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  const wxString in = plain("locked.txt", "secret");
  chmod(dir.file("locked.txt").c_str(), 0);
  cipher_request r = request(who.p256, wxT("aes"), in);
  EXPECT_EQ(write_cipher_file(r, route_params::encipher()), write_status::refused);
  EXPECT_TRUE(ui.saw(wxT("wxWidgets couldn't open plainfile!\naborting.")));
  EXPECT_FALSE(ward::test::exists(dir.file("cipher")));
  // Gives the access back once the checks are done.
  chmod(dir.file("locked.txt").c_str(), 0600);
}

}  // namespace
