// Helpers shared by the key, signature and cap files of the curve engine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>

#include "elliptic/elliptic.h"
#include "longnumber/longnumber.h"

namespace ellkeys_detail {

// The translation of a message text.

// Bytes of a number, byte 0 least significant: exactly n (zero padded or cut).
std::vector<unsigned char> fixed_bytes(const longnumber& v, uint32_t n);
// Significant bytes, byte 0 least significant.
std::vector<unsigned char> sig_bytes(const longnumber& v);
void put_u32(std::vector<unsigned char>& out, uint32_t v);
void put_bytes(std::vector<unsigned char>& out, const std::vector<unsigned char>& b);
void put_text(std::vector<unsigned char>& out, const std::string& s);
// A number holding exactly these bytes (allocation = size).
void set_number(longnumber& v, const std::vector<unsigned char>& b);

// Text as UTF-8 bytes, or (legacy) one byte per character: below 128 as it
// is, others through the locale's 8-bit set, "?" where that is impossible.
std::string passphrase_bytes(const wxString& text, int legacy);
// Text in the locale's multibyte encoding.
std::string multibyte(const wxString& text);

// a * b mod m and a mod m, into fresh numbers.
longnumber mulmod(const longnumber& a, const longnumber& b, const longnumber& m);
longnumber reduced(const longnumber& a, const longnumber& m);
// out := a^-1 mod m: Fermat on the fixed-width field for a prime m of at
// most 512 bits, else the extended Euclidean algorithm; 0 when a has no
// inverse (with get_mod_inv's message).
int32_t inverse_mod(const longnumber& a, longnumber& out, const longnumber& m);
bool is_zero(const longnumber& v);

// The domain of that name as the look-ups see it: the current domain when the
// names are equal, else the list's entry.  False when neither has it.
bool find_session_domain(const wxString& name, ell_domain& out);

}  // namespace ellkeys_detail
