// list_controls.cpp: order, rows and search fields; page links; the summary caption.
#include "calllist/list_controls.h"

#include <string_view>

#include "calllist/calls_list_keys.h"
#include "calllist/pager.h"
#include "text/html.h"

namespace amw {

namespace {

// Value and label go into the tag unescaped, so callers pass only literals or digits. HTML lets
// the option's end tag be left out.
void write_option(line_builder& lines, std::string_view value, bool selected,
                  std::string_view label) {
  lines.write({" <option value=\"", value, "\"", selected ? " selected" : "", ">", label});
}

// A cell's label above its field, named like the target select's.
void write_field_label(line_builder& lines, std::string_view label, std::string_view name) {
  lines.write({"<td valign=\"center\"> <label for=\"", name, "\"><font size=1>", label,
               "</font></label><br>"});
}

// Leaves the select and its cell open: the caller adds the options, then closes both.
void write_choice_start(line_builder& lines, std::string_view label, std::string_view name) {
  write_field_label(lines, label, name);
  lines.write({"<select id=\"", name, "\" name=\"", name, "\" size=1>"});
}

}  // namespace

void write_list_choice_fields(line_builder& lines, const sort_rules& rules,
                              const refused_field* search_refusal) {
  line_writer& out = lines.out();
  write_choice_start(lines, "Order", "order");
  write_option(lines, "oldest", !rules.list_newest_first, "Oldest first");
  write_option(lines, "newest", rules.list_newest_first, "Newest first");
  out.line("</select></td>");
  write_choice_start(lines, "Rows", "rows");
  // Zero stands for all rows. A count that is neither 0 nor among page_sizes marks no option, and
  // browsers then show the first one, All.
  write_option(lines, "all", rules.list_rows == 0, "All");
  for (size_t rows : page_sizes) {
    std::string number = std::to_string(rows);
    write_option(lines, number, rules.list_rows == rows, number);
  }
  out.line("</select></td>");
  write_field_label(lines, "Search caller", "search");
  // Written before the input's line is begun, so the refusal stands between label and field, not
  // inside the tag.
  if (search_refusal) write_refusal_line(out, *search_refusal, "search");
  std::string& text = lines.start();
  text.append("<input type=search id=\"search\" name=\"search\" size=12");
  if (search_refusal) text.append(refused_field_attributes("search"));
  text.append(" value=\"");
  // The refused text is appended unchanged, so it must arrive already escaped for a quoted
  // attribute; the rules' own text is escaped here.
  if (search_refusal)
    text.append(search_refusal->typed);
  else
    append_utf8_html(text, rules.list_search, " ");
  text.append("\"></td>");
  // Written whole because a cut could split a tag or an entity of the escaped text.
  lines.write_whole();
}

void write_page_links(const request_context& context, line_builder& lines,
                      const call_window& window) {
  // Ends in "page=", so page 3 becomes "?page=3", a view that stores nothing, unlike "listpage".
  const std::string address =
      context.config.cgi_exe_name_amweb + "?" + std::string(calls_keys::page_shown) + "=";
  write_pager(lines, {window.page(), window.page_rows(), window.matching()}, {"Calls", "No calls"},
              address);
}

void write_summary_caption(line_builder& lines, const call_window& window) {
  const size_t count = window.new_messages();
  // One call gives "1 new message", two give "2 new messages"; zero takes its own caption below.
  std::string_view words = count == 1 ? " new message" : " new messages";
  if (count == 0)
    lines.write({"<caption>No new messages</caption>"});
  else
    lines.write({"<caption>", count_text(count), words, "</caption>"});
}

}  // namespace amw
