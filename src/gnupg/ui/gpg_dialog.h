// What six GnuPG dialogs share.  Deferred close: a dialog whose set-up
// finds no key cannot end its modal loop from its constructor, so it marks
// itself failed, and a one-second timer ends it with 0 as soon as its modal
// loop runs.  Drop: one existing file dropped on the dialog's file field
// replaces the field's text, its folder is remembered in sign_work_path (on
// every dialog that takes drops), and the dialog's own follow-up runs.
#pragma once

#include <functional>

#include <wx/arrstr.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include "common/clock.h"

class gpg_dialog : public wxDialog {
 protected:
  gpg_dialog();
  ~gpg_dialog() override;

  // Starts close_timer, repeating every 1000 ms; once the controls stand.
  void start_close_timer();
  // The constructor's last step: listed is the count of the dialog's key
  // list; below 1 the message is shown and setup_failed set.  True when the
  // set-up holds.
  bool check_setup(int listed, const wxString& message, int seconds);
  // The set-up of the dialogs that pick a public key: the key list read,
  // check_setup on it, and the chosen key shown in the two fields.
  void show_public_keys(wxTextCtrl* id_field, wxTextCtrl* line_field);

  // Exit of the dialogs whose result follows the set-up: 0 after a failed
  // one, else 1.
  void OnExit(wxCommandEvent& event);
  // Ends a failed dialog once its modal loop runs; else looks again in a
  // second.
  void OnCloseTimer();

  // Takes drops on field; an accepted file's folder goes to sign_work_path,
  // then follow_up runs with its path.
  void accept_drops(wxTextCtrl* field, std::function<void(const wxString&)> follow_up = nullptr);
  void OnDropFile(const wxArrayString& files);

  ward::timer close_timer;
  bool setup_failed;

 private:
  wxTextCtrl* drop_field_;
  std::function<void(const wxString&)> follow_up_;
};
