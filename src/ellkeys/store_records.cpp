// Filed tokens, the record forms and the stored form of the secret number.
#include "ellkeys/store_records.h"

#include <cctype>
#include <cstring>

#include "bytmix/lonu_mix.h"
#include "common/secure.h"
#include "longnumber/longnumber.h"

namespace ward::keys {

// Turns key-store records into text and back, and enciphers the secret number d for filing.
// Writers concatenate tokens that store_token has already made free of blanks, with the keywords
// in the order that record_reader later asks for them. A reader moves forward only: find stops
// just past a matching ID, and values with from = 1 then collects the rest of that record.
// make_d_field runs its result back through read_d_field before handing it out, so a change to
// either side of the d field must keep the two in step.
wxString from_utf8(const std::string& s) { return wxString::FromUTF8(s.data(), s.size()); }

wxString blanks_to_underscores(const wxString& s) {
  wxString out(s);
  out.Replace(wxT(" "), wxT("_"));
  return out;
}

wxString underscores_to_blanks(const wxString& s) {
  wxString out(s);
  out.Replace(wxT("_"), wxT(" "));
  return out;
}

// An empty result is the only sign of refusal, so test for it before building a record. An
// underscore in the original value can't be told from a filed blank: "a_b" and "a b" give the same
// token.
std::string store_token(const wxString& value, size_t max) {
  const wxString filed = blanks_to_underscores(value);
  std::string t = filed.utf8_string();
  // The limit counts UTF-8 bytes after conversion, not characters: 101 two-byte letters make 202
  // bytes and are refused at 200.
  if (t.empty() || t.size() > max) return std::string();
  for (char c : t)
    if (c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\0')
      return std::string();
  return t;
}

// The text ends without a line break, so the leading one is what separates this record from the
// one appended before it.
std::string priv_name_append(const std::string& id, const std::string& holder) {
  return "\n id: " + id + "  Name: " + holder + "  ";
}

std::string priv_name_rewrite(const std::string& id, const std::string& holder) {
  return "id: " + id + "  Name: " + holder + "  \n";
}

std::string priv_key_append(const std::string& id, const std::string& holder,
                            const std::string& domain, const std::string& dfield) {
  return "\n id: " + id + "  Name: " + holder + " DomainName: " + domain + "\n d: " + dfield +
         "  \n";
}

std::string priv_key_rewrite(const std::string& id, const std::string& holder,
                             const std::string& domain, const std::string& dfield) {
  return "id: " + id + "  Name: " + holder + " DomainName: " + domain + "\nd: " + dfield +
         "  \n \n";
}

std::string priv_key_recode(const std::string& id, const std::string& holder,
                            const std::string& domain, const std::string& dfield) {
  return " id: " + id + " Name: " + holder + " DomainName: " + domain + " d: " + dfield + " \n";
}

std::string pub_name_record(const std::string& id, const std::string& holder) {
  return "id: " + id + "  Name: " + holder + "  \n";
}

std::string pub_key_record(const std::string& id, const std::string& holder,
                           const std::string& domain, const std::string& ax,
                           const std::string& ay) {
  return "id: " + id + "  Name: " + holder + " DomName: " + domain + "\nAx: " + ax +
         " \n Ay: " + ay + " \n \n";
}

// ---- reading ----------------------------------------------------------------

namespace {

// Rows follow the order of record_form, and kCounts holds the used length of each row. The unused
// slots are null pointers, which value_keyword never returns because it checks the count first.
const char* const kKeywords[3][5] = {
    {"id:", "Name:"},
    {"id:", "Name:", "DomainName:", "d:"},
    {"id:", "Name:", "DomName:", "Ax:", "Ay:"},
};
const size_t kCounts[3] = {2, 4, 5};

}  // namespace

size_t value_count(record_form form) { return kCounts[static_cast<int>(form)]; }

const char* value_keyword(record_form form, size_t i) {
  return i < value_count(form) ? kKeywords[static_cast<int>(form)][i] : "";
}

store_record::~store_record() {
  for (std::string& v : value) ward::wipe(v);
}

bool record_reader::value(size_t i, std::string& out) {
  if (i >= value_count(w_.form)) return false;
  return sc_.field(value_keyword(w_.form, i), w_.width[i], w_.rule, out);
}

// A result below the form's count means failure and is the index of the missing value; earlier
// values stay filled in.
size_t record_reader::values(store_record& rec, size_t from) {
  const size_t n = value_count(w_.form);
  for (size_t i = from; i < n; ++i)
    if (!value(i, rec.value[i])) return i;
  return n;
}

record_reader::id_result record_reader::next_id(std::string& id) {
  for (;;) {
    sc_.ws();
    if (sc_.at_end()) return id_result::none;
    // The match is tried at each byte position, so "id:" inside damaged text also counts as a
    // record start.
    if (!sc_.lit("id:")) {
      sc_.step();
      continue;
    }
    return sc_.token(w_.width[0], w_.rule, id) ? id_result::found : id_result::bad;
  }
}

bool record_reader::find(const std::string& id) {
  std::string got, ignored;
  for (;;) {
    const id_result r = next_id(got);
    if (r == id_result::none) break;
    if (r == id_result::bad) {
      sc_.step();
      continue;
    }
    if (got == id) {
      ward::wipe(ignored);
      return true;
    }
    // Results are ignored on purpose: if a value is missing, next_id simply searches on from
    // there. For privkey records, ignored receives other holders' d fields, hence the wipe on both
    // exits.
    for (size_t i = 1; i < value_count(w_.form); ++i) value(i, ignored);
  }
  ward::wipe(ignored);
  return false;
}

bool record_reader::at_end() {
  sc_.ws();
  return sc_.at_end();
}

// ---- the d field --------------------------------------------------------------

namespace {

const wxString kStoreAlgo = wxT("Nzjab_6_2");

// The cipher length a reader restores from a field of n hex digits holding a
// number of u significant bytes.
uint32_t cipher_length(size_t digits, uint32_t u) {
  const uint32_t L = static_cast<uint32_t>((digits + 1) / 2);
  if (L > u && L >= 14 && L % 2 == 0) return L;
  return u;
}

// The reading every older reader does: significant length only.
bool read_d_field_significant(const std::string& field, const longnumber& key, longnumber& d) {
  if (!d.from_hex(std::wstring(field.begin(), field.end()))) return false;
  d.recount_always();
  return d.lonu_decipher(key, kStoreAlgo) == 1;
}

}  // namespace

bool make_d_field(const longnumber& d, const longnumber& key, std::string& field) {
  field.clear();
  longnumber c;
  c.lock_memory();
  c.copy_plain(d);
  c.recount_always();
  if (c.lonu_encipher(key, kStoreAlgo) != 1) {
    c.wipe();
    return false;
  }
  // lonu_encipher leaves exactly the S cipher bytes in use, top zeros included.
  const uint32_t S = c.used;
  static const char digits[] = "0123456789abcdef";
  // Works from the highest byte down, two digits per byte, so S = 200 just fits the 400 digit
  // limit.
  field.reserve(2 * S);
  for (uint32_t i = S; i-- > 0;) {
    field.push_back(digits[c.data[i] >> 4]);
    field.push_back(digits[c.data[i] & 15]);
  }
  c.wipe();
  if (field.size() > max_d_digits) {
    field.clear();
    return false;
  }
  longnumber back, old_back;
  back.lock_memory();
  old_back.lock_memory();
  // When the top cipher byte is zero, the two readers decipher different lengths, and the field is
  // refused unless both still give d.
  const bool ok = read_d_field(field, key, back) && equal_value(back, d) &&
                  read_d_field_significant(field, key, old_back) && equal_value(old_back, d);
  back.wipe();
  old_back.wipe();
  if (!ok) field.clear();
  return ok;
}

// d is overwritten even when the result is false, so use it only after success.
bool read_d_field(const std::string& field, const longnumber& key, longnumber& d) {
  if (!d.from_hex(std::wstring(field.begin(), field.end()))) return false;
  size_t hex = 0;
  for (char c : field) hex += std::isxdigit(static_cast<unsigned char>(c)) ? 1 : 0;
  const uint32_t u = d.recount_always();
  const uint32_t L = cipher_length(hex, u);
  if (L > u) {
    // Restore the top zero bytes the field kept: the cipher is L bytes long.
    d.resize(L + 2, 0);
    // Everything above the significant bytes is cleared, including the two spare bytes beyond L,
    // before used is raised to take the zeros in as cipher bytes.
    std::memset(d.data + u, 0, L + 2 - u);
    d.used = L;
    d.counted = 0;
  }
  const bool ok = d.lonu_decipher(key, kStoreAlgo) == 1;
  d.recount_always();
  return ok;
}

}  // namespace ward::keys
