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
#include "web/dispatch.h"
#include "web/form_value.h"
#include "web/request_context.h"

namespace amw {

// A filter form whose value was refused: the choices as sent, and the refusal at its field.
struct refused_filter {
  sort_rules sent;
  refused_field refusal;
};

// Writes the whole calls list page, HTML header included.
void show_calls_list(request_context& context);
// The same with a notice above the calls, when there is one, and with the filter form as it
// was sent when one of its values was refused (the rows follow the stored rules).
// A page other than 0 is shown instead of the stored one.
void show_calls_list_with(request_context& context, const call_notice* notice,
                          const refused_filter* refused = nullptr, size_t page = 0);
// The list whose rows follow other rules than the stored ones, at their page, with the notice
// that says so; the filter form shows the stored rules, and nothing is stored.
void show_calls_list_under(request_context& context, const sort_rules& shown_rules,
                           const call_notice& notice);
// The handler of "page=N": the list at page N, a view that changes nothing.
outcome show_calls_list_page(request_context& context, const form_fields& input);

// A change's handler whose redirect carries the page of the list it was made on (its "page="
// field), so that the browser comes back to that page, and Back and reload show it too.
template <request_handler action>
outcome keeping_page(request_context& context, const form_fields& input) {
  outcome result = action(context, input);
  if (result.what == outcome::kind::changed) keep_page_shown(result.page, requested_page(input));
  return result;
}

// The action of a query that begins with "sorting" (the form's fields follow the key):
// stores the form's values, unless the request came from another site or its target or
// search is refused. An accepted form is reported as a change of the calls list page; a
// value that cannot be stored in the code page is told at its field in the calls list's
// form, which shows what was sent.
outcome set_sort_rules(request_context& context, const form_fields& form);

// The answer of an action on a call that is not there: logged, and the list (at the page the
// action came from) with the notice that says so. Nothing changed, so nothing is redirected.
outcome show_call_not_found(request_context& context, std::string_view call_number,
                            const form_fields& input);

// The list at the page the action came from, with the notice: nothing changed.
outcome show_call_notice(request_context& context, const call_notice& notice,
                         const form_fields& input);

// The handler of "several_done=" + summary: the list with the notice of what was done.
outcome show_several_notice(request_context& context, const form_fields& input);

// The dispatcher's handler of a notice's query: the list with the notice of the call number
// in the key's field.
template <call_notice_kind kind>
outcome show_calls_list_with_notice(request_context& context, const form_fields& input) {
  return show_call_notice(context, {kind, std::string(input.encoded(notice_name(kind)))}, input);
}

}  // namespace amw
