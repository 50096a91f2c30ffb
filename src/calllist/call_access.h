// call_access.h: what every action on one call begins with: its number as the request sent
// it, the check that this client may act on it, and the locks of the call directories.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "machine/call_index.h"
#include "platform/file_lock.h"
#include "web/request_context.h"

namespace amw {

// The lock of a directory's call files (see call_lock_name), held until it goes, or the
// problem that kept it from being taken (a read-only directory, a link in its place).
struct call_lock {
  std::optional<file_lock> lock;
  std::string problem;
};
[[nodiscard]] call_lock lock_calls(const std::string& directory);

// Both directories' locks, for what moves calls between them: always the data directory's
// first, and the trashcan's not again when it is the data directory. The problem of the
// first that could not be taken, if any.
struct call_locks {
  std::optional<file_lock> data;
  std::optional<file_lock> trashcan;
  std::string problem;
};
[[nodiscard]] call_locks lock_both_directories(const web_config& settings);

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

// The call's index record when this client may see it: nothing when the record cannot be
// read, or, under limited access, when it names another target.
[[nodiscard]] std::optional<call_record> allowed_record(const client_access& access,
                                                        const std::string& directory,
                                                        std::string_view call_number);

// The page of a question, up to its own lines: the calls list's frame with the heading, and
// the question in its box; under a question that deletes, that it cannot be undone.
enum class question_kind { deletes, tells };
void write_question_start(request_context& context, std::string_view heading,
                          std::string_view question, question_kind kind = question_kind::deletes);

// The answer for a call that is gone, was refused or may not be shown to this client: the
// sentence ("This call cannot be shown.") and a link back to the list; it names no call.
void write_no_call_page(request_context& context, std::string_view heading,
                        std::string_view sentence);

}  // namespace amw
