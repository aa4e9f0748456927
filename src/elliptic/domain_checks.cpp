// Domain safety tests: check_domain, the MOV condition and the search for a
// base point.

#include "common/messages.h"
#include "common/responder.h"
#include "elliptic/elliptic.h"
#include "elliptic/elliptic_internal.h"

using namespace ward::ell_detail;

// Smallest accepted bit length of q for a p of pbits bits, for example 248 for a 256-bit p.
// check_domain passes both lengths as top_bit() + 1.
int32_t min_order_bits(int32_t pbits) { return pbits - 8; }

// Steps in order, stopping at the first failure: base point on the curve,
// p prime, q prime, q != p (anomalous curves have easy logarithms), q not
// too small for p (at least bits(p) - 8 bits, so the cofactor stays below
// 2^9), curve not singular, q g = O.
bool check_domain(const ell_domain& d, bool quiet) {
  // Every message sent through say is dropped in quiet mode, while the result of the checks stays
  // the same.
  auto say = [quiet](const char* text, int seconds) {
    if (!quiet) show_message(tr(text), seconds);
  };
  auto fail5 = [&say](const char* text) {
    say(text, 5);
    return false;
  };
  if (!d.g.is_on_curve(d) || d.g.neutral) return fail5("Aborting: d0 is not even in ellipse.");
  say("Found: \nCurrent d0 is in ellipse.", 2);
  if (!d.p.isprime(7)) return fail5("Aborting: \nMod-parameter p is not prime.");
  say("Found:\nMod-Parameter p is prime!", 2);
  if (!d.q.isprime(7)) return fail5("Unsafe: \nClaimed group order q is not prime.");
  say("Found:\nClaimed group order q is prime!", 2);
  if (d.q.compare(d.p) == 0) {
    return fail5("Unsafe: \ngroup order q equals modulus p\n(anomalous curve).\nplease discard.");
  }
  // With a 256-bit p, a q of 247 bits is refused and one of 248 bits passes.
  if (d.q.top_bit() + 1 < min_order_bits(d.p.top_bit() + 1)) {
    return fail5("Unsafe: \ngroup order q is too small\nfor the size of modulus p.\nplease discard.");
  }
  auto e = engine_for(d);
  // A domain for which no engine can be had is refused in the same way as a singular curve; the
  // null test must come first.
  if (!e || e->singular()) {
    if (!quiet) info_box(tr("INSECURE: \nCurve is singular!!\nplease discard."));
    return false;
  }
  say("Confirmed:\nCurve is not singular!(->good)", 2);
  // The product is formed in a copy, so d.g stays as it is. As q is prime and g is not neutral by
  // now, q g = O means that the order of g is exactly q.
  ell_point t;
  t.assign(d.g);
  t.mult(d.q, d, 0);
  if (!t.neutral) {
    return fail5("Unsafe: \nunsound arithmetics\nq presumably is not true prime group order.");
  }
  say("Found:\nSound arithmetics!\nq is indeed group order.", 2);
  // The last two messages only tell of possible speed-ups and have no part in the result.
  if (d.p.has_lean) say("modulus p is lean!\n(can make calculations somewhat faster)", 3);
  if (d.a_is_minus3) say("parameter a is -3\n(can make calculations somewhat faster)", 3);
  return true;
}

// p^i mod q != 1 for i = 1 .. 49999 (no small embedding degree).
bool mov_condition_test(const ell_domain& d) {
  auto prog = ward::current_responder().progress(
      tr("MOV condition test"),
      tr("50 000 checks for MOV condition\nstandard demands only 10 000 ;-)"), 50000,
      0);
  size_t qn = word_count(d.q);
  std::vector<u64> pw = to_words(d.p), qw = to_words(d.q, qn);
  uint32_t found = 0;
  // The low word may be read only when q has words at all, so qn is tested first.
  if (qn > 0 && (qw[0] & 1)) {
    // The result is the exponent i at which p^i mod q became 1, or 0 if there was none up to the
    // limit. Example: for p = 13 and q = 7, p mod 7 = 6 and 36 mod 7 = 1, so i = 2 and logarithms
    // could be carried over to the field of p^2 elements.
    found = ward::ell_fast::order_below(pw.data(), pw.size(), qw.data(), qn, 49999,
                                  [&](uint32_t i) {
                                    if (prog) prog->update((int)i);
                                  });
  } else {
    found = 1;  // an even or zero order: p^1 mod q cannot be trusted
  }
  // The progress display is released before any result message is shown.
  prog.reset();
  if (found) {
    info_box(tr("Insecure domain found at: ") + wxString::Format("%u", found));
    return false;
  }
  show_message(tr("test completed\nDomain is reasonably safe \n"
                                "towards Menezes Okamoto Vanstone attack."),
               30);
  return true;
}

bool readable_domain_name(const std::string& name_utf8) {
  // The loop variable has to be unsigned: where char is signed, the bytes of a multi-byte UTF-8
  // character would be negative and fall under the control character test. Malformed UTF-8 is
  // caught below, where FromUTF8 returns an empty string for it.
  for (unsigned char c : name_utf8)
    if (c < 0x20 || c == 0x7f) return false;
  return !name_utf8.empty() && !wxString::FromUTF8(name_utf8.data(), name_utf8.size()).empty();
}

bool domain_primes_pass(const ell_domain& d) { return d.p.isprime(2) && d.q.isprime(2); }

// Returns the untranslated reason for a refusal, or nullptr when the domain is acceptable; the
// caller translates it. The cheap tests on name, size and range come before the prime tests, so an
// oversized p never reaches them.
const char* domain_refusal(const ell_domain& d, const std::string& name_utf8) {
  if (!readable_domain_name(name_utf8)) return "domain name empty, not UTF-8\nor with a control character";
  const int32_t pbits = d.p.top_bit() + 1;
  if (pbits < 2 || pbits > max_modulus_bits || !(d.p.data[0] & 1))
    return "modulus p not odd, or over 2048 bits";
  if (d.g.x.compare(d.p) >= 0 || d.g.y.compare(d.p) >= 0) return "base point X0, Y0 not below p";
  if (!domain_primes_pass(d)) return "modulus p or order q is not prime";
  return nullptr;
}

// From pt.x upward, one step per attempt, y the square root not above
// (p - 1)/2; at most 1000 attempts.
bool find_primitive_point(ell_point& pt, const ell_domain& d) {
  // A point that already lies on the curve is kept, and no search is made.
  if (pt.is_on_curve(d) && engine_for(d)) return true;
  if (!domain_primes_pass(d)) {
    show_message(tr("modulus p or order q is not prime:\nno base point is searched"), 4);
    return false;
  }
  // The engine's sqrt raises to (p + 1) / 4, which yields roots only for such p.
  if (!d.p.is_3_mod_4()) {
    show_message(tr("module is not 3 mod4"), 3);
    return false;
  }
  auto e = engine_or_report(d);
  if (!e) return false;
  size_t n = e->words();
  std::vector<u64> pw = to_words(d.p, n), x(n), r(n), y(n);
  // A neutral point has no usable x, so the search then starts at x = 0.
  std::vector<u64> xin = pt.neutral ? std::vector<u64>(n, 0) : to_words(pt.x, n);
  e->reduce(xin.data(), xin.size(), x.data());
  for (int attempt = 1; attempt <= 1000; ++attempt) {
    e->rhs(x.data(), r.data());
    if (e->sqrt(r.data(), y.data())) {
      // the root above (p - 1)/2 becomes p - y
      std::vector<u64> half(pw);
      // p is odd, so p >> 1 is exactly (p - 1) / 2. With p = 11 the limit is 5, and a root of 8 is
      // replaced by 11 - 8 = 3.
      for (size_t i = 0; i < n; ++i) half[i] = (pw[i] >> 1) | (i + 1 < n ? pw[i + 1] << 63 : 0);
      bool above = false;
      // The comparison runs from the highest word down and stops at the first difference; equal
      // values leave above false.
      for (size_t i = n; i-- > 0;) {
        if (y[i] != half[i]) {
          above = y[i] > half[i];
          break;
        }
      }
      if (above) {
        u64 borrow = 0;
        for (size_t i = 0; i < n; ++i) {
          unsigned __int128 t = (unsigned __int128)pw[i] - y[i] - borrow;
          y[i] = (u64)t;
          // A negative difference fills the upper half of t with ones, so its lowest bit is the
          // borrow for the next word.
          borrow = (u64)(t >> 64) & 1;
        }
      }
      ward::ell_fast::wpoint w;
      w.x = x;
      w.y = y;
      w.inf = false;
      from_wpoint(pt, w);
      show_message(wxString::Format(tr("Successful after %i attempts"), attempt), 1);
      info_box(tr("Found primitive point:\nDox: ") + wxString(hex_of(pt.x)) +
               "\nDoy: " + wxString(hex_of(pt.y)));
      return true;
    }
    if (attempt % 10 == 0) {
      show_message(wxString::Format(tr("Not yet successful after %i attempts"),
                                    attempt),
                   1);
    }
    // x := x + 1 mod p
    std::vector<u64> one(n, 0);
    one[0] = 1;
    // One word more than x, so that a carry out of the top word is not lost before the reduction.
    // From p - 1 the step leads to p, which reduces to 0.
    std::vector<u64> sum(n + 1, 0);
    unsigned __int128 c = 0;
    for (size_t i = 0; i < n; ++i) {
      c += (unsigned __int128)x[i] + one[i];
      sum[i] = (u64)c;
      c >>= 64;
    }
    sum[n] = (u64)c;
    e->reduce(sum.data(), sum.size(), x.data());
  }
  // pt is written only on success, so after 1000 failed attempts it still holds what the caller
  // passed in.
  return false;
}
