// Reading and writing settings.txt.
#include "app/settings.h"

#include <cctype>
#include <string>

#include "common/files.h"
#include "common/messages.h"
#include "common/text_scan.h"
#include "session/process_state.h"

namespace ward::settings {

// settings.txt holds these texts while the program holds their positions. Changing a text makes
// files with the former one read back as cipher_fallback, and a new order must match the dialog's
// list.
const char* const cipher_texts[cipher_count] = {"aes",      "threefish", "vlight_x",
                                                "V_cnt_lb", "V_cnt_lc",  "V_cnt_ld",
                                                "Vorta_l",  "Vorta_lc",  "chimera"};
const char* const hash_texts[hash_count] = {"sha512",  "JH",      "skein",
                                            "Vorta_b", "Vorta_c", "Vorta_d"};

namespace {

constexpr size_t max_value = 400;
const char* const keywords[] = {"docpath:", "cryptpath:", "pubkey:",
                                "privkey:", "def_cip:",   "def_hash:"};

bool is_keyword(const std::string& s) {
  for (const char* k : keywords)
    if (s == k) return true;
  return false;
}

// Keeps the lookup inside the table: an unset index such as -1 gives the text at fallback, so a
// known name is written either way. The fallback itself is not range-checked.
const char* text_at(const char* const* texts, int count, int32_t index, int32_t fallback) {
  return index >= 0 && index < count ? texts[index] : texts[fallback];
}

int position_of(const char* const* texts, int count, const std::string& value) {
  for (int i = 0; i < count; ++i)
    if (value == texts[i]) return i;
  return -1;
}

}  // namespace

// Bytes of the UTF-8 form that a %s scan would split or mistake are written
// as %XX; a value that equals "empty" or a keyword gets its last byte
// written so, so that it reads back as itself.
std::string encode_value(const wxString& value, bool& kept) {
  kept = true;
  if (value.empty()) return "empty";
  const wxScopedCharBuffer u = value.utf8_str();
  const std::string raw(u.data(), u.length());
  if (raw.empty()) {  // not encodable as UTF-8
    kept = false;
    return "empty";
  }
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : raw) {
    // The percent sign must be escaped too, or a folder really named a%20b would read back with a
    // blank. For example "my dir" becomes my%20dir, and ü, two bytes in UTF-8, becomes %C3%BC.
    if (c <= 0x20 || c == '%' || c >= 0x7f) {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  // The word empty becomes empt%79 and pubkey: becomes pubkey%3A. These words hold nothing the
  // loop escapes, so the last character of out is the plain byte itself.
  if (out == "empty" || is_keyword(out)) {
    const unsigned char last = static_cast<unsigned char>(out.back());
    out.pop_back();
    out += '%';
    out += digits[last >> 4];
    out += digits[last & 15];
  }
  // The limit applies to the escaped length, where one byte can take three characters: 133 blanks
  // make 399 and fit, 134 make 402 and are dropped. Cutting the text instead would store a
  // different path.
  if (out.size() > max_value) {
    kept = false;
    return "empty";
  }
  return out;
}

// "%XX" (two hex digits) back to its byte; other text as it stands.  Text
// that is not UTF-8 (a file written in another locale) is taken in the
// locale's encoding.
wxString decode_value(const std::string& token) {
  // Compared before unescaping, so empt%79 gets past this test and comes out as the word empty.
  if (token == "empty") return wxString();
  std::string raw;
  for (size_t i = 0; i < token.size(); ++i) {
    // A percent sign without two hex digits after it stays as text, so 50% is kept. The digit test
    // also keeps stoi from throwing.
    if (token[i] == '%' && i + 2 < token.size() &&
        std::isxdigit(static_cast<unsigned char>(token[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(token[i + 2]))) {
      raw += static_cast<char>(std::stoi(token.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      raw += token[i];
    }
  }
  wxString v = wxString::FromUTF8(raw.data(), raw.size());
  if (v.empty() && !raw.empty()) v = wxString(raw.data(), wxConvLocal, raw.size());
  return v;
}

std::string settings_bytes(const values& v, wxString* dropped) {
  // The order here must be the order in which read_settings asks for the entries, since the reader
  // goes through the text from front to back. The newline that starts each later lead makes the
  // empty line between entries.
  const struct {
    const char* lead;
    const wxString* value;
    const char* name;
  } strings[] = {{" docpath: ", &v.docpath, "Directory for Signing"},
                 {"\n cryptpath: ", &v.cryptpath, "Directory for En/Deciphering"},
                 {"\n pubkey: ", &v.pubkey, "default public key"},
                 {"\n privkey: ", &v.privkey, "default private key"}};
  std::string out;
  for (const auto& s : strings) {
    bool kept = true;
    out += s.lead;
    out += encode_value(*s.value, kept);
    out += " \n";
    if (!kept && dropped) *dropped += tr(s.name) + wxT("\n");
  }
  out += "\n def_cip: ";
  out += text_at(cipher_texts, cipher_count, v.def_cip, cipher_fallback);
  out += " \n\n def_hash: ";
  out += text_at(hash_texts, hash_count, v.def_hash, hash_write_fallback);
  out += " \n";
  return out;
}

bool write_settings(const wxString& path, const values& v) {
  wxString dropped;
  const std::string bytes = settings_bytes(v, &dropped);
  if (!dropped.empty())
    show_message(tr("These settings could not be kept\n(too long or not encodable):\n") + dropped,
                 5);
  ward::atomic_file f(path);
  // The chain stops at the first failing step, so commit is reached only after a complete write.
  // Dropped values were reported above and do not make the call return false.
  if (!f.ok() || !f.write(bytes) || !f.commit()) {
    info_box(tr("Could not write settings.txt!\nThe settings of this session are lost."));
    return false;
  }
  return true;
}

namespace {

// " keyword %400s": true with one value.  A value that is a keyword is a
// missing value: the reader goes back onto that keyword, and missing is set.
bool scan_entry(text_scan& sc, const char* keyword, std::string& value, bool& missing) {
  std::string token;
  missing = false;
  sc.ws();
  if (!sc.lit(keyword) || !sc.token(max_value, overlong::split, token)) return false;
  value = token.c_str();
  if (is_keyword(value)) {
    // With no value after docpath: the token read is cryptpath:, and stepping back over its length
    // lets the next call find its own keyword there.
    sc.seek(sc.pos() - value.size());
    missing = true;
    value.clear();
  }
  return true;
}

// A string entry: the value, or the message when it is unreadable.
void read_string(text_scan& sc, const char* keyword, wxString& target, const char* failure) {
  std::string value;
  bool missing = false;
  // A missing value clears the target, while an unreadable entry leaves what the caller had; both
  // show the same message.
  if (!scan_entry(sc, keyword, value, missing) || missing) {
    if (missing) target.clear();
    show_message(tr(failure), 1);
    return;
  }
  target = decode_value(value);
}

void read_index(text_scan& sc, const char* keyword, const char* const* texts, int count,
                int32_t& target, int32_t fallback, const char* unknown, const char* failure) {
  std::string value;
  bool missing = false;
  // Unlike in read_string, a missing value keeps the target here; only a text that is not in the
  // table brings in the fallback.
  if (!scan_entry(sc, keyword, value, missing) || missing) {
    show_message(tr(failure), 1);
    return;
  }
  const int pos = position_of(texts, count, value);
  if (pos >= 0) {
    target = pos;
  } else {
    show_message(tr(unknown), 3);
    target = fallback;
  }
}

}  // namespace

void read_settings(const wxString& path, values& v) {
  if (!ward::file_exists(path)) return;
  std::string text;
  if (!ward::read_file(path, text, max_settings_bytes)) return;
  // All entries share this one scanner, so they must be read in file order. A failed entry shows
  // its message and the later ones are still tried, so v can end up partly updated.
  text_scan f(text);

  std::string value;
  bool missing = false;
  if (scan_entry(f, "docpath:", value, missing)) {
    if (missing) {
      v.docpath.clear();
      show_message(tr("docpath info missing"), 1);
    } else if (value == "empty") {
      v.docpath.clear();
      show_message(tr("docpath still empty"), 1);
    } else {
      v.docpath = decode_value(value);
    }
  } else {
    show_message(tr("Could not read docpath parameter!"), 2);
  }
  read_string(f, "cryptpath:", v.cryptpath, "cryptpath still empty!");
  read_string(f, "pubkey:", v.pubkey, "default public key still empty!");
  read_string(f, "privkey:", v.privkey, "default private key still empty!");
  read_index(f, "def_cip:", cipher_texts, cipher_count, v.def_cip, cipher_fallback,
             "Warning, could not assign default cipher.", "default cipher still undetermined!");
  read_index(f, "def_hash:", hash_texts, hash_count, v.def_hash, hash_read_fallback,
             "Warning, could not assign default hash.", "default hash still undetermined!");
}

}  // namespace ward::settings

namespace ward::settings {

namespace {
wxString settings_path() { return secrets_dir + wxT("/settings.txt"); }
}  // namespace

void load_process_settings() {
  // Starting from the current globals lets entries that cannot be read keep their session values.
  // The initialisers follow the member order of values; swapping two strings would still compile.
  values v{docpath, cryptpath, default_pubkey_name, default_privkey_name, def_cip_index,
           def_hash_index};
  read_settings(settings_path(), v);
  docpath = v.docpath;
  cryptpath = v.cryptpath;
  default_pubkey_name = v.pubkey;
  default_privkey_name = v.privkey;
  def_cip_index = v.def_cip;
  def_hash_index = v.def_hash;
}

bool save_process_settings() {
  const values v{docpath, cryptpath, default_pubkey_name, default_privkey_name, def_cip_index,
                 def_hash_index};
  return write_settings(settings_path(), v);
}

}  // namespace ward::settings
