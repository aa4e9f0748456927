// The prime finder's engine: numbers read from and written to its hex and
// decimal fields, the random start value, and the search upward for the
// next probable prime (odd candidates, or only those that are 3 mod 4).
//
// A candidate passes when longnumber::isprime(5) holds for it: trial
// division by the primes below 200, then five Miller-Rabin rounds with
// random bases.  Every 400th failed candidate the caller may end the search.
#pragma once

#include <cstdint>
#include <functional>

#include <wx/string.h>

class longnumber;

namespace ward::tools {

inline constexpr int prime_rounds = 5;
inline constexpr uint64_t prime_progress_every = 400;
// The most random bytes a start value may have: the longest number the hex
// field can show.
inline constexpr long prime_max_random_bytes = 16383;

// The dialog's fields as texts.
struct prime_fields {
  wxString hex = wxT("-");
  wxString decimal = wxT("-");
  wxString byte_count = wxT("10");
  bool only_3_mod_4 = false;
};

// A field's number: its lines joined, hex digits collected (anything else
// ignored) or decimal digits read; zero after the reader's message when the
// text holds no number.
void read_hex_field(const wxString& text, longnumber& n);
void read_decimal_field(const wxString& text, longnumber& n);
// n as a field shows it (lowercase hex, most significant byte first; plain
// decimal).  A number too long for the text form is refused with its
// message: the field then keeps its text when the action read it, and is
// emptied when it did not.
void show_hex(longnumber& n, wxString& field, bool was_read);
void show_decimal(longnumber& n, wxString& field, bool was_read);

// "Hex to Dec" and "Dec to Hex".
void hex_to_dec(prime_fields& f);
void dec_to_hex(prime_fields& f);
// "Random starter": a start value of byte_count random bytes in both
// fields, then "Startvalue for Primesearch was set!".  A count above
// prime_max_random_bytes is refused before anything is drawn (false, the
// fields unchanged).
bool random_starter(prime_fields& f);

struct prime_search_result {
  bool found = false;
  uint64_t attempts = 0;  // candidates tested, the prime included
};

// The first candidate of a search from n: n OR 1 (step 2), or n OR 3
// (step 4) when only numbers 3 mod 4 are wanted.  Returns the step.
uint32_t prepare_prime_start(longnumber& n, bool only_3_mod_4);
// Tests q, q + step, q + 2 step, ... until one passes; q ends as that
// prime.  After every multiple of 400 failed candidates go_on(attempts) is
// asked; false ends the search (found false, q the last failed candidate).
// Candidates that a prime below 2^16 divides are passed over without the
// random rounds (they are composite, and the rounds would refuse them), so
// the prime found and the count are those of testing every candidate.
prime_search_result search_prime(longnumber& q, uint32_t step,
                                 const std::function<bool(uint64_t)>& go_on);

// "Next from Hex" and "Next from Decimal": the start read from that field,
// shown in the other one (the hex search shows the decimal of the first
// candidate, the decimal search the hex of the number as read), then
// `shown` is called; the progress message "No prime found yet\nafter %li
// attempts." stays 2 s (hex) or 1 s (decimal), and its "Ok" ends the search
// with "Aborting search", the fields as they were at the start.  A prime
// found is reported with its attempt count and put in both fields.
enum class prime_from { hex, decimal };
prime_search_result next_prime_from(prime_fields& f, prime_from from,
                                    const std::function<void(const prime_fields&)>& shown = {});

}  // namespace ward::tools
