// file_update.cpp: the checks around a file_replacement that a request makes.
#include "store/file_update.h"

#include "store/file_helpers.h"

namespace amw {

namespace {

// The replacement itself, once the file is known to be there.
update_result update_existing_file(const file_update& update, const file_edit& edit) {
  file_replacement replacement(update.target, update.new_file, update.old_file);
  line_reader current(replacement.target());
  if (!current.is_open()) return {false, std::string(update.cannot_open)};
  if (!edit(current, replacement)) return {};
  if (!replacement.commit()) return {false, std::string(update.cannot_keep)};
  return {true, {}};
}

}  // namespace

update_result update_file(const file_update& update, const file_edit& edit) {
  // Checked before the lock is taken: a missing data directory is the same handled failure
  // as a missing file, not a run-time error about the lock file.
  if (!file_readable(update.target)) return {false, std::string(update.cannot_open)};
  // A lock or new file that cannot be made (a link or a directory in its place, a read-only
  // directory) is told, not a run-time error.
  try {
    return update_existing_file(update, edit);
  } catch (const io_error& failure) {
    return {false, failure_text(failure)};
  }
}

}  // namespace amw
