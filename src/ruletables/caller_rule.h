// caller_rule.h: a caller rule as the edit form shows and sends it, and as the table holds it.
//
// The form speaks in its own choices ("Default", a sound file's name, "Busy"); the table in
// the answering machine's values ("*", the sound file's path, "1"). A sent form is checked
// field by field before anything is written: a value that would break the line, one the
// machine could misread, or a choice the form did not offer is refused with one message for
// its field.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/web_config.h"
#include "platform/directory.h"
#include "web/form_fields.h"
#include "web/form_value.h"

namespace amw {

// A sent field that could not be read into the code page: its name in the form, why not, and
// its value as it was sent (form-encoded), so that the form can show it again as typed.
struct unreadable_field {
  std::string_view name;
  form_fault fault;
  std::string sent;
};

// The fields of the caller form, in the machine's code page.
struct caller_form_fields {
  std::string mode = "add";  // "add": a new number; "change": the rule of the number
  std::string number;
  std::string name;
  std::string welcome = "Default";  // the name of an offered sound file, or "Default"
  std::string ringing = "Default";
  std::string callback;              // empty: the default
  std::string reaction = "Default";  // one of reaction_choices
  std::string max_record;            // empty or "Default": the default
  std::string answer_delay;
  // The sent fields that could not be read into the machine's code page (left empty above).
  std::vector<unreadable_field> unreadable;
};

// The form's reaction choices, in the order of the table's values "*", "0" to "3".
inline constexpr std::string_view reaction_choices[] = {"Default", "Normal", "Busy", "Refuse",
                                                        "Unavail."};

// The WAV files a configured sound directory offers, sorted by name (the directory used as
// configured: it ends with its own separator, and an empty value is the current directory).
// A file whose path holds '|' or a control byte, or is too long for a rule's line, is not
// offered.
name_list offered_sound_files(const std::string& configured_directory);

// The fields of a sent form: the text after "savecaller=", the mode first, then the
// percent-encoded fields, each decoded from UTF-8 into the code page. A field that is not
// sent is empty.
caller_form_fields parse_caller_form(const form_fields& form, const code_page& page);

// The form filled with the nine fields of a stored rule, to change it.
caller_form_fields form_of_rule(const std::vector<std::string>& fields, const web_config& settings);

// Why a field of the form was refused: its name (and id) in the form, and the message,
// escaped for the page.
struct field_refusal {
  std::string_view field;
  std::string text;
};

// A sent form checked against the table: the table line it makes, or why it is refused.
struct checked_rule {
  std::string line;                     // empty when refused
  std::vector<field_refusal> refusals;  // one per refused field, in the order of the form
};

// Checks the form and forms the rule's line with the given active flag. number_exists tells
// whether the table holds a rule of the number already, which "add" refuses.
checked_rule check_caller_rule(const caller_form_fields& form, const web_config& settings,
                               std::string_view flag, bool number_exists);

}  // namespace amw
