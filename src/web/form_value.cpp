// form_value.cpp: decoding a form's value into the machine's code page, or refusing it.
#include "web/form_value.h"

#include <optional>

#include "text/html.h"
#include "text/utf8.h"

namespace amw {

// The checks stop at the first fault and return no text with it, so a caller must look at the
// fault before it uses the text.
form_value decode_form_value(std::string_view encoded, const code_page& page, size_t room) {
  std::string decoded = url_decode_fully(encoded);
  // Tested after decoding, since a line break arrives as %0D or %0A and cannot be seen in the
  // encoded value.
  if (has_control_byte(decoded)) return {"", form_fault::control_byte};
  std::optional<std::u32string> characters = decode_utf8(decoded);
  if (!characters) return {"", form_fault::not_utf8};
  std::optional<std::string> bytes = to_code_page(page, *characters);
  if (!bytes) return {"", form_fault::not_in_code_page};
  // Measured in bytes of the code page, not of UTF-8: an e-acute sent as %C3%A9 takes one place in
  // code page 437, not two.
  if (bytes->size() > room) return {"", form_fault::too_long};
  return {std::move(*bytes), form_fault::none};
}

namespace {

// The words of each fault, in the order of form_fault; '#' stands for the code page's number.
struct fault_text {
  std::string_view value_refusal;
  std::string_view rule_field;
};
// fault_words indexes this table with the fault's number, so a new form_fault needs its row at the
// same position.
constexpr fault_text fault_texts[] = {
    {"", ""},
    {"holds a control character", "may not hold control characters"},
    {"is not UTF-8 text", "is not UTF-8 text"},
    {"holds a character that code page # lacks", "holds a character that code page # lacks"},
    {"does not fit its line of 255 characters", "makes the rule longer than 255 characters"},
};

}  // namespace

std::string fault_words(form_fault fault, const code_page& page, fault_wording wording) {
  const fault_text& texts = fault_texts[static_cast<size_t>(fault)];
  std::string words(wording == fault_wording::value_refusal ? texts.value_refusal
                                                            : texts.rule_field);
  if (size_t at = words.find('#'); at != std::string::npos) words.replace(at, 1, page.number);
  return words;
}

std::string typed_text_attr(std::string_view encoded) {
  const std::string decoded = url_decode_fully(encoded);
  std::u32string characters;
  // Text that is not UTF-8 has no certain characters beyond ASCII, so the other branch keeps just
  // the bytes below 0x80 and the field can still be shown again.
  if (std::optional<std::u32string> utf8 = decode_utf8(decoded)) {
    characters = std::move(*utf8);
  } else {
    for (unsigned char byte : decoded)
      if (byte < 0x80) characters.push_back(byte);
  }
  std::string text;
  for (char32_t c : characters) {
    if (c < 0x20 || c == 0x7f) continue;
    // A numeric reference needs no code page: an e-acute becomes &#233; whatever page the machine
    // uses.
    if (c >= 0x80) {
      text.append("&#").append(std::to_string(static_cast<unsigned long>(c))).append(";");
      continue;
    }
    // What gets here is printable ASCII, one character at a time, and html_text escapes those that
    // would end the attribute or begin a tag.
    text.append(html_text(std::string(1, static_cast<char>(c)), code_page_437));
  }
  return text;
}

std::string refusal_text(std::string_view field, form_fault fault, const code_page& page) {
  // The field's name is escaped here, so the whole line is ready for a page. A control_byte fault
  // in "Name" gives "Refused: the value of Name holds a control character. Nothing was changed."
  std::string text = "Refused: the value of " + html_text(field, page);
  if (fault != form_fault::none)
    text.append(" ").append(fault_words(fault, page, fault_wording::value_refusal));
  return text + ". Nothing was changed.";
}

// Used where the form is not shown again: the typed value is not kept, and the dispatcher writes
// the line from the returned outcome. refuse_field hands it to the form instead.
outcome refuse_form_value(request_context& context, std::string_view field, form_fault fault) {
  const code_page& page = *context.config.machine_code_page;
  std::string text = refusal_text(field, fault, page);
  context.log.write(text);
  return outcome::refused(std::move(text));
}

refused_field refuse_field(request_context& context, std::string_view field,
                           std::string_view sent_value, form_fault fault) {
  std::string text = refusal_text(field, fault, *context.config.machine_code_page);
  context.log.write(text);
  return {std::string(field), std::move(text), typed_text_attr(sent_value)};
}

void write_refusal_line(line_writer& out, const refused_field& refusal) {
  // The text goes in as it is because refusal_text has escaped it already.
  out.whole_line("<font class=\"refusal\" color=red><b>" + refusal.text + "</b></font><br>");
}

}  // namespace amw
