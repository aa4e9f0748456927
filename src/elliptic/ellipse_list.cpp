// The domain list and its file ellipse_list.els (layout in docs/formats.md).
#include <cctype>
#include <cstdio>

#include "common/files.h"
#include "common/messages.h"
#include "common/text_scan.h"
#include "elliptic/elliptic.h"
#include "elliptic/elliptic_internal.h"

namespace ward::ell_detail {

// Keeps curve domains in a caller-controlled order as heap objects the list owns, and turns them
// into text and back. Adding stores a prepared copy, so the caller's object stays its own. Writing
// checks every entry before it opens the file; reading takes one record at a time through token
// scan, hex parsing, refusal test and add, and keeps what was added before an error. The hex
// parser demands at least one hex digit, so a value without any is an error and not zero.
bool parse_hex(longnumber& v, const std::string& text) {
  bool any = false;
  for (char c : text) any = any || std::isxdigit((unsigned char)c);
  if (!any) return false;
  return v.from_hex(std::wstring(text.begin(), text.end()));
}

}  // namespace ward::ell_detail

using namespace ward::ell_detail;

ellipse_list::ellipse_list() = default;

ellipse_list::~ellipse_list() { clear(); }

bool ellipse_list::contains(const wxString& dname) const {
  for (const ell_domain* d : items_) {
    if (d->name == dname) return true;
  }
  return false;
}

int ellipse_list::get_by_name(ell_domain& out, const wxString& dname) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i]->name == dname) {
      out.assign(*items_[i]);
      return (int)i;
    }
  }
  return -1;
}

int ellipse_list::add(const ell_domain* d, int verbose) {
  if (!d) return -1;
  if (contains(d->name)) {
    if (verbose) {
      show_message(tr("domain named : ") + "\"" + d->name + "\"" +
                       tr(" \nis already in domain list.\nnot imported."),
                   3);
    }
    // A duplicate returns the same kind of value as a success; only comparing with the size before
    // the call tells them apart.
    return size();
  }
  ell_domain* copy = new (std::nothrow) ell_domain(*d);
  if (!copy) {
    info_box(tr(
        "Error reallocating root pointer in ellipse list!\nFatal!! \nPlease exit program!"));
    return -1;
  }
  copy->prepare();
  items_.push_back(copy);
  return size();
}

int ellipse_list::remove_at(int i) {
  if (i < 0 || i >= size()) return -1;
  // References obtained from at() for this entry end here, and later entries move down by one
  // index.
  delete items_[(size_t)i];
  items_.erase(items_.begin() + i);
  return i;
}

// The entries before i move up by one: index 2 of A, B, C gives C, A, B. The return value is the
// old index, not the new one.
int ellipse_list::move_to_front(int i) {
  if (i < 0 || i >= size()) return -1;
  ell_domain* d = items_[(size_t)i];
  items_.erase(items_.begin() + i);
  items_.insert(items_.begin(), d);
  return i;
}

// The entries after i move down by one: index 0 of A, B, C gives B, C, A, and 0 is returned.
int ellipse_list::move_to_back(int i) {
  if (i < 0 || i >= size()) return -1;
  ell_domain* d = items_[(size_t)i];
  items_.erase(items_.begin() + i);
  items_.push_back(d);
  return i;
}

int ellipse_list::swap(int i, int j) {
  if (i < 0 || i >= size() || j < 0 || j >= size()) return -1;
  std::swap(items_[(size_t)i], items_[(size_t)j]);
  return j;
}

void ellipse_list::clear() {
  for (ell_domain* d : items_) delete d;
  items_.clear();
}

namespace {

// The reader's width for the name and for each number of a record.
constexpr size_t record_width = 498;

// A name the list reader reads back as written: one token of at most the
// width (blanks and control characters would end or split it).
bool list_token(const std::string& s) {
  if (s.empty() || s.size() > record_width) return false;
  // The bytes are taken as unsigned, so UTF-8 bytes from 0x80 up do not turn negative and fail the
  // blank test.
  for (unsigned char c : s)
    if (c <= ' ' || c == 0x7f) return false;
  return true;
}

}  // namespace

// The labels and their order must match the keys in read_file, and the blanks around each value
// separate the tokens. An empty list still gets its end mark.
std::string domain_list_text(const std::vector<const ell_domain*>& domains) {
  std::string text = " \n";
  for (const ell_domain* d : domains) {
    text += "ID: " + std::string(d->name.utf8_str()) + " \n";
    text += "MODUL: " + hex_of(d->p) + " \n";
    text += "coeff_A: " + hex_of(d->a) + " \n";
    text += "coeff_B: " + hex_of(d->b) + " \n";
    text += "q_MODUL: " + hex_of(d->q) + " \n";
    text += "X0: " + hex_of(d->g.x) + " \n";
    text += "Y0: " + hex_of(d->g.y) + " \n \n";
  }
  return text + " END ";
}

int ellipse_list::write_file(const wxString& path) const {
  for (const ell_domain* d : items_) {
    const wxScopedCharBuffer u = d->name.utf8_str();
    // Taking the length from the buffer keeps a zero byte inside the name, so that list_token sees
    // and refuses it.
    const std::string name(u.data(), u.length());
    const longnumber* numbers[6] = {&d->p, &d->a, &d->b, &d->q, &d->g.x, &d->g.y};
    bool fits = list_token(name) && readable_domain_name(name);
    // The reader splits longer tokens, so a number over the width would come back in pieces. 498
    // hex digits hold 1992 bits; a 2048-bit modulus needs 512 and is refused.
    for (const longnumber* n : numbers) fits = fits && hex_of(*n).size() <= record_width;
    if (!fits) {
      show_message(tr("domain list not written:\nthe domain \"") + d->name +
                       tr("\"\nwould not read back (name or numbers too long)"),
                   5);
      // One unfit entry stops the whole write before the file is opened.
      return 0;
    }
  }
  const std::string text =
      domain_list_text(std::vector<const ell_domain*>(items_.begin(), items_.end()));
  ward::atomic_file f(path);
  // The commit is reached only after the open and the write have both succeeded.
  if (!f.ok() || !f.write(text) || !f.commit()) {
    info_box(tr("could not open domain-list file for writing"));
    return 0;
  }
  return 1;
}

int ellipse_list::read_file(const wxString& path, int verbose) {
  std::string text;
  if (ward::file_size(path) > static_cast<long long>(max_domain_list_bytes)) {
    show_message(tr("domain-list file too large\n(over 1 MiB): not read"), 4);
    return 0;
  }
  // The limit is passed again because the file may have grown since its size was taken.
  if (!ward::read_file(path, text, max_domain_list_bytes)) {
    info_box(tr("could not open domain-list file"));
    return 0;
  }
  ward::text_scan sc(text);
  int last = 0;
  // Tokens up to the next "ID:" (true) or the end mark (false, reported).
  // An empty list (" END " only) ends at the first scan.
  auto next_record = [&]() {
    std::string tok;
    // Other tokens between records are skipped. Without an end mark the box appears, but the
    // records already added stay.
    while (sc.token(498, ward::overlong::split, tok)) {
      if (tok == "ID:") return true;
      if (tok == "END") {
        show_message(tr("ellipse list file read properly"), 1);
        return false;
      }
    }
    info_box(tr("ellipse list file read but no end statement found ?!"));
    return false;
  };
  static const char* const keys[6] = {"MODUL:", "coeff_A:", "coeff_B:", "q_MODUL:", "X0:", "Y0:"};
  int records = 0;
  while (next_record()) {
    // Refused and duplicate records count too: the 257th "ID:" ends the reading, whatever was
    // added before.
    if (++records > max_domain_list_records) {
      show_message(tr("the domain list holds over 256 domains:\nthe rest is not read"), 4);
      return last;
    }
    ell_domain d;
    std::string name, val[6];
    bool ok = sc.token(record_width, ward::overlong::split, name);
    // The first failure clears ok, so no later field is read or parsed.
    for (int k = 0; ok && k < 6; ++k)
      ok = sc.field(keys[k], record_width, ward::overlong::split, val[k]);
    longnumber* dst[6] = {&d.p, &d.a, &d.b, &d.q, &d.g.x, &d.g.y};
    for (int k = 0; ok && k < 6; ++k) ok = parse_hex(*dst[k], val[k]);
    // A broken record ends the reading, while a refused one below is merely skipped, since its
    // fields were all read and the scan stands at its end.
    if (!ok) {
      show_message(tr("error reading ellipse list file.\naborting"), 4);
      return last;
    }
    d.name = wxString::FromUTF8(name.data(), name.size());
    d.g.neutral = 0;
    // A refused domain is left out; the records after it are read.
    if (const char* why = domain_refusal(d, name)) {
      // FromUTF8 gives an empty string for invalid UTF-8, hence the substitute text; the refusal
      // test gets the raw bytes instead.
      const wxString shown = d.name.empty() ? wxString(tr("(no readable name)")) : d.name;
      show_message(tr("domain \"") + shown + tr("\" not taken from the list:\n") + tr(why), 4);
      continue;
    }
    d.prepare();
    // Holds the list size, not a count of records read: three records added to a list of two, the
    // second refused, return 4.
    last = add(d, verbose);
  }
  return last;
}
