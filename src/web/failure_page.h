// failure_page.h: a change that could not be made, told on the page and in the log.
//
// Nothing is reported done that was not done: a handler whose files could not be changed
// returns the warning outcome (outcome.h), which the dispatcher answers with one line that
// says what failed and why, and logs the same.
#pragma once

#include <string>
#include <string_view>

#include "platform/io_error.h"
#include "text/html.h"
#include "web/request_context.h"

namespace amw {

// The HTML head and one line, written whole, as the whole answer: only for what is told
// before the configuration is known (none found, no data directory).
void write_answer_line(line_writer& out, response_head& head, std::string_view line);

// The line, written whole, on a page with the banner and the menu bar, so that the page has a
// way on; the heading ("Warning", "Refused") names the page for screen readers and in its
// title.
void write_line_page(request_context& context, std::string_view heading, std::string_view line);

// The log line "Error - <problem> !", then the one warning line on its page.
void write_warning(request_context& context, std::string_view problem);

}  // namespace amw
