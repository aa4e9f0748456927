// The work behind the key selection dialogs: listing a key-name file and
// loading the chosen key from its key file, with every message on the way.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include "keys/key_store.h"

class ell_privkey;
class ell_pubkey;

namespace ward::keys {

// Lines "ID  holder" and the IDs of a name file, in file order, up to the
// first record that does not give both tokens (each at most width bytes).
// An unreadable or missing file gives no lines.
void list_key_names(const store_file& names, size_t width, wxArrayString& lines,
                    wxArrayString& ids);

// Loads the private key filed under wanted into target (the first record of
// that ID): holder with "_" as blanks, d deciphered, the domain resolved
// (another domain of the list after a warning; a domain not in the list: the
// current domain, d reduced modulo its q, "x" appended to the ID), and the
// public point recomputed as d * G.  target changes only on true; the
// messages are the dialog's.
bool load_stored_privkey(const wxString& wanted, ell_privkey& target);

// Loads the public key filed under wanted into target (the first record of
// that ID).  It is kept only when its domain is known and its point lies on
// that curve; on every other outcome target is what it was before.  false:
// rejected or not read; the dialog stays open.
bool load_stored_pubkey(const wxString& wanted, ell_pubkey& target);

}  // namespace ward::keys
