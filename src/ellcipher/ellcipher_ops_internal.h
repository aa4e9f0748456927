// Private helpers of the encipher and decipher operations.
#pragma once

#include <wx/string.h>

#include "ellkeys/ell_keys.h"
#include "elliptic/elliptic.h"
#include "filecipher/lockfile.h"

namespace ward::ellcipher {

// The session's domain of that name: the current domain when the names
// agree, else the list's; false (out unchanged) when neither has it.
bool session_domain(const wxString& name, ell_domain& out);

// An empty or folder cipher file name, or one naming the plain file itself:
// true after the message.
bool cipher_name_refused(const wxString& plain_path, const wxString& cipher_path);

namespace detail {
enum class compound_split { current, older, failed };
}  // namespace detail

// How the block family restores a stored file: the name searched in the
// metainfo as the older writers need it (an "X:" may stand in their lead-in,
// up to 11 pieces), the "_old" notice in the "News:" box.
restore_rules block_rules();

// The success text of a compound split in the current layout.
extern const char* const split_success_text;

// Splits the restored signature+document compound at path (name ending in
// ".sf") into document + ".ecsg" (the signature, before the first marker)
// and the document (after "split_here:") in its folder.  current_first: the
// layout "end_sig:" ... "split_here:" is tried first.  The older layout is
// split at the first "split_here:" and needs it.  The pieces are written
// without names and both put in place by the "_old" rule only when the split
// is whole; the compound is removed after a split and stays otherwise.
detail::compound_split split_compound(const wxString& path, bool current_first);

}  // namespace ward::ellcipher
