/*
 * Hashes one file and leaves the digest as hex text beside it. make_hash drives the run: it
 * settles the row, has hash_file call the routine for that row, turns the digest into text, bounds
 * the text and writes it. The row carries what the later steps need, so the same entry decides the
 * routine, the number of digits and the extension of the output. Each failure ends the run early,
 * and the returned hash_run tells how far it got.
 */
#include "tools/hash_text.h"

#include <string>

#include "common/cancel.h"
#include "common/files.h"
#include "common/messages.h"
#include "hashes/jh.h"
#include "hashes/lonu_hash.h"
#include "hashes/sha2_file.h"
#include "hashes/skein.h"
#include "longnumber/longnumber.h"

namespace ward::tools {

namespace {

using R = hash_routine;

// The order is part of the interface: hash_preselected_row (3) and hash_fallback_row (8) are
// positions in this table, so a row inserted above them shifts what they select.
const hash_row kRows[hash_row_count] = {
    {"sha256(256 bit)", "sha2", R::sha, 256, 32},
    {"sha512(512 bit)", "sha4", R::sha, 512, 64},
    {"JH (SHA3-Finalist 512 bit)", "JH", R::jh, 512, 64},
    {"skein(SHA3-Finalist 1024 bit)", "skein", R::skein, 0, 128},
    {"Nzjab_6_2(1024 bit)", "Nzjab_6_2", R::nzjab_6_2, 128, 128},
    {"Vorta_3(1024 bit)", "Vorta_3", R::vorta_3, 128, 128},
    {"Vorta_o2(2048 bit)", "Vorta_o2", R::family, 256, 256},
    {"Vorta_o5(4096 bit)", "Vorta_o5", R::family, 512, 512},
    {"Vorta_l(4096 bit)", "Vorta_l", R::family, 512, 512},
    {"Vorta_lx(4096 bit)", "Vorta_lx", R::family, 512, 512},
    {"Vorta_lx3(4096 bit)", "Vorta_lx3", R::family, 512, 512},
    {"Vorta_lc(4096 bit,3 Paths)", "Vorta_lc", R::family, 512, 512},
    {"Vorta_ld(4096 bit,4 Paths)", "Vorta_ld", R::family, 512, 512},
    {"Vorta_lb(4096 bit,2 Paths)", "Vorta_lb", R::family, 512, 512},
    {"Vorta_c(4096 bit,3 Paths)", "Vorta_c", R::family, 512, 512},
    {"Vorta_d(4096 bit,4 Paths)", "Vorta_d", R::family, 512, 512},
    {"Vorta_b(4096 bit,2 Paths)", "Vorta_b", R::family, 512, 512},
};

// Puts the text in place as the file's only content, or reports why not.
bool write_hash_text(const wxString& output, const wxString& text) {
  const wxScopedCharBuffer bytes = text.utf8_str();
  ward::atomic_file out(output);
  if (out.ok() && out.write(bytes.data(), bytes.length()) && out.commit()) return true;
  info_box(tr("Could not write the hash text file\n") + output + tr("\nNothing written."));
  return false;
}

}  // namespace

const hash_row& hash_row_at(int pos) { return kRows[pos]; }

bool hash_file(longnumber& digest, const wxString& file, const hash_row& row) {
  // The family routine serves many rows and tells them apart by the identifier, so that word
  // selects the algorithm as well as the file extension. Skein gets no length, hence the 0 in its
  // row.
  switch (row.routine) {
    case R::sha:
      return get_lonu_hash_sha(digest, file, row.length, true, 0);
    case R::jh:
      return get_lonu_hash_jh(digest, file, row.length, 1, 0);
    case R::skein:
      return get_lonu_hash_skein(digest, file, 1, 0);
    case R::nzjab_6_2:
      return get_lonu_hash_nzjab_6_2(digest, file, row.length, 1, 0);
    case R::vorta_3:
      return get_lonu_hash_vorta_3(digest, file, row.length, 1, 0);
    case R::family:
      return get_lonu_hash(digest, file, static_cast<uint32_t>(row.length),
                           wxString::FromUTF8(row.identifier), true, 0);
  }
  return false;
}

// to_hex leaves out the zero bytes at the top of the number; a digest keeps
// them, as two zero digits each.
wxString hash_text(longnumber& digest, uint32_t digest_bytes) {
  std::wstring w;
  // A 32-byte digest whose two top bytes are zero has used = 30: to_hex gives 60 digits and four
  // zeros are appended, making 64. An all-zero digest skips to_hex and becomes zeros throughout.
  // An empty result therefore means that the conversion failed.
  const uint32_t used = digest.recount(1);
  if (used > 0 && !digest.to_hex(w, 1)) return wxString();
  if (used < digest_bytes) w.append(2 * static_cast<std::size_t>(digest_bytes - used), L'0');
  return wxString(w);
}

wxString fit_hash_text(wxString& text) {
  // The cut is made in the caller's text, which is what goes to the file, while the return value
  // is the shorter text for the field. A text above 10000 characters gets both warnings.
  if (text.length() > hash_text_limit) {
    show_message(tr("Warning!\n Excessive length of Hash value(>10000)\nTruncating to 10000"), 5);
    text.Truncate(hash_text_limit);
  }
  if (text.length() <= hash_field_limit) return text;
  show_message(tr("Warning\nTruncated in Text control to 4000 chars"), 3);
  return text.Left(hash_field_limit);
}

hash_run make_hash(const wxString& file, int row,
                   const std::function<void(const wxString&)>& show_field) {
  const ward::cancel_run stoppable;  // Cancel on the progress display stops it
  hash_run run;
  longnumber digest(8);
  if (!ward::file_exists(file)) {
    show_message(tr("file to hash does not exist!\nDo Nothing."), 3);
    return run;
  }
  if (row < 0 || row >= hash_row_count) {
    show_message(tr("Warning!\n no hash specifier selected\n defaulting to Vorta_l"), 10);
    row = hash_fallback_row;
  }
  const hash_row& r = hash_row_at(row);
  // Set after the file check, so a missing file leaves the field as it was. From here on a failure
  // shows "-".
  run.field_changed = true;
  run.field = wxT("-");
  const auto shown = [&] {
    if (show_field) show_field(run.field);
  };
  if (!hash_file(digest, file, r)) {
    shown();
    if (ward::cancel_requested()) show_message(tr("Hashing aborted:\nno hash file was written."), 3);
    return run;
  }
  run.output = file + wxT(".") + wxString::FromUTF8(r.identifier);
  wxString text = hash_text(digest, r.digest_bytes);
  if (text.empty()) {
    shown();
    return run;
  }
  // This must come before the write, because it may shorten text. The field is also shown first,
  // so the hash stays visible when the file cannot be written.
  run.field = fit_hash_text(text);
  shown();
  if (!write_hash_text(run.output, text)) return run;
  run.written = true;
  show_message(tr("Hashing  ") + file + tr("\nTextfile: ") + run.output +
                   tr(" created in hex notation, hibyte left"),
               10);
  return run;
}

}  // namespace ward::tools
