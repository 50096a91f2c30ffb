// call_link.h: where a call's own link leads: the calls list at the call's row.
//
// A new-message mail names its call by number and link id ("call=0016&id=" and 16 hex digits,
// machine/call_link_id.h), so the link still finds the call after a move and back, and never finds
// another call that took its number after a delete. The link is a view: it stores nothing of
// the client's sort rules, and after an ended session the login comes back to it.
#pragma once

#include "web/form_fields.h"
#include "web/outcome.h"
#include "web/request_context.h"

namespace amw {

// The handler of "call=NNNN&id=...": a 303 to the page of the calls list that holds the call
// under the client's sort rules (order, rows per page, filter, search), opened at the call's
// row. When the filter hides it, the list says so with a link that shows it; that link
// ("&show=all") is the list with the filter cleared for this view, at the call's page. A call
// that is not there, or a number that now names another call, gets the list with the notice
// of a call that is gone.
outcome show_linked_call(request_context& context, const form_fields& input);

}  // namespace amw
