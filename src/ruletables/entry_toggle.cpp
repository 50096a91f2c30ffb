// entry_toggle.cpp: the toggle, through a new file, a kept old file and a rename.
#include "ruletables/entry_toggle.h"

#include <algorithm>
#include <string>

#include "common/cross_site.h"
#include "common/file_replacement.h"
#include "common/page_frame.h"
#include "common/startup.h"
#include "common/text.h"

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

// The entry line with its flag switched; text after the flag in the same field stays.
std::string switched_entry(activity_log& log, const rule_table& table, std::string_view line) {
  std::vector<std::string> fields = split_table_line(line, table.field_count);
  const std::string named = fields[table.log_field - 1];
  std::string& flag_field = fields[table.flag_field - 1];
  const bool was_active = is_active(flag_field);
  std::string switched(was_active ? "0" : "1");
  switched.append(flag_field, flag_text(flag_field).size());
  flag_field = std::move(switched);
  log.write(std::string(was_active ? table.switch_off_log : table.switch_on_log)
                .append(named)
                .append("\"."));
  return join_table_fields(fields);
}

// Copies the table with the entries of the key switched. Lines are read whole and written
// back whole, so no stored line is shortened; the key is compared on the line as the list
// pages see it (its first 255 characters), so a link always switches the entry it shows.
void write_switched_copy(activity_log& log, const rule_table& table, line_reader& current,
                         line_writer& updated, std::string_view key) {
  std::string line;
  while (current.next_whole_line(line)) {
    std::string_view seen = cut_text(line);
    if (kept_by_toggle(seen) || table_key(seen) != key) {
      updated.whole_line(line);
    } else {
      updated.whole_line(switched_entry(log, table, line));
    }
  }
}

}  // namespace

void toggle_entry(request_context& context, const rule_table& table, std::string_view encoded) {
  // The list pages percent-encode the key in their links, so keys such as #21, *5 or +49
  // arrive intact.
  const std::string key = url_decode_fully(encoded);
  if (refuse_cross_site(context, "toggle_entry")) return;
  const web_config& settings = context.config;
  const std::string path = table_path(settings, table);
  // Checked before the lock is taken: a missing data directory is the same handled failure
  // as a missing table, not a run-time error about the lock file.
  if (!file_readable(path))
    fail_with_warning(context, table.open_failure_log, table.open_failure_page);
  file_replacement replacement(path, new_file_path(settings, table), old_file_path(settings, table));
  // Read under the lock, so that a toggle that finished a moment ago is not lost.
  line_reader current(replacement.target());
  if (!current.is_open())
    fail_with_warning(context, table.open_failure_log, table.open_failure_page);
  write_switched_copy(context.log, table, current, replacement.writer(), key);
  if (!replacement.commit())
    fail_with_warning(context, table.keep_failure_log, table.keep_failure_page);
  context.change.emplace();
}

}  // namespace amw
