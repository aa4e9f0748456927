// The block family: the body is what the legacy lock writes for the inner
// stream, deciphered here straight from its offset in the cipher file (the
// end of the clear header, or the end of the cap).  The stored name is
// searched in the metainfo as the older writers need it (an "X:" may stand
// in their lead-in), and a restored compound is split.
#include <wx/filename.h>

#include "common/cancel.h"
#include "common/files.h"
#include "common/messages.h"
#include "common/splice.h"
#include "ellcipher/decipher_session.h"
#include "ellcipher/ellcipher_ops_internal.h"
#include "filecipher/lockfile.h"
#include "session/process_state.h"

namespace ward::ellcipher {

const char* const split_success_text =
    "splitting successful!\n you may now check validity of the signature manually\nnot done "
    "automatically for security reasons:\nmust select public signer key with due awareness!!";

namespace {

constexpr std::size_t lead_in = 30;
constexpr int max_passes = 11;
// The offset search looks at bytes 10 to 99 of a piece; a further pass runs
// only while the "X:" just cut at lies within the stream's first 100 bytes,
// so that plain bytes are never taken for metainfo.
constexpr std::size_t search_from = 10, search_to = 100;

wxString folder_of(const wxString& path) {
  const wxString dir = wxFileName(path).GetPath();
  return dir.empty() ? wxString(wxT(".")) : dir;
}

// The name search of the block family over the pieces of the inner stream.
name_step block_name_search(const std::string& piece, int pass, long long cut, std::string& name) {
  name = stored_name_at(piece, pass == 1 ? lead_in : 0);
  if (!name.empty()) return name_step::found;
  for (std::size_t at = search_from; at < search_to && at < piece.size(); ++at) {
    name = stored_name_at(piece, at);
    if (!name.empty()) {
      show_message(tr("found it!!"), 3);
      return name_step::found;
    }
  }
  show_message(tr("could not determine filename yet :-0 "), 1);
  if (pass >= max_passes || cut < 0 || cut >= (long long)search_to) {
    info_box(tr("could not determine filename?!?\n cannot proceed :-0 "));
    return name_step::give_up;
  }
  return name_step::next;
}

// A reserved piece put in place at target by the "_old" rule; false (nothing
// changed) when target is no regular file or the renames fail.
bool put_in_place(reserved_file& piece, const wxString& target, bool& moved) {
  if (!set_aside_old(target, moved, false)) return false;
  if (rename_file(piece.path(), target)) {
    piece.release();
    return true;
  }
  if (moved) rename_file(target + wxT("_old"), target);
  moved = false;
  return false;
}

}  // namespace

restore_rules block_rules() {
  restore_rules r;
  r.find_name = block_name_search;
  r.old_notice_in_box = true;
  return r;
}

reserved_file::reserved_file(const wxString& dir, const wxString& prefix)
    : path_(make_temp_file(dir, prefix)) {
  if (path_.empty())
    show_message(tr("could not create a working file in\n") + dir + tr("\naborting!"), 5);
}

reserved_file::~reserved_file() { remove(); }

wxString reserved_file::name() const { return wxFileName(path_).GetFullName(); }

bool reserved_file::remove() {
  if (path_.empty()) return true;
  const bool gone = remove_file(path_);
  if (gone) path_.clear();
  return gone;
}

detail::compound_split split_compound(const wxString& path, bool current_first) {
  const wxFileName f(path);
  const wxString folder = folder_of(path);
  const wxString doc = f.GetFullName().Left(f.GetFullName().length() - 3);
  if (doc.empty() || doc == wxT(".") || doc == wxT("..")) return detail::compound_split::failed;
  const wxString sig_target = folder + wxT("/") + doc + wxT(".ecsg");
  const wxString doc_target = folder + wxT("/") + doc;

  reserved_file head(folder, wxT(".") + doc + wxT(".ecsg.part"));
  reserved_file tail(folder, wxT(".") + doc + wxT(".part"));
  if (head.path().empty() || tail.path().empty()) return detail::compound_split::failed;
  detail::compound_split layout = detail::compound_split::failed;
  if (current_first && split_file_at_markers(path, head.name(), tail.name(), wxT("end_sig:"),
                                             wxT("split_here:")))
    layout = detail::compound_split::current;
  bool found = false;
  if (layout == detail::compound_split::failed &&
      split_file_at_marker(path, head.name(), tail.name(), wxT("split_here:"), &found) && found)
    layout = detail::compound_split::older;
  if (layout == detail::compound_split::failed) return layout;

  bool sig_moved = false, doc_moved = false;
  if (!put_in_place(head, sig_target, sig_moved)) return detail::compound_split::failed;
  if (!put_in_place(tail, doc_target, doc_moved)) {
    // The signature goes back: both pieces or neither.
    remove_file(sig_target);
    if (sig_moved) rename_file(sig_target + wxT("_old"), sig_target);
    return detail::compound_split::failed;
  }
  remove_file(path);
  return layout;
}

void decipher_session::DoDecipherSplit() {
  if (!guard()) return;
  const bool enforce = enforce_only();
  cipher_path = file_field();
  if (!cipher_file_exists(cipher_path)) return;
  if (read_header(cipher_path) != 1) {
    if (!stopped())
      info_box(tr("Invalid elliptic cipher file\n cannot decipher!\nyou might try to manually "
                  "edit/fix Keyid and domain-name if Bx,By seem reasonable\nand then try again."));
    return;
  }
  // The body follows the header's end mark.  Without one the whole file is
  // header and the body is empty: the unlock then fails with its own box.
  long long body = 0;
  int32_t end = 0;
  if (seek_terminator(cipher_path, wxT("X:"), &end, 0)) {
    body = end;
  } else {
    const long long size = file_size(cipher_path);
    if (size < 0) {
      info_box(tr("Splitting not successful\n no deciphering"));
      return;
    }
    show_message(tr("Warning, Splitmarker not found"), 1);
    body = size;
  }
  warn_key_id();
  longnumber key;
  if (!domain_and_key(key)) return;
  wxString restored;
  const int ok =
      unlock_stored_file_legacy(body, cipher_path, restored, key, hdr_algo, 1, block_rules());
  key.wipe();
  if (ok != 1) {
    if (cancel_requested()) show_message(tr(decipher_aborted_text), 3);
    return;
  }
  show_message(tr("Plainfile restored successfully"), 2);
  if (!restored.EndsWith(wxT(".sf")) || enforce) return;
  if (split_compound(restored, false) != detail::compound_split::failed)
    info_box(tr(split_success_text));
  default_privkey_name = current_privkey.id;
}

void decipher_session::DoDecipherCBC(const wxString& path) {
  const bool enforce = enforce_only();
  if (!cipher_file_exists(path)) return;
  if (!pars_set) {
    info_box(tr("Error, cannot call DoDecipherCBC \nwhen Pars are not set!"));
    return;
  }
  if (current_privkey.id != hdr_kid) {
    warn_key_id();
    if (ask_yes_no(tr("Contradicting IDs 8-O Try retreaving cipher claimed key?")) == 1 &&
        load_priv_key(hdr_kid) == 0) {
      if (stopped()) return;
      show_message(tr("Could not locate cipher claimed \nprivate key in repository.\ntrying with "
                      "last mentioned one. Oh Oh!"),
                   4);
    }
  }
  if (!domain_and_key(cbc_key)) return;
  wxString restored;
  if (unlock_stored_file_legacy(decap_offset, path, restored, cbc_key, hdr_algo, 1,
                                block_rules()) != 1) {
    if (cancel_requested()) show_message(tr(decipher_aborted_text), 3);
    return;
  }
  show_message(tr("Plainfile restored successfully"), 2);
  if (!restored.EndsWith(wxT(".sf")) || enforce) return;
  split_recovered(restored,
                  "Legacy splitting successful!\nyou may now check validity of the signature "
                  "manually\nnot done automatically for security reasons:\nmust select public "
                  "signer key with due awareness!!",
                  "sorry, could not split compound\n File might have been damaged/tampered with "
                  "in transit?");
}

}  // namespace ward::ellcipher
