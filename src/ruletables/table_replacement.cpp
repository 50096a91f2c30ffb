// table_replacement.cpp: the lock, the new file, the kept old file and the rename of a table.
#include "ruletables/table_replacement.h"

#include <string>

#include "common/failure_page.h"
#include "common/page_frame.h"
#include "common/request.h"
#include "common/startup.h"

namespace amw {

namespace {

// A failure the user must see: the log line, then the warning as the whole answer.
[[noreturn]] void fail_with_warning(request_context& context, std::string_view log_line,
                                    std::string_view page_line) {
  context.log.write(log_line);
  write_html_header(context.response);
  context.response.line(page_line);
  end_program();
}

// The replacement itself, once the table is known to be there.
bool replace_existing_table(request_context& context, const rule_table& table,
                            const std::string& path, const table_edit& edit) {
  const web_config& settings = context.config;
  file_replacement replacement(path, new_file_path(settings, table),
                               old_file_path(settings, table));
  // Read under the lock, so that a change that finished a moment ago is not lost.
  line_reader current(replacement.target());
  if (!current.is_open())
    fail_with_warning(context, table.open_failure_log, table.open_failure_page);
  if (!edit(current, replacement)) return false;
  if (!replacement.commit())
    fail_with_warning(context, table.keep_failure_log, table.keep_failure_page);
  return true;
}

}  // namespace

bool replace_table(request_context& context, const rule_table& table, const table_edit& edit) {
  const std::string path = table_path(context.config, table);
  // Checked before the lock is taken: a missing data directory is the same handled failure
  // as a missing table, not a run-time error about the lock file.
  if (!file_readable(path))
    fail_with_warning(context, table.open_failure_log, table.open_failure_page);
  // A lock or new file that cannot be made (a link or a directory in its place, a read-only
  // directory) is told, not a run-time error.
  try {
    return replace_existing_table(context, table, path, edit);
  } catch (const io_error& failure) {
    fail_with_warning(context, failure_text(failure));
  }
}

}  // namespace amw
