// The verification behind the verification dialog: the signature check with
// its worker thread for short documents, and the three ways the signer key
// and the system domain change (key file, store, domain file).
#pragma once

#include <cstdint>
#include <functional>

#include <wx/string.h>
#include <wx/thread.h>

#include "ellkeys/ell_keys.h"

namespace ward::signing {

// Documents up to this many bytes are verified on a worker thread while the
// trust reminder is shown; longer ones on the calling thread afterwards.
inline constexpr long long verify_thread_limit = 2000000;

// The verification worker: verify_file_threaded with no windows, the
// result into *verdict.  Every pointer must outlive the thread.
class ver_Thread : public wxThread {
 public:
  ver_Thread(bool* verdict, const wxString* file, const ell_domain* domain, const ell_point* point,
             const longnumber* r, const longnumber* s, const wxString* hash);
  ~ver_Thread() override;

 protected:
  ExitCode Entry() override;

 private:
  bool* verdict_;
  const wxString* file_;
  const ell_domain* domain_;
  const ell_point* point_;
  const longnumber *r_, *s_;
  const wxString* hash_;
};

// The verification thread in force, or null.
extern ver_Thread* verify_thread;

// What the dialog's fields hold when "Prove" is pressed.
struct prove_input {
  wxString document, signature_file, key_domain, ax, ay;
  const ell_pubkey* signer = nullptr;
};

enum class prove_result {
  stopped,             // a message, no verdict
  verified,
  rejected,
  rejected_off_curve,  // rejected before verifying (message shown)
};

// The check from the document's name to the verdict.  file_name receives
// the document name once it exists; threaded (may be null) whether the
// worker thread did the work.
prove_result prove_signature(const prove_input& in, wxString& file_name, bool* threaded = nullptr);

// Test seam: the document size the check decides by (null: the file's).
void set_size_probe(std::function<long long(const wxString&)> probe);

// "Import Pubkey from file": the key of a .pell file into signer and
// current_pubkey when its domain is known and its point on the curve; else
// signer is restored.  True when taken.
bool import_pubkey_file(ell_pubkey& signer, const wxString& path);

// "Add key to local storage": the fields into signer (blanks to "_"), then
// filed in the public key store when its domain is in the domain list, its
// point on the curve and its ID free.  True when filed.
bool add_key_to_store(ell_pubkey& signer, const wxString& id, const wxString& holder,
                      const wxString& domain, const wxString& ax, const wxString& ay);

// "New System Domain": the domain of an .elps file becomes current_domain
// only when it reads and passes check_domain; otherwise current_domain is
// unchanged.  Empty path: nothing.  True when replaced.
bool load_system_domain(const wxString& path);

// The report on a domain read from a file.
wxString domain_report(const ell_domain& d);

// Names longer than max_name_chars are refused with this message.
bool name_too_long(const wxString& name);

}  // namespace ward::signing
