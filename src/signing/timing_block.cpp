/*
 * Builds the text that describes a time stamp, hashes it together with the document, and parses
 * such text back into fields. The text is made of words separated by white space, so the writer
 * turns blanks inside most fields into underscores and the reader can take one word per field.
 * Digests are made separately for the document and the timing file, then joined and mixed into
 * one. The star line opens and closes the block, and the reader counts on its exact shape.
 */
#include "signing/timing_block.h"

#include <wx/filename.h>

#include "bytmix/bytmix.h"
#include "common/messages.h"
#include "common/text_scan.h"
#include "hashes/jh.h"
#include "hashes/lonu_hash.h"
#include "hashes/sha2_file.h"
#include "hashes/skein.h"
#include "longnumber/longnumber.h"

namespace ward::stamp {

// Its leading line feed ends whatever text stands before it. The line consists of two words, a
// single star and a run of stars, which read_timing_block skips by reading two words.
const char* const star_line = "\n* ************************************************ ";

wxString first_line(const wxString& text) { return text.BeforeFirst(wxT('\n')); }

wxString no_blanks(const wxString& text) {
  wxString t = text;
  t.Replace(wxT(" "), wxT("_"));
  return t;
}

// Drops the folder and keeps the name as one word: "/tmp/my file.tar.gz" splits into "my file.tar"
// and "gz" and gives "my_file.tar.gz". has_ext keeps the dot of a name that ends in one.
wxString stamp_file_part(const wxString& path) {
  wxString name, ext;
  bool has_ext = false;
  wxFileName::SplitPath(path, nullptr, nullptr, &name, &ext, &has_ext, wxPATH_UNIX);
  wxString part = no_blanks(name);
  if (has_ext) part << wxT(".") << ext;
  return part;
}

namespace {
wxString local_time_text(std::time_t when, const char* format) {
  std::tm parts{};
  localtime_r(&when, &parts);
  char buf[64];
  // strftime returns 0 when the text does not fit, which would give an empty string; the two
  // formats in use need 10 and 8 characters.
  size_t n = std::strftime(buf, sizeof buf, format, &parts);
  return wxString::FromUTF8(buf, n);
}
}  // namespace

wxString date_time_text(std::time_t when) {
  return local_time_text(when, "%Y-%m-%d") + wxT(" ") + local_time_text(when, "%H:%M:%S");
}

// Order and labels must match read_timing_block, which looks for "for", "at:", "by", "using_key:"
// and "Comment:" in this sequence. Only the first line of each field is used, so a pasted line
// feed cannot add lines to the block.
wxString timing_text(const timing_fields& f, std::time_t when) {
  wxString comment = first_line(f.comment);
  comment.Replace(wxT(" "), wxT("_"));
  comment.Replace(wxT("\n"), wxT("_"));
  wxString t;
  t << wxT("Timestamping ") << stamp_file_part(first_line(f.path)) << wxT(" for ")
    << no_blanks(first_line(f.client)) << wxT("\nat: ") << date_time_text(when) << wxT(" ")
    << no_blanks(first_line(f.zone)) << wxT(" \nby ") << no_blanks(first_line(f.stamper))
    << wxT(" using_key: ") << first_line(f.key_id) << wxT("\nComment: ") << comment;
  return t;
}

std::string timing_block(const wxString& timing_field_text) {
  // The field re-read line by line: the first line, then "\n" + each further
  // line; a trailing line feed therefore closes an empty last line.
  const wxScopedCharBuffer middle = timing_field_text.utf8_str();
  std::string block = star_line;
  block += "\n\n";
  block.append(middle.data(), middle.length());
  block += star_line;
  block += "\n";
  return block;
}

// ---------------------------------------------------------------------------

namespace {
// Has an entry for Vorta_lx that the signing dialog's table lacks, so indexes of the two tables
// are not interchangeable.
const hash_choice kChoices[hash_choice_count] = {
    {"sha256(256 bit)", "sha2"},
    {"sha512(512 bit)", "sha4"},
    {"JH (SHA3 Fin. 512 bit)", "JH"},
    {"skein(SHA3 Fin. 1024bit)", "skein"},
    {"Vorta_lx(4096 bit)", "Vorta_lx"},
    {"Vorta_lx3(4096 bit)", "Vorta_lx3"},
    {"Vorta_c(4096 bit, 3 path)", "Vorta_c"},
    {"Vorta_d(4096 bit, 4 path)", "Vorta_d"},
    {"Vorta_b(4096 bit, 2 path)", "Vorta_b"},
};
}  // namespace

// No range check: the index must lie between 0 and hash_choice_count - 1. hash_id_of_choice
// accepts any index.
const hash_choice& hash_choice_at(int index) { return kChoices[index]; }

wxString hash_id_of_choice(int index) {
  if (index < 0 || index >= hash_choice_count) return wxT("Vorta_c");
  return wxString::FromUTF8(kChoices[index].id);
}

int choice_from_hash_setting(int def_hash_index) {
  // Setting 3 gives entry 8, Vorta_b. A setting outside 0 to 5 gives -1, which hash_id_of_choice
  // would turn into Vorta_c.
  static const int map[] = {1, 2, 3, 8, 6, 7};
  if (def_hash_index < 0 || def_hash_index > 5) return -1;
  return map[def_hash_index];
}

namespace {
// One digest; timing: the second file (family hashes hashed quietly there).
bool one_digest(const wxString& id, const wxString& file, bool timing, longnumber& out) {
  if (id == wxT("sha2")) return get_lonu_hash_sha(out, file, 256, true, 0);
  if (id == wxT("sha4")) return get_lonu_hash_sha(out, file, 512, true, 0);
  if (id == wxT("JH")) return get_lonu_hash_jh(out, file, 512, 1, 0);
  if (id == wxT("skein")) return get_lonu_hash_skein(out, file, 1, 0);
  if (id == wxT("Vorta_3")) return get_lonu_hash_vorta_3(out, file, 128, 1, 0);
  // Identifiers not handled above share one hash call and differ in width. Vorta_c takes 512 for
  // the document and 128 for the timing file, Vorta_d takes 512 for both, and Vorta_o2 takes 256
  // and 128.
  uint32_t doc_width = 512, timing_width = 128;
  if (id == wxT("Vorta_o2")) {
    doc_width = 256;
  } else if (id == wxT("Vorta_ld") || id == wxT("Vorta_lb") || id == wxT("Vorta_d") ||
             id == wxT("Vorta_b")) {
    timing_width = 512;
  }
  return get_lonu_hash(out, file, timing ? timing_width : doc_width, id, !timing, 0);
}
}  // namespace

// The document is hashed first, and a failure there skips the timing file. The digests are
// meaningful only when this returns true.
bool stamp_digests(const wxString& hash_id, const wxString& document, const wxString& timing_file,
                   longnumber& doc_digest, longnumber& timing_digest) {
  if (!one_digest(hash_id, document, false, doc_digest)) return false;
  if (!one_digest(hash_id, timing_file, true, timing_digest)) return false;
  doc_digest.recount(1);
  timing_digest.recount(1);
  return true;
}

// Joins the digests, document first, and mixes them in place. With lengths of 128 and 64 the
// buffer holds 192 bytes and the timing digest starts at offset 128. Fewer than 2 bytes in total,
// or a failed mixing, gives false and an empty buffer.
bool combined_digest(const longnumber& doc_digest, const longnumber& timing_digest,
                     std::vector<unsigned char>& out) {
  const uint32_t a = doc_digest.recount(1), b = timing_digest.recount(1);
  out.assign(doc_digest.data, doc_digest.data + a);
  out.insert(out.end(), timing_digest.data, timing_digest.data + b);
  if (out.size() < 2 || !develop_o(out.data(), (int32_t)out.size(), 2, 3, 2)) {
    out.clear();
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Reading back: words are runs of non-white bytes as formatted input takes
// them; a width cuts a longer run into several words.

namespace {

// " %Ns".
bool word(text_scan& r, wxString& out, size_t width) {
  // Read into a local first, so out keeps its old value when no word is left.
  std::string t;
  if (!r.token(width, overlong::split, t)) return false;
  out = wxString::FromUTF8(t.data(), t.size());
  return true;
}

// " literal %Ns".
bool labelled(text_scan& r, const char* label, wxString& out, size_t width) {
  r.ws();
  return r.lit(label) && word(r, out, width);
}

// " literal", then the rest of that line's first word (may be empty).
bool labelled_in_line(text_scan& r, const char* label, wxString& out, size_t width) {
  r.ws();
  if (!r.lit(label)) return false;
  // Staying within the line matters for an empty comment: a plain word read would go on to the
  // closing star line and return its star as the comment.
  std::string t;
  out.clear();
  if (r.token_in_line(width, overlong::split, t)) out = wxString::FromUTF8(t.data(), t.size());
  return true;
}

// Returns false so that a parser step can report and leave in one statement.
bool fail(const char* text, int seconds = 2) {
  show_message(tr(text), seconds);
  return false;
}

// Reads words until one equals key; each lands in `into`.  False at the end.
bool seek_word(text_scan& r, const wxChar* key, wxString& into) {
  // The matching key itself also lands in into, so the caller's variable holds scratch text until
  // it is read again.
  wxString w;
  while (word(r, w, 500)) {
    into = w;
    if (w == key) return true;
  }
  return false;
}
}  // namespace

// Stops at the first field that cannot be read, with a message naming it; fields read before that
// stay set in d.
bool read_timing_block(const std::string& block, timing_data& d) {
  text_scan r(block);
  wxString w;
  if (!word(r, w, 500) || !word(r, w, 500)) return fail("b_b read error");
  if (!labelled(r, "Timestamping", d.file, 500)) return fail("filename read error");
  // The date serves as scratch here and is overwritten by its real value below. The result is not
  // tested: if "for" is missing, the search uses up the block and the client read then fails.
  seek_word(r, wxT("for"), d.date);
  if (!word(r, d.client, 500)) return fail("client read error");
  seek_word(r, wxT("at:"), d.date);
  if (!word(r, d.date, 500)) return fail("date read error 2");
  if (!word(r, d.time, 500)) return fail("timeread error");
  if (!word(r, d.zone, 500)) return fail("zone read error");
  // Gathers a zone of several words up to "by": "CET summer by" gives "CET_summer". Running out of
  // words before "by" means the block is cut short.
  for (;;) {
    if (!word(r, w, 500)) return fail("incomple time file, \naborting read!", 3);
    if (w == wxT("by")) break;
    d.zone << wxT("_") << w;
  }
  if (!word(r, d.stamper, 500)) return fail("stampername read error, \naborting read");
  if (!labelled(r, "using_key:", d.key_id, 500))
    return fail("stamper key ID read error, \naborting read");
  if (!labelled_in_line(r, "Comment:", d.comment, 1000))
    return fail("Comment read error\naborting read");
  return true;
}

wxString timing_display(const timing_data& d) {
  wxString t;
  t << wxT("Timestamped  ") << d.file << wxT("    for client ") << d.client << wxT("\n")
    << wxT("at: ") << d.date << wxT(" ") << d.time << wxT("  ") << d.zone << wxT("\n")
    << wxT("by stamper: ") << d.stamper << wxT("   using_key_id: ") << d.key_id
    << wxT("\nComment: ") << d.comment;
  return t;
}

}  // namespace ward::stamp
