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
#include "common/outcome.h"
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

// Who tells a fault: the one-line refusal of a value, or a field of the caller rule form
// shown again (where a value too long makes the rule too long).
enum class fault_wording { value_refusal, rule_field };

// What is wrong with the value, as the words after the field's name; empty for none.
std::string fault_words(form_fault fault, const code_page& page, fault_wording wording);

// The one line that says why the field's value was refused.
std::string refusal_text(std::string_view field, form_fault fault, const code_page& page);

// Logs the refusal and returns the one-line answer that tells it.
outcome refuse_form_value(request_context& context, std::string_view field, form_fault fault);

}  // namespace amw
