// form_value.cpp: decoding a form's value into the machine's code page, or refusing it.
#include "web/form_value.h"

#include <cstdio>
#include <optional>

#include "text/html.h"
#include "text/utf8.h"
#include "web/form_fields.h"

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

form_value decode_form_text(std::string_view encoded, size_t room) {
  std::string decoded = url_decode_fully(encoded);
  if (has_control_byte(decoded)) return {"", form_fault::control_byte};
  std::optional<std::u32string> characters = decode_utf8(decoded);
  if (!characters) return {"", form_fault::not_utf8};
  if (characters->size() > room) return {"", form_fault::too_long};
  return {std::move(decoded), form_fault::none};
}

namespace {

// The words of each fault, in the order of form_fault; '#' stands for the characters that the
// code page lacks, named as the page shows them.
struct fault_text {
  std::string_view value_refusal;
  std::string_view rule_field;
};
constexpr fault_text fault_texts[] = {
    {"", ""},
    {"holds a control character", "may not hold control characters"},
    {"is not UTF-8 text", "is not UTF-8 text"},
    {"holds #, which the answering machine cannot store",
     "holds #, which the answering machine cannot store"},
    {"does not fit its line of 255 characters", "makes the rule longer than 255 characters"},
};

// The characters, as character references, one space apart.
std::string character_references(std::u32string_view characters) {
  std::string text;
  for (char32_t c : characters) {
    if (!text.empty()) text.push_back(' ');
    text.append("&#").append(std::to_string(static_cast<unsigned long>(c))).append(";");
  }
  return text;
}

// The same characters for the activity log, which holds the code page's bytes: U+2013 U+201E.
std::string code_points(std::u32string_view characters) {
  std::string text;
  char digits[16];
  for (char32_t c : characters) {
    std::snprintf(digits, sizeof digits, "%sU+%04lX", text.empty() ? "" : " ",
                  static_cast<unsigned long>(c));
    text.append(digits);
  }
  return text;
}

}  // namespace

std::string refusal_log_line(std::string_view field, form_fault fault, std::string_view sent,
                             const code_page& page) {
  if (fault != form_fault::not_in_code_page) return refusal_text(field, fault, sent, page);
  return "Refused: the value of " + std::string(field) + " holds " +
         code_points(lacking_characters(sent, page)) + ", which code page " +
         std::string(page.number) + " lacks. Nothing was changed.";
}

std::u32string lacking_characters(std::string_view encoded, const code_page& page) {
  std::u32string lacking;
  std::optional<std::u32string> characters = decode_utf8(url_decode_fully(encoded));
  if (!characters) return lacking;
  for (char32_t c : *characters)
    if (!byte_of(page, c) && lacking.find(c) == std::u32string::npos) lacking.push_back(c);
  return lacking;
}

std::string fault_words(form_fault fault, std::string_view sent, const code_page& page,
                        fault_wording wording) {
  const fault_text& texts = fault_texts[static_cast<size_t>(fault)];
  std::string words(wording == fault_wording::value_refusal ? texts.value_refusal
                                                            : texts.rule_field);
  if (size_t at = words.find('#'); at != std::string::npos)
    words.replace(at, 1, character_references(lacking_characters(sent, page)));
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

std::string refusal_text(std::string_view field, form_fault fault, std::string_view sent,
                         const code_page& page) {
  std::string text = "Refused: the value of " + html_text(field, page);
  if (fault != form_fault::none)
    text.append(" ").append(fault_words(fault, sent, page, fault_wording::value_refusal));
  return text + ". Nothing was changed.";
}

namespace {

std::string refusal_id(std::string_view field_id) { return std::string(field_id) + "-refusal"; }

}  // namespace

std::string refusal_markup(std::string_view text, std::string_view field_id) {
  std::string markup;
  append_pieces(markup, {"<font id=\"", refusal_id(field_id), "\" class=\"refusal\" color=red><b>",
                         text, "</b></font>"});
  return markup;
}

void write_refusal_line(line_writer& out, const refused_field& refusal, std::string_view field_id) {
  out.whole_line(refusal_markup(refusal.text, field_id) + "<br>");
}

std::string refused_field_attributes(std::string_view field_id, bool focused) {
  return " aria-invalid=\"true\" aria-describedby=\"" + refusal_id(field_id) + "\"" +
         (focused ? " autofocus" : "");
}

}  // namespace amw
