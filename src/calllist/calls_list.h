// calls_list.h: the calls list page with its filter form.
//
// The page lists the calls of the call directory (the data directory, or the trashcan in
// trashcan mode) that the client's sort rules let through, with links to every call's
// actions, to the trashcan and to the calls log. It is written row by row while the
// directory is scanned, so its memory does not grow with the number of calls.
#pragma once

#include "calllist/sort_rules.h"
#include "common/request_context.h"

namespace amw {

// Writes the whole calls list page, HTML header included.
void show_calls_list(request_context& context);

}  // namespace amw
