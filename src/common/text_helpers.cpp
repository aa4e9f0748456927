/*
 * Turns hex text into bytes and back, cuts and shortens strings, and does small numeric work such
 * as primality, factorials and byte statistics. The functions keep no state between calls and can
 * be used in any order. The two hex readers share one digit table: one folds its 255 entries into
 * -1 to end a read, the other hands 255 on to its caller.
 */
#include "common/text_helpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Digit values indexed by character code - '0', covering '0' .. 'f';
// 255 marks the characters in that range that are no hex digit.
constexpr int kHexSpan = 55;
const unsigned char kHexTable[kHexSpan] = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,                 // 0-9
    255, 255, 255, 255, 255, 255, 255,                               // : ; < = > ? @
    10,  11,  12,  13,  14,  15,                                     // A-F
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, // G-S
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, // T-`
    10,  11,  12,  13,  14,  15};                                    // a-f

// Value of c as a hex digit, or -1.
int digit_of(unsigned char c) {
  // Characters below '0' wrap to huge unsigned values, so the single upper bound rejects both
  // sides of the table.
  unsigned t = static_cast<unsigned>(c) - 0x30u;
  if (t >= static_cast<unsigned>(kHexSpan)) return -1;
  return kHexTable[t] == 255 ? -1 : kHexTable[t];
}

}  // namespace

int read_hex_bytes(std::FILE* f, unsigned char* out, int count) {
  if (count <= 0 || !f) return 0;
  int k = 0;
  char tok[3];
  while (k < count) {
    tok[0] = tok[1] = tok[2] = 0;
    if (std::fscanf(f, " %2s", tok) != 1) break;
    int hi = digit_of(static_cast<unsigned char>(tok[0]));
    // A lone last digit leaves the terminating 0 in tok[1], which is no digit: "123" stores 0x12
    // and stops at "3".
    int lo = digit_of(static_cast<unsigned char>(tok[1]));
    if (hi < 0 || lo < 0) break;
    out[k++] = static_cast<unsigned char>(hi * 16 + lo);
  }
  // Only the k bytes stored are reversed, so after a short read the rest of out keeps its old
  // content.
  std::reverse(out, out + k);
  return k;
}

std::string hex_bytes(const unsigned char* p, std::size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  s.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

int split_to_array(const wxString& text, wxArrayString& out, int separator) {
  out.Clear();
  wxString field;
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
    if (static_cast<int>((*it).GetValue()) == separator) {
      if (!field.empty()) out.Add(field);
      field.clear();
    } else {
      field += *it;
    }
  }
  if (!field.empty()) out.Add(field);
  return static_cast<int>(out.GetCount());
}

void reverse_wstring(wxString& s) {
  const size_t len = s.length();
  for (size_t i = 0; i < len / 2; ++i) {
    wxUniChar a = s[i];
    s[i] = s[len - 1 - i];
    s[len - 1 - i] = a;
  }
}

int name_initials(const wxString& name, wxString& tag) {
  wxString s = name;
  s.Trim(true).Trim(false);
  wxString t = s.Left(2);
  if (s.length() >= 2) s = s.Mid(2);
  for (;;) {
    // Each round cuts at the next blank and trims, so several blanks between words count as one.
    size_t blank = s.find(wxT(' '));
    if (blank == wxString::npos) break;
    s = s.Mid(blank);
    s.Trim(false);
    if (s.empty()) break;
    t += s.Left(2);  // a one-letter word brings the blank after it
  }
  tag = t;
  return 1;
}

bool is_prime_small(int32_t num) {
  if (num < 2) return false;
  // The 64-bit d keeps d * d from overflowing for num near the top of int32_t, where d reaches
  // 46341.
  for (int64_t d = 2; d * d <= num; ++d)
    if (num % d == 0 && is_prime_small(static_cast<int32_t>(d))) return false;
  return true;
}

uint32_t hex_digit_value(uint32_t c) {
  // The whole code is compared, so characters above 0xFF never alias onto
  // the digits through their low byte.
  uint32_t t = c - 0x30u;
  if (t >= static_cast<uint32_t>(kHexSpan)) return 0xFFFFFFFFu;
  return kHexTable[t];
}

long double factorial(int32_t n) {
  if (n < 0) return std::numeric_limits<long double>::quiet_NaN();
  long double f = 1.0L;
  for (int32_t i = 2; i <= n; ++i) f *= static_cast<long double>(i);
  return f;
}

double logistic_step(double a, double b) { return (a * (1.0 - b)) * b; }

float constant_three() { return 3.0f; }

int chi_square_256(const uint32_t counts[256], float& chi_square, float& entropy) {
  uint32_t total = 0;
  for (int i = 0; i < 256; ++i) total += counts[i];
  if (total == 0) {
    chi_square = 0.0f;
    entropy = 0.0f;
    return 1;
  }
  const long double n = total;
  const long double ln2 = std::log(2.0L);
  long double h = 0.0L;
  for (int i = 0; i < 256; ++i) {
    // A zero count must be skipped, since log(0) would turn the sum into NaN; such a symbol adds
    // nothing to the entropy.
    if (counts[i] == 0) continue;
    long double p = counts[i] / n;
    h -= p * std::log(p) / ln2;
  }
  const long double expected = n / 256.0L;
  long double chi = 0.0L;
  // Zero counts do matter here, each adding expected. With 256 equal symbols expected is 1, so chi
  // is 255 * 255 + 255 = 65280 and the entropy 0.
  for (int i = 0; i < 256; ++i) {
    long double d = counts[i] - expected;
    chi += d * d / expected;
  }
  chi_square = static_cast<float>(chi);
  entropy = static_cast<float>(h);
  return 1;
}
