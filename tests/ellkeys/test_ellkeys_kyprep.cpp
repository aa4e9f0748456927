// Key stretching: golden vectors of the five caller configurations (login,
// export, import, cap, password cipher), buffer lengths, bounds, progress.
//
// tests/data/kyprep_vectors.txt, one vector per line:
//   name form legacy domain factor keylen passphrase-utf8-hex salt-buffer-hex
//   out-alloc out-buffer-hex
// form is "short" (kyprep) or "long" (kyprep_long); "-" stands for none;
// buffers are written byte 0 first.  WARD_WRITE_VECTORS=<file> rewrites the
// expected columns from the current code (only when the derivation is meant
// to change, which breaks every store).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/messages.h"
#include "ellkeys/kyprep.h"
#include "ellkeys_fixture.h"
#include "support/scripted_responder.h"
#include "support/hex.h"

using namespace ellkeys_test;
using ward::test::scripted_responder;

namespace {

std::string buf_hex(const longnumber& v) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (uint32_t i = 0; i < v.alloc; ++i) {
    s.push_back(d[v.data[i] >> 4]);
    s.push_back(d[v.data[i] & 15]);
  }
  return s;
}
// "-" stands for no bytes.
std::vector<unsigned char> unhex(const std::string& h) { return h == "-" ? std::vector<unsigned char>() : ward::test::unhex(h); }

const ell_domain* domain_named(const domains& d, const std::string& n) {
  for (const ell_domain* x : d.all())
    if (x->name == wxString::FromUTF8(n.c_str())) return x;
  return nullptr;
}

TEST(kyprep_vectors, five_caller_configurations) {
  scripted_responder ui;
  gui_ready = 1;
  domains dom;
  const std::string path = std::string(WARD_SOURCE_DIR) + "/tests/data/kyprep_vectors.txt";
  std::ifstream in(path);
  ASSERT_TRUE(in.good()) << path;
  const char* regen = std::getenv("WARD_WRITE_VECTORS");
  std::ostringstream out;
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') {
      out << line << "\n";
      continue;
    }
    std::istringstream ls(line);
    std::string name, form, dname, pass, salt, want_hex;
    int legacy, factor, keylen;
    uint32_t want_alloc = 0;
    ls >> name >> form >> legacy >> dname >> factor >> keylen >> pass >> salt >> want_alloc >>
        want_hex;
    ASSERT_FALSE(ls.fail() && !regen) << line;
    std::vector<unsigned char> pb = unhex(pass), sb = unhex(salt);
    const wxString pw = wxString::FromUTF8((const char*)pb.data(), pb.size());
    longnumber s;
    if (!sb.empty()) s.set_bytes(sb.data(), (uint32_t)sb.size());
    const ell_domain* d = dname == "-" ? nullptr : domain_named(dom, dname);
    longnumber k;
    bool ok = form == "long"
                  ? kyprep_long(k, pw, sb.empty() ? nullptr : &s, d, factor, keylen, legacy)
                  : kyprep(k, pw, sb.empty() ? nullptr : &s, d, factor, keylen, legacy);
    ASSERT_TRUE(ok) << name;
    out << name << " " << form << " " << legacy << " " << dname << " " << factor << " " << keylen
        << " " << pass << " " << salt << " " << k.alloc << " " << buf_hex(k) << "\n";
    if (!regen) {
      EXPECT_EQ(k.alloc, want_alloc) << name;
      EXPECT_EQ(buf_hex(k), want_hex) << name;
    }
    ++count;
  }
  EXPECT_GE(count, 10);
  if (regen) std::ofstream(regen) << out.str();
}

TEST(kyprep, buffer_length_rule) {
  scripted_responder ui;
  longnumber k;
  // 8 passphrase bytes, key of 5: 8 lies in 7..15, the length is kept.
  ASSERT_TRUE(kyprep(k, wxT("abcdefgh"), nullptr, nullptr, 0, 5, 0));
  EXPECT_EQ(k.alloc, 8u);
  EXPECT_EQ(k.data[5] | k.data[6] | k.data[7], 0);
  longnumber k2;
  ASSERT_TRUE(kyprep(k2, wxT("abcdefghijklmnopqrstuvwxyz"), nullptr, nullptr, 0, 5, 0));
  EXPECT_EQ(k2.alloc, 7u);
  longnumber k3;
  ASSERT_TRUE(kyprep(k3, wxString(), nullptr, nullptr, 0, 64, 0));
  EXPECT_EQ(k3.alloc, 66u);
}

TEST(kyprep, inputs_change_the_key) {
  scripted_responder ui;
  domains dom;
  longnumber salt = number_hex("00112233445566778899");
  auto key = [&](const wxString& p, const longnumber* s, const ell_domain* d, int f, int legacy) {
    longnumber k;
    EXPECT_TRUE(kyprep(k, p, s, d, f, 64, legacy));
    return hex_of(k);
  };
  const std::string base = key(wxT("pass"), &salt, &dom.s253, 3, 0);
  EXPECT_EQ(base, key(wxT("pass"), &salt, &dom.s253, 3, 0));
  EXPECT_NE(base, key(wxT("pasS"), &salt, &dom.s253, 3, 0));
  EXPECT_NE(base, key(wxT("pass"), nullptr, &dom.s253, 3, 0));
  EXPECT_NE(base, key(wxT("pass"), &salt, &dom.s253, 4, 0));
  EXPECT_NE(base, key(wxT("pass"), &salt, &dom.p256, 3, 0));
  EXPECT_NE(base, key(wxT("pass"), &salt, nullptr, 3, 0));
  // Legacy takes one byte per character: the same for ASCII, not for others.
  EXPECT_EQ(base, key(wxT("pass"), &salt, &dom.s253, 3, 1));
  EXPECT_NE(key(wxString::FromUTF8("p\xc3\xa4ss"), &salt, &dom.s253, 3, 0),
            key(wxString::FromUTF8("p\xc3\xa4ss"), &salt, &dom.s253, 3, 1));
  longnumber kl;
  ASSERT_TRUE(kyprep_long(kl, wxT("pass"), &salt, &dom.s253, 3, 64, 0));
  EXPECT_NE(base, hex_of(kl));
}

TEST(kyprep, bounds_and_progress) {
  scripted_responder ui;
  domains dom;
  longnumber k;
  k.set_uint(77);
  for (int len : {4, 2001, -1}) {
    ui.clear();
    EXPECT_FALSE(kyprep(k, wxT("x"), nullptr, &dom.s253, 1, len, 0)) << len;
    EXPECT_TRUE(ui.saw(wxT("Fatal error!\nkeylength > 2000 bytes or <5 byte is crazy\n aborting!")));
  }
  // A stretch factor from a crafted file cannot pin the program.
  EXPECT_FALSE(kyprep(k, wxT("x"), nullptr, &dom.s253, kyprep_max_factor + 1, 64, 0));
  EXPECT_FALSE(kyprep(k, wxT("x"), nullptr, &dom.s253, -5, 64, 0));
  EXPECT_TRUE(kyprep(k, wxT("x"), nullptr, &dom.s253, 5, 2000, 0));
  EXPECT_EQ(k.alloc, 2002u);
  ui.clear();
  ASSERT_TRUE(kyprep(k, wxT("x"), nullptr, &dom.s253, 4, 64, 0));
  std::vector<int> steps;
  for (const auto& s : ui.log())
    if (s.kind == "progress") steps.push_back(s.seconds);
  ASSERT_FALSE(ui.texts("progress").empty());
  EXPECT_EQ(ui.texts("progress").front(), wxT("stretching"));
  EXPECT_GE(steps.size(), 4u);
  ui.clear();
  ASSERT_TRUE(kyprep(k, wxT("x"), nullptr, &dom.s253, 0, 64, 0));
  EXPECT_TRUE(ui.texts("progress").empty());  // factor 0: no curve step
}

}  // namespace
