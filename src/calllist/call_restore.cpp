// call_restore.cpp: a call's files back from the trashcan into the data directory.
#include <sys/stat.h>
#include <unistd.h>

#include "calllist/call_actions.h"
#include "calllist/call_notices.h"
#include "calllist/calls_list.h"
#include "calllist/playback.h"
#include "machine/call_files.h"
#include "machine/call_index.h"
#include "machine/mp3_file.h"
#include "platform/paths.h"
#include "store/file_helpers.h"

namespace amw {

namespace {

// Moves every member the trashcan holds under the name it has there; a member that is missing
// (a call without a recording) is nothing to restore. A member that is not a regular file (a
// link, a directory) is not moved out of the trashcan and stays behind, as does one that cannot
// be moved. False when a member stayed behind.
bool move_members_back(request_context& context, std::string_view call_number) {
  const web_config& settings = context.config;
  bool complete = true;
  for (std::string_view extension : call_extensions) {
    std::string source = call_file_name(settings.trashcan_path, call_number, extension);
    struct stat entry;
    if (::lstat(source.c_str(), &entry) != 0) continue;  // the name on disk is known already
    std::string name(name_part(source));
    if (S_ISREG(entry.st_mode) &&
        move_file(source, settings.ansamat_path + name, existing_file::keep))
      continue;
    context.log.write(" Error: Cant restore " + name + " from trashcan");
    complete = false;
  }
  return complete;
}

}  // namespace

call_change restore_one_call(request_context& context, std::string_view number) {
  const web_config& settings = context.config;
  // Always from the trashcan, whichever directory the list shows.
  if (!settings.trashcan_enabled || !call_acceptable(context, settings.trashcan_path, number))
    return {call_result::refused};
  if (!holds_call(settings.trashcan_path, number)) {
    // A second undo (Back to the notice, a second tab) finds the call restored already.
    if (allowed_record(context.access, settings.ansamat_path, number))
      return {call_result::back_already};
    return {call_result::gone};
  }
  // Both directories' calls change, as for a move: a flip racing the restore cannot leave the
  // call in both.
  call_locks locks = lock_both_directories(settings);
  if (!locks.problem.empty()) return {call_result::failed, locks.problem};
  // Restored or deleted since the look above: the list shows what is left.
  if (!holds_call(settings.trashcan_path, number)) return {call_result::done, {}, false};
  if (holds_call(settings.ansamat_path, number)) {
    context.log.write(" Error: Call " + std::string(number) +
                      " not restored - the data directory holds a call of that number");
    return {call_result::number_taken};
  }
  bool complete = move_members_back(context, number);
  // An unfinished MP3 of a killed request is not worth keeping: the data directory's is made
  // anew.
  ::unlink(mp3_work_file(settings.trashcan_path, number).c_str());
  return {complete ? call_result::done : call_result::in_part};
}

outcome restore_call(request_context& context, const form_fields& input) {
  std::optional<requested_change> requested =
      act_on_requested_call(context, input, call_action::restore);
  if (!requested) return outcome::main_page();
  const auto& [number, change] = *requested;
  switch (change.result) {
    case call_result::refused:
      return outcome::main_page();
    case call_result::back_already:
      return show_call_notice(context, {call_notice_kind::already_back, number}, input);
    case call_result::gone:
      return show_call_not_found(context, number, input);
    case call_result::number_taken:
      return outcome::changed(notice_page(call_notice_kind::not_restored, number));
    case call_result::failed:
      return outcome::warning(change.problem);
    case call_result::in_part:
      return outcome::changed(notice_page(call_notice_kind::restored_in_part, number));
    default:
      break;
  }
  if (!change.noticed) return outcome::changed();
  page_after_change page = notice_page(call_notice_kind::restored, number);
  // Restored from the calls list (the undo of a move), the page opens at the call's row.
  if (!context.calls.trashcan_mode) page.fragment = call_row_id(number);
  return outcome::changed(std::move(page));
}

}  // namespace amw
