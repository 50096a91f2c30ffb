// call_notices.h: the line the calls list shows after a move or a restore, and the address
// that asks for it.
//
// The notice travels in the query of the page a change sends the browser to, as its key and
// the call number ("moved=0004"); the page forms the text itself, so a link from elsewhere
// can make it say nothing but a call number.
#pragma once

#include <string>
#include <string_view>

#include "machine/call_index.h"
#include "text/code_page.h"
#include "web/redirect.h"
#include "web/request_context.h"

namespace amw {

// gone: an action named a call that is not there (a stale link, a second tab); already_back: an
// undo of a call that is back in the data directory; hidden_by_filter: a call's own link named
// a call that the client's filter hides; shown_unfiltered: that call shown with the filter
// cleared. None has a query of its own, the answer of the action or link shows it.
// several: what one request for several calls did (several_calls.h).
enum class call_notice_kind {
  moved,
  restored,
  not_restored,
  restored_in_part,
  gone,
  already_back,
  several,
  hidden_by_filter,
  shown_unfiltered
};

struct call_notice {
  call_notice_kind kind;
  std::string call_number;   // as the query gave it; shown only when it is four digits
  std::string link_id = {};  // hidden_by_filter: the call's link id, for the link that shows it
  std::string summary = {};  // several: the summary as the query gave it
};

// Who called and when, as the notices name a call: "Anna Müller, 14.06. 13:05" ("an unknown
// caller" without a caller), escaped; the caller's letters converted as in the list.
void append_who_and_when(std::string& line, const call_record& record, const code_page& page);

// The id of a call's row in the calls list, and so the fragment that opens the list there.
std::string call_row_id(std::string_view call_number);

// The page after a change that shows the notice, opened at it.
page_after_change notice_page(call_notice_kind kind, std::string_view call_number);

// The name of the field of a notice's query, which holds the call's number.
std::string_view notice_name(call_notice_kind kind);

// The notice as one line, with the undo link after a move; nothing for a call number that is
// not four digits. A moved or restored call is named by who called and when, as the list
// shows it; a moved call that is back in the data directory already is told so, without undo.
// The undo link carries the page shown (not 0), as every change's link does.
void write_call_notice(request_context& context, const call_notice& notice, size_t page_shown = 0);

// The line that tells the owner that amw_notify's hand-overs of new-message mail fail, read
// from its state file in the data directory; nothing while they work or it is not in use. With
// mail configured, before it, the line that says it cannot keep its state.
void write_mail_failure_notice(request_context& context);

}  // namespace amw
