// file_update.cpp: the checks around a file_replacement that a request makes.
#include "common/file_update.h"

#include <cerrno>
#include <optional>

#include "common/failure_page.h"
#include "common/request.h"

namespace amw {

namespace {

// The replacement itself, once the file is known to be there.
bool update_existing_file(request_context& context, const file_update& update,
                          const file_edit& edit) {
  std::optional<file_replacement> replacement;
  try {
    replacement.emplace(update.target, update.new_file, update.old_file);
  } catch (const io_error& failure) {
    // No directory for the lock file: no file to update either, the same handled failure.
    if (failure.error_number() != ENOENT) throw;
    fail_with_warning(context, update.cannot_open);
  }
  line_reader current(replacement->target());
  if (!current.is_open()) fail_with_warning(context, update.cannot_open);
  replacement->keep_mode(current.mode());
  if (!edit(current, *replacement)) return false;
  if (!replacement->commit()) fail_with_warning(context, update.cannot_keep);
  return true;
}

}  // namespace

bool update_file(request_context& context, const file_update& update, const file_edit& edit) {
  // A lock or new file that cannot be made (a link or a directory in its place, a read-only
  // directory) is told, not a run-time error.
  try {
    return update_existing_file(context, update, edit);
  } catch (const io_error& failure) {
    fail_with_warning(context, failure_text(failure));
  }
}

}  // namespace amw
