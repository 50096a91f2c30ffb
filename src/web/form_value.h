// form_value.h: a value typed into a form, as the machine's files hold it.
//
// Every form declares accept-charset="utf-8", so a browser sends what was typed as UTF-8,
// percent-encoded. Before a value is compared with the machine's text or stored in its files
// it is decoded and turned into the bytes of the machine's code page; a value that cannot be
// is refused, naming the field, and nothing is stored.
#pragma once

#include <string>
#include <string_view>

#include "text/code_page.h"
#include "text/text.h"

namespace amw {

enum class form_fault {
  none,
  control_byte,      // CR, LF, NUL or Ctrl-Z: the value could break a line of a file
  not_utf8,          // not well-formed UTF-8 (a browser that ignored accept-charset)
  not_in_code_page,  // a character the code page lacks, such as the euro sign in 437
  too_long,          // more characters than the line it goes into can hold
};

struct form_value {
  std::string text;  // the code page's bytes (decode_form_text: UTF-8); empty when refused
  form_fault fault = form_fault::none;
};

// The value fully percent-decoded ('+' is a space), checked in the order of the faults
// above, and turned from UTF-8 into the code page; room is how many characters of the code
// page it may take.
form_value decode_form_value(std::string_view encoded, const code_page& page,
                             size_t room = max_text_length);

// The same value kept as UTF-8, for text compared with UTF-8 as well as with the machine's
// files: refused for every fault above but a character the code page lacks; room counts
// characters.
form_value decode_form_text(std::string_view encoded, size_t room = max_text_length);

// Who tells a fault: the one-line refusal of a value, or a field of the caller rule form
// shown again (where a value too long makes the rule too long).
enum class fault_wording { value_refusal, rule_field };

// The characters of a form-encoded value that the code page lacks, each once, in the order
// they were typed; nothing for a value that is not UTF-8.
std::u32string lacking_characters(std::string_view encoded, const code_page& page);

// What is wrong with the value sent (form-encoded), as the words after the field's name, ready
// for a page: a character the code page lacks is named, as a character reference ("holds
// &#8211; &#8222;, which the answering machine cannot store"). Empty for none.
std::string fault_words(form_fault fault, std::string_view sent, const code_page& page,
                        fault_wording wording);

// A value as the browser sent it, for its field shown again: fully decoded, each character of
// its UTF-8 as a numeric reference and & < > " ' escaped, so that the field holds what was
// typed, also what the code page lacks. Control characters are left out, and so is every
// byte beyond ASCII of a value that is not UTF-8.
std::string typed_text_attr(std::string_view encoded);

// The one line of the page that says why the field's value (sent form-encoded) was refused.
std::string refusal_text(std::string_view field, form_fault fault, std::string_view sent,
                         const code_page& page);

// A value refused at its field: the field's name, the line that says why (escaped), and what
// was typed, ready for the field's value attribute. The form is shown again with the line
// at the field and the field holding what was typed, so nothing typed is lost.
struct refused_field {
  std::string field;
  std::string text;
  std::string typed;
};

// The activity log's line of that refusal: the page's words, with the characters that the
// code page lacks as code points and the code page named.
std::string refusal_log_line(std::string_view field, form_fault fault, std::string_view sent,
                             const code_page& page);

// The message of a refusal (escaped already), in red, for its place at the field of the id:
// it has the id that the field's refused_field_attributes point to.
std::string refusal_markup(std::string_view text, std::string_view field_id);

// The same message as a line of its own.
void write_refusal_line(line_writer& out, const refused_field& refusal, std::string_view field_id);

// The attributes of a field whose value was refused: marked invalid and described by the
// message that says why; focused, when the page opens, so that the browser brings it into view
// (the first refused field of a page).
std::string refused_field_attributes(std::string_view field_id, bool focused = true);

}  // namespace amw
