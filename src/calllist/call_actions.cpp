// call_actions.cpp: status change, delete, move into the trashcan, emptying it, and the
// questions before a delete.
#include "calllist/call_actions.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <variant>
#include <vector>

#include "calllist/call_notices.h"
#include "calllist/calls_list_keys.h"
#include "calllist/playback.h"
#include "calllist/sort_rules.h"
#include "machine/call_files.h"
#include "machine/call_index.h"
#include "machine/call_transcripts.h"
#include "machine/mp3_file.h"
#include "machine/transcribed_calls.h"
#include "platform/directory.h"
#include "platform/file_lock.h"
#include "platform/paths.h"
#include "store/file_helpers.h"
#include "text/html.h"
#include "text/text.h"
#include "web/cross_site.h"
#include "web/failure_page.h"
#include "web/page_frame.h"

namespace amw {

namespace {

// Moves one member under the name it has on disk. On the answering machine's file system a
// name that differs only in case was the same file, so such a member of an earlier move in
// the trashcan is replaced as well.
bool move_into_trashcan(const std::string& source, const std::string& destination) {
  std::string earlier = name_on_disk(destination);
  if (!move_file(source, destination, existing_file::replace)) return false;
  if (earlier != destination && !same_entry(earlier, destination)) ::unlink(earlier.c_str());
  return true;
}

std::string move_error_line(std::string_view name, std::string_view extension) {
  std::string line = " Error: Cant move ";
  line.append(name).append(" to trashcan");
  if (extension == ".MP3")
    line.append(". (When you have de-aktivated mp3 support is this not generaly a error !");
  return line;
}

bool belongs_to_trashcan(std::string_view name) {
  return is_call_file(name) || wildcard_match("sortrule.sem.*", name);
}

// The failure to delete, other than of a member that is not there; empty when deleted.
std::string delete_or_fail(const std::string& name) {
  if (::unlink(name.c_str()) != 0 && errno != ENOENT) return failure_text("delete", name, errno);
  return {};
}

// A call's transcript, kept beside the notifier's state, goes once the call's files are gone
// for good; the identity is formed before they go. A call that the other directory holds as
// well (a restore cut short) keeps it.
class transcript_removal {
 public:
  transcript_removal(const web_config& settings, const std::string& directory,
                     std::string_view number)
      : settings_(settings), identity_(transcript_identity(directory, number)) {
    if (!identity_) return;
    const std::string& other =
        directory == settings.ansamat_path ? settings.trashcan_path : settings.ansamat_path;
    if (settings.trashcan_enabled && !same_entry(other, directory) &&
        transcript_identity(other, number) == identity_)
      identity_.reset();
  }

  void remove() const {
    if (identity_) static_cast<void>(remove_transcript(settings_.ansamat_path, *identity_));
  }

 private:
  const web_config& settings_;
  std::optional<std::string> identity_;
};

// The answers of a question: Yes posts the key that does it, No goes back to the list.
void write_yes_and_no(request_context& context, std::string_view yes_key,
                      std::string_view call_number, size_t page_shown = 0) {
  line_writer& out = context.response;
  out.line("<p>");
  out.line("</center>");
  page_after_change back;
  keep_page_shown(back, page_shown);
  write_question_answers(out, context.config.cgi_exe_name_amweb, yes_key, call_number, back.query);
  write_page_end(out, {});
}

void write_delete_question(request_context& context, const call_record& record, size_t page_shown) {
  const code_page& page = *context.config.machine_code_page;
  write_question_start(context, "Delete call", "Are you sure to delete the call ?");
  // Written whole: an escaped value may be longer than the line limit, and a cut would
  // break an entity.
  context.response.whole_line(
      "<h3>" + html_text(record.call_date, page) + " / " + html_text(record.call_time, page) +
      " <br> " + html_text(record.caller, page) + " <br> " + html_text(record.target, page));
  // Only a four-digit number comes here: the value needs no escaping.
  write_yes_and_no(context, calls_keys::delete_call, record.call_number, page_shown);
}

// How many calls emptying the trashcan deletes: the call numbers of its call files.
size_t calls_in_trashcan(const std::string& trashcan) {
  std::set<std::string, std::less<>> numbers;
  for (std::string_view name : search_directory(trashcan + "*.*", entry_kind::ordinary_files))
    if (is_call_file(name)) numbers.emplace(name.substr(4, 4));
  return numbers.size();
}

std::string empty_trashcan_question(size_t calls) {
  if (calls == 1) return "Are you sure to delete the 1 call in the trashcan?";
  return "Are you sure to delete all " + std::to_string(calls) + " calls in the trashcan?";
}

// The heard flag as the action wants it; a record that cannot be opened changes nothing (the
// list shows the flag as it stands).
call_change change_heard(request_context& context, call_action action, std::string_view number) {
  const std::string& directory = context.calls.directory;
  if (!call_acceptable(context, directory, number)) return {call_result::refused};
  std::string path = call_file_name(directory, number, ".IDX");
  if (!plain_file_exists(path)) return {call_result::gone};
  try {
    if (action == call_action::mark_heard)
      static_cast<void>(set_heard_flag(path));
    else if (action == call_action::mark_new)
      static_cast<void>(clear_heard_flag(path));
    else
      static_cast<void>(change_heard_flag(path));
  } catch (const io_error& failure) {
    return {call_result::failed, failure_text(failure)};
  }
  return {};
}

// A member that is not there (a call without a recording) is nothing to delete; the first that
// cannot be deleted ends the delete, so the call stays listed.
call_change delete_one_call(request_context& context, std::string_view number) {
  const std::string& directory = context.calls.directory;
  if (!call_acceptable(context, directory, number)) return {call_result::refused};
  call_lock lock = lock_calls(directory);
  if (!lock.lock) return {call_result::failed, lock.problem};
  const bool there = holds_call(directory, number);
  const transcript_removal transcript(context.config, directory, number);
  for (std::string_view extension : call_extensions) {
    std::string problem = delete_or_fail(call_file_name(directory, number, extension));
    if (!problem.empty()) return {call_result::failed, problem};
  }
  transcript.remove();
  // What an encoder left when its request was killed outright belongs to the call too.
  ::unlink(mp3_work_file(directory, number).c_str());
  return {there ? call_result::done : call_result::gone};
}

call_change move_one_call(request_context& context, std::string_view number) {
  const web_config& settings = context.config;
  // Always from the data directory, also when the request comes in trashcan mode.
  if (!settings.trashcan_enabled || !call_acceptable(context, settings.ansamat_path, number))
    return {call_result::refused};
  // Gone: nothing of it is left in the data directory, or it has an index in neither
  // directory (a recording the machine is still making is not listed). A move cut short, its
  // index already in the trashcan, is finished by its repeat.
  const bool indexed = plain_file_exists(call_file_name(settings.ansamat_path, number, ".IDX")) ||
                       plain_file_exists(call_file_name(settings.trashcan_path, number, ".IDX"));
  if (!indexed || !holds_call(settings.ansamat_path, number)) return {call_result::gone};
  call_locks locks = lock_both_directories(settings);
  if (!locks.problem.empty()) return {call_result::failed, locks.problem};
  bool index_moved = false;
  std::string failure;
  for (std::string_view extension : call_extensions) {
    std::string source = call_file_name(settings.ansamat_path, number, extension);
    std::string name(name_part(source));
    if (move_into_trashcan(source, settings.trashcan_path + name)) {
      index_moved = index_moved || extension == ".IDX";
      continue;
    }
    int error = errno;
    context.log.write(move_error_line(name, extension));
    // A member that is not there (no ALW, no MP3 yet) is logged, but no failure of the move.
    // The source has its name on disk already, and a failed move leaves it where it was.
    struct stat entry;
    bool present = ::lstat(source.c_str(), &entry) == 0;
    if (present && failure.empty()) failure = failure_text("move", name, error);
  }
  // An unfinished MP3 of a killed request is not worth keeping: the trashcan's is made anew.
  ::unlink(mp3_work_file(settings.ansamat_path, number).c_str());
  if (!failure.empty()) return {call_result::failed, failure};
  return {call_result::done, {}, index_moved};
}

struct single_action {
  std::string_view line_before, line_after;  // its line in the log, around the call number
  std::string_view key;                      // the field that names the call
  std::string_view cross_site_name;          // the name the cross-site check logs
};

// By call_action; the lines of the single actions are as they always were.
constexpr single_action single_actions[] = {
    {"Change Status ", "", calls_keys::change_status, "change"},
    {"Mark as heard ", "", {}, {}},
    {"Mark as new ", "", {}, {}},
    {"Move call (IDX,WAV,ALW,MP3) to trashcan: ", ".", calls_keys::move_call, "move_call"},
    {"Restore call (IDX,WAV,ALW,MP3) from trashcan: ", ".", calls_keys::restore_call,
     "restore_call"},
    {"Deleting call (IDX,WAV,ALW,MP3): ", ".", calls_keys::delete_call, "deletecall"},
};

}  // namespace

std::string call_action_line(call_action action, std::string_view call_number) {
  const single_action& text = single_actions[static_cast<size_t>(action)];
  std::string line(text.line_before);
  return line.append(call_number).append(text.line_after);
}

std::optional<requested_change> act_on_requested_call(request_context& context,
                                                      const form_fields& input,
                                                      call_action action) {
  const single_action& single = single_actions[static_cast<size_t>(action)];
  std::string number = call_number_argument(input, single.key);
  context.log.write(call_action_line(action, number));
  if (refuse_cross_site(context, single.cross_site_name)) return std::nullopt;
  call_change change = act_on_call(context, action, number);
  return requested_change{std::move(number), std::move(change)};
}

call_change act_on_call(request_context& context, call_action action, std::string_view number) {
  switch (action) {
    case call_action::move:
      return move_one_call(context, number);
    case call_action::restore:
      return restore_one_call(context, number);
    case call_action::delete_for_good:
      return delete_one_call(context, number);
    default:
      return change_heard(context, action, number);
  }
}

outcome mark_heard(request_context& context, const form_fields& input) {
  std::string number = call_number_argument(input, calls_keys::mark_heard);
  context.log.write("Heard to the end " + number);
  if (refuse_cross_site(context, calls_keys::mark_heard))
    return outcome::text_line("Refused: a request from another site");
  const std::string& directory = context.calls.directory;
  std::string path = call_file_name(directory, number, ".IDX");
  // Only a posted request brings the number (a link or a reload cannot).
  if (!call_acceptable(context, directory, number) || !plain_file_exists(path))
    return outcome::text_line("Refused: no such call");
  try {
    if (!set_heard_flag(path)) return outcome::text_line("Refused: no such call");
  } catch (const io_error& failure) {
    context.log.write("Error - " + failure_text(failure) + " !");
    return outcome::text_line(failure_text(failure));
  }
  return outcome::text_line("ok");
}

outcome ask_delete(request_context& context, const form_fields& input) {
  std::string number = call_number_argument(input, calls_keys::ask_delete);
  context.log.write("Ask for deleting call: " + number + ".");
  std::optional<call_record> record;
  if (is_call_number(number))
    record = allowed_record(context.access, context.calls.directory, number);
  if (record)
    write_delete_question(context, *record, requested_page(input));
  else
    write_no_call_page(context, "Delete call", "This call cannot be shown.");
  return outcome::page_written();
}

outcome ask_empty_trashcan(request_context& context) {
  context.log.write("Ask for deleting all files in trashcan.");
  const web_config& settings = context.config;
  // Who may not empty the trashcan is not asked: the calls list follows.
  if (!settings.trashcan_enabled || context.access.limited_access) return outcome::main_page();
  write_question_start(context, "Empty the trashcan",
                       empty_trashcan_question(calls_in_trashcan(settings.trashcan_path)));
  write_yes_and_no(context, calls_keys::empty_trashcan, "");
  return outcome::page_written();
}

outcome delete_call(request_context& context, const form_fields& input) {
  std::optional<requested_change> requested =
      act_on_requested_call(context, input, call_action::delete_for_good);
  if (!requested) return outcome::main_page();
  const call_change& change = requested->change;
  // A call that is gone already leaves the list as a delete would.
  if (change.result == call_result::failed) return outcome::warning(change.problem);
  if (change.result == call_result::refused) return outcome::main_page();
  return outcome::changed();
}

outcome empty_trashcan(request_context& context) {
  context.log.write("Delete all files in trashcan !");
  if (refuse_cross_site(context, "del_trash")) return outcome::main_page();
  const web_config& settings = context.config;
  // Emptying deletes calls of every target: not for a client with limited access.
  if (!settings.trashcan_enabled || context.access.limited_access) return outcome::main_page();
  if (same_entry(settings.trashcan_path, settings.ansamat_path)) {
    context.log.write(" Error: The trashcan is the data directory - nothing deleted");
    return outcome::main_page();
  }
  const std::string& trashcan = settings.trashcan_path;
  call_lock lock = lock_calls(trashcan);
  if (!lock.lock) return outcome::warning(lock.problem);
  const name_list names = search_directory(trashcan + "*.*", entry_kind::ordinary_files);
  std::vector<transcript_removal> transcripts;
  for (std::string_view name : names)
    if (is_call_file(name) && strncasecmp(name.data() + 8, ".IDX", 4) == 0)
      transcripts.emplace_back(settings, trashcan, name.substr(4, 4));
  for (std::string_view name : names) {
    if (!belongs_to_trashcan(name)) continue;
    std::string problem = delete_or_fail(trashcan + std::string(name));
    if (!problem.empty()) return outcome::warning(problem);
  }
  for (const transcript_removal& transcript : transcripts) transcript.remove();
  return outcome::changed();
}

}  // namespace amw
