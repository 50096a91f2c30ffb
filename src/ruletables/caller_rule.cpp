// caller_rule.cpp: reading a sent caller form, checking it, and forming the table line.
#include "ruletables/caller_rule.h"

#include <algorithm>
#include <array>
#include <span>

#include "platform/ascii.h"
#include "platform/paths.h"
#include "ruletables/caller_pages.h"
#include "ruletables/list_page.h"
#include "ruletables/rule_table.h"
#include "text/html.h"
#include "text/text.h"
#include "web/request.h"

namespace amw {

namespace {

// The table's values of the reaction choices, in their order.
constexpr std::string_view reaction_values[] = {"*", "0", "1", "2", "3"};
constexpr std::string_view default_value = "*";
constexpr std::string_view default_choice = "Default";

struct sent_field {
  std::string_view name;
  std::string caller_form_fields::*field;
};

constexpr sent_field sent_fields[] = {
    {"number", &caller_form_fields::number},     {"name", &caller_form_fields::name},
    {"welcome", &caller_form_fields::welcome},   {"ringing", &caller_form_fields::ringing},
    {"callb", &caller_form_fields::callback},    {"react", &caller_form_fields::reaction},
    {"maxrec", &caller_form_fields::max_record}, {"adelay", &caller_form_fields::answer_delay},
};

void take_sent_field(caller_form_fields& form, const form_pair& pair, const code_page& page) {
  for (const sent_field& sent : sent_fields) {
    if (sent.name != pair.encoded_name) continue;
    form_value value = decode_form_value(pair.encoded_value, page);
    if (value.fault != form_fault::none)
      form.unreadable.push_back({sent.name, value.fault, std::string(pair.encoded_value)});
    form.*sent.field = std::move(value.text);
  }
}

// A stored value as the form shows it: "*" is the empty field.
std::string shown_value(std::string_view stored) {
  return stored == default_value ? std::string() : std::string(stored);
}

// A stored sound path as the form's choice: the offered file of that name, found without
// regard to case as the machine finds it; a file that is not offered keeps its own name.
std::string shown_sound(std::string_view stored, const std::string& configured_directory) {
  if (stored == default_value) return std::string(default_choice);
  const std::string file = ascii_lowered(sound_file_part(stored));
  for (std::string_view offered : offered_sound_files(configured_directory))
    if (ascii_lowered(offered) == file) return std::string(offered);
  return std::string(sound_file_part(stored));
}

std::string shown_reaction(std::string_view stored) {
  auto value = std::find(std::begin(reaction_values), std::end(reaction_values), stored);
  if (value == std::end(reaction_values)) return std::string(stored);
  return std::string(reaction_choices[value - std::begin(reaction_values)]);
}

// A form field as the table stores it, or why it cannot be stored.
struct stored_field {
  std::string text;
  std::string fault;           // empty: stored
  bool fault_escaped = false;  // the fault's words are markup already (fault_words)
};

stored_field refused(std::string_view sent, std::string_view fault) {
  return {std::string(sent), std::string(fault)};
}

// Why a typed text cannot stand in a field of the line; empty when it can.
std::string_view text_fault(std::string_view text) {
  if (text.find('|') != std::string_view::npos) return "may not hold \"|\"";
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f) return "may not hold control characters";
  return {};
}

stored_field stored_text(std::string_view sent) { return refused(sent, text_fault(sent)); }

stored_field stored_or_default(std::string_view sent) {
  if (sent.empty()) return {std::string(default_value), {}};
  return stored_text(sent);
}

// The key: a line beginning with '#' would be a comment, and the machine dials what it holds.
stored_field stored_number(std::string_view sent, bool refused_as_existing) {
  stored_field number = stored_text(sent);
  if (!number.fault.empty()) return number;
  if (sent.empty()) return refused(sent, "may not be empty");
  if (sent.front() == '#') return refused(sent, "may not begin with \"#\"");
  if (sent.find_first_not_of("0123456789+*#") != std::string_view::npos)
    return refused(sent, "may hold only digits, \"+\", \"*\" and \"#\"");
  if (refused_as_existing) return refused(sent, "has a rule already");
  return number;
}

// "Default" (or nothing) or a whole number from 0 to 9999, stored without leading zeros.
stored_field stored_time(std::string_view sent) {
  if (sent.empty() || sent == default_choice) return {std::string(default_value), {}};
  constexpr std::string_view fault = "must be Default or a number from 0 to 9999";
  if (sent.find_first_not_of("0123456789") != std::string_view::npos) return refused(sent, fault);
  const std::string_view digits = sent.substr(std::min(sent.find_first_not_of('0'), sent.size()));
  if (digits.size() > 4) return refused(sent, fault);
  return {digits.empty() ? "0" : std::string(digits), {}};
}

// Only a file the form offered: the path stored is the configured directory's, never the
// client's.
stored_field stored_sound(std::string_view sent, const std::string& configured_directory) {
  if (sent == default_choice) return {std::string(default_value), {}};
  for (std::string_view offered : offered_sound_files(configured_directory))
    if (offered == sent) return {configured_directory + std::string(offered), {}};
  return refused(sent, "is not one of the sound files offered");
}

stored_field stored_reaction(std::string_view sent) {
  auto choice = std::find(std::begin(reaction_choices), std::end(reaction_choices), sent);
  if (choice == std::end(reaction_choices)) return refused(sent, "is not one of the reactions");
  return {std::string(reaction_values[choice - std::begin(reaction_choices)]), {}};
}

// A field of the form: its label, its name in the form, its place in the line (counted from
// 1), whether its text is typed (not chosen), what is stored.
struct checked_field {
  std::string_view label;
  std::string_view sent_name;
  size_t place;
  bool typed;
  stored_field stored;
};

// A value the form could not read is refused for that, whatever else holds.
void refuse_unreadable(std::span<checked_field> fields, const caller_form_fields& form,
                       const code_page& page) {
  for (const unreadable_field& sent : form.unreadable)
    for (checked_field& field : fields)
      if (field.sent_name == sent.name)
        field.stored = {
            {}, fault_words(sent.fault, sent.sent, page, fault_wording::rule_field), true};
}

// The longest typed field not refused yet takes the blame for a line that is too long.
void refuse_long_line(std::span<checked_field> fields, size_t line_length) {
  if (line_length <= max_text_length) return;
  checked_field* longest = nullptr;
  for (checked_field& field : fields)
    if (field.typed && (!longest || field.stored.text.size() > longest->stored.text.size()))
      longest = &field;
  if (longest && longest->stored.fault.empty())
    longest->stored.fault = "makes the rule longer than 255 characters";
}

}  // namespace

name_list offered_sound_files(const std::string& configured_directory) {
  // The path goes into a field of a rule's line: one that would split the line ('|'), break
  // it (a control byte) or leave no room for the line's separators is not offered, and so is
  // refused when sent.
  constexpr size_t separators = 8;
  name_list offered;
  for (std::string_view name :
       search_directory(native_path(configured_directory) + "*.wav", entry_kind::ordinary_files)) {
    std::string path = configured_directory + std::string(name);
    if (text_fault(path).empty() && path.size() + separators <= max_text_length) offered.add(name);
  }
  return offered;
}

caller_form_fields parse_caller_form(const form_fields& form, const code_page& page) {
  caller_form_fields fields;
  for (std::string* unsent : {&fields.welcome, &fields.ringing, &fields.reaction}) unsent->clear();
  fields.mode = form.value(caller_keys::save_rule);
  for (const form_pair& pair : form.pairs()) take_sent_field(fields, pair, page);
  return fields;
}

caller_form_fields form_of_rule(const std::vector<std::string>& fields,
                                const web_config& settings) {
  caller_form_fields form;
  form.mode = "change";
  form.number = fields[0];
  form.name = fields[1];
  form.welcome = shown_sound(fields[2], settings.welcome_wav_path);
  form.reaction = shown_reaction(fields[3]);
  form.max_record = shown_value(fields[4]);
  form.answer_delay = shown_value(fields[5]);
  form.ringing = shown_sound(fields[7], settings.ringing_wav_path);
  form.callback = shown_value(fields[8]);
  return form;
}

checked_rule check_caller_rule(const caller_form_fields& form, const web_config& settings,
                               std::string_view flag, bool number_exists) {
  // In the order of the form, so the messages read as the form does.
  std::array<checked_field, 9> fields = {{
      {"Phone number of caller", "number", 1, true,
       stored_number(form.number, number_exists && form.mode == "add")},
      {"Presented string", "name", 2, true, stored_text(form.name)},
      {"Welcome Soundfile", "welcome", 3, false,
       stored_sound(form.welcome, settings.welcome_wav_path)},
      {"Ringing Soundfile", "ringing", 8, false,
       stored_sound(form.ringing, settings.ringing_wav_path)},
      {"Callback number", "callb", 9, true, stored_or_default(form.callback)},
      {"Reaction", "react", 4, false, stored_reaction(form.reaction)},
      {"Max Record Time", "maxrec", 5, false, stored_time(form.max_record)},
      {"Answer Delay", "adelay", 6, false, stored_time(form.answer_delay)},
      {"", "", 7, false, {std::string(flag), {}}},
  }};
  refuse_unreadable(fields, form, *settings.machine_code_page);
  std::vector<std::string> line_fields(fields.size());
  for (const checked_field& field : fields) line_fields[field.place - 1] = field.stored.text;
  checked_rule rule{join_table_fields(line_fields), {}};
  refuse_long_line(fields, rule.line.size());
  for (const checked_field& field : fields) {
    if (field.stored.fault.empty()) continue;
    const std::string fault = field.stored.fault_escaped
                                  ? field.stored.fault
                                  : html_text(field.stored.fault, *settings.machine_code_page);
    rule.refusals.push_back({field.sent_name, std::string(field.label) + ": " + fault + "."});
  }
  if (!rule.refusals.empty()) rule.line.clear();
  return rule;
}

}  // namespace amw
