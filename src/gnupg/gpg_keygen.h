// Unattended key generation: the parameter block that gpg reads on its
// standard input (the passphrase in it, never on the command line) and the
// verdict from gpg's status lines.  GnuPG keeps the key; nothing of it stays
// here.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

namespace ward::gnupg {

// The block, one entry per line, each ending in "\n".  "RSA" (exactly) gives
// an RSA key, anything else DSA with a 1024-bit Elgamal subkey.  An empty
// name, comment or e-mail leaves its line out (gpg refuses an empty value);
// one of blanks is written as typed (gpg then tells what it refuses).  Refused, with the reason in refusal and an empty
// block, when a value holds CR or LF or the passphrase is empty.
wxArrayString key_block(const wxString& name, const wxString& comment, const wxString& email,
                        const wxString& algorithm, const wxString& length,
                        const wxString& passphrase, const wxString& expiry, wxString& refusal);

}  // namespace ward::gnupg

// Generates the key: true when gpg created it (KEY_CREATED, no
// KEY_NOT_CREATED, exit 0).  A refused block or a failed run is told to the
// user.  The block and the given passphrase are overwritten once used.
bool gpg_gen_key(wxString name, wxString comment, wxString email, wxString algorithm,
                 wxString length, wxString passphrase, wxString expiry);
