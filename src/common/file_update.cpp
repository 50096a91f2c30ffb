// file_update.cpp: the checks around a file_replacement that a request makes.
#include "common/file_update.h"

#include "common/failure_page.h"
#include "common/request.h"

namespace amw {

namespace {

// The replacement itself, once the file is known to be there.
bool update_existing_file(request_context& context, const file_update& update,
                          const file_edit& edit) {
  file_replacement replacement(update.target, update.new_file, update.old_file);
  line_reader current(replacement.target());
  if (!current.is_open()) fail_with_warning(context, update.cannot_open);
  if (!edit(current, replacement)) return false;
  if (!replacement.commit()) fail_with_warning(context, update.cannot_keep);
  return true;
}

}  // namespace

bool update_file(request_context& context, const file_update& update, const file_edit& edit) {
  // Checked before the lock is taken: a missing data directory is the same handled failure
  // as a missing file, not a run-time error about the lock file.
  if (!file_readable(update.target)) fail_with_warning(context, update.cannot_open);
  // A lock or new file that cannot be made (a link or a directory in its place, a read-only
  // directory) is told, not a run-time error.
  try {
    return update_existing_file(context, update, edit);
  } catch (const io_error& failure) {
    fail_with_warning(context, failure_text(failure));
  }
}

}  // namespace amw
