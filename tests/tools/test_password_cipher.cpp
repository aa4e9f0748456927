// The password cipher file: round trips for every cipher with and without
// camouflage, the MAC's refusals of wrong passwords and altered headers and
// bodies, golden header bytes, the older form, and which files a failed run
// leaves as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/files.h"
#include "elliptic/elliptic.h"
#include "ellkeys/kyprep.h"
#include "filecipher/filecipher.h"
#include "hashes/lonu_mac.h"
#include "longnumber/longnumber.h"
#include "common/random_source.h"
#include "support/draws.h"
#include "support/cancel_table.h"
#include "support/fault_driver.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"
#include "tools/password_cipher.h"

namespace {

using bytes = std::vector<unsigned char>;
using ward::test::exists;
using ward::test::list_dir;
using ward::test::pattern;
using ward::test::read_bytes;
using ward::test::read_text;
using ward::test::write_bytes;
using ward::test::write_text;
using ward::tools::ciph_algo_at;
using ward::tools::ciph_algo_count;
using ward::tools::ciph_inputs;
using ward::tools::ciph_outcome;

const char* const kRejected =
    "Wrong password or violation of ciphertext integrity!\ndeciphering rejected!";
const char* const kSalt = "9c4e1b0a7d3f2e8c5a6b4d2f1e0c9b8a7f6e5d4c3b2a1908f7e6d5c4b3a29180";


std::string header_of(const std::string& file) {
  const std::string s = read_text(file);
  return s.substr(0, s.find("end_header_info::"));
}

// Draws of the random pool made repeatable for the length of a test.
struct scripted_pool {
  explicit scripted_pool(uint32_t seed)
      : in_force(ward::test::draws_from(seed)) {}
  ward::random_source_scope in_force;
};

class PasswordCipher : public testing::Test {
 protected:
  PasswordCipher() {
    domain.set_stretchdom_253();
    plain = dir.file("notes.txt");
    cipher = plain + "_ciph";
  }
  ciph_inputs inputs(const std::string& file, int pos, bool camouflage,
                     const wxString& password = wxT("correct horse")) const {
    ciph_inputs in;
    in.file = wxString::FromUTF8(file.c_str());
    in.password = password;
    in.domain = &domain;
    in.salt_hex = wxString::FromAscii(kSalt);
    in.stretch = 2;
    in.pos = pos;
    in.camouflage = camouflage;
    return in;
  }
  ciph_outcome encipher(int pos, bool camouflage, const wxString& password = wxT("correct horse")) {
    return ward::tools::encipher_ciph(inputs(plain, pos, camouflage, password));
  }
  ciph_outcome decipher(const std::string& file, const wxString& password = wxT("correct horse")) {
    return ward::tools::decipher_ciph(inputs(file, -1, false, password), nullptr);
  }
  // Replaces the first occurrence of from in the cipher file's header.
  void edit_header(const std::string& from, const std::string& to) {
    std::string s = read_text(cipher);
    const std::size_t at = s.find(from);
    ASSERT_LE(at, s.find("end_header_info::")) << from;
    s.replace(at, from.size(), to);
    write_text(cipher, s);
  }
  std::string header_value(const std::string& key) const {
    const std::string h = header_of(cipher);
    const std::size_t at = h.find(key);
    if (at == std::string::npos) return std::string();
    const std::size_t start = at + key.size();
    return h.substr(start, h.find(' ', start) - start);
  }

  ward::test::temp_dir dir;
  ward::test::scripted_responder ui;
  ell_domain domain;
  std::string plain, cipher;
  ward::write_fault_scope no_write_fault{-1};
};

// ---------------------------------------------------------------------------
// Round trips

TEST_F(PasswordCipher, EveryCipherRoundTripsAndRefusesAWrongPassword) {
  scripted_pool pool(11);
  const bytes text = pattern(3001, 5);
  for (int pos = 0; pos < ciph_algo_count; ++pos)
    for (bool camouflage : {false, true}) {
      const auto& algo = ciph_algo_at(pos);
      SCOPED_TRACE(std::string(algo.identifier) + (camouflage ? " camouflaged" : ""));
      write_bytes(plain, text);
      ui.clear();
      ASSERT_EQ(encipher(pos, camouflage), ciph_outcome::written);
      EXPECT_TRUE(ui.saw(wxT("salted and stretched cipher *_ciph created \nnext to original file!")));
      EXPECT_EQ(read_bytes(plain), text);  // the plain file stays
      EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"notes.txt", "notes.txt_ciph"}));
      EXPECT_EQ(header_value("algo: "), algo.identifier);
      EXPECT_EQ(header_value("MAC: "), algo.mac_hash);
      EXPECT_EQ(header_of(cipher).find("plsc: ") != std::string::npos, camouflage);

      ASSERT_TRUE(ward::remove_file(wxString::FromUTF8(plain.c_str())));
      ui.clear();
      EXPECT_EQ(decipher(cipher, wxT("correct horsE")), ciph_outcome::stopped);
      EXPECT_TRUE(ui.saw(wxString::FromUTF8(kRejected)));
      EXPECT_FALSE(exists(plain));

      ui.clear();
      ASSERT_EQ(decipher(cipher), ciph_outcome::written);
      EXPECT_TRUE(ui.saw(wxT("deciphered.")));
      EXPECT_EQ(read_bytes(plain), text);
      EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"notes.txt", "notes.txt_ciph"}));
    }
}

TEST_F(PasswordCipher, OneMebibyteRoundTrips) {
  const bytes text = pattern(1 << 20, 9);
  for (int pos : {0, 11}) {  // "aes", "threefish"
    SCOPED_TRACE(ciph_algo_at(pos).identifier);
    write_bytes(plain, text);
    ASSERT_EQ(encipher(pos, true), ciph_outcome::written);
    ASSERT_TRUE(ward::remove_file(wxString::FromUTF8(plain.c_str())));
    ASSERT_EQ(decipher(cipher), ciph_outcome::written);
    EXPECT_EQ(read_bytes(plain), text);
  }
}

TEST_F(PasswordCipher, APasswordCountsByItsFirst400Characters) {
  const wxString long_one(wxT('\u00e9'), 450), first(wxT('\u00e9'), 400), shorter(wxT('\u00e9'), 399);
  longnumber a, b, c;
  ASSERT_TRUE(ward::tools::derive_ciph_key(a, long_one, wxString::FromAscii(kSalt), 0, false, &domain));
  ASSERT_TRUE(ward::tools::derive_ciph_key(b, first, wxString::FromAscii(kSalt), 0, false, &domain));
  ASSERT_TRUE(ward::tools::derive_ciph_key(c, shorter, wxString::FromAscii(kSalt), 0, false, &domain));
  EXPECT_EQ(a.compare(b), 0);
  EXPECT_NE(a.compare(c), 0);
  write_bytes(plain, pattern(100, 1));
  ASSERT_EQ(encipher(9, false, long_one), ciph_outcome::written);
  ASSERT_EQ(decipher(cipher, first), ciph_outcome::written);
}

TEST_F(PasswordCipher, TwoRunsUnderOneSaltDiffer) {
  write_bytes(plain, pattern(500, 2));
  ASSERT_EQ(encipher(0, true), ciph_outcome::written);
  const std::string mac = header_value("MAC: sha2  "), nonce = header_value("nonce: "),
                    size = std::to_string(read_bytes(cipher).size());
  ASSERT_EQ(encipher(0, true), ciph_outcome::written);
  EXPECT_EQ(header_value("salt: "), kSalt);
  EXPECT_NE(header_value("MAC: sha2  "), mac);
  EXPECT_NE(header_value("nonce: "), nonce);
}

// ---------------------------------------------------------------------------
// Refusals


ward::engine_params engine_values(int pos) {
  ward::engine_params p;
  p.rounds = ciph_algo_at(pos).rounds;
  p.round_param = ciph_algo_at(pos).round_param;
  p.block_arg = ciph_algo_at(pos).block_arg;
  return p;
}

TEST_F(PasswordCipher, AlteredHeaderFieldsAndBodyBytesAreRejected) {
  scripted_pool pool(3);
  const std::size_t n = 2000;
  write_bytes(plain, pattern(n, 4));
  ASSERT_EQ(encipher(9, true), ciph_outcome::written);  // "Vorta_lc", MAC "Vorta_c"
  ASSERT_TRUE(ward::remove_file(wxString::FromUTF8(plain.c_str())));
  const std::string original = read_text(cipher);
  auto flip_last = [](const std::string& v) {
    std::string w = v;
    w.back() = w.back() == '1' ? '2' : '1';
    return w;
  };
  const std::string salt = header_value("salt: "), mac = header_value("MAC: Vorta_c  "),
                    nonce = header_value("nonce: "), plsc = header_value("plsc: ");
  struct edit {
    const char* what;
    std::string from, to;
  };
  const edit edits[] = {
      {"salt", "salt: " + salt, "salt: " + flip_last(salt)},
      {"stretch factor up", "stretch: 2 ", "stretch: 3 "},
      {"stretch factor to 0", "stretch: 2 ", "stretch: 0 "},
      {"stretch factor to 800", "stretch: 2 ", "stretch: 800 "},
      {"MAC", "Vorta_c  " + mac, "Vorta_c  " + flip_last(mac)},
      {"MAC without its top byte", "Vorta_c  " + mac, "Vorta_c  " + mac.substr(2)},
      {"nonce", "nonce: " + nonce, "nonce: " + flip_last(nonce)},
      {"camouflage value", "plsc: " + plsc, "plsc: " + flip_last(plsc)},
      {"camouflage line dropped", "plsc: " + plsc + " \n", ""},
      {"MAC hash", "MAC: Vorta_c ", "MAC: Vorta_b "},
  };
  for (const edit& e : edits) {
    SCOPED_TRACE(e.what);
    write_text(cipher, original);
    edit_header(e.from, e.to);
    ui.clear();
    EXPECT_EQ(decipher(cipher), ciph_outcome::stopped);
    EXPECT_TRUE(ui.saw(wxString::FromUTF8(kRejected)));
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"notes.txt_ciph"});
  }
  EXPECT_TRUE(ui.saw(wxT("Warning!\n Unusual selection of MAC-Algortihm !?!")));

  // Body bytes: the first, one in the middle, the last.
  const long long body = ward::cipher_body_size(wxT("Vorta_lc"), engine_values(9), n);
  const std::size_t start = original.size() - static_cast<std::size_t>(body);
  for (std::size_t at : {start, start + static_cast<std::size_t>(body) / 2, original.size() - 1}) {
    SCOPED_TRACE(at);
    std::string s = original;
    s[at] = static_cast<char>(s[at] ^ 0x20);
    write_text(cipher, s);
    ui.clear();
    EXPECT_EQ(decipher(cipher), ciph_outcome::stopped);
    EXPECT_TRUE(ui.saw(wxString::FromUTF8(kRejected)));
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"notes.txt_ciph"});
  }
  // The camouflage bytes are outside the MAC; the file still deciphers.
  const std::size_t marker_end = original.find("end_header_info::") + 17;
  ASSERT_LT(marker_end, start);
  std::string s = original;
  s[marker_end] = static_cast<char>(s[marker_end] ^ 0x20);
  write_text(cipher, s);
  EXPECT_EQ(decipher(cipher), ciph_outcome::written);
  EXPECT_EQ(read_bytes(plain), pattern(n, 4));
}

TEST_F(PasswordCipher, DamagedHeadersShowWhatFailed) {
  write_bytes(plain, pattern(300, 6));
  ASSERT_EQ(encipher(9, false), ciph_outcome::written);
  ASSERT_TRUE(ward::remove_file(wxString::FromUTF8(plain.c_str())));
  const std::string original = read_text(cipher);
  const std::string mac = header_value("MAC: Vorta_c  ");
  struct damage {
    std::string from, to;
    const char* message;
  };
  const damage cases[] = {
      {"salt: ", "salz: ", "error reading salt"},
      {std::string("salt: ") + kSalt, "salt: 9c4e-1b", "error reading salt"},
      {"algo: ", "algo ", "error reading algo"},
      {"stretch: 2 ", "stretch: two ", "error reading stretch"},
      {"stretch: 2 ", "stretch: 99999999999 ", "error reading stretch"},
      {"MAC: Vorta_c  " + mac, "MAC: Vorta_c  " + mac + "x", "error reading MAC value\n will not decipher."},
      {"nonce: ", "nonse: ", "error reading nonce value\n will not decipher."},
      {"algo: Vorta_lc", "algo: Vorta_l9", "No valid or known algorithm specified! \nAborting."},
      {"stretch: 2 ", "stretch: 801 ", "Fatal error!\nstretch factor outside 0 to 800\n aborting!"},
      {"stretch: 2 ", "stretch: -1 ", "Fatal error!\nstretch factor outside 0 to 800\n aborting!"},
      {"end_header_info::", "end_header_inf0::", "header mark not found!\naborting"},
  };
  for (const damage& d : cases) {
    SCOPED_TRACE(d.message);
    write_text(cipher, original);
    edit_header(d.from, d.to);
    ui.clear();
    EXPECT_EQ(decipher(cipher), ciph_outcome::stopped);
    EXPECT_TRUE(ui.saw(wxString::FromUTF8(d.message)));
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"notes.txt_ciph"});
  }
  // Another domain's name: a warning, and the key is still derived on the
  // stretch domain.
  write_text(cipher, original);
  edit_header("stretchdom_253", "stretchdom_1024");
  ui.clear();
  EXPECT_EQ(decipher(cipher), ciph_outcome::written);
  EXPECT_TRUE(ui.saw(
      wxT("Serious warning!\n stretcher ellipse mismatch.\nkeypreparation will probably fail!")));
  EXPECT_EQ(read_bytes(plain), pattern(300, 6));
  ASSERT_TRUE(ward::remove_file(wxString::FromUTF8(plain.c_str())));
  // The stretch bound is kyprep's.
  write_text(cipher, original);
  edit_header("stretch: 2 ", "stretch: 801 ");
  ui.clear();
  decipher(cipher);
  EXPECT_TRUE(ui.saw(wxT("Fatal error in kyprep!!")));
  // The marker must begin within the first 2000 bytes.
  write_text(cipher, std::string(2001, ' ') + original);
  ui.clear();
  EXPECT_EQ(decipher(cipher), ciph_outcome::stopped);
  EXPECT_TRUE(ui.saw(wxT("header mark not found!\naborting")));
}

TEST_F(PasswordCipher, AnEmptyBodyCarryingTheEmptyFileValueIsRejected) {
  // The keyed hash of nothing is a fixed value, whatever the key.
  write_bytes(dir.file("empty"), {});
  longnumber dummy, key;
  key.set_uint(12345);
  EXPECT_FALSE(get_lonu_mac(dummy, dir.wxfile("empty"), key, 512, wxT("Vorta_c"), false, 0));
  dummy.resize(48, 0);
  std::wstring hex;
  dummy.to_hex(hex, 0);
  ASSERT_TRUE(ward::remove_file(dir.wxfile("empty")));
  write_text(cipher, std::string("salt: ") + kSalt + " \nalgo: Vorta_lc \nstretch: 2 stretchdom_253 \n" +
                         "MAC: Vorta_c  " + std::string(hex.begin(), hex.end()) +
                         " \nnonce: 0a0b0c \nend_header_info::");
  EXPECT_EQ(decipher(cipher), ciph_outcome::stopped);
  EXPECT_TRUE(ui.saw(wxString::FromUTF8(kRejected)));
  EXPECT_FALSE(ui.saw(wxT("Cannot determine hash of empty")));
  EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"notes.txt_ciph"});
}

TEST_F(PasswordCipher, EncipheringRefusals) {
  ui.clear();
  EXPECT_EQ(encipher(0, true), ciph_outcome::stopped);
  EXPECT_TRUE(ui.saw(wxT("File does not exist!\n Do nothing.")));

  write_bytes(plain, pattern(10, 1));
  ui.clear();
  EXPECT_EQ(encipher(-1, true), ciph_outcome::stopped);
  EXPECT_TRUE(ui.saw(wxT("No valid algorithm specified! \nAborting.")));
  EXPECT_TRUE(ui.texts("progress").empty());  // no key derived
  EXPECT_EQ(encipher(ciph_algo_count, false), ciph_outcome::stopped);

  // A name over 1000 characters.
  std::string deep = dir.path();
  while (deep.size() < 1000) {
    deep += "/" + std::string(200, 'd');
    ASSERT_EQ(::mkdir(deep.c_str(), 0700), 0);
  }
  write_bytes(deep + "/f", pattern(10, 1));
  ui.clear();
  EXPECT_EQ(ward::tools::encipher_ciph(inputs(deep + "/f", 0, false)), ciph_outcome::stopped);
  EXPECT_TRUE(ui.saw(wxT("filename too long, aborting")));
  EXPECT_EQ(list_dir(deep), std::vector<std::string>{"f"});

  // A cipher enciphered again gets a second "_ciph".
  ASSERT_EQ(encipher(0, false), ciph_outcome::written);
  ui.clear();
  EXPECT_EQ(ward::tools::encipher_ciph(inputs(cipher, 0, false)), ciph_outcome::written);
  EXPECT_TRUE(ui.saw(wxT("warning: \nEnciphering a cipher !?!")));
  EXPECT_TRUE(exists(cipher + "_ciph"));
}

TEST_F(PasswordCipher, DecipheringANameWithoutCiphWarnsAndGoesOn) {
  write_bytes(plain, pattern(10, 1));
  ASSERT_EQ(encipher(0, false), ciph_outcome::written);
  const std::string other = dir.file("notes.txt-copy");
  ASSERT_EQ(std::rename(cipher.c_str(), other.c_str()), 0);
  ASSERT_TRUE(ward::remove_file(wxString::FromUTF8(plain.c_str())));
  EXPECT_EQ(decipher(other), ciph_outcome::written);
  EXPECT_TRUE(ui.saw(wxT("warning: \nDeciphering a non-cipher !?!")));
  EXPECT_EQ(read_bytes(plain), pattern(10, 1));  // the last five characters cut
}

// ---------------------------------------------------------------------------
// Golden bytes

// The first three draws of scripted_pool(seed).
std::vector<unsigned> first_draws(uint32_t seed, int n) {
  std::vector<unsigned> out;
  uint32_t x = seed;
  for (int i = 0; i < n; ++i) out.push_back(ward::test::next_draw(x));
  return out;
}

TEST_F(PasswordCipher, GoldenHeaderAndLayout) {
  struct golden {
    int pos;
    bool camouflage;
    uint32_t seed;
    int32_t stretch;
    const char* header;
  };
  const golden cases[] = {
      {0, false, 2024, 3,
       "salt: 9c4e1b0a7d3f2e8c5a6b4d2f1e0c9b8a7f6e5d4c3b2a1908f7e6d5c4b3a29180 \n"
       "algo: aes \n"
       "stretch: 3 stretchdom_253 \n"
       "MAC: sha2  788a256a0bd7acb573539bd399f4d77194e255524c22127d7ee9ad57ff728402 \n"
       "nonce: 219a5c704f31b1ce1d6ee7504446b71dfda792982c057da063f3b5487db713b1e4235dc7cc23db25efc3"
       "fd4f96abdc05 \n"},
      {14, true, 2024, 3,
       "salt: 9c4e1b0a7d3f2e8c5a6b4d2f1e0c9b8a7f6e5d4c3b2a1908f7e6d5c4b3a29180 \n"
       "algo: A_erm_8x \n"
       "stretch: 3 stretchdom_253 \n"
       "MAC: Vorta_b  08f87d6d0a783b03748e6bb0fc63a777cd85b2d2f467f0a614bc6596f30c5c41329a1fedffed37"
       "6644353438804b3392 \n"
       "nonce: 0d6256c1f23c9aad19ea716066d5bdf31e9176dd42a5b145621aecc58c7bfd7264302d219a5c704f31b1"
       "ce1d6ee75044 \n"
       "plsc: 6fca8a67fa34504a3d6cf74412ebc4746ac2e3a4f5e53cf2bac1d1bccd7e5da2 \n"},
      // A MAC whose top byte is zero prints two digits shorter.
      {0, false, 228, 0,
       "salt: 9c4e1b0a7d3f2e8c5a6b4d2f1e0c9b8a7f6e5d4c3b2a1908f7e6d5c4b3a29180 \n"
       "algo: aes \n"
       "stretch: 0 stretchdom_253 \n"
       "MAC: sha2  2f040b72d7492ba8aabb581d227f07e9afbfd6c3e109d3db2b58307f923c98 \n"
       "nonce: 989bf6c7b62eeb3cf8d296e80397a2016351e11981a1ffc79836dd17d476c7a0c810e656df3fae7e859e"
       "19561beef553 \n"},
  };
  const std::size_t n = 777;
  for (const golden& g : cases) {
    SCOPED_TRACE(std::string(ciph_algo_at(g.pos).identifier) + " " + std::to_string(g.seed));
    write_bytes(plain, pattern(n, 3));
    {
      scripted_pool pool(g.seed);
      ciph_inputs in = inputs(plain, g.pos, g.camouflage, wxT("golden"));
      in.stretch = g.stretch;
      ASSERT_EQ(ward::tools::encipher_ciph(in), ciph_outcome::written);
    }
    const std::string s = read_text(cipher), header = header_of(cipher);
    EXPECT_EQ(header, g.header);
    EXPECT_EQ(s.substr(header.size(), 17), "end_header_info::");
    const long long body = ward::cipher_body_size(wxString::FromAscii(ciph_algo_at(g.pos).identifier),
                                                  engine_values(g.pos), n);
    const std::size_t J = s.size() - header.size() - 17 - static_cast<std::size_t>(body);
    if (g.camouflage) {
      const auto b = first_draws(g.seed, 3);
      EXPECT_EQ(J, b[2] + static_cast<unsigned>(std::sqrt((256.0 * b[0] + b[1]) * n / 20003.0)));
    } else {
      EXPECT_EQ(J, 0u);
    }
    ASSERT_TRUE(ward::remove_file(wxString::FromUTF8(plain.c_str())));
    ciph_inputs in = inputs(cipher, -1, false, wxT("golden"));
    ASSERT_EQ(ward::tools::decipher_ciph(in, nullptr), ciph_outcome::written);
    EXPECT_EQ(read_bytes(plain), pattern(n, 3));
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"notes.txt", "notes.txt_ciph"}));
  }
}

TEST_F(PasswordCipher, CamouflageOfAnEmptyFileIsTheThirdPoolByte) {
  write_bytes(plain, {});
  {
    scripted_pool pool(77);
    ASSERT_EQ(encipher(0, true), ciph_outcome::written);
  }
  const std::string s = read_text(cipher);
  const long long body = ward::cipher_body_size(wxT("aes"), engine_values(0), 0);
  EXPECT_EQ(s.size() - header_of(cipher).size() - 17 - static_cast<std::size_t>(body),
            first_draws(77, 3)[2]);
  ASSERT_TRUE(ward::remove_file(wxString::FromUTF8(plain.c_str())));
  ASSERT_EQ(decipher(cipher), ciph_outcome::written);
  EXPECT_TRUE(read_bytes(plain).empty());
  EXPECT_TRUE(exists(plain));
}

// ---------------------------------------------------------------------------
// The older form: salt, algo and stretch lines, then the marker and the body.

class OlderForm : public PasswordCipher {
 protected:
  // notes.txt.ciph in the older form, made under the password with stretch 2.
  void make(const char* algo, const bytes& text) {
    write_bytes(plain, text);
    longnumber salt, K;
    ASSERT_TRUE(ward::tools::ciph_salt_from_hex(wxString::FromAscii(kSalt), salt));
    ASSERT_TRUE(kyprep(K, wxT("correct horse"), &salt, &domain, 2, 512, 0));
    const int pos = ward::tools::find_ciph_algo(wxString::FromAscii(algo));
    ASSERT_GE(pos, 0);
    ASSERT_EQ(ward::encipher_file(wxString::FromUTF8(plain.c_str()), dir.wxfile("body"),
                                  wxString::FromAscii(algo), K.data, 512, engine_values(pos)),
              ward::cipher_status::ok);
    const std::string head = std::string("salt: ") + kSalt + " \nalgo: " + algo +
                             " \nstretch: 2 stretchdom_253 \nend_header_info::";
    write_text(older, head + read_text(dir.file("body")));
    ASSERT_TRUE(ward::remove_file(dir.wxfile("body")));
    ASSERT_TRUE(ward::remove_file(wxString::FromUTF8(plain.c_str())));
  }
  ciph_outcome run(bool legacy_box) {
    ciph_inputs in = inputs(older, -1, false);
    in.legacy = legacy_box;
    const ciph_outcome first = ward::tools::decipher_ciph(in, nullptr);
    if (first != ciph_outcome::older_form) return first;
    return ward::tools::decipher_ciph_older(in, nullptr);
  }
  std::string older = dir.file("notes.txt.ciph");
};

TEST_F(OlderForm, DeciphersOnlyAfterConfirmation) {
  const bytes text = pattern(1500, 8);
  make("Vorta_l", text);
  ui.answer_ask(1);
  EXPECT_EQ(run(true), ciph_outcome::written);  // the legacy box is not consulted
  EXPECT_EQ(read_bytes(plain), text);
  EXPECT_TRUE(ui.saw(wxT("Warning, no integrity check possible")));
  ASSERT_EQ(ui.texts("ask").size(), 1u);
  EXPECT_TRUE(ui.texts("ask")[0].Contains(wxT("no integrity check")));
  EXPECT_TRUE(ui.saw(wxT("deciphered")));

  ASSERT_TRUE(ward::remove_file(wxString::FromUTF8(plain.c_str())));
  ui.clear();
  ui.answer_ask(0);
  EXPECT_EQ(run(false), ciph_outcome::stopped);
  EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"notes.txt.ciph"});
}

TEST_F(OlderForm, KnowsNoVortaLb) {
  make("Vorta_lb", pattern(100, 1));
  EXPECT_EQ(run(false), ciph_outcome::stopped);
  EXPECT_TRUE(ui.saw(wxT("No valid or known algorithm specified! \nAborting.")));
  EXPECT_TRUE(ui.texts("ask").empty());
  EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"notes.txt.ciph"});
}

// ---------------------------------------------------------------------------
// Files a run does not touch

class WorkingFiles : public PasswordCipher {
 protected:
  void SetUp() override {
    char here[4096];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    cwd = here;
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    write_bytes(plain, pattern(4000, 2));
    // Names the working files of an older writer would have taken.
    write_text(dir.file("prep_file.pre"), "a user's own prep_file.pre\n");
    write_text(plain + "_ae", "a user's own notes.txt_ae\n");
    write_text(cipher, "a user's own notes.txt_ciph\n");
    before = snapshot();
  }
  void TearDown() override { ASSERT_EQ(::chdir(cwd.c_str()), 0); }
  std::vector<std::pair<std::string, bytes>> snapshot() const {
    std::vector<std::pair<std::string, bytes>> v;
    for (const std::string& n : list_dir(dir.path())) v.push_back({n, read_bytes(dir.file(n))});
    return v;
  }
  std::string cwd;
  std::vector<std::pair<std::string, bytes>> before;
};

TEST_F(WorkingFiles, FailedRunsChangeNothing) {
  // The size of the cipher file this run writes, learnt on a copy.
  std::size_t size = 0;
  {
    scripted_pool pool(8);
    ASSERT_EQ(encipher(0, true), ciph_outcome::written);
    size = read_bytes(cipher).size();
    write_text(cipher, "a user's own notes.txt_ciph\n");
  }
  // The write fails in the header, then when the header is put in after
  // the body.
  for (long long budget : {100ll, static_cast<long long>(size) + 10}) {
    SCOPED_TRACE(budget);
    ui.clear();
    scripted_pool pool(8);
    {
      ward::write_fault_scope fault(budget);
      EXPECT_NE(encipher(0, true), ciph_outcome::written);
    }
    EXPECT_TRUE(ui.saw(budget == 100 ? wxT("enciphering FAILED!")
                                     : wxT("Error!\nFailed to create ciph-file from components")));
    EXPECT_EQ(snapshot(), before);
  }
}

TEST_F(WorkingFiles, AFinishedRunReplacesOnlyTheTarget) {
  ASSERT_EQ(encipher(0, true), ciph_outcome::written);
  const auto after = snapshot();
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].first, before[i].first);
    if (after[i].first != "notes.txt_ciph") {
      EXPECT_EQ(after[i].second, before[i].second);
    }
  }
  // Deciphering over an existing plain file: a wrong password or a failed
  // write leaves it; the right one replaces it.
  write_bytes(plain, pattern(10, 9));
  const auto mid = snapshot();
  EXPECT_EQ(decipher(cipher, wxT("wrong")), ciph_outcome::stopped);
  EXPECT_EQ(snapshot(), mid);
  {
    ward::write_fault_scope fault(50);
    ui.clear();
    EXPECT_EQ(decipher(cipher), ciph_outcome::failed);
  }
  EXPECT_TRUE(ui.saw(wxT("deciphering FAILED!")));
  EXPECT_EQ(snapshot(), mid);
  EXPECT_EQ(decipher(cipher), ciph_outcome::written);
  EXPECT_EQ(read_bytes(plain), pattern(4000, 2));
}

// Before, deciphering over an existing file replaced it without a word.
TEST_F(WorkingFiles, DecipheringOverAFileKeepsItAsOld) {
  ASSERT_EQ(encipher(0, true), ciph_outcome::written);
  write_bytes(plain, pattern(10, 9));
  write_bytes(plain + "_old", pattern(20, 3));  // an older "_old" goes
  ui.clear();
  ASSERT_EQ(decipher(cipher), ciph_outcome::written);
  EXPECT_TRUE(ui.saw(wxT("Attention, File with orig name already exists\nwill rename to *_old and "
                         "continue")));
  EXPECT_EQ(read_bytes(plain), pattern(4000, 2));
  EXPECT_EQ(read_bytes(plain + "_old"), pattern(10, 9));
}

// The runs the fault tables go through: enciphering notes.txt, and
// deciphering other.txt_ciph over an existing other.txt (kept as "_old").
class EveryPoint : public WorkingFiles {
 protected:
  void SetUp() override {
    WorkingFiles::SetUp();
    const std::string source = dir.file("source.bin");
    write_bytes(source, pattern(3000, 4));
    {
      scripted_pool pool(8);
      ASSERT_EQ(ward::tools::encipher_ciph(inputs(source, 17, true)), ciph_outcome::written);
      ASSERT_EQ(::rename((source + "_ciph").c_str(), other_cipher().c_str()), 0);
      ASSERT_EQ(::unlink(source.c_str()), 0);
    }
    write_bytes(other(), pattern(5, 1));
    {
      scripted_pool pool(8);
      ASSERT_EQ(encipher(17, true), ciph_outcome::written);
      enciphered = read_bytes(cipher);
    }
    write_text(cipher, "a user's own notes.txt_ciph\n");
    before = snapshot();
  }
  std::string other() const { return dir.file("other.txt"); }
  std::string other_cipher() const { return dir.file("other.txt_ciph"); }
  // Puts the folder back as it was before the run.
  void restore() {
    for (const std::string& n : list_dir(dir.path())) ::unlink(dir.file(n).c_str());
    for (const auto& f : before) write_bytes(dir.file(f.first), f.second);
    ui.clear();
  }
  // After a run that reported success: the output whole, everything else
  // as it was.
  void expect_whole(bool deciphering) {
    auto expected = before;
    if (deciphering) {
      for (auto& f : expected)
        if (f.first == "other.txt") f.second = pattern(3000, 4);
      expected.push_back({"other.txt_old", pattern(5, 1)});
    } else {
      for (auto& f : expected)
        if (f.first == "notes.txt_ciph") f.second = enciphered;
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(snapshot(), expected);
  }
  ciph_outcome run(bool deciphering) {
    return deciphering ? decipher(other_cipher()) : encipher(17, true);
  }

  bytes enciphered;
};

// Each failable point of a run (open, read, write, sync, link, rename,
// close) failing in turn: a failure message and no success message, with
// the folder as it was; or, where the point comes after the file stands,
// the success and the whole file.  Before, a failing last step showed
// "enciphered" first.
TEST_F(EveryPoint, EachPointFailingFailsTheRunOrLeavesItWhole) {
  for (bool deciphering : {false, true}) {
    const wxString done = deciphering ? wxT("deciphered.") : wxT("enciphered");
    int failed = 0;
    const int points = ward::test::fail_at_every_point(
        [&] { restore(); }, [&] {
          scripted_pool pool(8);
          return run(deciphering) == ciph_outcome::written;
        },
        [&](int n, ward::fault_point kind, bool written) {
          SCOPED_TRACE(std::string(deciphering ? "decipher" : "encipher") + ", point " +
                       std::to_string(n) + " (" + ward::test::point_name(kind) + ")");
          if (written) {
            EXPECT_TRUE(ui.saw(done));
            expect_whole(deciphering);
            return;
          }
          ++failed;
          EXPECT_FALSE(ui.saw(done));
          EXPECT_FALSE(ui.texts("message").empty() && ui.texts("info").empty());
          EXPECT_EQ(snapshot(), before);
        });
    EXPECT_GT(failed, 5);
    std::printf("password cipher %s: %d fault points, %d failed runs\n",
                deciphering ? "decipher" : "encipher", points, failed);
  }
}

// A process killed at each fault point of a run, then the next process's
// sweep of the folder: the output whole or absent (for deciphering, the old
// file under its name or under "_old"), no temporary or plain file left.
TEST_F(EveryPoint, AKillAtEachPointLeavesTheOutputWholeOrAbsent) {
  for (bool named : {false, true}) {
    ward::unnamed_files_scope unnamed(!named);
    for (bool deciphering : {false, true}) {
      int leftovers = 0;
      const auto counts = ward::test::kill_at_every_point(
          [&] { restore(); }, [&] {
            scripted_pool pool(8);
            run(deciphering);
          },
          [&](int n) {
            SCOPED_TRACE(std::string(deciphering ? "decipher" : "encipher") + ", killed at " +
                         std::to_string(n) + (named ? ", named temporaries" : ""));
            ward::sweep_folder(dir.wx());
            const auto now = snapshot();
            for (const auto& f : now) {
              const auto was = std::find_if(before.begin(), before.end(),
                                            [&](const auto& b) { return b.first == f.first; });
              const bool old_kept = deciphering && f.first == "other.txt_old" &&
                                    f.second == pattern(5, 1);
              const bool whole = deciphering ? f.first == "other.txt" && f.second == pattern(3000, 4)
                                             : f.first == "notes.txt_ciph" && f.second == enciphered;
              const bool same = was != before.end() && was->second == f.second;
              if (!same && !whole && !old_kept) {
                ++leftovers;
                ADD_FAILURE() << "left: " << f.first;
              }
            }
            // The user's old file stands under one of its two names.
            if (deciphering) {
              bool kept = false;
              for (const auto& f : now)
                kept = kept || (f.second == pattern(5, 1) &&
                                (f.first == "other.txt" || f.first == "other.txt_old"));
              EXPECT_TRUE(kept);
            }
          });
      EXPECT_GT(counts.kills, 5);
      std::printf("password cipher %s%s: %d kill points, %d kills, %d leftovers\n",
                  deciphering ? "decipher" : "encipher", named ? " (named temporaries)" : "",
                  counts.points, counts.kills, leftovers);
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Cancel at the first, a middle and the last chunk (the MAC pass included)

TEST_F(PasswordCipher, ACancelledRunLeavesTheFolderAndAnOldTarget) {
  scripted_pool pool(12);
  write_bytes(plain, pattern((2u << 20) + 1000, 9));
  for (int pos : {0, 11}) {
    const std::string id = ciph_algo_at(pos).identifier;
    write_text(cipher, "an older cipher file");
    ward::test::expect_cancel_leaves_folders({("encipher " + id).c_str(), {dir.path()},
                                              [&] { encipher(pos, true); },
                                              wxT("Enciphering aborted:\nno cipher file was written."),
                                              {}});
    ASSERT_EQ(encipher(pos, true), ciph_outcome::written);
    // The plain file stands where the deciphered one goes.
    ward::test::expect_cancel_leaves_folders({("decipher " + id).c_str(), {dir.path()},
                                              [&] { decipher(cipher); },
                                              wxT("Deciphering aborted:\nno file was written."),
                                              {}});
  }
}
