// The verdict on a verification run: whatever gpg's lines hold, a
// signature is accepted only with the status lines a good signature has
// (one NEWSIG, one verdict and that a GOODSIG, one VALIDSIG of the
// presumed signer's primary key, exit status 0), the text says so exactly
// then, and the untrusted-key warning is never part of it.
#include <string>

#include "fuzz_support.h"
#include "gnupg/gpg_process.h"
#include "gnupg/gpg_signing.h"

using ward::fuzz::must;

namespace {

// The oracle reads the status lines by itself, not with the judge's own
// helpers, so that a fault in those shows.
const wxString kHead = wxT("[GNUPG:] ");

wxString keyword(const wxString& line) {
  return line.StartsWith(kHead) ? line.Mid(kHead.length()).BeforeFirst(wxT(' ')) : wxString();
}

std::size_t count(const wxArrayString& status, const char* word) {
  std::size_t n = 0;
  for (const wxString& l : status) n += keyword(l) == wxString::FromUTF8(word);
  return n;
}

// The primary key's fingerprint of the one VALIDSIG line.
wxString primary(const wxArrayString& status) {
  for (const wxString& l : status) {
    if (keyword(l) != wxT("VALIDSIG")) continue;
    const wxArrayString f = wxSplit(l.Mid(kHead.length()), wxT(' '), wxT('\0'));
    return f.size() > 10 ? f[10] : (f.size() > 1 ? f[1] : wxString());
  }
  return wxString();
}

bool good_signature(const wxArrayString& status, bool exit_ok, const wxString& signer) {
  std::size_t verdicts = 0;
  for (const char* w : {"GOODSIG", "EXPSIG", "EXPKEYSIG", "REVKEYSIG", "BADSIG", "ERRSIG"})
    verdicts += count(status, w);
  return exit_ok && !signer.empty() && count(status, "NEWSIG") == 1 && verdicts == 1 &&
         count(status, "GOODSIG") == 1 && count(status, "VALIDSIG") == 1 &&
         primary(status).Upper() == signer.Upper();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ward::fuzz::start();
  ward::gnupg::output_budget budget;
  ward::gnupg::line_splitter split(budget);
  std::deque<wxString> queue;
  split.feed(reinterpret_cast<const char*>(data), size, queue);
  split.finish(queue);
  // Status lines come on standard output, gpg's report on standard error.
  wxArrayString status, report;
  for (const wxString& l : queue) (l.StartsWith(wxT("[GNUPG:]")) ? status : report).Add(l);

  // The signer as the VALIDSIG line names it, and one no line names.
  for (const wxString& signer : {primary(status), wxString(wxT("00112233445566778899AABBCCDDEEFF00112233"))}) {
    for (bool exit_ok : {true, false}) {
      wxString verdict = wxT("undetermined");
      const bool accepted = ward::gnupg::judge_verification(status, report, exit_ok, signer, verdict);
      must(accepted == good_signature(status, exit_ok, signer),
           "accepted without the lines of one good signature, or refused with them");
      must(accepted == verdict.StartsWith(wxT("Signature verified!")), "verdict text and result differ");
      must(!verdict.Contains(wxT("WARNING: Using untrusted key")), "the untrusted-key warning shown");
    }
  }
  return 0;
}
