// NADA caps as the writer lays them down, removed again by decap_file.
#include <gtest/gtest.h>

#include "common/messages.h"
#include "ellcipher_fixture.h"

using namespace ellcipher_test;
using ward::test::scripted_responder;
using ward::test::temp_dir;

namespace {

std::vector<unsigned char> write_capped(const std::string& header, const wxString& word,
                                        const ell_pubkey& recipient, int legacy) {
  std::string out;
  EXPECT_TRUE(write_nada_cap(out, header, word, legacy, recipient, cap_options()));
  return std::vector<unsigned char>(out.begin(), out.end());
}

class cap_test : public ::testing::Test {
 protected:
  void SetUp() override {
    gui_ready = 1;
    bob = ell_privkey::generate(dom.p256, wxT("bob-1"), wxT("Bob"));
    alice = ell_privkey::generate(dom.p256, wxT("alice-1"), wxT("Alice_A"));
  }
  std::string header(size_t id_len) {
    return "kid: " + std::string(id_len, 'k') + " domnam: p256r1\n Bx: " + hex_of(bob.q.x) +
           "\n By: " + hex_of(bob.q.y) + " algo: V_cnt_1c X:";
  }
  const std::string body = "BODY: the symmetric part follows the end mark directly.";

  scripted_responder ui;
  seeded_pool pool{12};
  domains dom;
  temp_dir dir;
  ell_privkey alice, bob;
};

TEST_F(cap_test, headers_decap_back) {
  ell_pubkey rec;
  rec.set(bob.q, dom.p256, wxT("bob-1"), wxT("Bob"));
  struct row {
    const wchar_t* word;
    int legacy;
    size_t id_len;
  };
  for (const row& c : {row{L"intrinsic", 0, 5}, row{L"intrinsic", 1, 700}, row{L"green tea", 0, 5},
                       row{L"green tea", 1, 5}, row{L"Intrinsic", 0, 600}}) {
    const std::string h = header(c.id_len);
    std::vector<unsigned char> file = write_capped(h, c.word, rec, c.legacy);
    const size_t prefix = file.size();
    file.insert(file.end(), body.begin(), body.end());
    ward::test::write_bytes(dir.file("capped"), file);
    for (int header_only : {1, 0}) {
      uint32_t cap_len = 0;
      ASSERT_EQ(decap_file(c.word, dir.wxfile("capped"), dir.wxfile("snip"), wxT("X:"), bob.q,
                           cap_len, 0, header_only, c.legacy),
                1)
          << wxString(c.word) << " " << c.legacy;
      EXPECT_EQ(cap_len, prefix);
      EXPECT_EQ(ward::test::read_text(dir.file("snip")), header_only ? h : h + body);
    }
  }
  EXPECT_TRUE(ui.texts("message").empty());  // verbose 0: silent
  EXPECT_TRUE(ui.texts("info").empty());
}

TEST_F(cap_test, wrong_word_or_key_fails) {
  ell_pubkey rec;
  rec.set(bob.q, dom.p256, wxT("bob-1"), wxT("Bob"));
  std::vector<unsigned char> file = write_capped(header(5), wxT("green tea"), rec, 0);
  ward::test::write_bytes(dir.file("capped"), file);
  uint32_t cap_len = 7;
  auto decapped_header = [&](const wxString& w, int legacy, const ell_point& pt) {
    int res = decap_file(w, dir.wxfile("capped"), dir.wxfile("snip"), wxT("X:"), pt, cap_len, 1,
                         1, legacy);
    return res == 1 && ward::test::read_text(dir.file("snip")).rfind("kid: ", 0) == 0;
  };
  EXPECT_FALSE(decapped_header(wxT("green teA"), 0, bob.q));
  EXPECT_FALSE(decapped_header(wxT("green tea"), 1, bob.q));  // the other derivation
  EXPECT_FALSE(decapped_header(wxT("intrinsic"), 0, bob.q));
  EXPECT_TRUE(decapped_header(wxT("green tea"), 0, bob.q));

  std::vector<unsigned char> intr = write_capped(header(5), wxT("intrinsic"), rec, 0);
  ward::test::write_bytes(dir.file("capped"), intr);
  EXPECT_FALSE(decapped_header(wxT("intrinsic"), 0, alice.q));
  EXPECT_TRUE(decapped_header(wxT("intrinsic"), 0, bob.q));
}

TEST_F(cap_test, missing_end_mark_and_limits) {
  ell_pubkey rec;
  rec.set(bob.q, dom.p256, wxT("bob-1"), wxT("Bob"));
  // A header longer than the reader's 3000 bytes is not found.
  const std::string h = header(3100);
  std::vector<unsigned char> file = write_capped(h, wxT("intrinsic"), rec, 0);
  ward::test::write_bytes(dir.file("capped"), file);
  uint32_t cap_len = 0;
  EXPECT_EQ(decap_file(wxT("intrinsic"), dir.wxfile("capped"), dir.wxfile("snip"), wxT("X:"),
                       bob.q, cap_len, 1, 1, 0),
            0);
  EXPECT_FALSE(ward::test::exists(dir.file("snip")));
  EXPECT_TRUE(ui.saw(wxT("end mark not encountered")));
  // A file shorter than the counter primer.
  ward::test::write_bytes(dir.file("short"), std::vector<unsigned char>(100, 1));
  EXPECT_EQ(decap_file(wxT("intrinsic"), dir.wxfile("short"), dir.wxfile("snip"), wxT("X:"),
                       bob.q, cap_len, 0, 1, 0),
            0);
  EXPECT_EQ(decap_file(wxT("intrinsic"), dir.wxfile("capped"), dir.wxfile("snip"),
                       wxString(wxT('m'), 51), bob.q, cap_len, 0, 1, 0),
            0);
}

// The cap stops after the first end mark or at its limit; a header without
// one runs out.
TEST_F(cap_test, end_mark_limit_and_exhausted_header) {
  ell_pubkey rec;
  rec.set(bob.q, dom.p256, wxT("bob-1"), wxT("Bob"));
  struct row {
    std::string header;
    uint32_t limit;
    bool ok;
    size_t capped;  // header bytes written
  } rows[] = {
      {"kid: a X: more X:", 4000, true, 9},
      {"X:X:", 4000, true, 2},  // the first two bytes are always taken
      {"kid: " + std::string(5000, 'k') + " X:", 4000, true, 4000},
      {"kid: " + std::string(5000, 'k') + " X:", 0, true, 5008},
      {"kid: no end mark", 4000, false, 0},
      {"", 4000, false, 0},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.header.substr(0, 20));
    ui.clear();
    std::string out;
    cap_options o;
    o.limit = c.limit;
    EXPECT_EQ(write_nada_cap(out, c.header, wxT("intrinsic"), 0, rec, o), c.ok);
    if (c.ok) {
      EXPECT_EQ(out.size(), 512 + c.capped);
    } else {
      EXPECT_TRUE(ui.saw(wxT("Error, file to cap exhausted!\n end mark not encountered!")));
    }
  }
}

}  // namespace
