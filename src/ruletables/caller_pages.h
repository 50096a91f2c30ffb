// caller_pages.h: the pages of amw_caller, the editor of the caller rules.
#pragma once

#include "common/request_context.h"

namespace amw {

// The caller rules as a table, each with its switch link, after a "New Caller" link.
void show_caller_list(request_context& context);

// The empty form for a new caller rule, with the sound files the machine offers.
void show_caller_form(request_context& context);

}  // namespace amw
