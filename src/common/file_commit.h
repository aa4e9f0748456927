// Changes of several files of one folder made all or nothing, also when the
// process ends half way through (the layout: docs/formats.md, "Changes of
// several files").
//
//  1. The new files are written and synced in a private staging folder
//     ".stage-XXXXXX" inside the folder; every file about to be replaced or
//     removed is linked there as its backup.
//  2. An intent record ".intent" listing every file (size and checksum of
//     each new one) is written beside them, synced, and the folder synced.
//  3. The new files are renamed over their targets, the removed ones
//     unlinked, in order; the folder is synced.
//  4. The staging folder goes, and the intent record last.
//
// A rename that fails in 3 takes every done step back.  At start-up,
// recover_folder finds an intent record left by a process that ended in
// 3 or 4 and finishes the change when every new file is still staged or
// already in place (roll forward), and otherwise puts the backups back
// (roll back); left-over staging folders and temporary files are removed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>

namespace ward {

class file_commit {
 public:
  explicit file_commit(const wxString& dir);
  ~file_commit();  // an uncommitted change leaves nothing behind
  file_commit(const file_commit&) = delete;
  file_commit& operator=(const file_commit&) = delete;

  // The new content of the file `name` of the folder (a bare name without
  // '/' or white space); written to the staging folder at once.  False when
  // it cannot be written; the commit then fails.
  bool put(const wxString& name, const std::string& bytes);
  // The file `name` of the folder goes (nothing when it does not exist).
  bool remove(const wxString& name);
  // A path in the staging folder for work that must pass through a file (it
  // goes with the staging folder); empty when no staging folder can be made.
  wxString scratch_path(const wxString& name);
  bool empty() const { return entries_.empty(); }

  // Puts every file in place.  False, with every file of the folder as it
  // was, when a put failed or a step cannot be taken.
  bool commit();

 private:
  struct entry {
    std::string target;  // bare name in the folder
    std::string staged;  // bare name in the staging folder; empty: removal
    uint64_t size = 0, sum = 0;
    std::string backup;  // bare name in the staging folder; empty: none
  };
  bool open_staging();
  void undo(std::size_t done);
  void drop_staging();

  wxString dir_, stage_;
  std::vector<entry> entries_;
  bool failed_ = false, committed_ = false;
};

// Start-up, before any store is read: finishes or undoes a change an ended
// process left in dir and removes left-over staging folders (also the
// ".recode-*" folders of older versions) and temporary files.  False,
// after a message, only when an intent record cannot be read or acted on;
// the folder is then left as it is.
bool recover_folder(const wxString& dir);

// The checksum an intent record gives each new file (64-bit FNV-1a).
uint64_t commit_checksum(const std::string& bytes);

}  // namespace ward
