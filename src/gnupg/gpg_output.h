// A file that gpg writes for a task: gpg is handed a fresh temporary file
// beside the target, which is put in place only once the run has been
// judged good, and removed otherwise.  A half-written or refused output
// never stands under the target's name, and a file there stays as it was
// until the good output replaces it.
#pragma once

#include <wx/string.h>

namespace ward::gnupg {

class gpg_output {
 public:
  // replace: a good output replaces a file at target; otherwise a file
  // there refuses the task (as does one that appears before the commit).
  // No temporary is made for an empty target or one that names a folder.
  gpg_output(const wxString& target, bool replace);
  ~gpg_output();
  gpg_output(const gpg_output&) = delete;
  gpg_output& operator=(const gpg_output&) = delete;

  // The temporary exists: gpg may be run.
  bool ok() const { return !temp_.empty(); }
  // The name gpg writes to.
  const wxString& path() const { return temp_; }
  // Puts the output in place; false (and the temporary removed) when that
  // fails.
  bool commit();

 private:
  wxString target_, temp_;
  bool replace_;
};

// A target that names no file gpg could write: empty, or a folder.
bool no_output_name(const wxString& target);

}  // namespace ward::gnupg
