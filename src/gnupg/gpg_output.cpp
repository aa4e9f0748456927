/*
 * Keeps gpg's output in a temporary beside the target until commit renames it there; temp_ is
 * empty both after a refused start and after a commit, so the destructor then has nothing to
 * remove.
 */
#include "gnupg/gpg_output.h"

#include "common/files.h"

namespace ward::gnupg {

bool no_output_name(const wxString& target) { return target.empty() || ward::dir_exists(target); }

gpg_output::gpg_output(const wxString& target, bool replace) : target_(target), replace_(replace) {
  if (no_output_name(target) || (!replace && ward::file_size(target) >= 0)) return;
  temp_ = ward::make_temp_beside(target);
}

gpg_output::~gpg_output() {
  if (!temp_.empty()) ward::remove_file(temp_);
}

bool gpg_output::commit() {
  if (temp_.empty()) return false;
  const bool put = replace_ ? ward::rename_file(temp_, target_) : ward::rename_file_new(temp_, target_);
  if (!put) ward::remove_file(temp_);
  temp_.clear();
  return put;
}

}  // namespace ward::gnupg
