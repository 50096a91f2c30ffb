// page_frame.cpp: head, banner and menu bar of every page.
#include "web/page_frame.h"

#include <string>

#include "text/text.h"

namespace amw {

namespace {

// The picture's alt text names the link; its title shows the same as a tooltip.
std::string menu_cell(std::string_view link, std::string_view picture, std::string_view name,
                      std::string_view end) {
  std::string cell;
  // The pieces are joined as they come, with no escaping, and name is written twice, as title and
  // as alt. The cell stops inside the open alt quote, so end has to begin by closing that quote
  // and then the img, a and td tags.
  append_pieces(cell, {" <td><a href=\"", link, "\" title=\"", name, "\"><img src=\"", picture,
                       "\" alt=\"", name, end});
  return cell;
}

}  // namespace

void write_html_header(line_writer& out, response_head& head) {
  // The HTML fields have to be in the head before it is sent, and so do any cookies: from
  // send_head on, the output is the page itself.
  set_html_fields(head);
  send_head(out, head);
  // Standards mode: without a doctype every browser lays the pages out in quirks mode.
  out.line("<!DOCTYPE html>");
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
  // The title goes in unescaped, so a caller with text from outside must escape it first.
  out.line(std::string(" <title>").append(title).append("</title>"));
  out.line("</head>");
  out.line(context.config.html_body_line);
}

void write_banner(line_writer& out) {
  out.line("<header>");
  out.line(std::string("<B>AnsaMatWeb</B> - v").append(version_text).append("<BR>"));
  write_rule(out);
  out.line("</header>");
}

void write_menu_bar(request_context& context) {
  const web_config& settings = context.config;
  line_writer& out = context.response;
  // Starts with the quote that ends the alt text menu_cell leaves open.
  constexpr std::string_view cell_end = "\" border=0></a></td>";
  out.line("<nav>");
  out.line("<table align=center width=100% cellspacing=0 cellpadding=0><tr> ");
  out.line(menu_cell(settings.cgi_exe_name_amweb, settings.menu_call_list_pic, "Calls List",
                     "\" border=0></a></td> "));
  // Both flags are needed to shorten the menu: a client with limited_access set still gets every
  // link while limit_for_ip is off. This decides only which links are shown.
  if (!(context.access.limit_for_ip && context.access.limited_access)) {
    out.line(menu_cell(settings.cgi_exe_name_caller, settings.menu_caller_pic, "Caller Rules",
                       cell_end));
    out.line(menu_cell(settings.cgi_exe_name_ports, settings.menu_ports_pic, "Ports", cell_end));
    out.line(menu_cell(settings.cgi_exe_name_remote, settings.menu_remote_pic, "Remote Control",
                       cell_end));
    out.line(menu_cell(settings.cgi_exe_name_config, settings.menu_config_pic, "Configuration",
                       cell_end));
    // Logout has no program of its own: the link is the calls list's address with the bare query
    // "?logout".
    out.line(menu_cell(settings.cgi_exe_name_amweb + "?" + std::string(logout_key),
                       settings.menu_logout_pic, "Logout", cell_end));
  }
  out.line("</tr></table>");
  out.line("</nav>");
}

void write_paragraph(line_writer& out) { out.line("<p>"); }

void write_rule(line_writer& out) { out.line("<hr size=1 noshade>"); }

void write_main_start(line_writer& out, std::string_view heading) {
  out.line("<main>");
  // Empty for a page that writes its own h1, as the login form does, so that it does not get two.
  if (!heading.empty())
    out.line(std::string("<h1 class=\"heading\">").append(heading).append("</h1>"));
}

void write_page_end(line_writer& out, std::string_view closing_line) {
  out.line("</main>");
  if (!closing_line.empty()) out.line(closing_line);
}

// Leaves the form open, so that the caller can add further hidden fields; write_question_buttons
// must follow to close it.
void write_question_form(line_writer& out, std::string_view program, std::string_view field,
                         std::string_view escaped_value, std::string_view back_field) {
  std::string text;
  append_pieces(text, {"<form method=post action=\"", program, "\" accept-charset=\"utf-8\">"});
  out.line(text);
  // The string is reused for each line, so it is emptied first; otherwise the form tag would be
  // written again.
  text.clear();
  // Whole: the value may be a long escaped key.
  append_pieces(text, {"<input type=hidden name=\"", field, "\" value=\"", escaped_value, "\">"});
  out.whole_line(text);
  text.clear();
  // Split at the first '=': "page=3" gives the name "page" and the value "3", and any later '='
  // stays in the value. Text without '=' adds no hidden field.
  const size_t equals = back_field.find('=');
  if (equals != std::string_view::npos) {
    append_pieces(text, {"<input type=hidden name=\"", back_field.substr(0, equals), "\" value=\"",
                         back_field.substr(equals + 1), "\">"});
    out.line(text);
  }
}

void write_question_buttons(line_writer& out, std::string_view program,
                            std::string_view back_field) {
  // No is a plain link and posts nothing: with "page=3" it leads to the program's address plus
  // "?page=3", with an empty back field to the address alone. The Yes button has no name, so only
  // the form's fields are sent.
  std::string text;
  // No first, focused, as the plain answer; the one that deletes says so and comes second.
  append_pieces(text, {"<center><a class=\"answer\" href=\"", program,
                       back_field.empty() ? "" : "?", back_field,
                       "\" autofocus>No</a> &nbsp; <input class=\"answer deletes\" type=submit "
                       "value=\"Yes, delete\"></center>"});
  out.line(text);
  out.line("</form>");
}

void write_question_answers(line_writer& out, std::string_view program, std::string_view field,
                            std::string_view escaped_value, std::string_view back_field) {
  // Both steps get the same back field, so Yes and No return to the same page.
  write_question_form(out, program, field, escaped_value, back_field);
  write_question_buttons(out, program, back_field);
}

void write_cannot_be_undone(line_writer& out) {
  out.line("<p class=\"lasting\" align=center><b>This cannot be undone.</b></p>");
}

void write_page_top(request_context& context, std::string_view title, std::string_view heading) {
  // The order matters: the response header must come before any markup. The main element is left
  // open for the page's content, and the caller ends it with write_page_end.
  write_html_header(context);
  write_head(context, title);
  write_banner(context.response);
  write_menu_bar(context);
  write_main_start(context.response, heading);
}

}  // namespace amw
