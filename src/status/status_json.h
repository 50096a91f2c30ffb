// status_json.h: the call counts as JSON, for home automation.
#pragma once

#include "common/request_context.h"

namespace amw {

// Answers "json" (the data directory) and "json&trashcan=yes" (the trashcan) with
// application/json: {"voice_calls":…,"recordings":…,"unheard":…,"heard":…,"data_calls":…,
// "newest":"YYYY-MM-DDTHH:MM:SS"}, the counts of the status line, newest null without calls.
void write_status_json(request_context& context);

}  // namespace amw
