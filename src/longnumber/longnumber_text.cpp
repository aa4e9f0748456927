// Text forms (hex, decimal, binary, byte text) and the raw number file.
//
// Raw number file: the number's bytes, least significant first, no header;
// the writer appends 4 zero bytes above the significant ones.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/files.h"
#include "common/messages.h"
#include "common/secure.h"
#include "longnumber/longnumber_internal.h"

namespace {

const wchar_t kHexDigits[] = L"0123456789abcdef";

// A character above 127 is never a digit here.
inline int digit_of(wchar_t c) { return (c >= 0 && c < 128) ? hex_value(c) : 16; }

}  // namespace

// lsb_first changes the order of the bytes, not of the two digits within a byte: 0x1234 gives 1234
// or 3412. On failure out is left as it was.
bool longnumber::to_hex(std::wstring& out, int lsb_first) {
  recount_always();
  // A format word: files carry zero as "0" whatever the catalogue says.
  if (used == 0) {
    out = L"0";
    return true;
  }
  if (2u * used > 32767u) {
    info_box("number too large\nfor wxString");
    return false;
  }
  grow_by(4);
  out.clear();
  out.resize(2u * used);
  for (uint32_t i = 0; i < used; ++i) {
    unsigned char b = lsb_first ? data[i] : data[used - 1 - i];
    out[2 * i] = kHexDigits[b >> 4];
    out[2 * i + 1] = kHexDigits[b & 15];
  }
  return true;
}

bool longnumber::to_hex_msb(std::wstring& out) { return to_hex(out, 0); }

// Works on a copy because to_hex recounts and grows its object. A number too long for to_hex gives
// an empty string.
std::string hex_of(const longnumber& v) {
  longnumber t;
  t.copy_plain(v);
  std::wstring w;
  if (!t.to_hex(w, 0)) return std::string();
  return std::string(w.begin(), w.end());
}

bool longnumber::from_hex(const std::wstring& text) {
  counted = 0;
  if (text.empty()) {
    info_box("empty string");
    recount_always();
    return false;
  }
  std::vector<unsigned char> digits;
  digits.reserve(text.size());
  // Characters that are not hex digits are skipped, so separators do no harm and 12:34 reads as
  // 0x1234. Only a text without a single digit is refused, with the value kept.
  for (wchar_t c : text) {
    int v = digit_of(c);
    if (v < 16) digits.push_back(static_cast<unsigned char>(v));
  }
  if (digits.empty()) {
    info_box("no hex in string");
    recount_always();
    return false;
  }
  size_t count_before = digits.size();
  // A leading zero completes the top pair: abc becomes 0abc, stored as the bytes BC, 0A.
  if (digits.size() % 2) digits.insert(digits.begin(), 0);
  longnumber w(static_cast<uint32_t>(count_before / 2 + 4));
  size_t n = digits.size();
  for (size_t j = 0; j < n / 2; ++j)
    w.data[j] = static_cast<unsigned char>((digits[n - 2 - 2 * j] << 4) | digits[n - 1 - 2 * j]);
  // The digits spell out the whole number, so they are cleared before the vector frees its memory.
  ward::wipe(digits.data(), digits.size());
  w.counted = 0;
  w.recount_always();
  w.grow_by(4);
  copy_plain(w);
  return true;
}

// Decimal digits by division with 10^19 on words.
bool longnumber::to_decimal_b(std::wstring& out) {
  count();
  if (used == 0) {
    out = tr("0").ToStdWstring();
    return true;
  }
  // 2.40824 is log10(256), the number of decimal digits per byte.
  if (static_cast<double>(used) * 2.40824 > 32767.0) {
    info_box("number too large\nfor wxString");
    return false;
  }
  grow_by(4);
  ward::words64::wbuf w;
  size_t n = ward::lonu_detail::to_words(*this, w);
  // 10^19 is the largest power of ten that fits in 64 bits, so each pass over the words yields as
  // many digits as possible.
  const u64 big = 10000000000000000000ull;
  std::wstring rev;
  while (n > 0) {
    u64 rem = 0;
    for (size_t i = n; i-- > 0;) {
      ward::words64::u128 num = (static_cast<ward::words64::u128>(rem) << 64) | w[i];
      // rem is below the divisor, so the quotient of the two-word value fits in one word.
      w[i] = static_cast<u64>(num / big);
      rem = static_cast<u64>(num % big);
    }
    n = ward::words64::normalized(w.p(), n);
    for (int k = 0; k < 19; ++k) {
      // Zeros are written as long as higher words remain and dropped only at the very top. 10^19 +
      // 5 gives a 5 and eighteen zeros in the first pass, then the leading 1.
      if (n == 0 && rem == 0) break;
      rev.push_back(static_cast<wchar_t>(L'0' + rem % 10));
      rem /= 10;
    }
  }
  std::reverse(rev.begin(), rev.end());
  out = rev;
  return true;
}

// Reads decimal digits; any other character is refused (false, value kept).
bool longnumber::from_decimal(const std::wstring& text) {
  if (text.empty()) {
    info_box("empty string");
    return false;
  }
  // The whole text is checked before any conversion, so a bad character near the end cannot leave
  // a partly read number.
  for (size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    if (c < L'0' || c > L'9') {
      info_box(wxString::Format(tr("non_number encountered\n at position %d"),
                                static_cast<int>(i)));
      return false;
    }
  }
  // acc := acc*10^19 + chunk, words grow as needed
  size_t cap = text.size() / 19 + 2;
  ward::words64::wbuf acc(cap);
  size_t n = 0;
  size_t pos = 0;
  // The odd-sized group comes first, so that all later ones have exactly 19 digits: 45 digits are
  // read as 7, 19 and 19.
  size_t first = text.size() % 19;
  if (first == 0) first = 19;
  while (pos < text.size()) {
    size_t len = pos == 0 ? first : 19;
    u64 chunk = 0, scale = 1;
    for (size_t k = 0; k < len; ++k) {
      chunk = chunk * 10 + static_cast<u64>(text[pos + k] - L'0');
      scale *= 10;
    }
    pos += len;
    u64 c = ward::words64::mul_1(acc.p(), acc.p(), n, scale);
    if (c) acc[n++] = c;
    // n stays 0 while only zeros have been read; the first non-zero group becomes the lowest word.
    if (n == 0) {
      if (chunk) acc[n++] = chunk;
    } else {
      u64 cc = ward::words64::add_1(acc.p(), acc.p(), n, chunk);
      if (cc) acc[n++] = cc;
    }
  }
  n = ward::words64::normalized(acc.p(), n);
  uint32_t bytes = static_cast<uint32_t>(n * 8);
  longnumber t(bytes + 8);
  ward::lonu_detail::store_words(t, acc.p(), n);
  copy_plain(t);
  return true;
}

bool longnumber::to_binary(wxString& out) {
  recount_always();
  if (used == 0) {
    out = tr("0");
    return true;
  }
  if (9u * used > 32767u) {
    info_box("number too large\nfor wxString");
    return false;
  }
  const wxString one = tr("1"), zero = tr("0"),
                 blank = tr(" ");
  out.clear();
  for (int32_t i = topbit; i >= 0; --i) {
    out += ((data[i / 8] >> (i % 8)) & 1) ? one : zero;
    // A blank follows every byte, the last one too: 258 gives 1 00000010 with a blank at the end.
    if (i % 8 == 0) out += blank;
  }
  return true;
}

int longnumber::set_from_wxstring(const wxString& text) {
  if (text.empty()) {
    set_zero_int();
    return 0;
  }
  wxScopedCharBuffer utf8 = text.utf8_str();
  const char* p = utf8.data();
  size_t n = p ? std::strlen(p) : 0;
  // The first byte of the text becomes the least significant one, so AB is stored as 0x4241. No
  // terminating zero is kept, and the result is 1 for any non-empty text.
  if (resize(static_cast<uint32_t>(n), 0)) {
    std::memcpy(data, p, n);
    counted = 0;
    count();
  }
  return 1;
}

// Stores one byte per character, not UTF-8 as set_from_wxstring does. A character above 127 goes
// through the current 8-bit encoding, or becomes a question mark when it has no place there.
int longnumber::set_from_char_array(const wxString& text) {
  if (text.empty()) {
    set_zero_int();
    return 0;
  }
  size_t n = text.length();
  if (!resize(static_cast<uint32_t>(n), 0)) return 1;
  for (size_t i = 0; i < n; ++i) {
    wxUniChar c = text[i];
    unsigned v = c.GetValue();
    if (v < 128) {
      data[i] = static_cast<unsigned char>(v);
    } else {
      char conv;
      data[i] = c.GetAsChar(&conv) ? static_cast<unsigned char>(conv) : '?';
    }
  }
  counted = 0;
  count();
  return 1;
}

int longnumber::to_std_string(std::wstring& out, int show) {
  count();
  resize(used + 4, 0);
  out.clear();
  std::wstring text;
  // Stops at the first zero byte or at the end of the allocation. Each byte becomes one character,
  // so UTF-8 sequences are not joined again.
  for (uint32_t i = 0; i < alloc && data[i]; ++i) text.push_back(static_cast<wchar_t>(data[i]));
  if (show == 1) info_box(wxString(text));
  out = text;
  return 1;
}

double longnumber::to_double_debug() {
  count();
  resize(used + 4, 0);
  if (used == 0) return 0.0;
  double sum = 0, p = 1;
  // Adds from the lowest byte up, so 0x0102 gives 2 + 256 = 258. A double is exact only up to
  // 2^53; longer numbers are rounded.
  for (uint32_t k = 0; k < used; ++k) {
    sum += data[k] * p;
    p *= 256.0;
  }
  info_box("longnumber converted");
  return sum;
}

bool longnumber::lonufil_write(const wxString& path) {
  ward::atomic_file f(path);
  count();
  // The whole allocation is written below, so this size is the size of the file: 32 significant
  // bytes make 36.
  resize(used + 4, 0);
  if (!f.ok()) {
    info_box(tr("lonufil \n not opened for writing error\n for: ") + path);
    return false;
  }
  if (!f.write(data, alloc) || !f.commit()) {
    info_box(tr("lonufil write error\n for: ") + path);
    return false;
  }
  return true;
}

// An empty file is refused (false, value kept): no number is stored as 0
// bytes, the writer always leaves at least 4.
bool longnumber::lonufil_read(const wxString& path) {
  std::FILE* f = ward::open_file(path, "rb");
  if (!f) {
    info_box(tr("lonufil \n not opened for reading error\n for: ") + path);
    return false;
  }
  long n = -1;
  // A failed seek leaves n at -1, which the length check below refuses together with an empty
  // file.
  if (std::fseek(f, 0, SEEK_END) == 0) n = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  if (n > 60000) {
    info_box("Error loading Longnumber from File\n number too long(>60 kbyte)!");
    std::fclose(f);
    return false;
  }
  if (n <= 0) {
    info_box("warning: longnum of length 0 \ndoes not make sense!");
    std::fclose(f);
    return false;
  }
  // read into a separate buffer so that a short read leaves the value as it was
  std::vector<unsigned char> buf(static_cast<size_t>(n));
  size_t got = std::fread(buf.data(), 1, buf.size(), f);
  std::fclose(f);
  if (got != buf.size()) {
    ward::wipe(buf);
    info_box(tr("lonufil read error\n for: ") + path);
    return false;
  }
  // The file's upper zero bytes are loaded too; the recount leaves them out of the significant
  // length.
  resize(static_cast<uint32_t>(n), 0);
  std::memcpy(data, buf.data(), buf.size());
  ward::wipe(buf);
  counted = 0;
  count();
  grow_by(4);
  return true;
}
