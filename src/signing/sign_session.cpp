/*
 * Signs one document or a chosen list with the current private key and puts a signature file
 * beside each. Both ways settle the key, then the domain that key names, before anything is
 * signed. A worker thread prepares values in a context it shares with the session, so it is waited
 * for and deleted before that context or the random pool is used here. A single signature without
 * a determinate word draws on the prepared context and starts the next precalculation once its
 * file is written; a list signs without the context and restarts the worker only if it had one to
 * discard.
 */
#include "signing/sign_session.h"

#include <memory>
#include <vector>

#include <wx/filename.h>

#include "common/cancel.h"
#include "common/files.h"
#include "common/messages.h"
#include "common/responder.h"
#include "ellkeys/ell_keys.h"
#include "ellkeys/ell_sig.h"
#include "ellkeys/maintainer.h"
#include "session/process_state.h"
#include "session/session_state.h"
#include "signing/signature_file.h"

namespace ward::signing {

// Kept untranslated; the places that show it pass it through tr() at that moment.
const char* const sign_aborted_text = "Signing aborted:\nno signature was written.";

// Mirrors the session's own thread pointer for code outside the class. start_precalc sets it
// before the thread is created, and both a failed start and discard_thread set it back to null, so
// it does not outlive the object.
prec_Thread* precalc_thread = nullptr;

namespace {

using ward::session::current_domain;
using ward::session::current_privkey;
using ward::session::domain_list;

// The toolkit's progress style bits: application-modal, hidden when done.
constexpr long progress_app_modal = 0x0002;
constexpr long progress_auto_hide = 0x0004;

constexpr size_t max_word_chars = 100;

// Built on the first call, so no wxString has to be constructed during static initialisation.
const wxString& refused_domain_text() {
  static const wxString t = wxT(
      "key_domain doesn't match current domain\n nor does it match any in the ellipse "
      "portfolio\nwill not sign!\nPlease import domain matching key-domain!\n\n  SIGNING "
      "REFUSED!");
  return t;
}

// An index outside the table falls back to entry 1, "sha4"; -1 and 8 both end there.
wxString hash_id_of(int index) {
  if (index < 0 || index >= sign_hash_count) index = 1;
  return wxString::FromUTF8(sign_hash_choice[index].id);
}

}  // namespace

wxString start_folder() { return ::sign_work_path.empty() ? ::docpath : ::sign_work_path; }

// The length test keeps the root folder: "/a.txt" gives "/", which must not be stripped to an
// empty string.
wxString folder_of(const wxString& path) {
  wxString dir = wxFileName(path).GetPath();
  while (dir.length() > 1 && dir.EndsWith(wxT("/"))) dir.RemoveLast();
  return dir;
}

bool take_document_name(wxString& name, const wxString& question) {
  if (!name.EndsWith(wxT(".ecsg")) && !name.EndsWith(wxT(".ects"))) return true;
  if (ask_yes_no(question)) return true;
  // Both suffixes are five characters long, so one cut serves either: "a.txt.ecsg" becomes
  // "a.txt". The name is replaced only after the shorter one is known to exist.
  const wxString stripped = name.Left(name.length() - 5);
  if (!ward::file_exists(stripped)) return false;
  name = stripped;
  return true;
}

// The signed count is derived, not stored: 5 files with 2 failed reads as 3 signed out of 5
// requests. It holds only if each file is counted as failed at most once.
wxString several_summary(const several_result& r) {
  return wxString::Format(tr("signed %i files out of %i requests\n %i signjobs failed."),
                          r.files - r.failed, r.files, r.failed);
}

sign_session::sign_session() = default;

// The worker holds the address of the context member, so it must have ended before the members are
// destroyed.
sign_session::~sign_session() {
  if (thread_present) {
    show_message(tr(
                     "Obsolete Precalculation thread still running\nMust clean up!\n\nPlease wait!"),
                 1);
    discard_thread();
  }
}

void sign_session::open() {
  if (is_placeholder_privkey(current_privkey())) {
    if (!load_privkey_by_id(current_privkey(), ::default_privkey_name)) {
      show_message(tr("Could not load default private key!"), 5);
      ::default_privkey_name = wxT("empty");
    }
  }
  // Without a domain for the key there is nothing to precalculate on, so no thread is started;
  // create_signature copes with its absence.
  if (domain_list().get_by_name(key_domain, current_privkey().domain_name) < 0) {
    show_message(tr("Warning, could not find default keys domain"), 3);
    return;
  }
  start_precalc();
}

// Signing code calls this first, because key_domain_for_key reads the domain name of whatever key
// is loaded here. The name "empty" marks that there is no default key, and a record that loads but
// is still a placeholder counts as a failure too.
bool sign_session::ensure_key() {
  ell_privkey& key = current_privkey();
  if (!is_placeholder_privkey(key)) return true;
  // A disarm or a failed load left a built-in record: take the default key
  // from the store again, never sign with the built-in one.
  const wxString& name = ::default_privkey_name;
  if (!name.empty() && name != wxT("empty") && load_privkey_by_id(key, name) &&
      !is_placeholder_privkey(key))
    return true;
  show_message(tr("No private key loaded!\nPlease select your key first.\n\n  "
                                "SIGNING REFUSED!"),
               8);
  return false;
}

// Compares names only. When they differ, the list is searched and the entry found replaces
// key_domain, so a later signature uses the key's own domain. On failure the caller must not sign.
bool sign_session::key_domain_for_key() {
  const wxString& name = current_privkey().domain_name;
  if (name == key_domain.name) return true;
  if (domain_list().get_by_name(key_domain, name) >= 0) return true;
  show_message(refused_domain_text(), 10);
  return false;
}

// Any earlier worker is waited for first, since two of them would write to the same context. On
// failure a message is shown and thread_present stays false, which is how other methods learn that
// no worker exists.
void sign_session::start_precalc() {
  if (thread_present) discard_thread();
  prec_Thread* t = new prec_Thread(&context, key_domain);
  // Set before Run, because from then on the worker may be using the context.
  context.flags[3] = 1;
  context.flags[1] = 0;
  precalc_thread = t;
  precalc_domain = key_domain.name;
  bool ok = true;
  if (t->Create() != wxTHREAD_NO_ERROR) {
    show_message(tr("Can't create the precalc thread!"), 3);
    ok = false;
  } else if (t->Run() != wxTHREAD_NO_ERROR) {
    show_message(tr("Can't run the precalc thread!"), 3);
    ok = false;
  }
  // thread_ has not been assigned yet, so the object is deleted here rather than through
  // discard_thread.
  if (!ok) {
    delete t;
    precalc_thread = nullptr;
    return;
  }
  thread_ = t;
  thread_present = true;
}

// Blocks the caller until the worker has finished; it does not ask it to stop early. Wait must
// come before delete, as the thread is a joinable one and its object has to outlive the run.
// Calling it with no thread present does nothing.
void sign_session::discard_thread() {
  if (!thread_present) return;
  thread_->Wait();
  delete thread_;
  thread_ = nullptr;
  thread_present = false;
  precalc_thread = nullptr;
}

// Signs first and asks about an existing signature file afterwards, so a refusal there returns 0
// and leaves the old file alone. The default key name changes only after a successful write.
int sign_session::create_signature(const wxString& field, int hash_index, bool deterministic) {
  const ward::cancel_run stoppable;  // Cancel on the progress display stops it
  if (!ensure_key() || !key_domain_for_key()) return 0;
  const wxString file = field.BeforeFirst(wxT('\n'));
  if (!ward::file_exists(file)) {
    show_message(tr("File to sign does not exist\naborting"), 4);
    return 0;
  }
  wxString hash_id = hash_id_of(hash_index);
  longnumber r, s;
  int res;
  if (deterministic) {
    // Dismissing the question does not stop the signing: it goes on with a null word instead.
    wxString word;
    if (ask_input(tr("Give short determinate word"), word) == 1)
      res = sign_file(file, key_domain, current_privkey(), r, s, hash_id, 1, 1, &word);
    else
      res = sign_file(file, key_domain, current_privkey(), r, s, hash_id, 1, 1, nullptr);
  } else {
    // Reached when open() found no domain, when a thread failed to start, or when an earlier call
    // returned before its restart at the end.
    if (!thread_present) {
      start_precalc();
      show_message(tr("No precalculation thread running yet!?!\nStarting immediately!!!"),
                   3);
    }
    // Waits for the precalculation to complete; only then may the context be read for the
    // signature.
    discard_thread();
    if (context.flags[2]) show_message(tr("Warning\nusing ke a second time!!!?!"), 3);
    res = context.sign_file(file, key_domain, current_privkey(), r, s, hash_id);
    context.flags[2] = 1;
  }
  if (res < 0) {
    if (ward::cancel_requested()) show_message(tr(sign_aborted_text), 3);
    return 0;
  }
  if (ward::file_exists(file + wxT(".ecsg")) &&
      !ask_yes_no(tr("Elliptic Signature is already present\n overwrite(OK) or Cancel?")))
    return 0;
  if (!write_ecsg_file(file, key_domain.name, r, s, hash_id)) return 0;
  ::default_privkey_name = current_privkey().id;
  if (!deterministic) start_precalc();
  show_message(tr("Signature was created (*.ecsg) \n in directory of signed document."),
               5);
  return 1;
}

// Works in two passes, signing everything in memory and then writing. A missing file or a failed
// signature is counted and skipped, while a cancel drops the whole batch. On a cancel the result
// still holds the counts reached so far, so callers should go by the return value.
bool sign_session::sign_several(int hash_index, bool deterministic, several_result& result) {
  const ward::cancel_run stoppable;  // Cancel on the progress display stops it
  result = several_result();
  wxArrayString paths;
  if (!ward::current_responder().choose_files(tr("Select files for signing"),
                                              start_folder(), wxT("*"), paths))
    paths.Clear();
  if (paths.IsEmpty()) {
    show_message(tr("No file selected, do nothing!"), 2);
    return false;
  }
  ::sign_work_path = folder_of(paths.Last());
  if (!ensure_key() || !key_domain_for_key()) return false;
  const wxString hash_id = hash_id_of(hash_index);
  // The list draws from the random pool: no precalculation may run meanwhile.
  const bool discarded = thread_present;
  // Placed after the key and domain checks, so a refusal leaves a running precalculation
  // untouched.
  discard_thread();
  const int n = static_cast<int>(paths.GetCount());
  // The range is one more than the file count, so the display does not reach its end and hide
  // itself while the last file is being signed: 3 files report 0, 1 and 2 out of 4.
  std::unique_ptr<ward::progress_notice> progress = ward::current_responder().progress(
      tr("Signing Progress"), tr("Working hard :-)"), n + 1,
      progress_app_modal | progress_auto_hide);
  wxString word;
  if (deterministic) {
    if (ask_input(tr("Give short determinate word"), word) != 1) word.clear();
    if (word.length() > max_word_chars) {
      info_box(tr("Alert! suggested determinate excessively long\n truncating!"));
      word.Truncate(max_word_chars);
    }
  }
  result.files = n;
  // The signatures are written once every file is signed: a cancelled run
  // writes none.
  struct signed_file {
    wxString path;
    longnumber r, s;
    wxString id;
  };
  std::vector<signed_file> done;
  bool stopped = false;
  for (int i = 0; i < n && !stopped; ++i) {
    if (progress && !progress->update(i, wxString())) stopped = true;
    if (ward::cancel_point()) stopped = true;
    if (stopped) break;
    const wxString& path = paths[static_cast<size_t>(i)];
    if (!ward::file_exists(path)) {
      show_message(tr("File to sign does not exist\nskipping."), 1);
      ++result.failed;
      continue;
    }
    longnumber r, s;
    // A fresh copy for each file; this copy, not the shared hash_id, is stored with the signature
    // and written out.
    wxString id = hash_id;
    if (sign_file(path, key_domain, current_privkey(), r, s, id, 0, deterministic ? 1 : 0,
                  &word) < 0) {
      // A negative result can mean a cancel or a real failure; only the latter counts as failed
      // and lets the loop go on.
      if (ward::cancel_requested()) {
        stopped = true;
        break;
      }
      show_message(wxString::Format(tr("signing failed at signature number %i"), i),
                   1);
      ++result.failed;
      continue;
    }
    done.push_back({path, r, s, id});
  }
  progress.reset();
  // The second test catches a cancel that arrived while the last file was being signed, after the
  // loop's own checks.
  if (stopped || ward::cancel_requested()) {
    show_message(tr(sign_aborted_text), 3);
    if (discarded) start_precalc();
    return false;
  }
  for (const signed_file& f : done)
    if (!write_ecsg_file(f.path, key_domain.name, f.r, f.s, f.id)) ++result.failed;
  ::default_privkey_name = current_privkey().id;
  info_box(several_summary(result));
  if (discarded) start_precalc();
  return true;
}

void sign_session::key_selected() {
  const ell_privkey& key = current_privkey();
  ::default_privkey_name = key.id;
  if (key.domain_name == current_domain().name)
    key_domain = current_domain();
  else if (domain_list().get_by_name(key_domain, key.domain_name) < 0)
    show_message(tr("Domain of Key unknown!\nMust import key-domain first\ncannot sign."),
                 8);
  // Compared with the domain the last precalculation was started on, so choosing another key of
  // the same domain keeps the prepared values.
  if (key.domain_name != precalc_domain) {
    discard_thread();
    start_precalc();
  }
}

}  // namespace ward::signing
