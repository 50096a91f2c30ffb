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

#include "common/request_context.h"
#include "platform/file_lock.h"

namespace amw {

// Each takes the text after its key: "=" and the call number, as the links send them.
void change_status(request_context& context, std::string_view after_key);  // heard <-> unheard
void ask_delete(request_context& context, std::string_view after_key);     // the question first
void delete_call(request_context& context, std::string_view after_key);
void move_call(request_context& context, std::string_view after_key);  // into the trashcan
void empty_trashcan(request_context& context);                         // "del_trash"
// The question before emptying: how many calls it deletes, with Yes and No. Nothing (the
// calls list follows) without a trashcan or for a client with limited access.
void ask_empty_trashcan(request_context& context);
// Back from the trashcan into the data directory (see call_restore.cpp).
void restore_call(request_context& context, std::string_view after_key);

// The answer for a call that is gone, was refused or may not be shown to this client: the
// sentence ("This call cannot be shown.") and a link back to the list; it names no call.
void write_no_call_page(request_context& context, std::string_view sentence);

// The lock of a directory's call files (see call_lock_name), held until it goes; one that
// cannot be taken (a read-only directory, a link in its place) is told and ends the request.
file_lock lock_calls(request_context& context, const std::string& directory);

// Both directories' locks, for what moves calls between them: always the data directory's
// first, and the trashcan's not again when it is the data directory.
struct call_locks {
  file_lock data;
  std::optional<file_lock> trashcan;
};
call_locks lock_both_directories(request_context& context);

// The call number in the text after an action's key: the four characters after the one that
// ends the key (the '=' of the links), or fewer where the text ends sooner. Not yet checked.
std::string call_number_argument(std::string_view after_key);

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
