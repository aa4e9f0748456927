// What stays in memory: after a login, a store lock in both forms, a stored
// d field and a loaded key that goes again, no copy of the secret-file key,
// the passphrase or d is left anywhere in the process's writable memory.
//
// The test never holds a needle in clear: each is kept XOR a mask and
// unmasked byte by byte while the memory is searched.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/secure.h"
#include "ellkeys/ell_keys.h"
#include "ellkeys/key_session.h"
#include "filecipher/lockfile.h"
#include "keys/key_store.h"
#include "session/login.h"
#include "session/session_case.h"
#include "support/test_util.h"

namespace {

constexpr unsigned char kMask = 0xA5;

class masked_needle {
 public:
  masked_needle(std::string name, const unsigned char* p, std::size_t n) : name_(std::move(name)) {
    for (std::size_t i = 0; i < n; ++i) m_.push_back(static_cast<unsigned char>(p[i] ^ kMask));
  }
  const std::string& name() const { return name_; }
  std::size_t size() const { return m_.size(); }
  unsigned char at(std::size_t i) const { return static_cast<unsigned char>(m_[i] ^ kMask); }

 private:
  std::string name_;
  std::vector<unsigned char> m_;
};

struct region {
  std::uintptr_t from, to;
  std::string what;
};

std::vector<region> writable_regions() {
  std::vector<region> out;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    std::istringstream in(line);
    std::string range, perms, offset, dev, inode, what;
    in >> range >> perms >> offset >> dev >> inode;
    std::getline(in, what);
    if (perms.size() < 2 || perms[0] != 'r' || perms[1] != 'w') continue;
    const std::size_t dash = range.find('-');
    region r{std::stoull(range.substr(0, dash), nullptr, 16),
             std::stoull(range.substr(dash + 1), nullptr, 16), what};
    if (r.to - r.from > (std::uintptr_t(1) << 30)) continue;  // sanitizer shadow
    if (what.find("[vvar") != std::string::npos) continue;
    out.push_back(r);
  }
  return out;
}

// Where the needle stands in writable memory, as "address (mapping)".
std::vector<std::string> find_copies(const masked_needle& n) {
  std::vector<std::string> hits;
  const std::vector<region> regions = writable_regions();
  const unsigned char first = n.at(0);
  for (const region& r : regions) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(r.from);
    const unsigned char* end = reinterpret_cast<const unsigned char*>(r.to);
    while (p + n.size() <= end) {
      const void* f = std::memchr(p, first, static_cast<std::size_t>(end - p - n.size() + 1));
      if (!f) break;
      p = static_cast<const unsigned char*>(f);
      std::size_t i = 1;
      while (i < n.size() && p[i] == n.at(i)) ++i;
      if (i == n.size()) {
        char at[64];
        std::snprintf(at, sizeof at, "%p", static_cast<const void*>(p));
        hits.push_back(n.name() + " at " + at + " (" + r.what + ")");
      }
      ++p;
    }
  }
  return hits;
}

// Windows of 16 bytes over the whole value.
std::vector<masked_needle> windows_of(const std::string& name, const unsigned char* p,
                                      std::size_t n) {
  std::vector<masked_needle> out;
  for (std::size_t at = 0; at + 16 <= n; at += 16)
    out.emplace_back(name + "[" + std::to_string(at) + "]", p + at, 16);
  return out;
}

class secret_memory : public ward::test::session_case {
 protected:
  void SetUp() override {
    session_case::SetUp();
    p256.set_p256r1();
    list.add(p256, 0);
    ward::session::stores_locked() = true;
  }
  ell_domain p256;
  ellipse_list list;
};

TEST_F(secret_memory, NoCopyOfKeyPassphraseOrDStaysBehind) {
  if (ward::test::sanitizer_build) GTEST_SKIP() << "the sanitizers check every raw read";
  std::vector<masked_needle> needles;
  {
    // The passphrase as typed (UTF-8 and the toolkit's wide characters).
    wxString pass(L"Gr\u00fcne Quarzlilie 4711 tanzt");
    const wxScopedCharBuffer u = pass.utf8_str();
    needles.emplace_back("passphrase (UTF-8)", reinterpret_cast<const unsigned char*>(u.data()),
                         u.length());
    const std::wstring w = pass.ToStdWstring();
    needles.emplace_back("passphrase (wide)", reinterpret_cast<const unsigned char*>(w.data()),
                         w.size() * sizeof(wchar_t));
    ward::wipe(const_cast<char*>(u.data()), u.length());
    ward::wipe(const_cast<wchar_t*>(w.data()), w.size() * sizeof(wchar_t));

    longnumber made = set_up_files(pass);
    made.wipe();
    wxString shown;
    ASSERT_TRUE(ward::session::load_login_salt(shown));
    longnumber stored(8);
    ASSERT_TRUE(stored.lonufil_read(ward::session::check_file_path()));
    ASSERT_EQ(ward::session::try_passphrase(pass, false, stored),
              ward::session::login_outcome::right);
    ward::wipe(pass);
  }
  const longnumber& key = secret_file_key;
  key.recount(1);
  ASSERT_GE(key.used, 64u);
  for (masked_needle& n : windows_of("secret-file key", key.data, 64)) needles.push_back(n);
  ward::key_session_scope session{{&p256, &list, &secret_file_key}};

  // The stores locked in both forms.
  const wxString plain = dir.wxfile("plain_store");
  ward::test::write_text(dir.file("plain_store"), " id: x Name: y\n");
  ASSERT_TRUE(lock_file_legacy(plain, key, wxT("Nzjab_6_2"), 0));
  ASSERT_TRUE(unlock_file_legacy(plain, key, wxT("Nzjab_6_2"), 0, 1));
  ASSERT_TRUE(lock_file(plain, key, wxT("A_erm_8x"), 0));
  ASSERT_TRUE(unlock_file(plain, key, 0, 1, 1));

  // A private key filed (its d field made) and loaded back, then gone.
  {
    // One d in 256 has a zero top byte and fewer than 32 bytes to look for:
    // draw again.
    ell_privkey made = ell_privkey::generate(p256, wxT("mem-1"), wxT("Ann"));
    made.d.recount(1);
    for (int draw = 0; draw < 8 && made.d.used < 32u; ++draw) {
      made = ell_privkey::generate(p256, wxT("mem-1"), wxT("Ann"));
      made.d.recount(1);
    }
    ASSERT_GE(made.d.used, 32u);
    for (masked_needle& n : windows_of("d", made.d.data, 32)) needles.push_back(n);
    std::string field;
    ASSERT_TRUE(ward::keys::make_d_field(made.d, key, field));
    ward::wipe(field);
    ASSERT_TRUE(append_privkey_record(made.id, made.holder, made.domain_name, made.d));
    ell_privkey loaded;
    ASSERT_TRUE(load_privkey_by_id(loaded, wxT("mem-1")));
  }

  // The search finds the live key where it belongs.
  EXPECT_FALSE(find_copies(needles[2]).empty());
  // The session ends: the key goes from secret_file_key too.
  disarm();
  for (const masked_needle& n : needles) {
    const std::vector<std::string> hits = find_copies(n);
    EXPECT_TRUE(hits.empty()) << hits.size() << " copies, the first: " << hits.front();
  }
}

}  // namespace
