// remote_page.cpp: show_remote_list, the DTMF actions of ansamat.act.
#include "ruletables/remote_page.h"

#include <string>
#include <vector>

#include "ruletables/list_page.h"
#include "ruletables/rule_table.h"
#include "text/html.h"
#include "text/text.h"
#include "web/page_frame.h"

namespace amw {

namespace {

constexpr entry_switch remote_links = {&web_config::cgi_exe_name_remote, &web_config::remote1_pic,
                                       &web_config::remote0_pic};

// The action with its parameter; a single space is no parameter, unless the action is a
// program path (it holds a backslash), whose parameter is always shown.
void write_action_cell(line_builder& lines, std::string_view action, std::string_view parameter,
                       const code_page& page) {
  std::string& cell = lines.start();
  cell.append(" <td>&nbsp;");
  append_machine_text(cell, action, page);
  if (parameter != " " || action.find('\\') != std::string_view::npos) {
    cell.append(" ");
    append_machine_text(cell, parameter, page);
  }
  cell.append("&nbsp;</td>");
  lines.write_whole();
}

// Fields 4 and 5 are the machine's own and not shown; an inactive action differs from an
// active one by its picture only.
void write_row(line_builder& lines, const switch_cell& switches,
               const std::vector<std::string_view>& fields, const code_page& page) {
  line_writer& out = lines.out();
  out.line("<tr align=center>");
  switches.write(lines, fields[0], is_active(fields[remote_actions_table.flag_field - 1]));
  std::string& key = lines.start();
  key.append(" <td>&nbsp;");
  append_html_text(key, fields[0], page);
  key.append("&nbsp;</td>");
  lines.write_whole();
  write_action_cell(lines, fields[1], fields[2], page);
  out.line("</tr>");
}

}  // namespace

void show_remote_list(request_context& context) {
  line_writer& out = context.response;
  line_builder lines(out);
  write_page_start(context, "Display remote control list.", "Ansamat-(Web)-Remote-Action",
                   "Remote Control");
  out.line("<br> <table width=50% align=center border=1 cellspacing=0 cellpading=0>");
  out.line(
      "<tr align=center><td></td><td role=columnheader>DTMF-Number</td>"
      "<td role=columnheader colrow=2>Action</td></tr>");
  const switch_cell switches(context.config, remote_links);
  for_each_listed_entry(context, remote_actions_table,
                        [&](const std::vector<std::string_view>& fields) {
                          write_row(lines, switches, fields, *context.config.machine_code_page);
                        });
  out.line("</table>");
  write_page_end(out);
}

}  // namespace amw
