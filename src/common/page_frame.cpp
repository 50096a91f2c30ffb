// page_frame.cpp: head, banner and menu bar of every page.
#include "common/page_frame.h"

#include <string>

#include "common/text.h"

namespace amw {

namespace {

// The picture's alt text names the link; its title shows the same as a tooltip.
std::string menu_cell(std::string_view link, std::string_view picture, std::string_view name,
                      std::string_view end) {
  // The pieces stop inside the alt text, so end has to close that attribute, the image, the link
  // and the cell.
  std::string cell;
  append_pieces(cell, {" <td><a href=\"", link, "\" title=\"", name, "\"><img src=\"", picture,
                       "\" alt=\"", name, end});
  return cell;
}

}  // namespace

void write_html_header(line_writer& out, response_head& head) {
  // The fields must be in the head before send_head writes it; a cookie put there after this call
  // would miss the response.
  set_html_fields(head);
  send_head(out, head);
  out.line("<html lang=\"en\">");
}

void write_html_header(request_context& context) {
  write_html_header(context.response, context.head);
}

void write_viewport(line_writer& out) {
  out.line(" <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
}

void write_head(request_context& context, std::string_view title) {
  line_writer& out = context.response;
  out.line("<head>");
  write_viewport(out);
  // The title goes in unescaped, so it has to be passed as valid HTML text.
  out.line(std::string(" <title>").append(title).append("</title>"));
  out.line("</head>");
  out.line(context.config.html_body_line);
}

void write_banner(line_writer& out) {
  out.line(std::string("<B>AnsaMatWeb</B> - v").append(version_text).append("<BR>"));
  write_rule(out);
}

void write_menu_bar(request_context& context) {
  const web_config& settings = context.config;
  line_writer& out = context.response;
  // Shared by the five cells below the condition; the first cell spells out its own ending, which
  // has one more space.
  constexpr std::string_view cell_end = "\" border=0></a></td>";
  out.line("<table align=center width=100% cellspacing=0 cellpadding=0><tr> ");
  out.line(menu_cell(settings.cgi_exe_name_amweb, settings.menu_call_list_pic, "Calls List",
                     "\" border=0></a></td> "));
  // Both flags must be set to hide the other cells, the logout among them; limited_access without
  // limit_for_ip still gives the full bar.
  if (!(context.access.limit_for_ip && context.access.limited_access)) {
    out.line(menu_cell(settings.cgi_exe_name_caller, settings.menu_caller_pic, "Caller Rules",
                       cell_end));
    out.line(menu_cell(settings.cgi_exe_name_ports, settings.menu_ports_pic, "Ports", cell_end));
    out.line(menu_cell(settings.cgi_exe_name_remote, settings.menu_remote_pic, "Remote Control",
                       cell_end));
    out.line(menu_cell(settings.cgi_exe_name_config, settings.menu_config_pic, "Configuration",
                       cell_end));
    // Logout is a query to the calls list program: an address "a.cgi" becomes "a.cgi?logout".
    out.line(menu_cell(settings.cgi_exe_name_amweb + "?" + std::string(logout_key),
                       settings.menu_logout_pic, "Logout", cell_end));
  }
  out.line("</tr></table>");
}

void write_paragraph(line_writer& out) { out.line("<p>"); }

void write_rule(line_writer& out) { out.line("<hr size=1 noshade>"); }

void write_page_top(request_context& context, std::string_view title) {
  // This call has to come first, since it sends the response head that must precede any HTML. The
  // access decision must be settled by now too, because the menu bar reads it.
  write_html_header(context);
  write_head(context, title);
  write_banner(context.response);
  write_menu_bar(context);
}

}  // namespace amw
