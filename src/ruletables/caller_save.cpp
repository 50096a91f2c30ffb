// caller_save.cpp: saving a caller rule from its form, and deleting the rules of a number.
//
// Both change the table as the toggle does, through replace_table: under the table's lock,
// with the previous table kept as the old file. What they check is checked under the lock
// too, so that a rule added a moment ago is seen.
#include <algorithm>
#include <string>
#include <vector>

#include "ruletables/caller_pages.h"
#include "ruletables/caller_rule.h"
#include "ruletables/table_replacement.h"
#include "web/cross_site.h"
#include "web/form_value.h"
#include "web/request.h"

namespace amw {

namespace {

// A change comes by POST from the editor's own pages: a query string could be a link that
// someone was sent. Anything else is no change, and the dispatcher shows the list.
bool accepted_change(request_context& context, std::string_view action) {
  if (refuse_cross_site(context, action)) return false;
  return context.posted;
}

std::vector<std::string> whole_lines(line_reader& current) {
  std::vector<std::string> lines;
  std::string line;
  while (current.next_whole_line(line)) lines.push_back(line);
  return lines;
}

void write_lines(line_writer& out, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) out.whole_line(line);
}

std::string field_of(std::string_view line, size_t field) {
  return split_table_line(line, caller_rules_table.field_count)[field - 1];
}

void log_rule(request_context& context, std::string_view what, std::string_view name) {
  context.log.write(std::string(what).append(" callerrules for \"").append(name).append("\"."));
}

}  // namespace

outcome save_caller_rule(request_context& context, const form_fields& sent) {
  if (!accepted_change(context, "save_caller_rule")) return outcome::main_page();
  const caller_form_fields form = parse_caller_form(sent, *context.config.machine_code_page);
  checked_rule rule;
  bool changed_existing = false;
  const update_result saved = replace_table(
      context, caller_rules_table, [&](line_reader& current, file_replacement& replacement) {
        std::vector<std::string> lines = whole_lines(current);
        auto existing = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
          return is_entry_of(line, form.number);
        });
        changed_existing = existing != lines.end();
        // A changed rule keeps its flag; a new one is active.
        const std::string flag =
            changed_existing ? field_of(*existing, caller_rules_table.flag_field) : "1";
        rule = check_caller_rule(form, context.config, flag, changed_existing);
        if (!rule.refusals.empty()) return false;
        if (changed_existing) {
          *existing = rule.line;
        } else {
          lines.push_back(rule.line);
        }
        write_lines(replacement.writer(), lines);
        return true;
      });
  if (saved.failed()) return outcome::warning(saved.problem);
  if (!saved.replaced) {
    // No change: the form again, and no list after it.
    write_caller_form(context, form, rule.refusals);
    return outcome::page_written();
  }
  log_rule(context, changed_existing ? "Change" : "Add", form.name);
  return outcome::changed();
}

outcome delete_caller_rule(request_context& context, const form_fields& sent) {
  if (!accepted_change(context, "delete_caller_rule")) return outcome::main_page();
  // The key comes back from the question's hidden field, in UTF-8 as the form sends it.
  const form_value key =
      decode_form_value(sent.encoded(caller_keys::delete_rule), *context.config.machine_code_page);
  std::vector<std::string> deleted_names;
  update_result result = replace_table(
      context, caller_rules_table, [&](line_reader& current, file_replacement& replacement) {
        std::vector<std::string> kept;
        for (std::string& line : whole_lines(current)) {
          if (key.fault == form_fault::none && is_entry_of(line, key.text)) {
            deleted_names.push_back(field_of(line, caller_rules_table.log_field));
          } else {
            kept.push_back(std::move(line));
          }
        }
        if (deleted_names.empty()) return false;
        write_lines(replacement.writer(), kept);
        return true;
      });
  if (result.failed()) return outcome::warning(result.problem);
  for (const std::string& name : deleted_names) log_rule(context, "Delete", name);
  return outcome::changed();
}

}  // namespace amw
