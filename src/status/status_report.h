// status_report.h: call counts as one line of plain text, for status displays.
#pragma once

namespace amw {

// Answers a query that begins with "status"; any other query gets no output at all.
void write_status_report();

}  // namespace amw
