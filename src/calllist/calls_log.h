// calls_log.h: the answering machine's calls log as a page, optionally filtered.
#pragma once

#include <string_view>

#include "web/outcome.h"
#include "web/request_context.h"

namespace amw {

// "callslog": the page, with the filter text of its form in the text after the key.
outcome show_calls_log(request_context& context, const form_fields& input);

}  // namespace amw
