/*
 * Turns gpg's colon-separated listings into tables of parallel arrays, one row per key, and keeps
 * the global tables and selections in step. A read runs gpg through list_raw, which drops the
 * status lines, then parses into a fresh table that replaces the old one. Reading the private keys
 * also sets gpg_signing_key_id from the selected row. A failed listing leaves table, selection and
 * signing ID as they were, while a successful one may shift rows, so a row number kept from before
 * may then mean another key.
 */
#include "gnupg/gpg_keys.h"

#include <string>


#include "common/messages.h"
#include "gnupg/gpg_process.h"
#include "gnupg/gpg_program.h"
#include "gnupg/gpg_run.h"

gpg_key_table gpg_seckeys;
gpg_key_table gpg_pubkeys;
int gpg_sec_selected = 0;
wxString gpg_signing_key_id;
int gpg_pub_selected = 0;

void gpg_key_table::clear() {
  lines.Empty();
  ids.Empty();
  fprs.Empty();
  uids.Empty();
  algos.Empty();
  lengths.Empty();
}

namespace ward::gnupg {

namespace {

// Stands in for a fingerprint or user ID that gpg did not list, so that the arrays keep the same
// length. Code that needs a real fingerprint has to test for it.
const wxString kEmpty = wxT("empty");

// At most this many of gpg's error lines go into the failure message.
constexpr std::size_t kErrorLinesShown = 10;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The key a row holds: its fingerprint, or its key ID when none was listed.
wxString key_of(const gpg_key_table& t, int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= t.size()) return wxString();
  return t.fprs[row] != kEmpty ? t.fprs[row] : t.ids[row];
}

int row_of(const gpg_key_table& t, const wxString& key) {
  if (key.empty()) return -1;
  for (std::size_t i = 0; i < t.size(); ++i)
    if (key_of(t, static_cast<int>(i)) == key) return static_cast<int>(i);
  return -1;
}

bool list_raw(const char* which, const wxString& heading, wxArrayString& lines) {
  gpg_command c = gpg_cmd();
  if (!c.empty()) c.opts({which, "--with-colons", "--fingerprint", "--fixed-list-mode"});
  wxArrayString out, err;
  gpg_run_report r;
  gpg_run(c, wxArrayString(), out, err, wxString(), &r);
  // Emptied before the verdict, so that a failed run leaves no lines of an earlier listing with
  // the caller.
  lines.Empty();
  if (!r.ok()) {
    // A listing cut short would show a part of the keys as all of them.
    wxString text = heading;
    const wxString why = run_failure_text(r);
    if (!why.empty()) text += why + wxT("\n");
    for (std::size_t i = 0; i < err.size() && i < kErrorLinesShown; ++i) text += wxT("\n") + err[i];
    show_message(text, 20);
    return false;
  }
  for (const wxString& l : out)
    if (!l.StartsWith(wxT("[GNUPG:]"))) lines.Add(l);
  return true;
}

// Reads one table; the selection follows its key into the new table.
int read_table(bool secret, gpg_key_table& table, int& selected) {
  wxArrayString raw;
  const bool listed = secret ? gpg_list_secret_raw(raw) : gpg_list_public_raw(raw);
  if (!listed) {
    info_box(secret ? tr("Error in get privkeylist") : tr("Error in get pubkeylist"));
    return -1;
  }
  // Taken before the table is replaced, because selected is a row of the old one. If the chosen
  // key was in row 2 and a new key now stands above it, the selection becomes 3; if the key is
  // gone, it becomes 0.
  const wxString chosen = key_of(table, selected);
  gpg_key_table fresh;
  bool truncated = false;
  parse_key_listing(raw, secret ? wxT("sec") : wxT("pub"), secret ? seckey_limit : pubkey_limit,
                    fresh, truncated);
  if (truncated)
    info_box(secret ? tr("More than 100 privet keys!?!\nAre you nuts?\ntruncating.")
                    : tr("More than 500 public keys!?!\nAre you nuts?\ntruncating."));
  table = fresh;
  const int row = row_of(table, chosen);
  // Row 0 is also the result for an empty table, so the count must be checked before the selection
  // is used as an index.
  selected = row < 0 ? 0 : row;
  return static_cast<int>(table.size());
}

}  // namespace

colon_record::colon_record(const wxString& line) {
  wxString field;
  for (wxString::const_iterator it = line.begin(); it != line.end(); ++it) {
    if (*it == wxT(':')) {
      fields_.push_back(field);
      field.clear();
    } else {
      field += *it;
    }
  }
  // The last field has no colon after it and is added here. "pub:u:2048" gives three fields, "a:"
  // gives two with the second empty, and an empty line gives one empty field.
  fields_.push_back(field);
}

// Fields count from 1, as in gpg's own description of the format. A field past the end reads as
// empty, so short records need no check by the caller; the static string keeps the returned
// reference valid.
const wxString& colon_record::field(std::size_t n) const {
  static const wxString none;
  return n >= 1 && n <= fields_.size() ? fields_[n - 1] : none;
}

wxString algorithm_name(const wxString& number) {
  // Every public-key algorithm gpg 2.2 lists (RFC 4880, RFC 6637 and the
  // EdDSA draft).
  static const struct {
    const char* number;
    const char* name;
  } kNames[] = {{"1", "RSA"},   {"2", "RSA-E"}, {"3", "RSA-S"},
                {"16", "elGamal(no sig)"}, {"17", "DSA"}, {"18", "ECDH"},
                {"19", "ECDSA"}, {"20", "elGamal"},   {"22", "EdDSA"}};
  for (const auto& n : kNames)
    if (number == n.number) return tr(n.name);
  return number;
}

wxString unescape_field(const wxString& field) {
  std::string bytes;
  const wxScopedCharBuffer utf8 = field.utf8_str();
  const char* p = utf8.data();
  const std::size_t n = utf8.length();
  for (std::size_t i = 0; i < n; ++i) {
    // All four characters of an escape must fit. "\x3a" gives 3 * 16 + 10 = 58, the colon that gpg
    // cannot write plainly inside a field, so fields are split first and unescaped afterwards.
    // "\x0a" gives 10 and stays as written.
    if (p[i] == '\\' && i + 3 < n && p[i + 1] == 'x') {
      const int hi = hex_value(p[i + 2]), lo = hex_value(p[i + 3]);
      const int b = hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
      if (b >= 0x20 && b != 0x7f) {  // control characters stay escaped
        bytes += static_cast<char>(b);
        i += 3;
        continue;
      }
    }
    bytes += p[i];
  }
  return decode_line(bytes);
}

void parse_key_listing(const wxArrayString& lines, const wxString& key_type, std::size_t limit,
                       gpg_key_table& out, bool& truncated) {
  out.clear();
  truncated = false;
  bool want_fpr = false, want_uid = false;  // of the key in the last row
  for (const wxString& line : lines) {
    const colon_record rec(line);
    const wxString& type = rec.field(1);
    if (type == key_type) {
      // Reset even when the record is skipped below; otherwise the fingerprint and user ID that
      // follow it would go to the row before.
      want_fpr = want_uid = false;
      if (rec.field(5).empty()) continue;  // no key ID: not a key we can name
      // Tested before a row is added, so exactly limit keys are not a truncation: with a limit of
      // 100, it is the 101st key that sets the flag.
      if (out.size() >= limit) {
        truncated = true;
        break;
      }
      out.lengths.Add(rec.field(3));
      out.algos.Add(algorithm_name(rec.field(4)));
      out.ids.Add(rec.field(5));
      out.fprs.Add(kEmpty);
      out.uids.Add(kEmpty);
      want_fpr = want_uid = true;
    } else if (type == wxT("fpr")) {
      // The first fingerprint after the key record is the key's own.
      if (want_fpr && !rec.field(10).empty()) out.fprs.Last() = rec.field(10);
      want_fpr = false;
    } else if (type == wxT("uid")) {
      if (want_uid && !rec.field(10).empty()) out.uids.Last() = unescape_field(rec.field(10));
      want_uid = false;
    } else if (type == wxT("sub") || type == wxT("ssb")) {
      want_fpr = false;  // what follows is the subkey's
    }
  }
  // Built last, as the user ID comes in a later record than the key. ID "0123456789ABCDEF" with a
  // 2048-bit RSA key and user ID "Test" gives "89ABCDEF   RSA 2048   Test".
  for (std::size_t i = 0; i < out.size(); ++i)
    out.lines.Add(out.ids[i].Right(8) + wxT("   ") + out.algos[i] + wxT(" ") + out.lengths[i] +
                  wxT("   ") + out.uids[i]);
}

// The row is stored even when it lies outside the table, but the signing ID then keeps its value.
void select_seckey(int row) {
  gpg_sec_selected = row;
  if (row >= 0 && static_cast<std::size_t>(row) < gpg_seckeys.size())
    gpg_signing_key_id = gpg_seckeys.ids[row];
}

void select_pubkey(int row) { gpg_pub_selected = row; }

}  // namespace ward::gnupg

bool gpg_list_secret_raw(wxArrayString& lines) {
  return ward::gnupg::list_raw("-K", tr("Error: \ncould not get private Keylist!\n\n"), lines);
}

bool gpg_list_public_raw(wxArrayString& lines) {
  return ward::gnupg::list_raw("-k", tr("Error: \ncould not get public Keylist!\n\n"), lines);
}

int read_gpg_seckeys() {
  const int n = ward::gnupg::read_table(true, gpg_seckeys, gpg_sec_selected);
  if (n < 0) return n;
  // With no keys left the signing ID is cleared, and the test keeps row 0 of an empty table from
  // being read.
  gpg_signing_key_id = n > 0 ? gpg_seckeys.ids[gpg_sec_selected] : wxString();
  return n;
}

int read_gpg_pubkeys() { return ward::gnupg::read_table(false, gpg_pubkeys, gpg_pub_selected); }
