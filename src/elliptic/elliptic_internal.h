// Private helpers of the elliptic-curve engine: longnumber <-> 64-bit words
// and the engine of a domain (ell_detail); the byte, number and text helpers
// shared by the key, signature and cap files (ellkeys_detail).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

#include "common/secure.h"
#include "elliptic/curve_fast.h"
#include "elliptic/elliptic.h"
#include "longnumber/longnumber.h"

namespace ward::ell_detail {

using ward::ell_fast::u64;

// Every allocated byte of v as little-endian words, at least n of them.
std::vector<u64> to_words(const longnumber& v, size_t n = 0);
// v := the value of w (allocation: 8 bytes per word + 4).
void from_words(longnumber& v, const std::vector<u64>& w);
// Significant words of p (0 for zero).
size_t word_count(const longnumber& v);
// The engine of d, nullptr when the domain cannot be computed on (p even,
// below 3 or above 32 words).
std::shared_ptr<const ward::ell_fast::engine> engine_for(const ell_domain& d);
// Same with the "not usable" message shown when there is none.
std::shared_ptr<const ward::ell_fast::engine> engine_or_report(const ell_domain& d);

inline void wipe_words(std::vector<u64>& w) { ward::wipe(w.data(), w.size() * sizeof(u64)); }

ward::ell_fast::wpoint to_wpoint(const ell_point& pt, size_t n);
void from_wpoint(ell_point& pt, const ward::ell_fast::wpoint& w);

}  // namespace ward::ell_detail

namespace ward::ell_detail {

// longnumber from hex text; false when the text holds no hex digit.
bool parse_hex(longnumber& v, const std::string& text);

}  // namespace ward::ell_detail

namespace ward::ellkeys_detail {

// The byte strings the key derivations hash: key material, so they are
// secret bytes throughout.
using ward::secret_bytes;
// Bytes of a number, byte 0 least significant: exactly n (zero padded or cut).
secret_bytes fixed_bytes(const longnumber& v, uint32_t n);
// Significant bytes, byte 0 least significant.
secret_bytes sig_bytes(const longnumber& v);
void put_u32(secret_bytes& out, uint32_t v);
void put_bytes(secret_bytes& out, const secret_bytes& b);
void put_text(secret_bytes& out, const std::string& s);
// A number holding exactly these bytes (allocation = size).
void set_number(longnumber& v, const secret_bytes& b);

// Text as UTF-8 bytes, or (legacy) one byte per character: below 128 as it
// is, others through the locale's 8-bit set, "?" where that is impossible.
secret_bytes passphrase_bytes(const wxString& text, int legacy);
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

}  // namespace ward::ellkeys_detail
