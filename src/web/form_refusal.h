// form_refusal.h: a refused form value told to the owner and written to the activity log.
#pragma once

#include <string_view>

#include "web/form_value.h"
#include "web/outcome.h"
#include "web/request_context.h"

namespace amw {

// Logs the refusal of the value sent (form-encoded) for the field, and returns it for the form.
refused_field refuse_field(request_context& context, std::string_view field,
                           std::string_view sent_value, form_fault fault);

// Logs the refusal and returns the answer that tells it on a page with the menu bar.
outcome refuse_form_value(request_context& context, std::string_view field, form_fault fault,
                          std::string_view sent);

}  // namespace amw
