// The cancel table: an operation run once to count its cancel points, then
// cancelled at its first, a middle and its last point; each cancelled run
// must leave its folders as they were (every name, every byte) and say so.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <wx/string.h>

namespace ward::test {

// Every file of a folder (sub-folders included, by relative path) with its
// bytes.
using folder_state = std::map<std::string, std::string>;
folder_state folder_of_files(const std::string& dir);
// Puts dir back to state: files not in it go, changed ones are rewritten.
void restore_folder(const std::string& dir, const folder_state& state);

struct cancel_case {
  const char* operation;
  std::vector<std::string> folders;  // what the operation may write to
  std::function<void()> run;         // the operation as its dialog starts it
  wxString aborted_text;             // what a cancelled run says
  // Scripted answers for the questions of one run (none by default).
  std::function<void(class scripted_responder&)> answers;
};

// The cancel points of one whole run of c (the folders put back after it).
long count_cancel_points(const cancel_case& c);
// c cancelled at its first, middle and last point: the folders as they were
// and the aborted text shown, each time.
void expect_cancel_leaves_folders(const cancel_case& c);

}  // namespace ward::test
