// Modular products whose multiplier is taken in signed-binary form: b is
// split by naf_split into an add mask A and a subtract mask S with A - S = b,
// and a*b mod m is formed as (sum of 2^i*a over A) - (sum over S), reduced
// mod m.  Runs of ones in b cost two additions instead of one per bit.
//
// a is changed in place; with reduce set, a and b are first reduced mod m in
// place (the caller's b changes), otherwise both must be below m.  Small
// multipliers (below 2^16) go to longnumber::multmod.
#pragma once

#include <cstdint>

#include "longnumber/longnumber.h"

// a := a*b mod m bit by bit, each accumulator kept below m by one conditional
// subtraction per step.  Result: number of mask bits processed; 0 for a zero
// operand (a := 0) or b = 1 (a unchanged); -1 after "Error in multnum_qqq()".
int32_t multnum_qqq(longnumber& a, longnumber& b, const longnumber& m, uint8_t reduce);

// The same with the masks taken in 16-bit digits: a*d is added for each digit
// and the running power 2^16i*a is reduced once per digit.  Result: bytes of
// the masks processed (even); 0 or -1 ("Error in multnum_qqq_f()") as above.
int32_t multnum_qqq_f(longnumber& a, longnumber& b, const longnumber& m, uint8_t reduce);

// As multnum_qqq, but the two accumulators grow unreduced and are only cut
// back by lazy_reduce_step every 64 bits; one reduction at the end.
int32_t lazy_reduce(longnumber& a, longnumber& b, const longnumber& m, uint8_t reduce_first);

// One partial reduction of an accumulator: x := x - m*256^k for the largest
// k that keeps the product below x (nothing when x has no more bytes than m).
// 1, or 0 when the subtraction failed.
int32_t lazy_reduce_step(longnumber& x, const longnumber& m);

// a := a^2 mod m over multnum_qqq.  The first reduction's result when reduce
// is set, else 0; -1 after "Error1 in quadmodul_qqqq".
int32_t quadmodul_qqqq(longnumber& a, const longnumber& m, uint8_t reduce);
