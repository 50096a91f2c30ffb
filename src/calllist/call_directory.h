// call_directory.h: which directory the calls list program works on, and trashcan mode.
//
// While "trashcan.sem" exists in the data directory, the whole installation is in trashcan
// mode: every client sees and acts on the trashcan directory instead of the data directory.
#pragma once

#include "web/outcome.h"
#include "web/request_context.h"

namespace amw {

// Looks for the trashcan semaphore and sets the context's call directory accordingly; without
// a configured trashcan it is always the data directory.
void choose_call_directory(request_context& context);

// The action of the query "trashcan": switches trashcan mode on or off. Without a configured
// trashcan it touches no file and answers with the one line that says so.
outcome switch_trashcan_mode(request_context& context);

}  // namespace amw
