// page_frame.h: the pieces every HTML page opens with.
//
// A page is the response header (write_html_header), write_head with its title,
// write_banner, usually write_menu_bar, then the page's own content.
#pragma once

#include <string_view>

#include "common/request_context.h"

namespace amw {

inline constexpr std::string_view version_text = "0.5a";

// The query of the menu bar's logout link, which the calls list program's logout row takes.
inline constexpr std::string_view logout_key = "logout";

// The head of an HTML response (not to be cached, framed or sniffed), with the cookies the
// head holds already, and the page's first line "<html lang="en">".
void write_html_header(line_writer& out, response_head& head);
void write_html_header(request_context& context);
// The head's line that lets a phone lay the page out at its own width.
void write_viewport(line_writer& out);
// "<head>", the viewport line, " <title>" + title + "</title>", "</head>", then the
// configured body line.
void write_head(request_context& context, std::string_view title);
// The version line and a rule.
void write_banner(line_writer& out);
// The picture links to the five page programs and the logout; only the calls list for a
// client with limited access.
void write_menu_bar(request_context& context);
void write_paragraph(line_writer& out);
void write_rule(line_writer& out);

// The header, the head with its title, the banner and the menu bar: how most pages begin.
void write_page_top(request_context& context, std::string_view title);

}  // namespace amw
