// One output file's writer driven through every fault point of its run:
// each point failing in turn, then a kill at each point followed by the next
// process's sweep of the folder.  After each run the folder must hold what it
// held before, with the target either as it was or whole; a failed run shows
// no success message.
#pragma once

#include <functional>
#include <string>

#include <wx/string.h>

#include "support/scripted_responder.h"

namespace ward::test {

struct output_case {
  std::string name;                                    // in the counts' line
  std::string folder;                                  // the target's folder
  std::string target;                                  // the output's path
  std::function<void()> prepare;                       // before each run
  std::function<bool()> write;                         // the run: true on success
  std::function<bool(const std::string&)> whole;       // the output complete
  scripted_responder* ui = nullptr;
  wxString done;                                       // the success message
};

struct output_counts {
  int fail_points = 0, failed = 0;        // points failed in turn; runs that failed
  int kill_points = 0, kills = 0, leftovers = 0;
};

// Drives the case (ADD_FAILURE for every fault found), expects more than two
// failed runs and kills, prints the counts and gives them.
output_counts drive_output(const output_case& c);

}  // namespace ward::test
