// Secrets: one place for wiping and locking buffers that held keys.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <wx/string.h>

namespace ward {

// Overwrites n bytes so that the compiler cannot drop the writes.
void wipe(void* p, std::size_t n);
// Overwrites every character of s in place, then empties it.
void wipe(wxString& s);
void wipe(std::string& s);
void wipe(std::vector<unsigned char>& v);
// True when the n bytes at a and b are equal; the time does not depend on
// where they differ.
bool equal_bytes(const void* a, const void* b, std::size_t n);
// Locks n bytes in memory (mlock); false when the system refuses.
bool lock_memory(const void* p, std::size_t n);
void unlock_memory(const void* p, std::size_t n);

// Filler text written over a passphrase field once its value is taken.
extern const wchar_t* const passphrase_filler;

}  // namespace ward
