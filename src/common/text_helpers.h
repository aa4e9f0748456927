// Small text, hex and numeric helpers shared by the number type, the curve
// files, the first-run set-up and the GnuPG record parser.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include <wx/arrstr.h>
#include <wx/string.h>

// Reads up to count hex pairs (" %2s" tokens, one run of digits also works)
// into out and reverses them, so that the first pair read becomes the last
// byte: the file holds the number most significant byte first, out least
// significant first.  Stops at end of file or at the first token that is not
// a pair of hex digits (that token is consumed).  Returns the bytes stored.
int read_hex_bytes(std::FILE* f, unsigned char* out, int count);

// Two lowercase hex digits for each of the n bytes at p, in their order.
std::string hex_bytes(const unsigned char* p, std::size_t n);

// Clears out and appends every non-empty run of characters other than
// separator (full code points); returns the number of entries.
int split_to_array(const wxString& text, wxArrayString& out, int separator);

// Reverses the characters of s in place.
void reverse_wstring(wxString& s);

// Short tag of a holder's name: the first two characters, then the first two
// of each following blank-separated word ("John Doe" -> "JoDo").  Always 1.
int name_initials(const wxString& name, wxString& tag);

// Primality of a small number by trial division with prime divisors
// (false below 2).
bool is_prime_small(int32_t num);

// Value of a hex digit: 0..15, 255 for a character between '0' and 'f' that
// is no digit, all bits set for every other character.
uint32_t hex_digit_value(uint32_t c);

// n! in extended precision, factors taken in increasing order; NaN for n < 0.
long double factorial(int32_t n);

// One step of the logistic map: (a * (1 - b)) * b.
double logistic_step(double a, double b);

float constant_three();

// Chi-square against the uniform distribution and Shannon entropy (bits per
// symbol) of 256 counters.  All counters 0 give 0 for both.  Always 1.
int chi_square_256(const uint32_t counts[256], float& chi_square, float& entropy);
