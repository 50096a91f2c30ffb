// config_keys.cpp: the key table of ansamatweb.cfg and the reading of one line.
#include "config/config_keys.h"

#include <algorithm>
#include <variant>

#include "config/value_kinds.h"
#include "platform/paths.h"
#include "store/file_helpers.h"

namespace amw {

// Takes the key as the table spells it, with its '=', such as "notify_kinds=". The first match is
// enough: read_value drops a key's old refusal before it reads the key's next line, so a key has
// one refusal at most, that of its last line.
std::optional<std::string> web_config::refusal_of(std::string_view key) const {
  for (const key_refusal& refusal : refusals)
    if (refusal.key == key) return refusal.line;
  return std::nullopt;
}

namespace {

// The setting a key fills, of the type its kind reads.
using config_field =
    std::variant<std::string web_config::*, std::chrono::seconds web_config::*, bool web_config::*,
                 std::uint64_t web_config::*, std::vector<std::string> web_config::*,
                 std::vector<command_word> web_config::*>;

// One row of the table. The kind decides which reader runs and which of the later fields count; a
// row leaves the others at their defaults, and read_typed_value does not look at them for that
// kind.
struct config_key {
  std::string_view name;
  value_kind kind;
  config_field field;
  long least = 0, most = 0;                    // seconds and kibibytes
  choices allowed{};                           // choice and choice list
  placeholders command = placeholders::taken;  // command line
  std::string_view what{};                     // argument: what the refusal calls it
};

// One maker a kind, so that a kind is never paired with a setting of another type.
constexpr config_key text_key(std::string_view name, std::string web_config::*field) {
  return {name, value_kind::text, field};
}
// Fills the same type of setting as text_key, so the variant cannot tell the two apart: the kind
// alone sends the value through directory_value, which adds the trailing separator and treats an
// empty value in its own way.
constexpr config_key directory_key(std::string_view name, std::string web_config::*field) {
  return {name, value_kind::directory, field};
}
// The bounds are handed to read_seconds as they stand. A row has to give both, since the defaults
// of 0 and 0 would leave no useful range.
constexpr config_key seconds_key(std::string_view name, std::chrono::seconds web_config::*field,
                                 long least, long most) {
  return {name, value_kind::seconds, field, least, most};
}
constexpr config_key kibibytes_key(std::string_view name, std::uint64_t web_config::*field,
                                   long least, long most) {
  return {name, value_kind::kibibytes, field, least, most};
}
constexpr config_key boolean_key(std::string_view name, bool web_config::*field) {
  return {name, value_kind::boolean, field};
}
// Takes no rule: read_ip_address_list gives back a plain list, so no refusal is recorded for such
// a key.
constexpr config_key ip_address_list_key(std::string_view name,
                                         std::vector<std::string> web_config::*field) {
  return {name, value_kind::ip_address_list, field};
}
constexpr config_key mail_address_key(std::string_view name, std::string web_config::*field) {
  return {name, value_kind::mail_address, field};
}
constexpr config_key mail_address_list_key(std::string_view name,
                                           std::vector<std::string> web_config::*field) {
  return {name, value_kind::mail_address_list, field};
}
// Named initialisers step over the bounds and the choices, which a command line does not use. The
// rule says whether placeholders may stand in the line: notify_command= takes them,
// transcribe_command= does not.
constexpr config_key command_line_key(std::string_view name,
                                      std::vector<command_word> web_config::*field,
                                      placeholders rule) {
  return {.name = name, .kind = value_kind::command_line, .field = field, .command = rule};
}
constexpr config_key language_code_key(std::string_view name, std::string web_config::*field) {
  return {name, value_kind::language_code, field};
}
constexpr config_key argument_key(std::string_view name, std::string web_config::*field,
                                  std::string_view what) {
  return {.name = name, .kind = value_kind::argument, .field = field, .what = what};
}
// The two zeros only fill the places of the bounds, so that the choices land in their own field.
constexpr config_key choice_key(std::string_view name, std::string web_config::*field,
                                choices allowed) {
  return {name, value_kind::choice, field, 0, 0, allowed};
}
constexpr config_key choice_list_key(std::string_view name,
                                     std::vector<std::string> web_config::*field, choices allowed) {
  return {name, value_kind::choice_list, field, 0, 0, allowed};
}

// The session timeout takes any whole number, as it always has; what is no number is 0.
constexpr long most_seconds = 0x7fffffffL;
// Upper bound of notify_command_timeout=, whose lower bound is 1.
constexpr long most_command_seconds = 3600;  // the longest backoff: beyond it, a hang
constexpr long most_transcribe_seconds = 3600;
constexpr long most_attachment_kib = 1048576;  // 1 GiB: beyond any mail server
// The words notify_attach= may name, one of them at a time; notify_kinds= takes a list from the
// words below.
constexpr std::string_view attachment_forms[] = {"mp3", "wav", "none"};
constexpr std::string_view call_kinds[] = {"recordings", "voice", "data"};

// The keys in the order they are tested. None is a prefix of another.
constexpr config_key config_keys[] = {
    directory_key(data_dir_key, &web_config::ansamat_path),
    directory_key("trashcan_path=", &web_config::trashcan_path),
    directory_key("amw_log_path=", &web_config::amw_log_path),
    text_key("amw_calls_log=", &web_config::amw_calls_log),
    text_key("welcome_wav_path=", &web_config::welcome_wav_path),
    text_key("ringing_wav_path=", &web_config::ringing_wav_path),
    text_key("cgi_exe_name=", &web_config::cgi_exe_name_amweb),
    text_key("cgi_exe_name_amweb=", &web_config::cgi_exe_name_amweb),
    text_key("cgi_exe_name_caller=", &web_config::cgi_exe_name_caller),
    text_key("cgi_exe_name_ports=", &web_config::cgi_exe_name_ports),
    text_key("cgi_exe_name_remote=", &web_config::cgi_exe_name_remote),
    text_key("cgi_exe_name_config=", &web_config::cgi_exe_name_config),
    text_key("voice_call_pic=", &web_config::voice_call_pic),
    text_key("voice_record_pic=", &web_config::voice_record_pic),
    text_key("data_call_pic=", &web_config::data_call_pic),
    text_key("caller1_pic=", &web_config::caller1_pic),
    text_key("caller0_pic=", &web_config::caller0_pic),
    text_key("port1_pic=", &web_config::port1_pic),
    text_key("port0_pic=", &web_config::port0_pic),
    text_key("remote1_pic=", &web_config::remote1_pic),
    text_key("remote0_pic=", &web_config::remote0_pic),
    text_key("call_delete_pic=", &web_config::call_delete_pic),
    text_key("delete_trashcan_pic=", &web_config::delete_trashcan_pic),
    text_key("trashcan_pic=", &web_config::trashcan_pic),
    text_key("calls_log_pic=", &web_config::calls_log_pic),
    text_key("play_call_pic=", &web_config::play_call_pic),
    text_key("restore_pic=", &web_config::restore_pic),
    text_key("menu_call_list_pic=", &web_config::menu_call_list_pic),
    text_key("menu_caller_pic=", &web_config::menu_caller_pic),
    text_key("menu_ports_pic=", &web_config::menu_ports_pic),
    text_key("menu_config_pic=", &web_config::menu_config_pic),
    text_key("menu_remote_pic=", &web_config::menu_remote_pic),
    text_key("menu_logout_pic=", &web_config::menu_logout_pic),
    text_key("logout_link=", &web_config::logout_link),
    text_key("html_table_color=", &web_config::html_table_color),
    text_key("html_body_line=", &web_config::html_body_line),
    seconds_key("session_timeout=", &web_config::session_timeout, -most_seconds, most_seconds),
    text_key("amw_user=", &web_config::amw_user),
    text_key(password_key, &web_config::amw_password),
    text_key("mp3_encoder=", &web_config::mp3_encoder),
    text_key("free_access_for_ip=", &web_config::free_access_for_ip),
    text_key("amw_code_page=", &web_config::amw_code_page),
    boolean_key("amw_log_settings=", &web_config::amw_log_settings),
    ip_address_list_key("trusted_proxy=", &web_config::trusted_proxy),
    directory_key("amw_state_path=", &web_config::amw_state_path),
    mail_address_list_key("notify_mail_to=", &web_config::notify_mail_to),
    mail_address_key("notify_mail_from=", &web_config::notify_mail_from),
    choice_list_key("notify_kinds=", &web_config::notify_kinds, {"kinds", call_kinds}),
    choice_key("notify_attach=", &web_config::notify_attach, {"forms", attachment_forms}),
    kibibytes_key("notify_max_attachment=", &web_config::notify_max_attachment_kib, 0,
                  most_attachment_kib),
    text_key("notify_sendmail=", &web_config::notify_sendmail),
    text_key("notify_link=", &web_config::notify_link),
    command_line_key("notify_command=", &web_config::notify_command, placeholders::taken),
    seconds_key("notify_command_timeout=", &web_config::notify_command_timeout, 1,
                most_command_seconds),
    boolean_key("notify_no_message=", &web_config::notify_no_message),
    command_line_key("transcribe_command=", &web_config::transcribe_command, placeholders::none),
    language_code_key("transcribe_language=", &web_config::transcribe_language),
    seconds_key("transcribe_timeout=", &web_config::transcribe_timeout, 1, most_transcribe_seconds),
    argument_key("transcribe_model=", &web_config::transcribe_model, "a folder or a model name"),
    boolean_key("transcribe_download=", &web_config::transcribe_download),
};

// One untouched web_config, built at the first call and kept until the program ends. Defaults are
// copied from it, so each stands in one place only, the struct itself, and the key table need not
// repeat it.
const web_config& defaults() {
  static const web_config settings;
  return settings;
}

template <typename T>
using field_pointer = T web_config::*;

// T must be the very type the row's field holds: std::get throws std::bad_variant_access for
// another one. The makers above keep kind and type together, so a new kind needs a maker and a
// case in read_typed_value that agree on T.
template <typename T>
field_pointer<T> field_of(const config_key& key) {
  return std::get<field_pointer<T>>(key.field);
}

// Needs no look at the kind: visit hands over the member pointer with its own type, and the same
// member is copied from the defaults. For session_timeout= that is a number of seconds, for
// notify_command= a vector of words.
void set_default(web_config& settings, const config_key& key) {
  std::visit([&](auto field) { settings.*field = defaults().*field; }, key.field);
}

// Rebuilds the line as it was configured and adds the reason. The key's name already ends with
// '=', so a refused value "maybe" of notify_no_message= gives "notify_no_message=maybe: " and then
// the reason.
void refuse(web_config& settings, const config_key& key, std::string_view value,
            const refused& refusal) {
  std::string line(key.name);
  line.append(value).append(": ").append(refusal.why);
  settings.refusals.push_back({key.name, std::move(line)});
}

// The value read into the key's setting, or its default and the refusal.
template <typename T>
void take(web_config& settings, const config_key& key, std::string_view value, value_read<T> read) {
  // T comes from the reader's return type, which therefore has to match the row's field. A refused
  // value puts the default back rather than leaving what an earlier line set: after a good line
  // and then a bad one for the same key, the default is in force.
  if (auto* refusal = std::get_if<refused>(&read)) {
    set_default(settings, key);
    refuse(settings, key, value, *refusal);
  } else {
    settings.*field_of<T>(key) = std::move(std::get<T>(read));
  }
}

// An empty directory value counts as absent: it is not the root. The data directory then
// comes from ANSAMAT (or is unknown), the trashcan is disabled, the log directory becomes
// the data directory once loading is done.
std::string directory_value(const config_key& key, std::string_view value,
                            const std::string& environment_dir) {
  if (!value.empty()) return with_trailing_separator(native_path(value));
  // Variants are equal when they hold the same type and the same member pointer, so this picks out
  // the ansamat_path row among the directory keys. An empty line for it also undoes an earlier one
  // that named a directory.
  return key.field == config_field(&web_config::ansamat_path) ? environment_dir : std::string();
}

// Reached from read_value with a value that is not empty, so the readers called here are not asked
// what an empty one means. The switch has no default: a kind without a case would leave the
// setting as it was and record nothing.
void read_typed_value(web_config& settings, const config_key& key, std::string_view value) {
  switch (key.kind) {
    // read_value has stored these two kinds itself before it would come here.
    case value_kind::text:
    case value_kind::directory:
      return;  // read as written
    case value_kind::seconds:
      return take(settings, key, value, read_seconds(value, key.least, key.most));
    case value_kind::kibibytes:
      return take(settings, key, value, read_kibibytes(value, key.least, key.most));
    case value_kind::boolean:
      return take(settings, key, value, read_boolean(value));
    case value_kind::ip_address_list:
      settings.*field_of<std::vector<std::string>>(key) = read_ip_address_list(value);
      return;
    case value_kind::mail_address:
      return take(settings, key, value, read_mail_address(value));
    case value_kind::mail_address_list: {
      // Unlike take, this keeps what the reader returned even when there is a refusal: the items
      // are stored and the refusal is recorded beside them, so one line can both set the list and
      // be reported.
      mail_address_list list = read_mail_address_list(value);
      settings.*field_of<std::vector<std::string>>(key) = std::move(list.items);
      if (list.refusal) refuse(settings, key, value, *list.refusal);
      return;
    }
    case value_kind::command_line:
      return take(settings, key, value, read_command_line(value, key.command));
    case value_kind::choice:
      return take(settings, key, value, read_choice(value, key.allowed));
    case value_kind::choice_list:
      return take(settings, key, value, read_choice_list(value, key.allowed));
    case value_kind::language_code:
      return take(settings, key, value, read_language_code(value));
    case value_kind::argument:
      return take(settings, key, value, read_argument(value, key.what));
  }
}

// Handles what differs by kind before any parsing. An empty value means an empty string for text,
// directory_value's answer for a directory, and the default for all other kinds, without a
// refusal.
void read_value(web_config& settings, const config_key& key, std::string_view value,
                const std::string& environment_dir) {
  // Comes first, before any branch, so that the last line of a key decides its refusal as well as
  // its value: a good or empty line after a refused one clears the report, and a second refused
  // one replaces it.
  std::erase_if(settings.refusals,
                [&](const key_refusal& refusal) { return refusal.key == key.name; });
  if (key.kind == value_kind::text)
    (settings.*field_of<std::string>(key)).assign(value);  // into the default's room
  else if (key.kind == value_kind::directory)
    settings.*field_of<std::string>(key) = directory_value(key, value, environment_dir);
  else if (value.empty())
    set_default(settings, key);
  else
    read_typed_value(settings, key, value);
}

}  // namespace

// Splits at the first '=' and keeps it in the name: "session_timeout=600" has it at position 15,
// so the name is the first 16 characters and the value "600". Later '=' signs belong to the value.
// A line without '=' gives npos, which plus 1 wraps to 0: the name is empty, matches no key, and
// the line is passed over in silence, as is one with an unknown key.
void read_config_line(web_config& settings, std::string_view line,
                      const std::string& environment_dir) {
  // Each key ends with its only '=' and none is a prefix of another, so a line begins with a
  // key exactly when its text up to the first '=' is the key: one comparison of lengths
  // rules out most keys.
  std::string_view name = line.substr(0, line.find('=') + 1);
  // The '=' in each name keeps "cgi_exe_name=" apart from "cgi_exe_name_amweb=". Those two rows
  // fill the same setting, so whichever line comes later in the file wins.
  for (const config_key& key : config_keys) {
    if (name != key.name) continue;
    // With nothing after the '=', substr starts at the line's end and gives an empty value, which
    // read_value expects.
    read_value(settings, key, line.substr(key.name.size()), environment_dir);
    return;
  }
}

}  // namespace amw
