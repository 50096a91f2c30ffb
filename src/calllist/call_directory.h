// call_directory.h: which directory the call list program works on.
//
// While "trashcan.sem" exists in the data directory, the whole installation is in trashcan
// mode: every client sees and acts on the trashcan directory instead of the data directory.
#pragma once

#include <string>

namespace amw {

struct call_directory_state {
  std::string directory;  // the data directory, or the trashcan directory in trashcan mode
  bool trashcan_mode = false;
};

call_directory_state& call_directory();

// Looks for the trashcan semaphore and sets call_directory() accordingly.
void choose_call_directory();

// The action of the query "trashcan": switches trashcan mode on or off.
void switch_trashcan_mode();

}  // namespace amw
