/*
 * Enciphers and deciphers files by letting gpg write to the path of a gpg_output, which is
 * committed only after the report and the status lines agree. commit() stands last in each chain
 * of tests, so an earlier failure never reaches it. Encryption runs in batch mode, while
 * decryption goes through the passphrase channel.
 */
#include "gnupg/gpg_cipher.h"

#include <wx/arrstr.h>

#include "common/messages.h"
#include "gnupg/gpg_channel.h"
#include "gnupg/gpg_output.h"
#include "gnupg/gpg_program.h"
#include "gnupg/gpg_run.h"

using namespace ward::gnupg;

bool gpg_encrypt(const wxString& recipient, const wxString& plain, const wxString& cipher,
                 wxString& error_text) {
  error_text.clear();
  gpg_command c = gpg_cmd();
  if (c.empty()) return false;
  gpg_output out_file(cipher, false);
  if (!out_file.ok()) return false;
  // --yes: gpg writes over the temporary we made for it.
  c.opts({"--armor", "--batch", "--yes", "--always-trust", "--encrypt"})
      .opt(wxT("--recipient"), recipient)
      .opt(wxT("--output"), out_file.path())
      .value(plain)
      .bound_ms(bound_for_file(plain));
  wxArrayString out, err;
  gpg_run_report r;
  gpg_run(c, wxArrayString(), out, err, wxT("END_ENCRYPTION"), &r);
  // Filled before the verdict, so the caller may find gpg's warnings here after a good run too.
  for (const wxString& l : err) error_text += l + wxT("\n");
  return r.ok() && has_status(out, wxT("END_ENCRYPTION")) && out_file.commit();
}

bool gpg_decrypt(const wxString& cipher, const wxString& plain) {
  gpg_command c = gpg_cmd();
  if (c.empty()) return false;
  gpg_output out_file(plain, true);
  if (!out_file.ok()) return false;
  c.opts({"--decrypt", "--yes", "--no-sk-comment"})
      .opt(wxT("--output"), out_file.path())
      .value(cipher)
      .bound_ms(bound_for_file(cipher));
  wxArrayString out, err;
  gpg_run_report r;
  gpg_run_with_passphrase(c, wxArrayString(), out, err, wxT("DECRYPTION_OKAY"), &r);
  if (r.ok() && has_status(out, wxT("DECRYPTION_OKAY")) && !has_status(out, wxT("BADMDC")) &&
      !has_status(out, wxT("DECRYPTION_FAILED")) && out_file.commit())
    return true;
  if (bad_passphrase(out)) show_message(tr("Bad Passphrase"), 2);
  return false;
}

namespace ward::gnupg {

wxString plaintext_name(const wxString& cipher) {
  const int cut = cipher.Find(wxT('/'), true);
  const wxString name = cut == wxNOT_FOUND ? cipher : cipher.Mid(cut + 1);
  // The length is that of the name, not of the whole path: "dir/a.asc" gives "dir/a", but
  // "dir/.asc" has a name of 4 characters and gives an empty result instead of "dir/".
  if (name.length() <= 4) return wxString();
  const wxString plain = cipher.Left(cipher.length() - 4);
  return no_output_name(plain) ? wxString() : plain;
}

}  // namespace ward::gnupg
