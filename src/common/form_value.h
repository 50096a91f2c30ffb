// form_value.h: a value typed into a form, as the machine's files hold it.
//
// Every form declares accept-charset="utf-8", so a browser sends what was typed as UTF-8,
// percent-encoded. Before a value is compared with the machine's text or stored in its files
// it is decoded and turned into the bytes of the machine's code page; a value that cannot be
// is refused with a one-line page naming the field, and nothing is stored.
#pragma once

#include <string>
#include <string_view>

#include "common/code_page.h"
#include "common/request_context.h"
#include "common/text.h"

namespace amw {

enum class form_fault {
  none,
  control_byte,      // CR, LF, NUL or Ctrl-Z: the value could break a line of a file
  not_utf8,          // not well-formed UTF-8 (a browser that ignored accept-charset)
  not_in_code_page,  // a character the code page lacks, such as the euro sign in 437
  too_long,          // more characters than the line it goes into can hold
};

struct form_value {
  std::string text;  // the code page's bytes; empty when refused
  form_fault fault = form_fault::none;
};

// The value fully percent-decoded ('+' is a space), checked in the order of the faults
// above, and turned from UTF-8 into the code page; room is how many characters of the code
// page it may take.
form_value decode_form_value(std::string_view encoded, const code_page& page,
                             size_t room = max_text_length);

// The one line that says why the field's value was refused.
std::string refusal_text(std::string_view field, form_fault fault, const code_page& page);

// Logs the refusal, answers with its line on a page of its own and ends the program.
[[noreturn]] void refuse_form_value(request_context& context, std::string_view field,
                                    form_fault fault);

}  // namespace amw
