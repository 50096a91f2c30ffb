// call_actions.h: what a user does to one call, and emptying the trashcan.
//
// Each single-call action takes its call number from the text after its key, logs
// its line first, and then touches files only for four decimal digits, for a request that
// another site did not send, and, for a client with limited access, only for a call whose
// index record names the client's allowed target. Such an accepted action reports the page
// that follows it, so that the browser is sent there; otherwise it leaves every file alone,
// reports nothing, and the calls list follows as it always did.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "calllist/call_access.h"
#include "web/outcome.h"
#include "web/request_context.h"

namespace amw {

// The actions on one call, as a link or one request for several calls asks for them.
enum class call_action { change_status, mark_heard, mark_new, move, restore, delete_for_good };

// What an action did to one call. gone: nothing of it is where the action works (a stale link, a
// second tab); refused: not four digits, or a call this client may not change; failed: a file
// could not be changed (the problem says which and why); number_taken: a restore that would
// replace a call of the data directory; back_already: a restore of a call that is in the data
// directory already; in_part: a restore that left files behind (the activity log names them).
enum class call_result { done, gone, refused, failed, number_taken, back_already, in_part };
struct call_change {
  call_change(call_result result = call_result::done, std::string problem = {}, bool noticed = true)
      : result(result), problem(std::move(problem)), noticed(noticed) {}

  call_result result;
  std::string problem;  // failed: the warning's text
  bool noticed;         // done: a move or restore that the notice may name
};

// The activity log's line of the action ("Move call (IDX,WAV,ALW,MP3) to trashcan: 0004.").
std::string call_action_line(call_action action, std::string_view call_number);

// Does the action to one call, for a request that another site did not send, as its single
// action does it, under the call lock; logs what went wrong but not the action's line.
call_change act_on_call(request_context& context, call_action action, std::string_view call_number);

// The single action of a link or its question's Yes, as each begins: the call number from the
// action's field, its line in the log, and a request of another site refused (nothing then,
// and nothing done); then act_on_call.
struct requested_change {
  std::string number;
  call_change change;
};
[[nodiscard]] std::optional<requested_change> act_on_requested_call(request_context& context,
                                                                    const form_fields& input,
                                                                    call_action action);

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
call_change restore_one_call(request_context& context, std::string_view call_number);

}  // namespace amw
