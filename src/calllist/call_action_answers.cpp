// call_action_answers.cpp: the single actions whose answer may be the calls list itself: the
// heard switch and the move into the trashcan, which show the list with its notice when the
// call is gone. They stand above the list's page, as the restore does (call_restore.cpp).
#include "calllist/call_actions.h"
#include "calllist/call_notices.h"
#include "calllist/calls_list.h"

namespace amw {

outcome change_status(request_context& context, const form_fields& input) {
  std::optional<requested_change> requested =
      act_on_requested_call(context, input, call_action::change_status);
  if (!requested) return outcome::main_page();
  const auto& [number, change] = *requested;
  switch (change.result) {
    case call_result::done:
      return outcome::changed({"", call_row_id(number)});
    case call_result::gone:
      return show_call_not_found(context, number, input);
    case call_result::failed:
      return outcome::warning(change.problem);
    default:
      return outcome::main_page();
  }
}

outcome move_call(request_context& context, const form_fields& input) {
  std::optional<requested_change> requested =
      act_on_requested_call(context, input, call_action::move);
  if (!requested) return outcome::main_page();
  const auto& [number, change] = *requested;
  switch (change.result) {
    case call_result::done:
      // The notice, with its undo, only for a call that is now in the trashcan.
      if (change.noticed) return outcome::changed(notice_page(call_notice_kind::moved, number));
      return outcome::changed();
    case call_result::gone:
      return show_call_not_found(context, number, input);
    case call_result::failed:
      return outcome::warning(change.problem);
    default:
      return outcome::main_page();
  }
}

}  // namespace amw
