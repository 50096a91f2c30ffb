// page_frame.h: the pieces every HTML page opens with.
//
// A page is the response header (write_html_header), write_head with its title,
// write_banner, usually write_menu_bar, then the page's own content.
#pragma once

#include <string_view>

namespace amw {

inline constexpr std::string_view version_text = "0.5a";

// "<head>", " <title>" + title + "</title>", "</head>", then the configured body line.
void write_head(std::string_view title);
// The version line and a rule.
void write_banner();
// The picture links to the five page programs and the logout; only the calls list for a
// client with limited access.
void write_menu_bar();
void write_paragraph();
void write_rule();

}  // namespace amw
