// calls_list.h: the calls list page with its filter form.
//
// The page lists the calls of the call directory (the data directory, or the trashcan in
// trashcan mode) that the client's sort rules let through, with links to every call's
// actions, to the trashcan and to the calls log. It is written row by row while the
// directory is scanned, so its memory does not grow with the number of calls.
#pragma once

#include <string_view>

#include "calllist/call_notices.h"
#include "calllist/sort_rules.h"
#include "common/request_context.h"

namespace amw {

// Writes the whole calls list page, HTML header included.
void show_calls_list(request_context& context);
// The same with a notice above the calls, when there is one.
void show_calls_list_with(request_context& context, const call_notice* notice);

// The dispatcher's handler of a notice's query: the list with the notice of the call number
// in the key's field.
template <call_notice_kind kind>
outcome show_calls_list_with_notice(request_context& context, const form_fields& input) {
  const call_notice notice{kind, std::string(input.encoded(notice_name(kind)))};
  show_calls_list_with(context, &notice);
  return outcome::page_written();
}

}  // namespace amw
