// page_frame.cpp: head, banner and menu bar of every page.
#include "common/page_frame.h"

#include <string>

#include "common/config.h"
#include "common/text.h"

namespace amw {

namespace {

std::string menu_cell(std::string_view link, std::string_view picture, std::string_view end) {
  std::string cell = " <td><a href=\"";
  cell.append(link);
  cell.append("\"><img src=\"");
  cell.append(picture);
  cell.append(end);
  return cell;
}

}  // namespace

void write_head(std::string_view title) {
  line_writer& out = response();
  out.line("<head>");
  out.line(std::string(" <title>").append(title).append("</title>"));
  out.line("</head>");
  out.line(config().html_body_line);
}

void write_banner() {
  response().line(std::string("<B>AnsaMatWeb</B> - v").append(version_text).append("<BR>"));
  write_rule();
}

void write_menu_bar() {
  const web_config& settings = config();
  line_writer& out = response();
  constexpr std::string_view cell_end = "\" border=0></a></td>";
  out.line("<table align=center width=100% cellspacing=0 cellpadding=0><tr> ");
  out.line(menu_cell(settings.cgi_exe_name_amweb, settings.menu_call_list_pic,
                     "\" border=0></a></td> "));
  if (!(settings.limit_for_ip && settings.limited_access)) {
    out.line(menu_cell(settings.cgi_exe_name_caller, settings.menu_caller_pic, cell_end));
    out.line(menu_cell(settings.cgi_exe_name_ports, settings.menu_ports_pic, cell_end));
    out.line(menu_cell(settings.cgi_exe_name_remote, settings.menu_remote_pic, cell_end));
    out.line(menu_cell(settings.cgi_exe_name_config, settings.menu_config_pic, cell_end));
    out.line(menu_cell(settings.cgi_exe_name_amweb + "?logout", settings.menu_logout_pic,
                       cell_end));
  }
  out.line("</tr></table>");
}

void write_paragraph() { response().line("<p>"); }

void write_rule() { response().line("<hr size=1 noshade>"); }

}  // namespace amw
