// The armed session with an empty set of stores and a generated key, the
// documents beside the stores: the set-up of the signing and verification
// tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/messages.h"
#include "ellkeys/ell_keys.h"
#include "session/process_state.h"
#include "support/scripted_responder.h"
#include "support/session_fixture.h"
#include "support/test_util.h"

namespace signing_test {

using ward::test::number_hex;

inline wxString wx(const std::string& s) { return wxString::FromUTF8(s.c_str()); }

class session_fixture : public ward::test::armed_session {
 protected:
  session_fixture() : armed_session(20240611) {}
  void SetUp() override {
    armed_session::SetUp();
    stretch_domain.set_stretchdom_253();
    ASSERT_NO_FATAL_FAILURE(empty_stores());
    current_privkey = ell_privkey::generate(current_domain, wxT("alice-1"), wxT("Alice"));
    sign_work_path = wxString();
    docpath = dir.wx();
    def_hash_index = -1;
    doc = dir.wxfile("report.pdf");
    ward::test::write_text(dir.file("report.pdf"), "The quarterly report, signed as is.\n");
  }

  // The public key of the current private key as a public record.
  ell_pubkey own_pubkey() const {
    ell_pubkey k;
    k.set(current_privkey.q, current_domain, current_privkey.id, current_privkey.holder);
    return k;
  }

  ward::test::temp_dir& dir = secrets;  // the documents lie beside the stores
  wxString doc;
};

}  // namespace signing_test
