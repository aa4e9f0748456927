// Secrets: wiping texts and the UTF-8 form of a passphrase.  The wipe, the
// constant-time comparison, the memory locks and the owner type for secret
// bytes are in common/secret_memory.h (no toolkit needed).
#pragma once

#include <string>
#include <vector>

#include <wx/string.h>

#include "common/secret_memory.h"

namespace ward {

// Overwrites every character of s in place, then empties it.
void wipe(wxString& s);
void wipe(std::string& s);
void wipe(std::vector<unsigned char>& v);

// Filler text written over a passphrase field once its value is taken.
extern const wchar_t* const passphrase_filler;

// The UTF-8 form of s appended to out, with no copy outside out.
void append_utf8(const wxString& s, secret_bytes& out);

}  // namespace ward
