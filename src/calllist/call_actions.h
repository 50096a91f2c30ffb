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

#include "common/outcome.h"
#include "common/request_context.h"
#include "platform/file_lock.h"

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

// The answer for a call that is gone, was refused or may not be shown to this client: the
// sentence ("This call cannot be shown.") and a link back to the list; it names no call.
void write_no_call_page(request_context& context, std::string_view heading,
                        std::string_view sentence);

// The lock of a directory's call files (see call_lock_name), held until it goes, or the
// problem that kept it from being taken (a read-only directory, a link in its place).
struct call_lock {
  std::optional<file_lock> lock;
  std::string problem;
};
call_lock lock_calls(const std::string& directory);

// Both directories' locks, for what moves calls between them: always the data directory's
// first, and the trashcan's not again when it is the data directory. The problem of the
// first that could not be taken, if any.
struct call_locks {
  std::optional<file_lock> data;
  std::optional<file_lock> trashcan;
  std::string problem;
};
call_locks lock_both_directories(const web_config& settings);

// The call number in the field of an action's key: its first four characters as sent, or
// fewer where the value is shorter. Not yet checked.
std::string call_number_argument(const form_fields& input, std::string_view key);

// True when the call number is four digits and call_allowed: what every action on one call
// checks before it touches a file.
[[nodiscard]] bool call_acceptable(const request_context& context, const std::string& directory,
                                   std::string_view call_number);

// True when this client may see and act on the call: always without limited access,
// otherwise only when the call's index record in the directory can be read and its target
// is the client's allowed target.
[[nodiscard]] bool call_allowed(const request_context& context, const std::string& directory,
                                std::string_view call_number);

}  // namespace amw
