// Private: the variable-time modular inverse by Lehmer's extended Euclid on
// double words, for public operands (verification, primes, conversions).
#pragma once

#include "longnumber/words64.h"

namespace ward::words64 {

// 1 and r := a^-1 mod m (mn words) when gcd(a, m) = 1, for any m >= 1 (odd
// or even; r = 0 for m = 1) and any a of an words (a may exceed m); 0 and
// r cleared otherwise.  Variable time: public values only.
int invmod_lehmer(u64* r, const u64* a, size_t an, const u64* m, size_t mn);

}  // namespace ward::words64
