/*
 * Finds the two data folders and leaves their paths in the globals secrets_dir and key_tray_dir.
 * Both searches use the global's current value as the last part of each candidate path and then
 * overwrite it, so each is meant to run once. find_secrets_dir goes first: it clears local_secrets
 * when no usable local folder exists, and find_key_tray_dir returns at once while that flag is
 * set. A refused folder under HOME ends the search instead of passing on to the next place.
 */
#include "app/folders.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "common/files.h"
#include "common/messages.h"
#include "common/responder.h"
#include "session/process_state.h"

namespace ward::shell {

namespace {

const wchar_t* const kConfigPlace = L"/.config/wardl/";
const wchar_t* const kOldPlace = L"/.wardl/";

bool home_dir(wxString& home) {
  const char* h = std::getenv("HOME");
  if (!h || !*h) return false;
  home = wxString(h, wxConvLibc);
  return true;
}

// mkdir -p with mode 0700 for every folder it makes.
bool make_private_dirs(const wxString& path) {
  const std::string p = ward::path_bytes(path);
  if (p.empty()) return false;
  // Each prefix that ends before a slash, and then the whole path, goes to mkdir: /home/u/a gives
  // /home, /home/u and /home/u/a. Starting at 1 skips the leading slash.
  for (std::size_t i = 1; i <= p.size(); ++i) {
    if (i < p.size() && p[i] != '/') continue;
    const std::string part = p.substr(0, i);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  // mkdir gives EEXIST for a plain file of that name too, so the end result is checked to be a
  // folder.
  return ward::dir_exists(path);
}

}  // namespace

bool folder_is_private(const wxString& dir) {
  struct stat st;
  if (::stat(ward::path_bytes(dir).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // Of the mode, only the write bits count: 0755 passes, 0775 fails because of S_IWGRP.
  return st.st_uid == ::getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool folder_is_owned(const wxString& dir) {
  struct stat st;
  return ::stat(ward::path_bytes(dir).c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         st.st_uid == ::getuid();
}

namespace {

// Ends in the chmod command, so a caller must append the folder's path after it.
const char* const kNotPrivate =
    "\nis not yours, or group or others may write to it:\nnot used!\n"
    "Make it your own and private with\n chmod 700 ";

// A secrets folder found under HOME is used only when it is private.
bool private_or_refused(const wxString& dir) {
  if (folder_is_private(dir)) return true;
  show_message(tr("The secrets folder ") + dir + tr(kNotPrivate) + dir +
                   tr("\nFatal->aborting"),
               10);
  return false;
}

bool owned_or_refused(const wxString& dir) {
  if (folder_is_owned(dir)) return true;
  show_message(tr("The key_tray folder ") + dir + tr("\nis not yours: not used!\nFatal->aborting"),
               10);
  return false;
}

}  // namespace

bool find_secrets_dir() {
  if (ward::file_exists(secrets_dir + wxT("/local.flg"))) {
    if (folder_is_private(secrets_dir)) {
      show_message(tr("Local secrets subfolder found in: ") + secrets_dir, 2);
      return true;
    }
    show_message(tr("Local secrets subfolder ") + secrets_dir + tr(kNotPrivate) + secrets_dir, 8);
  }
  local_secrets = 0;
  wxString home;
  if (!home_dir(home)) {
    show_message(tr("Could not find HOME env-Variable in Linux!\nFatal aborting."), 10);
    return false;
  }
  const wxString config = home + kConfigPlace + secrets_dir;
  if (ward::dir_exists(config)) {
    // An existing folder here settles the search: when it is refused, the old place is not tried.
    if (!private_or_refused(config)) return false;
    secrets_dir = config;
    return true;
  }
  const wxString old = home + kOldPlace + secrets_dir;
  if (ward::dir_exists(old)) {
    if (!private_or_refused(old)) return false;
    secrets_dir = old;
    return true;
  }
  if (ask_yes_no(tr("Standard program data folder is absent.\nShould empty version be created?")) != 1) {
    show_message(tr("Well then \nI'll have to give up...."), 3);
    show_message(tr("Cannot find ") + secrets_dir + tr(" folder\nFatal->aborting"), 10);
    return false;
  }
  if (!make_private_dirs(config)) {
    show_message(tr("Fatal, could not create x_secrets directory ?!?\n aborting"), 8);
    return false;
  }
  secrets_dir = config;
  // The key tray beside it, so that no start asks for one; when it cannot be
  // made, the key tray step asks.
  make_private_dirs(home + kConfigPlace + key_tray_dir);
  return true;
}

bool find_key_tray_dir() {
  if (local_secrets) return true;
  wxString home;
  if (!home_dir(home)) {
    show_message(tr("Could not find HOME env-Variable in Linux!\nFatal aborting."), 10);
    return false;
  }
  const wxString config = home + kConfigPlace + key_tray_dir;
  if (ward::dir_exists(config)) {
    if (!owned_or_refused(config)) return false;
    key_tray_dir = config;
    return true;
  }
  const wxString old = home + kOldPlace + key_tray_dir;
  if (ward::dir_exists(old)) {
    if (!owned_or_refused(old)) return false;
    key_tray_dir = old;
    show_message(tr("old location!\nkey_tray found in:\n") + key_tray_dir, 3);
    return true;
  }
  show_message(tr("Cannot find ") + key_tray_dir + tr("key_tray folder."), 10);
  show_message(tr("Warning!\nstandard key_tray folder not found"), 10);
  // A folder made in the chooser is private.
  const mode_t umask_before = ::umask(077);
  // With the mask at 077 a folder requested as 0777 comes out as 0700. The mask belongs to the
  // whole process, so it is put back before the answer is looked at.
  const wxString chosen = ward::current_responder().choose_dir(
      tr("key_tray folder not found, select alternative!"), wxString(), 0);
  ::umask(umask_before);
  if (chosen.empty()) {
    show_message(tr("Aborting"), 1);
    return false;
  }
  if (!owned_or_refused(chosen)) return false;
  // The chosen path gets the closing slash that key_tray_dir is promised to have.
  key_tray_dir = chosen + wxT("/");
  return true;
}

}  // namespace ward::shell
