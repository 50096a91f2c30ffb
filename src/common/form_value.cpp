// form_value.cpp: decoding a form's value into the machine's code page, or refusing it.
#include "common/form_value.h"

#include <optional>

#include "common/failure_page.h"
#include "common/html.h"
#include "common/utf8.h"

namespace amw {

// Turns a percent-encoded form value into the bytes of the machine's code page, or stops at the
// first check it fails. Each failure gives an empty text and its own fault, so the fault and not
// the text tells a refused value from an empty one. The refusal makes one sentence of field and
// fault, and the log and the answered page both get that sentence.
form_value decode_form_value(std::string_view encoded, const code_page& page, size_t room) {
  std::string decoded = url_decode_fully(encoded);
  // Tested after decoding, so that an escaped line feed (%0A) is found as well.
  if (has_control_byte(decoded)) return {"", form_fault::control_byte};
  std::optional<std::u32string> characters = decode_utf8(decoded);
  if (!characters) return {"", form_fault::not_utf8};
  std::optional<std::string> bytes = to_code_page(page, *characters);
  if (!bytes) return {"", form_fault::not_in_code_page};
  // Measured after conversion, since ü is two bytes in UTF-8 but one in code page 437.
  if (bytes->size() > room) return {"", form_fault::too_long};
  return {std::move(*bytes), form_fault::none};
}

std::string refusal_text(std::string_view field, form_fault fault, const code_page& page) {
  std::string text = "Refused: the value of " + html_text(field, page);
  switch (fault) {
    case form_fault::none:
      break;
    case form_fault::control_byte:
      text += " holds a control character";
      break;
    case form_fault::not_utf8:
      text += " is not UTF-8 text";
      break;
    case form_fault::not_in_code_page:
      text.append(" holds a character that code page ").append(page.number).append(" lacks");
      break;
    case form_fault::too_long:
      text += " does not fit its line of 255 characters";
      break;
  }
  return text + ". Nothing was changed.";
}

void refuse_form_value(request_context& context, std::string_view field, form_fault fault) {
  const code_page& page = *context.config.machine_code_page;
  std::string text = refusal_text(field, fault, page);
  context.log.write(text);
  answer_with_page(context, "Refused", text);
}

}  // namespace amw
