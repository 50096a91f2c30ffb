// status_json.h: the call counts as JSON, for home automation.
#pragma once

#include <string_view>

#include "web/outcome.h"
#include "web/request_context.h"

namespace amw {

// The two whole queries of the JSON answer: the data directory's counts, and the trashcan's.
inline constexpr std::string_view json_key = "json";
inline constexpr std::string_view json_trashcan_query = "json&trashcan=yes";

// Answers with application/json: {"voice_calls":…,"recordings":…,"unheard":…,"heard":…,
// "data_calls":…,"newest":"YYYY-MM-DDTHH:MM:SS"}, the counts of the status line, newest null
// without calls.
outcome write_status_json(request_context& context, const form_fields& query);

}  // namespace amw
