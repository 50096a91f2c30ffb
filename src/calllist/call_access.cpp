// call_access.cpp: the call number of an action, its acceptance and the directory locks.
#include "calllist/call_access.h"

#include <cstring>
#include <variant>

#include "machine/call_files.h"
#include "platform/paths.h"
#include "web/page_frame.h"

namespace amw {

std::optional<call_record> allowed_record(const client_access& access, const std::string& directory,
                                          std::string_view call_number) {
  std::optional<call_record> record =
      read_call_record(call_file_name(directory, call_number, ".IDX"));
  // A call of another target gives the same empty result as an unreadable record, so callers
  // answer both alike.
  if (record && access.limited_access && record->target != access.allowed_target_text)
    return std::nullopt;
  return record;
}

call_lock lock_calls(const std::string& directory) {
  std::variant<file_lock, file_lock::failure> taken = file_lock::take(call_lock_name(directory));
  // A failure leaves the lock empty and fills the problem; success does the reverse, so callers
  // may test either.
  if (const file_lock::failure* failed = std::get_if<file_lock::failure>(&taken))
    return {std::nullopt,
            "Cant lock the calls in " + directory + ": " + std::strerror(failed->error_number)};
  return {std::move(std::get<file_lock>(taken)), {}};
}

call_locks lock_both_directories(const web_config& settings) {
  call_lock data = lock_calls(settings.ansamat_path);
  if (!data.lock) return {std::nullopt, std::nullopt, std::move(data.problem)};
  call_locks locks{std::move(data.lock), std::nullopt, {}};
  // Here trashcan is empty although nothing failed. Callers therefore judge success by an empty
  // problem, as move_call does, not by the trashcan lock.
  if (same_entry(settings.trashcan_path, settings.ansamat_path)) return locks;
  call_lock trashcan = lock_calls(settings.trashcan_path);
  // If this second lock fails, the result still holds the data directory's lock until the caller
  // drops it.
  locks.trashcan = std::move(trashcan.lock);
  locks.problem = std::move(trashcan.problem);
  return locks;
}

std::string call_number_argument(const form_fields& input, std::string_view key) {
  // substr cuts "12345" to "1234" and leaves "12" as it is, which is_call_number then turns down.
  return std::string(input.encoded(key).substr(0, 4));
}

bool call_acceptable(const request_context& context, const std::string& directory,
                     std::string_view call_number) {
  // The form is checked first, so text that is no call number never becomes part of a file name in
  // call_allowed.
  return is_call_number(call_number) && call_allowed(context, directory, call_number);
}

bool call_allowed(const request_context& context, const std::string& directory,
                  std::string_view call_number) {
  // Without limited access no record is read, so true does not mean that the call exists;
  // mark_heard and change_status look for the file themselves.
  return !context.access.limited_access ||
         allowed_record(context.access, directory, call_number).has_value();
}

void write_question_start(request_context& context, std::string_view heading,
                          std::string_view question, question_kind kind) {
  write_page_top(context, "AnsaMat-(Web)-Calls-List", heading);
  line_writer& out = context.response;
  out.line("<br><br><br>");
  out.line(std::string("<table border=1 align=center><tr><td><h2><br><b>&nbsp;")
               .append(question)
               .append("&nbsp;</b></h2></td></tr></table>"));
  if (kind == question_kind::deletes) write_cannot_be_undone(out);
  out.line("<center><br><br><br>");
}

void write_no_call_page(request_context& context, std::string_view heading,
                        std::string_view sentence) {
  write_question_start(context, heading, sentence, question_kind::tells);
  line_writer& out = context.response;
  out.line("<a class=\"answer\" href=\"" + context.config.cgi_exe_name_amweb + "\">Back</a>");
  out.line("</center>");
  write_page_end(out, {});
}

}  // namespace amw
