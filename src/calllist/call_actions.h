// call_actions.h: what a user does to one call, and emptying the trashcan.
//
// Each single-call action takes its call number from the text after its key, logs
// its line first, and then touches files only for four decimal digits, for a request that
// another site did not send, and, for a client with limited access, only for a call whose
// index record names the client's allowed target. Such an accepted action reports the page
// that follows it, so that the browser is sent there; otherwise it leaves every file alone,
// reports nothing, and the calls list follows as it always did.
#pragma once

#include "calllist/call_access.h"
#include "web/outcome.h"
#include "web/request_context.h"

namespace amw {

// Each takes the call number from its key's field, as the links send it ("change=0004").
outcome change_status(request_context& context, const form_fields& input);  // heard <-> unheard
// The in-page player's report that a recording was played to its end, posted as
// "heard=NNNN": sets the heard flag (never clears it; nothing when it is set), refused from
// another site as every change, and answered with one plain-text line, "ok" or the refusal.
outcome mark_heard(request_context& context, const form_fields& input);
outcome ask_delete(request_context& context, const form_fields& input);  // the question first
outcome delete_call(request_context& context, const form_fields& input);
outcome move_call(request_context& context, const form_fields& input);  // into the trashcan
outcome empty_trashcan(request_context& context);                       // "del_trash"
// The question before emptying: how many calls it deletes, with Yes and No. Nothing (the
// calls list follows) without a trashcan or for a client with limited access.
outcome ask_empty_trashcan(request_context& context);
// Back from the trashcan into the data directory (see call_restore.cpp).
outcome restore_call(request_context& context, const form_fields& input);

}  // namespace amw
