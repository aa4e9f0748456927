#include "gnupg/gpg_signing.h"

#include "common/messages.h"
#include "gnupg/gpg_channel.h"
#include "gnupg/gpg_keys.h"
#include "gnupg/gpg_output.h"
#include "gnupg/gpg_program.h"
#include "gnupg/gpg_run.h"

namespace ward::gnupg {

namespace {

const wxString kStatusHead = wxT("[GNUPG:] ");

// The keyword of a status line; empty for any other line.
wxString keyword_of(const wxString& line) {
  if (!line.StartsWith(kStatusHead)) return wxString();
  return line.Mid(kStatusHead.length()).BeforeFirst(wxT(' '));
}

std::size_t count_status(const wxArrayString& status, const wxString& keyword) {
  std::size_t n = 0;
  for (const wxString& l : status)
    if (keyword_of(l) == keyword) ++n;
  return n;
}

// The primary key's fingerprint of the good signature: VALIDSIG's last
// field, or the signing key's when the line has no primary field.
wxString validsig_primary(const wxArrayString& status) {
  for (const wxString& l : status) {
    if (keyword_of(l) != wxT("VALIDSIG")) continue;
    const wxArrayString f = wxSplit(l.Mid(kStatusHead.length()), wxT(' '), wxT('\0'));
    // VALIDSIG <fpr> <date> <time> <expire> <version> <reserved> <algo> <hash> <class> [<primary>]
    return f.size() > 10 ? f[10] : (f.size() > 1 ? f[1] : wxString());
  }
  return wxString();
}

// gpg says this for every key under --always-trust, the keyring's own
// included: it is no news about the signature and is never shown.
bool untrusted_warning(const wxString& line) {
  return line.Contains(wxT("WARNING: Using untrusted key"));
}

// The report line quoted for the deciding status line at position i: gpg's
// good-signature line, else the line at the same position; -1 for none.
int quoted_line(const wxArrayString& report, std::size_t i) {
  for (std::size_t j = 0; j < report.size(); ++j)
    if (report[j].Contains(wxT("Good signature")) && !untrusted_warning(report[j]))
      return static_cast<int>(j);
  return i < report.size() && !untrusted_warning(report[i]) ? static_cast<int>(i) : -1;
}

// Exactly one signature, and it is good: one NEWSIG, one verdict line of
// gpg's (GOODSIG, EXPSIG, EXPKEYSIG, REVKEYSIG, BADSIG, ERRSIG) and that one
// GOODSIG, one VALIDSIG.
bool one_good_signature(const wxArrayString& status) {
  std::size_t verdicts = 0;
  for (const char* w : {"GOODSIG", "EXPSIG", "EXPKEYSIG", "REVKEYSIG", "BADSIG", "ERRSIG"})
    verdicts += count_status(status, wxString::FromUTF8(w));
  return count_status(status, wxT("NEWSIG")) == 1 && verdicts == 1 &&
         count_status(status, wxT("GOODSIG")) == 1 && count_status(status, wxT("VALIDSIG")) == 1;
}

bool is_hex(const wxString& s) {
  for (wxString::const_iterator it = s.begin(); it != s.end(); ++it) {
    const wxUniChar c = *it;
    if (!((c >= wxT('0') && c <= wxT('9')) || (c >= wxT('A') && c <= wxT('F')))) return false;
  }
  return true;
}

}  // namespace

wxString presumed_signer(const wxString& signer_key_id) {
  wxString k = signer_key_id;
  k.Trim(true).Trim(false);
  k.MakeUpper();
  if (k.StartsWith(wxT("0X"))) k = k.Mid(2);
  if (!is_hex(k) || (k.length() != 8 && k.length() != 16 && k.length() != 40)) return wxString();
  if (k.length() == 40) return k;
  wxString found;
  int named = 0;
  for (std::size_t i = 0; i < gpg_pubkeys.size(); ++i) {
    if (gpg_pubkeys.ids[i].Upper().EndsWith(k)) {
      found = gpg_pubkeys.fprs[i];
      ++named;
    }
  }
  return named == 1 && found != wxT("empty") ? found.Upper() : wxString();
}

bool judge_verification(const wxArrayString& status, const wxArrayString& report, bool exit_ok,
                        const wxString& signer_fpr, wxString& verdict) {
  if (report.empty()) show_message(tr("Error, should have lines in stdErr ???"), 3);
  if (status.empty()) {
    show_message(tr("Should have lines in stdOut ???"), 3);
    return false;
  }
  for (std::size_t i = 0; i < status.size(); ++i) {
    const wxString word = keyword_of(status[i]);
    if (word == wxT("BADSIG")) {
      verdict = tr("Bad Signature!");
      return false;
    }
    if (word == wxT("ERRSIG")) {
      verdict = tr("Could not determine\nvalidity of Signature!");
      return false;
    }
    if (word != wxT("GOODSIG")) continue;

    const int q = quoted_line(report, i);
    const bool accepted = exit_ok && !signer_fpr.empty() && one_good_signature(status) &&
                          validsig_primary(status).Upper() == signer_fpr.Upper();
    if (!accepted) {
      verdict = tr("Signature rejected!\nFile was signed with other key than presumed signers\n");
      if (q >= 0) {
        verdict += report[q] + wxT("\n");
        const std::size_t next = static_cast<std::size_t>(q) + 1;
        if (next < report.size() && !untrusted_warning(report[next])) verdict += report[next];
      } else {
        verdict += wxT("\n");
      }
      return false;
    }
    show_message(tr("Signature accepted!"), 3);
    verdict = tr("Signature verified!\n\n");
    if (q >= 0) verdict += report[q];
    verdict += wxT("\n");
    verdict += tr("\nYou hopefully did check trustworthyness of the used public key....\n");
    for (const wxString& l : report)
      if (!l.Contains(wxT("WARNING:")) && !l.Contains(wxT("no indication"))) verdict += l + wxT("\n");
    return true;
  }
  verdict = tr("Could not verify!");
  return false;
}

}  // namespace ward::gnupg

using namespace ward::gnupg;

bool gpg_sign_detached(const wxString& key_id, const wxString& file, const wxString& signature) {
  gpg_command c = gpg_cmd();
  if (c.empty()) return false;
  gpg_output sig(signature, true);
  if (!sig.ok()) return false;
  c.opt(wxT("--local-user"), key_id)
      .opt(wxT("--yes"))
      .opt(wxT("--output"), sig.path())
      .opt(wxT("-b"))
      .value(file)
      .bound_ms(bound_for_file(file));
  wxArrayString out, err;
  gpg_run_report r;
  gpg_run_with_passphrase(c, wxArrayString(), out, err, wxT("SIG_CREATED"), &r);
  if (r.ok() && has_status(out, wxT("SIG_CREATED")) && sig.commit()) return true;
  if (bad_passphrase(out)) show_message(tr("Bad Passphrase"), 2);
  return false;
}

bool gpg_verify_detached(const wxString& signer_key_id, const wxString& document,
                         const wxString& signature, wxString& verdict) {
  gpg_command c = gpg_cmd();
  if (!c.empty())
    c.opts({"--always-trust", "--verify"})
        .value(signature)
        .value(document)
        .bound_ms(bound_for_file(document));
  wxArrayString status, report;
  gpg_run_report r;
  gpg_run(c, wxArrayString(), status, report, wxT("GOODSIG"), &r);
  if (r.started && (r.cut || r.timed_out)) {  // gpg's lines are not all there
    verdict = tr("Could not verify!") + wxT("\n") + run_failure_text(r);
    return false;
  }
  return judge_verification(status, report, r.ok(), presumed_signer(signer_key_id), verdict);
}
