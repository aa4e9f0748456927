/*
 * Gives the GnuPG dialogs their common set-up check, delayed close and file drop. check_setup
 * records a failure in setup_failed, and the timer tick acts on it once the modal loop runs. A
 * drop goes through OnDropFile into the field given to accept_drops, and then to the follow-up.
 */
#include "gnupg/ui/gpg_dialog.h"

#include <wx/filename.h>

#include "common/messages.h"
#include "common/ui/drop_files.h"
#include "gnupg/gpg_keys.h"
#include "gnupg/ui/key_list_actions.h"
#include "session/process_state.h"

namespace {
constexpr int kCloseTickMs = 1000;
}  // namespace

gpg_dialog::gpg_dialog()
    : close_timer([this] { OnCloseTimer(); }),
      setup_failed(false),
      drop_field_(nullptr) {}

// The timer's callback holds this, so it must not fire once the dialog is gone.
gpg_dialog::~gpg_dialog() { close_timer.stop(); }

void gpg_dialog::start_close_timer() { close_timer.start(kCloseTickMs, false); }

bool gpg_dialog::check_setup(int listed, const wxString& message, int seconds) {
  setup_failed = false;
  if (listed >= 1) return true;
  show_message(message, seconds);
  setup_failed = true;
  return false;
}

void gpg_dialog::show_public_keys(wxTextCtrl* id_field, wxTextCtrl* line_field) {
  if (check_setup(read_gpg_pubkeys(),
                  tr("Flawed installation of GnuPG\nno public keys found!\n must create one "
                     "first\ndirectly in GnuPG"),
                  3))
    ward::gnupg::show_key(gpg_pubkeys, gpg_pub_selected, id_field, line_field);
}

void gpg_dialog::OnExit(wxCommandEvent&) { EndModal(setup_failed ? 0 : 1); }

void gpg_dialog::OnCloseTimer() {
  // EndModal is valid only inside a modal loop, so a failed dialog that isn't shown yet waits for
  // a later tick.
  if (setup_failed && IsModal()) {
    close_timer.stop();
    EndModal(0);
    return;
  }
  close_timer.start(kCloseTickMs, true);
}

void gpg_dialog::accept_drops(wxTextCtrl* field, std::function<void(const wxString&)> follow_up) {
  drop_field_ = field;
  follow_up_ = std::move(follow_up);
  field->SetDropTarget(new ward::drop_files([this](const wxArrayString& f) { OnDropFile(f); }));
}

void gpg_dialog::OnDropFile(const wxArrayString& files) {
  wxString path;
  if (!drop_field_ || !ward::accept_dropped_file(files, path)) return;
  drop_field_->Clear();
  // ChangeValue sends no text event, so the follow-up is what tells the dialog about the new path.
  drop_field_->ChangeValue(path);
  sign_work_path = wxFileName(path).GetPath();
  if (follow_up_) follow_up_(path);
}
