// file_update.cpp: the checks around a file_replacement that a request makes.
#include "store/file_update.h"

#include <cerrno>
#include <optional>

#include "store/file_helpers.h"

namespace amw {

namespace {

// The replacement itself. The file is looked at only under its lock: no look before it.
update_result update_existing_file(const file_update& update, const file_edit& edit) {
  std::optional<file_replacement> replacement;
  try {
    replacement.emplace(update.target, update.new_file, update.old_file);
  } catch (const io_error& failure) {
    // No directory for the lock file: no file to update either, the same handled failure
    // as a missing file, not a run-time error about the lock file.
    if (failure.error_number() != ENOENT) throw;
    return {false, std::string(update.cannot_open)};
  }
  line_reader current(replacement->target());
  if (!current.is_open()) return {false, std::string(update.cannot_open)};
  replacement->keep_mode(current.mode());
  if (!edit(current, *replacement)) return {};
  if (!replacement->commit()) return {false, std::string(update.cannot_keep)};
  return {true, {}};
}

}  // namespace

update_result update_file(const file_update& update, const file_edit& edit) {
  // A lock or new file that cannot be made (a link or a directory in its place, a read-only
  // directory) is told, not a run-time error.
  try {
    return update_existing_file(update, edit);
  } catch (const io_error& failure) {
    return {false, failure_text(failure)};
  }
}

}  // namespace amw
