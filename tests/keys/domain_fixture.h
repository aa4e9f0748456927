// The session's domain list, default domain, stretch domain, secret-file
// key, secrets folder and key tray, saved and replaced for each test of the
// domain list editor, and the small curves the tests use.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/filefn.h>

#include "common/messages.h"
#include "elliptic/elliptic.h"
#include "filecipher/lockfile.h"
#include "keys/domain_editor.h"
#include "session/process_state.h"
#include "session/session_state.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"

namespace domain_test {

namespace session = ward::session;

// y^2 = x^3 + 4x + 12 over 65519 (= 3 mod 4), of prime order 65287.
inline ell_domain small_curve(const char* name = "small") {
  ell_domain d;
  // The last two values are the base point, x = 2 and y = 0x5090 = 20624. It lies on the curve: 8
  // + 8 + 12 = 28, and 20624 squared is 28 mod 65519.
  d.set_from_hex(wxString::FromUTF8(name), "ffef", "04", "0c", "ff07", "02", "5090");
  return d;
}

// A domain whose group order has the given bit length (for sorting only).
inline ell_domain sized(const char* name, int bits) {
  ell_domain d;
  d.name = wxString::FromUTF8(name);
  const int digits = (bits + 3) / 4;
  // The leading digit supplies the top 1 to 4 bits. 253 bits give 64 digits led by 1 (63 * 4 + 1),
  // 256 bits give 64 led by 8. bits must be at least 1.
  const char lead = "1248"[(bits - 1) % 4];
  const std::string hex = std::string(1, lead) + std::string((size_t)digits - 1, '0');
  d.q.from_hex(std::wstring(hex.begin(), hex.end()));
  return d;
}

// Keeps list order, so one comparison checks both content and sorting.
inline std::vector<std::string> names(const ellipse_list& l) {
  std::vector<std::string> n;
  for (int i = 0; i < l.size(); ++i) n.push_back(l.at(i).name.utf8_string());
  return n;
}

// Each session value is saved before it is overwritten. The temporary folder is a member, so it
// outlives TearDown and still exists while the old paths are put back.
class editor_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_dir = secrets_dir;
    secrets_dir = dir.wx();
    saved_tray = session::key_tray_dir();
    ASSERT_TRUE(wxMkdir(dir.wxfile("tray")));
    session::key_tray_dir() = dir.wxfile("tray/");
    saved_key.copy_plain(session::secret_file_key());
    longnumber k;
    k.from_hex(L"5a17c0ffee0123456789abcdef00112233445566778899aabbccddeeff102938");
    session::secret_file_key().copy_plain(k);
    saved_default.assign(session::current_domain());
    saved_stretch.assign(::stretch_domain);
    ::stretch_domain.set_stretchdom_253();
    // Copies the records one by one, since the live list is emptied next and then filled by the
    // test.
    for (int i = 0; i < list().size(); ++i) saved_list.add(list().at(i), 0);
    list().clear();
  }
  void TearDown() override {
    // Must come before the refill, or the test's own domains would stay among the restored ones.
    list().clear();
    for (int i = 0; i < saved_list.size(); ++i) list().add(saved_list.at(i), 0);
    session::current_domain().assign(saved_default);
    ::stretch_domain.assign(saved_stretch);
    session::secret_file_key().copy_plain(saved_key);
    session::key_tray_dir() = saved_tray;
    secrets_dir = saved_dir;
  }
  // Returns the live session list by reference, so changes made here are seen by the code under
  // test.
  static ellipse_list& list() { return session::domain_list(); }
  void fill(const std::vector<ell_domain>& domains) {
    // A positive result means the domain was added. A failed assertion leaves only this helper;
    // the calling test runs on.
    for (const ell_domain& d : domains) ASSERT_GT(list().add(d, 0), 0);
  }
  std::string stored() const { return dir.file("ellipse_list.els"); }
  bool mac_valid() const {
    const wxString path = ward::keys::stored_list_path();
    // Checks with the session key in force at the time of the call, so a test that changes the key
    // changes the outcome.
    return check_mac_file(session::secret_file_key(), path, path + wxT(".mac"), 1);
  }
  bool step_message_seen() const {
    // These words must match the wording of the messages; after a rewording, a test expecting none
    // would pass without looking at anything.
    for (const char* step : {"Found", "Aborting", "Unsafe", "INSECURE", "Confirmed"})
      if (said.saw(wxString::FromUTF8(step))) return true;
    return false;
  }

  ward::test::temp_dir dir;
  ward::test::scripted_responder said;
  wxString saved_dir, saved_tray;
  longnumber saved_key;
  ell_domain saved_default, saved_stretch;
  ellipse_list saved_list;
};

}  // namespace domain_test
