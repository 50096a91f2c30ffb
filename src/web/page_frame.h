// page_frame.h: the pieces every HTML page opens with.
//
// A page is the response header (write_html_header), write_head with its title,
// write_banner, usually write_menu_bar, then the page's own content inside write_main_start
// and write_page_end. The banner is the page's header and the menu bar its navigation, so
// that every part of a page stands in a landmark.
#pragma once

#include <string_view>

#include "web/request_context.h"

namespace amw {

inline constexpr std::string_view version_text = "0.5a";

// The query of the menu bar's logout link, which the calls list program's logout row takes.
inline constexpr std::string_view logout_key = "logout";

// The head of an HTML response (not to be cached, framed or sniffed), with the cookies the
// head holds already, and the page's first lines "<!DOCTYPE html>" and "<html lang="en">".
void write_html_header(line_writer& out, response_head& head);
void write_html_header(request_context& context);
// The head's line that lets a phone lay the page out at its own width.
void write_viewport(line_writer& out);
// "<head>", the viewport line, " <title>" + title + "</title>", "</head>", then the
// configured body line.
void write_head(request_context& context, std::string_view title);
// The version line and a rule, as the page's <header>.
void write_banner(line_writer& out);
// The picture links to the five page programs and the logout, as the page's <nav>; only the
// calls list for a client with limited access.
void write_menu_bar(request_context& context);
void write_paragraph(line_writer& out);
void write_rule(line_writer& out);

// "<main>", where the page's own content begins, and a level-one heading for a page that
// has none of its own (shown only to screen readers: class "heading" in amw.css). No heading
// when it is empty.
void write_main_start(line_writer& out, std::string_view heading);
// "</main>" and the page's closing line (none where the page has never had one).
void write_page_end(line_writer& out, std::string_view closing_line = "</body></html>");

// The answers of a deleting question: No, a link back to the program's page, first and
// focused, then "Yes, delete", a button that posts field=value (the value escaped already) to
// the program. Both are buttons of at least 44 x 44 px (class "answer" in amw.css). A back field
// ("page=3", safe as it is) goes along with Yes and into No's address, so both lead back to the
// page asked from.
void write_question_answers(line_writer& out, std::string_view program, std::string_view field,
                            std::string_view escaped_value, std::string_view back_field = {});
// The same in two steps, for a question whose Yes posts further fields: the form with its first
// field and the back field, then (after the caller's fields) the answers and the form's end.
void write_question_form(line_writer& out, std::string_view program, std::string_view field,
                         std::string_view escaped_value, std::string_view back_field = {});
void write_question_buttons(line_writer& out, std::string_view program,
                            std::string_view back_field = {});

// The line under a deleting question that says that what it deletes is gone for good.
void write_cannot_be_undone(line_writer& out);

// The header, the head with its title, the banner, the menu bar and the start of the main
// content with its heading: how most pages begin.
void write_page_top(request_context& context, std::string_view title, std::string_view heading);

}  // namespace amw
