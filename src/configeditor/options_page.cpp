// options_page.cpp: show_options, the configuration page of amw_config.
#include "configeditor/options_page.h"

#include <string>

#include "configeditor/config_file.h"
#include "configeditor/option_line.h"
#include "text/html.h"
#include "text/text.h"
#include "web/failure_page.h"
#include "web/page_frame.h"

namespace amw {

namespace {

constexpr std::string_view default_form_action = "/cgi-bin/amw_config.exe";

// Where the forms send an option: the configured address of this program, when there is one.
std::string_view form_action(const web_config& settings) {
  const std::string& configured = settings.cgi_exe_name_config;
  return configured.empty() ? default_form_action : std::string_view(configured);
}

void write_options_top(request_context& context) {
  line_writer& out = context.response;
  write_page_top(context, "Ansamat-(Web)-Configuration", "Configuration");
  write_paragraph(out);
  out.line(
      "<center><font size=2>Attention! Dont use german umlaut in file or directory names at "
      "time !</font></center>");
  write_paragraph(out);
  // The class lets the fields shrink to a phone's width (amw.css).
  out.line("<table class=\"options\" align=center cellpadding=3 cellspacing=0 border=1>");
  out.line("<tr><td role=columnheader>Option</td><td role=columnheader>Value</td></tr>");
}

// The start of every option's row, up to the form's address; after it the row's own field id
// as the address's fragment, so that the answer to the form opens at its row.
struct option_row_start {
  std::string before_fragment, after_fragment;
};

// One option as a form of its own, beginning with the row start.
// The name and value lines are written whole: a line cut at 255 characters would break the
// field and send a shortened value back with "Set". The name labels the field, which is
// found by its row's place in the page: an option's name may hold a space.
void write_option_row(line_builder& lines, const option_row_start& row_start,
                      const option_line& option, int row, const code_page& page,
                      const option_notice& notice) {
  const bool refused = notice.row == row && notice.refusal;
  line_writer& out = lines.out();
  const std::string field_id = "option" + std::to_string(row);
  lines.write({row_start.before_fragment, "#", field_id, row_start.after_fragment});
  std::string& name = lines.start();
  append_pieces(name, {" <td>&#160;<label for=\"", field_id, "\">"});
  append_html_text(name, option.name, page);
  name.append("</label></td>");
  lines.write_whole();
  std::string& field = lines.start();
  append_pieces(field, {" <td><input id=\"", field_id, "\" type=text name=\""});
  append_html_text(field, option.name, page);
  field.append("\"");
  if (refused) field.append(refused_field_attributes(field_id));
  field.append(" value=\"");
  if (refused)
    field.append(notice.refusal->typed);
  else
    append_html_text(field, option.value, page);
  field.append("\" size=40></td>");
  lines.write_whole();
  out.line(" <td><input type=submit value=\"Set\"></td>");
  out.line("</form> </tr>");
  if (notice.row != row) return;
  // The notice takes a row of its own under the option's: what was saved, as the file holds
  // it now, or why the value typed was refused.
  out.line("<tr><td class=\"notice\" colspan=3 role=\"status\">");
  if (refused) {
    write_refusal_line(out, *notice.refusal, field_id);
  } else {
    std::string& saved = lines.start();
    saved.append("<b>Saved:</b> ");
    append_html_text(saved, option.name, page);
    saved.append("=");
    append_html_text(saved, option.value, page);
    lines.write_whole();
  }
  out.line("</td></tr>");
}

// The number of a "saved=" query, or 0.
int row_number(std::string_view text) {
  int row = 0;
  if (text.empty() || text.size() > 6) return 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    row = row * 10 + (c - '0');
  }
  return row;
}

}  // namespace

int option_row_of(const web_config& settings, std::string_view name) {
  line_reader file(ansamat_cfg_name(settings));
  option_rows rows(name);
  file.read_stretches(
      rows.prefix(), [](std::string_view) {},
      [&](std::string_view line) { return !rows.names_the_option(line); }, rows.tally());
  return rows.found();
}

bool holds_option(const web_config& settings, std::string_view name) {
  line_reader file(ansamat_cfg_name(settings));
  option_rows rows(name);
  bool found = false;
  file.read_stretches(
      rows.prefix(), [](std::string_view) {},
      [&](std::string_view line) {
        found = rows.names_the_option(line);
        return !found;
      });
  return found;
}

outcome show_saved_option(request_context& context, const form_fields& input) {
  show_options_with(context, {row_number(input.encoded(saved_field)), std::nullopt});
  return outcome::page_written();
}

void show_options(request_context& context) { show_options_with(context, {}); }

void show_options_with(request_context& context, const option_notice& notice) {
  const web_config& settings = context.config;
  context.log.write("Display configuration settings.");
  // Opened before the page begins: a file that is missing or cannot be opened (a directory in
  // its place) gets the warning line the option update gives, never a page cut after its top.
  line_reader file(ansamat_cfg_name(settings));
  if (!file.is_open()) {
    write_warning(context, cannot_open_ansamat_cfg);
    return;
  }
  write_options_top(context);
  option_row_start row_start;
  append_pieces(row_start.before_fragment, {"<tr bgcolor=", settings.html_table_color,
                                            "> <form action=\"", form_action(settings)});
  row_start.after_fragment = "\" method=post accept-charset=\"utf-8\">";
  line_builder lines(context.response);
  std::string line;
  int row = 0;
  while (file.next_line(line)) {
    if (std::optional<option_line> option = parse_option_line(line))
      write_option_row(lines, row_start, *option, ++row, *settings.machine_code_page, notice);
  }
  context.response.line("</table>");
  write_page_end(context.response);
}

}  // namespace amw
