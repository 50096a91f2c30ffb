// form_refusal.cpp: the refusal of a form value, logged and answered.
#include "web/form_refusal.h"

namespace amw {

outcome refuse_form_value(request_context& context, std::string_view field, form_fault fault,
                          std::string_view sent) {
  const code_page& page = *context.config.machine_code_page;
  context.log.write(refusal_log_line(field, fault, sent, page));
  return outcome::refused(refusal_text(field, fault, sent, page));
}

refused_field refuse_field(request_context& context, std::string_view field,
                           std::string_view sent_value, form_fault fault) {
  const code_page& page = *context.config.machine_code_page;
  context.log.write(refusal_log_line(field, fault, sent_value, page));
  return {std::string(field), refusal_text(field, fault, sent_value, page),
          typed_text_attr(sent_value)};
}

}  // namespace amw
