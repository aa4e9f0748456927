// Elliptic cipher files for the benchmarks: written by the writer's route
// to the session's own key pair, and read back by a decipher session whose
// cipher file field the caller sets (only the enforced key, no cap word).
#pragma once

#include <wx/string.h>

#include "ellcipher/decipher_session.h"
#include "ellcipher/ellcipher.h"
#include "session/process_state.h"

namespace bench {

// The writer's route: plain into a cipher file to the session's own key.
inline bool write_to_own_key(const char* id, const wxString& plain, const wxString& target) {
  ward::ellcipher::cipher_request r;
  r.plain_path = plain;
  r.target_path = target;
  r.domain = current_domain;
  r.recipient = current_privkey.q;
  r.key_record.set(current_privkey.q, current_domain, current_privkey.id, current_privkey.holder);
  r.identifier = wxString::FromAscii(id);
  r.progress = 0;
  return ward::ellcipher::write_cipher_file(r, ward::ellcipher::route_params::encipher()) ==
         ward::ellcipher::write_status::written;
}

class decipher_bench_session : public ward::ellcipher::decipher_session {
 public:
  wxString field;

 protected:
  wxString file_field() const override { return field; }
  bool enforce_only() const override { return true; }
  int ask_cap_word(const wxString&, wxString&, bool&) override { return 0; }
};

}  // namespace bench
