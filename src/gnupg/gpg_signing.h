// Detached signatures through gpg: making one with a private key, and
// checking one against the public key of a presumed signer.  Both are
// judged by gpg's status lines and its exit status.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

// Signs file with the key (any name gpg takes for --local-user) into a
// detached binary signature at signature.  gpg writes a temporary file
// beside it, renamed over it only when gpg reports SIG_CREATED and exits
// with 0: a failed run leaves an older signature as it was.  A wrong
// passphrase is told ("Bad Passphrase").
bool gpg_sign_detached(const wxString& key_id, const wxString& file, const wxString& signature);

// Checks the detached signature of document; true when the signature is
// the presumed signer's.  signer_key_id is a full fingerprint, or a key ID
// (8 or 16 hex digits) that names one key of gpg_pubkeys.  verdict receives
// the text to show; it keeps the caller's text when gpg wrote no status
// line, and says why when gpg's output was cut or gpg was ended at the bound.
bool gpg_verify_detached(const wxString& signer_key_id, const wxString& document,
                         const wxString& signature, wxString& verdict);

namespace ward::gnupg {

// The presumed signer's fingerprint: a full fingerprint as typed, or the
// one key of gpg_pubkeys whose fingerprint ends with the key ID; empty when
// the text names no single key.  Case and a leading "0x" do not count.
wxString presumed_signer(const wxString& signer_key_id);

// Judges one verification run: gpg's status lines, its report lines (its
// standard error), whether it exited with 0, and the signer's fingerprint.
// Accepted only when the run holds exactly one signature, that signature is
// good, its primary key is the signer's, and no bad or unchecked signature
// came.  The verdict quotes gpg's whole good-signature line; the warning
// about an untrusted key, which --always-trust brings for every key, is
// left out.  Tells what the verdict needs told.
bool judge_verification(const wxArrayString& status, const wxArrayString& report, bool exit_ok,
                        const wxString& signer_fpr, wxString& verdict);

}  // namespace ward::gnupg
