// A decipher session for the benchmarks: the cipher file's field set by the
// caller, only the enforced key, no cap word.
#pragma once

#include <wx/string.h>

#include "ellcipher/decipher_session.h"

namespace bench {

class decipher_bench_session : public ward::ellcipher::decipher_session {
 public:
  wxString field;

 protected:
  wxString file_field() const override { return field; }
  bool enforce_only() const override { return true; }
  int ask_cap_word(const wxString&, wxString&, bool&) override { return 0; }
};

}  // namespace bench
