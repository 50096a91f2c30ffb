// several_calls.h: one request for several calls of the list at once.
//
// The calls list's form posts what to do and the chosen calls' numbers (calls_list_keys.h).
// Each call is handled as its own link handles it (act_on_call): under its lock, with its own
// log line, refused for a call this client may not change. The browser is then sent to the
// same page with a notice that counts what was done and names each call that was not, and why;
// the notice's query carries that summary, and the page names the calls itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calllist/call_actions.h"
#include "web/outcome.h"
#include "web/request_context.h"

namespace amw {

// The handler of a posted "several=": refused from another site and without a POST (the list
// follows); "delete" asks first, naming the count; every other action is done and answered
// with the redirect to the notice.
outcome act_on_several_calls(request_context& context, const form_fields& input);

// The form above the calls table, whose buttons post the calls chosen by the rows' checkboxes
// (form="several"): Mark heard and Mark new; Move to trashcan, or, where a delete cannot be
// undone, Delete for good; in the trashcan Restore and Delete for good. "All on this page" is
// the script's (hidden without it). A page shown other than 0 goes along.
void write_several_form(request_context& context, size_t page_shown);

// What one request did: the action, how many calls it did and did not, and the first calls not
// done with the reason (at most names_shown of them).
struct several_summary {
  call_action action = call_action::mark_heard;
  size_t done = 0;
  size_t not_done = 0;
  struct not_done_call {
    std::string call_number;
    call_result reason;
  };
  std::vector<not_done_call> named;
};
inline constexpr size_t names_shown = 10;

// The summary as the notice's query value ("move,18,2,0003g,0005f"), and back: nothing for a
// value that is not one.
std::string summary_value(const several_summary& summary);
std::optional<several_summary> parse_summary(std::string_view value);

// The notice's line ("18 moved, 2 not: Anna Müller, 14.06. 13:05 (gone), …"), each call named
// as the list shows it where its record can be read; nothing for a value that is no summary.
void write_several_notice(request_context& context, std::string_view value);

}  // namespace amw
