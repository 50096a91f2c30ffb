// status_report.h: call counts as one line of plain text, for status displays.
#pragma once

#include "common/request_context.h"

namespace amw {

// Answers a query that begins with "status"; any other query gets no output at all.
void write_status_report(request_context& context);

}  // namespace amw
