// entry_toggle.cpp: the toggle, through a new file, a kept old file and a rename.
#include "ruletables/entry_toggle.h"

#include <algorithm>
#include <string>

#include "ruletables/table_replacement.h"
#include "text/text.h"
#include "web/cross_site.h"

namespace amw {

namespace {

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

// Copies the table with the entries of the key switched. Every other line is copied as its
// bytes, and none is shortened.
void write_switched_copy(activity_log& log, const rule_table& table, line_reader& current,
                         line_writer& updated, std::string_view key) {
  current.copy_lines(
      updated, key, [&](std::string_view line) { return is_entry_of(line, key); },
      [&](std::string_view line) { updated.whole_line(switched_entry(log, table, line)); });
}

}  // namespace

outcome toggle_entry(request_context& context, const rule_table& table, std::string_view key) {
  if (refuse_cross_site(context, "toggle_entry")) return outcome::main_page();
  update_result result =
      replace_table(context, table, [&](line_reader& current, file_replacement& replacement) {
        write_switched_copy(context.log, table, current, replacement.writer(), key);
        return true;
      });
  if (result.failed()) return outcome::warning(result.problem);
  return outcome::changed();
}

}  // namespace amw
