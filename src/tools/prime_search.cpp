/*
 * Searches upward from a start value for a probable prime and converts numbers between the texts
 * of two fields. next_prime_from reads the start, makes it odd or 3 mod 4, shows it and hands it
 * to search_prime. There a candidate_sieve rejects candidates with small factors cheaply, and the
 * survivors go to isprime. The sieve works on candidate indexes, not values, so the attempt count
 * and the number q must advance together.
 */
#include "tools/prime_search.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/messages.h"
#include "longnumber/longnumber.h"

namespace ward::tools {

namespace {

// A long number wrapped over several lines is read as one: "12", line break, "34" becomes "1234".
wxString joined_lines(const wxString& text) {
  wxString out;
  out.reserve(text.length());
  for (wxUniChar c : text)
    if (c != '\n' && c != '\r') out += c;
  return out;
}

// ---- the sieve beside the search ------------------------------------------------------------
//
// Candidate j is start + j*step.  For each odd prime p below the limit the
// candidates it divides are j = j_p, j_p + p, j_p + 2p, ... with
// j_p = (-start) * step^-1 mod p; a window of candidates is marked at a
// time.  Only starts of at least 2^32 are sieved, so no candidate is itself
// one of the primes.  Cost: one remainder of the start per pair of primes,
// then about 2.3 marks per candidate.

constexpr uint32_t kSieveLimit = 1u << 16;
constexpr uint32_t kWindow = 4096;

// Built on the first call and kept for the life of the program. Even numbers are never looked at,
// so the marking starts at i*i and steps by 2*i: for 3 it marks 9, 15, 21.
const std::vector<uint32_t>& odd_primes_below_limit() {
  static const std::vector<uint32_t> primes = [] {
    std::vector<bool> composite(kSieveLimit, false);
    std::vector<uint32_t> out;
    for (uint32_t i = 3; i < kSieveLimit; i += 2) {
      if (composite[i]) continue;
      out.push_back(i);
      for (uint64_t k = static_cast<uint64_t>(i) * i; k < kSieveLimit; k += 2 * i)
        composite[k] = true;
    }
    return out;
  }();
  return primes;
}

// The start's 32-bit limbs, least significant first.
std::vector<uint32_t> limbs_of(const longnumber& n) {
  const uint32_t used = n.recount(1);
  std::vector<uint32_t> limbs((used + 3) / 4, 0);
  for (uint32_t i = 0; i < used; ++i)
    limbs[i / 4] |= static_cast<uint32_t>(n.data[i]) << (8 * (i % 4));
  return limbs;
}

// Works from the top limb down. The remainder r stays below m, which has 32 bits, so r shifted by
// 32 plus the next limb fits in 64 bits.
uint32_t limbs_mod(const std::vector<uint32_t>& limbs, uint32_t m) {
  uint64_t r = 0;
  for (size_t i = limbs.size(); i-- > 0;) r = ((r << 32) | limbs[i]) % m;
  return static_cast<uint32_t>(r);
}

// next_[i] holds the next index that primes[i] divides, counted from the start of the coming
// window, and hit_ holds the marks of the current one.
class candidate_sieve {
 public:
  candidate_sieve(const longnumber& start, uint32_t step) {
    // A start of four bytes or fewer leaves the sieve inactive: divides then answers false and
    // isprime decides alone.
    if (start.recount(1) <= 4) return;
    active_ = true;
    const std::vector<uint32_t>& primes = odd_primes_below_limit();
    const std::vector<uint32_t> limbs = limbs_of(start);
    next_.resize(primes.size());
    for (size_t i = 0; i < primes.size(); i += 2) {
      const uint64_t p0 = primes[i];
      const uint64_t p1 = i + 1 < primes.size() ? primes[i + 1] : 1;
      // Both primes are below 2^16, so their product fits in 32 bits, and the start's remainder by
      // the product yields the remainder by either prime. A last prime without a partner is paired
      // with 1.
      const uint32_t r = limbs_mod(limbs, static_cast<uint32_t>(p0 * p1));
      next_[i] = first_index(r % p0, static_cast<uint32_t>(p0), step);
      if (i + 1 < primes.size())
        next_[i + 1] = first_index(r % p1, static_cast<uint32_t>(p1), step);
    }
    hit_.resize(kWindow);
    fill();
  }

  // True when a sieve prime divides candidate j; j never goes down.
  bool divides(uint64_t j) {
    if (!active_) return false;
    // Marks of earlier windows are overwritten, which is why j may not go back.
    while (j >= base_ + kWindow) {
      base_ += kWindow;
      fill();
    }
    return hit_[static_cast<size_t>(j - base_)] != 0;
  }

 private:
  // Finds the j with r + j*step divisible by p. step must be a power of two, at least 2, since its
  // inverse is built from powers of half. For p = 7, r = 3, step = 4: half is 4, inv is 16 mod 7 =
  // 2, and j is 4*2 mod 7 = 1; indeed 3 + 4 = 7.
  static uint32_t first_index(uint32_t r, uint32_t p, uint32_t step) {
    const uint64_t half = (p + 1) / 2;  // 2^-1 mod p
    uint64_t inv = half;
    for (uint32_t s = 2; s < step; s *= 2) inv = inv * half % p;
    return static_cast<uint32_t>((p - r) % p * inv % p);
  }

  void fill() {
    std::fill(hit_.begin(), hit_.end(), 0);
    const std::vector<uint32_t>& primes = odd_primes_below_limit();
    for (size_t i = 0; i < primes.size(); ++i) {
      uint32_t k = next_[i];
      for (; k < kWindow; k += primes[i]) hit_[k] = 1;
      // k has run past the window, and the excess is the offset in the next one. With p = 3 and a
      // first index of 1 the last mark is 4093, k ends at 4096 and the next window starts at 0. A
      // prime larger than the window may mark nothing and just move closer.
      next_[i] = k - kWindow;
    }
  }

  bool active_ = false;
  uint64_t base_ = 0;
  std::vector<uint32_t> next_;
  std::vector<uint8_t> hit_;
};

wxString attempts_text(const char* format, uint64_t attempts) {
  return wxString::Format(tr(format), static_cast<long>(attempts));
}

}  // namespace

void read_hex_field(const wxString& text, longnumber& n) {
  n.setzero();
  n.from_hex(joined_lines(text).ToStdWstring());
}

void read_decimal_field(const wxString& text, longnumber& n) {
  n.setzero();
  n.from_decimal(joined_lines(text).ToStdWstring());
}

void show_hex(longnumber& n, wxString& field, bool was_read) {
  std::wstring w;
  if (n.to_hex(w, 0))
    field = wxString(w);
  else if (!was_read)
    field.clear();
}

void show_decimal(longnumber& n, wxString& field, bool was_read) {
  std::wstring w;
  if (n.to_decimal_b(w))
    field = wxString(w);
  else if (!was_read)
    field.clear();
}

void hex_to_dec(prime_fields& f) {
  longnumber n(8);
  read_hex_field(f.hex, n);
  show_hex(n, f.hex, true);
  show_decimal(n, f.decimal, false);
}

void dec_to_hex(prime_fields& f) {
  longnumber n(8);
  read_decimal_field(f.decimal, n);
  show_hex(n, f.hex, false);
  show_decimal(n, f.decimal, true);
}

bool random_starter(prime_fields& f) {
  // Read as strtol reads it; a count above the limit is refused before any
  // draw (a count near 2^31 would take the pool hours and the memory away).
  const std::string narrow(f.byte_count.mb_str(wxConvLibc));
  // Text without a number gives 0, and a value too large for long comes back as LONG_MAX, which
  // the limit refuses.
  const long count = std::strtol(narrow.c_str(), nullptr, 10);
  if (count > prime_max_random_bytes) {
    info_box(wxString::Format(tr("byte number too large!\nat most %ld bytes\nno start value drawn"),
                              prime_max_random_bytes));
    return false;
  }
  longnumber n(8);
  // Large negative counts are clamped before the cast, so they cannot wrap round to a positive
  // int.
  n.makerandom(count < INT_MIN ? INT_MIN : static_cast<int>(count));
  show_hex(n, f.hex, false);
  show_decimal(n, f.decimal, false);
  show_message(tr("Startvalue for Primesearch was set!"), 3);
  return true;
}

uint32_t prepare_prime_start(longnumber& n, bool only_3_mod_4) {
  // Setting the low bits never lowers n: 12 becomes 13, or 15 when 3 mod 4 is wanted. The returned
  // step of 2 or 4 keeps that remainder for the candidates that follow.
  if (n.alloc == 0) n.resize(8, 0);
  n.setbit(0, 1);
  if (!only_3_mod_4) return 2;
  n.setbit(1, 1);
  return 4;
}

prime_search_result search_prime(longnumber& q, uint32_t step,
                                 const std::function<bool(uint64_t)>& go_on) {
  longnumber increment(8);
  increment.set_uint(step);
  // Built from q before the loop changes it: index 0 must be the first candidate. Attempt 1 is
  // index 0, hence attempts - 1 below.
  candidate_sieve sieve(q, step);
  prime_search_result r;
  for (r.attempts = 1;; ++r.attempts) {
    // The sieve is asked first, so the costly rounds are skipped for a candidate it rejects. That
    // candidate still counts as an attempt.
    if (!sieve.divides(r.attempts - 1) && q.isprime(prime_rounds)) {
      r.found = true;
      return r;
    }
    if (r.attempts % prime_progress_every == 0 && go_on && !go_on(r.attempts)) return r;
    q.addnum(increment, 1);
  }
}

prime_search_result next_prime_from(prime_fields& f, prime_from from,
                                    const std::function<void(const prime_fields&)>& shown) {
  const bool hex = from == prime_from::hex;
  longnumber q(8);
  if (hex) {
    read_hex_field(f.hex, q);
  } else {
    read_decimal_field(f.decimal, q);
    show_hex(q, f.hex, false);
  }
  const uint32_t step = prepare_prime_start(q, f.only_3_mod_4);
  if (hex) show_decimal(q, f.decimal, false);
  // The start is shown before the search, which may run long. An aborted search changes q but not
  // the fields, so they keep these values.
  if (shown) shown(f);
  const int seconds = hex ? 2 : 1;
  const prime_search_result r = search_prime(q, step, [seconds](uint64_t attempts) {
    return show_message(attempts_text("No prime found yet\nafter %li attempts.", attempts),
                        seconds) != 1;
  });
  if (!r.found) {
    show_message(tr("Aborting search"), 1);
    return r;
  }
  show_message(attempts_text("Prime found after %li attempts.", r.attempts), 3);
  // The was_read flags follow the source field: a prime too long to show leaves the start text in
  // the field it was read from and empties the other.
  show_hex(q, f.hex, hex);
  show_decimal(q, f.decimal, !hex);
  return r;
}

}  // namespace ward::tools
