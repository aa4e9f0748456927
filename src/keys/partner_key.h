// The work behind the partner public key dialog (LoadSave_ell_pub): filing
// the key shown in its fields, taking a .pell file's key as the partner key
// (current_pubkey) and the test of a key picked from the store.
#pragma once

#include <wx/string.h>

class ell_pubkey;

namespace ward::keys {

// "Save Locally": the fields into working (blanks to "_" in the texts, the
// coordinates parsed from their hex digits, other characters skipped), then
// filed by file_checked_pubkey and "public key saved to \nprotected internal
// storage!".  Stops, nothing filed, when a coordinate has no hex digit (the
// parser says so; working keeps the values taken before it).
// current_pubkey is never changed.  True when filed.
bool save_partner_key(ell_pubkey& working, const wxString& id, const wxString& holder,
                      const wxString& domain, const wxString& ax, const wxString& ay);

// "Import from File": the key of the .pell file at path into working and
// current_pubkey when its domain is in the domain list and its point on that
// curve; otherwise working is what it was.  Nothing is written.
bool import_partner_key(ell_pubkey& working, const wxString& path);

// After "Retrieve Locally": ell_pubkey::check with its messages, then
// "invalid public key\nwill not use!" when refused.
bool retrieved_key_usable(const ell_pubkey& working);

}  // namespace ward::keys
