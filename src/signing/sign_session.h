// The signing work behind the signing dialog: the key domain, the
// precalculation of the next ephemeral value on a worker thread, one
// signature ("Create Signature") and a list of signatures ("Multiple
// Signatures").  The dialog only adds its controls and timer.
//
// Every path checks that a real private key is loaded: a placeholder or the
// dummy record left by a disarm is replaced by the default key from the
// store, or signing is refused.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include "ellkeys/ell_sig.h"

namespace ward::signing {

// The precalculation thread in force, or null (GUI thread only).
extern prec_Thread* precalc_thread;

struct several_result {
  int files = 0;   // paths chosen
  int failed = 0;  // missing, not signed or not written
};

// sign_work_path, or docpath when it is empty.
wxString start_folder();
// The folder part of a path, without a trailing separator.
wxString folder_of(const wxString& path);
// A document to verify that is itself a signature or time-stamp file: the
// question is asked, and "No" takes the name without its suffix.  False
// (name unchanged) when that file does not exist.
bool take_document_name(wxString& name, const wxString& question);

// The summary box text of a list of signatures.
wxString several_summary(const several_result& r);

// Said when the user stopped a signing run.
extern const char* const sign_aborted_text;

class sign_session {
 public:
  sign_session();
  // Waits for a precalculation still present.
  ~sign_session();
  sign_session(const sign_session&) = delete;
  sign_session& operator=(const sign_session&) = delete;

  // Opening: loads the default private key when none is loaded, looks the
  // key's domain up in the domain list and starts a precalculation on it.
  void open();

  // 1 when the signature file was written; 0 after a message.  field: the
  // file field's text (its first line is the file).
  int create_signature(const wxString& field, int hash_index, bool deterministic);
  // The list from the multi-file chooser, one signature file each; false
  // when nothing was signed because the chooser gave nothing or the key or
  // its domain was refused (no summary then).
  bool sign_several(int hash_index, bool deterministic, several_result& result);
  // After the key selector: default key name, key domain, and a new
  // precalculation when the key's domain differs from the running one's.
  void key_selected();

  void start_precalc();
  // Waits for a present thread and deletes it.
  void discard_thread();

  // A real key in current_privkey (reloading the default key); false after
  // the refusal message.
  bool ensure_key();
  // The key domain matches the key (looked up in the domain list); false
  // after the refusal message.
  bool key_domain_for_key();

  ell_sig_precalc context;
  ell_domain key_domain;
  bool thread_present = false;
  wxString precalc_domain;  // domain of the current precalculation

 private:
  prec_Thread* thread_ = nullptr;
};

}  // namespace ward::signing
