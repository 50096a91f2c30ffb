// caller_rule_pages.cpp: the pages of one stored caller rule: its edit form and the question
// before it is deleted.
#include <optional>
#include <string>
#include <vector>

#include "ruletables/caller_pages.h"
#include "ruletables/caller_rule.h"
#include "ruletables/list_page.h"
#include "ruletables/rule_table.h"
#include "text/html.h"
#include "web/page_frame.h"
#include "web/request.h"

namespace amw {

namespace {

// The fields of the first rule of the key, as the links of the list name it; none when the
// table holds no such rule or cannot be read.
std::optional<std::vector<std::string>> first_rule_of(request_context& context,
                                                      std::string_view key) {
  line_reader table(table_path(context.config, caller_rules_table));
  if (!table.is_open()) return std::nullopt;
  std::string line;
  while (table.next_whole_line(line))
    if (is_entry_of(line, key)) return split_table_line(line, caller_rules_table.field_count);
  return std::nullopt;
}

void write_delete_form(request_context& context, std::string_view key) {
  const code_page& page = *context.config.machine_code_page;
  write_question_answers(context.response, context.config.cgi_exe_name_caller,
                         caller_keys::delete_rule, html_attr(key, page));
}

}  // namespace

outcome show_caller_rule_form(request_context& context, const form_fields& input) {
  const std::string_view key = input.value(caller_keys::edit_rule);
  std::optional<std::vector<std::string>> rule = first_rule_of(context, key);
  if (rule) {
    write_caller_form(context, form_of_rule(*rule, context.config), {});
    return outcome::page_written();
  }
  caller_form_fields form;
  form.number = key;
  write_caller_form(context, form, {});
  return outcome::page_written();
}

outcome show_delete_question(request_context& context, const form_fields& input) {
  const std::string_view key = input.value(caller_keys::ask_delete);
  std::optional<std::vector<std::string>> rule = first_rule_of(context, key);
  if (!rule) return outcome::main_page();
  line_writer& out = context.response;
  const code_page& page = *context.config.machine_code_page;
  write_page_start(context, "Delete Caller.", "Ansamat-(Web)-Caller-List", {});
  out.line("<center><h1>Delete caller</h1></center>");
  write_paragraph(out);
  out.whole_line("<center>Delete the rule for <b>" + html_text(key, page) + "</b> &quot;" +
                 machine_text((*rule)[1], page) + "&quot;?</center>");
  write_cannot_be_undone(out);
  write_paragraph(out);
  write_delete_form(context, key);
  write_page_end(out);
  return outcome::page_written();
}

}  // namespace amw
