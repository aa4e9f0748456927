// Numbers modulo n = p*q held as their residues modulo the two factors, for
// RSA-style exponentiation by the Chinese remainder theorem.  The factors are
// expected to be distinct primes; nothing checks it.
#pragma once

#include <cstdint>

#include "longnumber/longnumber.h"

class crt_number {
 public:
  // Destroyed in reverse order (phi first, r_p last); longnumber overwrites
  // its buffers when it releases them.
  longnumber r_p;    // the number mod p
  longnumber r_q;    // the number mod q
  longnumber n;      // p*q
  longnumber p;      // the smaller factor (the second one when they are equal)
  longnumber q;      // the larger factor
  longnumber q_inv;  // q^-1 mod p
  longnumber phi;    // (p-1)*(q-1)

  // The record of x mod f1*f2.  When q*q_inv mod p is not 1 (the factors
  // share a divisor) "error in determining modular inverse" is shown and the
  // record is completed anyway.
  crt_number(const longnumber& x, const longnumber& f1, const longnumber& f2);

  // Each returns 1.
  int set(const longnumber& x);                  // residues of x mod n
  int addmod(const crt_number& other);           // residue-wise sum
  int submod(const crt_number& other);           // residue-wise difference
  int multmod(const crt_number& other);          // residue-wise product
  int powmod_residues(const longnumber& e);      // r_p^e mod p, r_q^e mod q (exponents mod p-1, q-1)
  // Garner: out := r_q + q*((r_p - r_q)*q_inv mod p), below n.
  int combine(longnumber& out) const;
  bool modulus_equals(const longnumber& x) const;
};

// x := x^e mod f1*f2 through the residues; 1.
int crt_powmod(longnumber& x, const longnumber& e, const longnumber& f1, const longnumber& f2);

// out := the number mod m1*m2 that is r1 mod m1 and r2 mod m2; mm := m1*m2.
// 1; 0 after "error in bezout" (a zero modulus) or "error, submodules are not
// relative prime!".  The four inputs are only read.
int crt_combine_residues(longnumber& out, const longnumber& m1, const longnumber& r1,
                         const longnumber& m2, const longnumber& r2, longnumber& mm);
