// status_report.h: call counts as one line of plain text, for status displays.
#pragma once

#include <string_view>

#include "web/outcome.h"
#include "web/request_context.h"

namespace amw {

// The key of every query the program answers: "status" alone, or "status=" and a count.
inline constexpr std::string_view status_key = "status";

// For "status": the five counts of the data directory as one line.
outcome write_status_line(request_context& context, const form_fields& query);

// For "status=" (or "status" and any one character) and a digit from 1 to 5: that one count (calls,
// recordings, unheard, heard, data calls); any other text after the key gets the header alone. With
// "trashcan=yes" both count the trashcan, or nothing when no trashcan is configured.
outcome write_status_count(request_context& context, const form_fields& query);

// For any other query, the program's main page: the plain-text head and no body, since an
// empty output is a server error to the web server.
void write_no_count(request_context& context);

}  // namespace amw
