// sort_rules.cpp: reading, writing and setting a client's calls list filter.
#include "calllist/sort_rules.h"

#include "common/cross_site.h"
#include "common/file_replacement.h"
#include "common/text.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "platform/unique_fd.h"

namespace amw {

namespace {

constexpr std::string_view file_prefix = "sortrule.sem.";
constexpr std::string_view voice_record_key = "list_voice_record=";
constexpr std::string_view voice_call_key = "list_voice_call=";
constexpr std::string_view data_call_key = "list_data_call=";
constexpr std::string_view target_key = "list_target=";

// The flag of a line is the character right after its key; the key itself is not checked.
bool flag_after(const std::string& line, std::string_view key) {
  return line.size() > key.size() && line[key.size()] == '1';
}

std::string_view flag_text(bool flag) { return flag ? "1" : "0"; }

sort_rules read_sort_rules_file(const std::string& name) {
  sort_rules rules;
  // The front end writes this file itself, always under this exact name.
  line_reader file(open_file(name, O_RDONLY), name);
  if (!file.is_open()) return rules;
  std::string lines[4];
  for (std::string& line : lines) file.next_line(line);
  rules.list_voice_record = flag_after(lines[0], voice_record_key);
  rules.list_voice_call = flag_after(lines[1], voice_call_key);
  rules.list_data_call = flag_after(lines[2], data_call_key);
  rules.list_target = lines[3].size() > target_key.size() ? lines[3].substr(target_key.size()) : "";
  return rules;
}

}  // namespace

std::optional<std::string> sort_rules_file_name(const request_context& context) {
  const std::string& address = context.request.remote_addr;
  if (address.find(path_separator) != std::string::npos) return std::nullopt;
  return context.calls.directory + std::string(file_prefix) + address;
}

sort_rules read_sort_rules(const request_context& context) {
  std::optional<std::string> name = sort_rules_file_name(context);
  if (!name) return {};
  try {
    return read_sort_rules_file(*name);
  } catch (const io_error&) {
    return {};  // opened but not readable (a directory of that name): the defaults
  }
}

void write_sort_rules(const request_context& context, const sort_rules& rules) {
  std::optional<std::string> name = sort_rules_file_name(context);
  if (!name) return;
  const std::string& directory = context.calls.directory;
  // One lock for all sort rules files of a directory, so that no lock file is left behind
  // per client address.
  file_replacement file(*name, directory + "." + std::string(name_part(*name)) + ".new",
                        std::nullopt, directory + ".sortrules.lock");
  line_writer& output = file.writer();
  output.line(std::string(voice_record_key).append(flag_text(rules.list_voice_record)));
  output.line(std::string(voice_call_key).append(flag_text(rules.list_voice_call)));
  output.line(std::string(data_call_key).append(flag_text(rules.list_data_call)));
  output.line(std::string(target_key).append(rules.list_target));
  // Without an old file to keep, a commit fails only by throwing.
  static_cast<void>(file.commit());
}

requested_sort_rules sort_rules_from_query(std::string_view query, const code_page& page) {
  sort_rules rules;
  rules.list_voice_call = query.find("display=voice") != std::string_view::npos;
  rules.list_voice_record = query.find("display=recvoice") != std::string_view::npos;
  rules.list_data_call = query.find("display=data") != std::string_view::npos;
  constexpr std::string_view target_field = "target=";
  size_t at = query.find(target_field);
  if (at == std::string_view::npos) return {rules};
  form_value target = decode_form_value(query.substr(at + target_field.size()), page,
                                        max_text_length - target_key.size());
  if (target.fault != form_fault::none) return {rules, target.fault};
  if (target.text != "All targets" && target.text != "All")
    rules.list_target = std::move(target.text);
  return {rules};
}

void set_sort_rules(request_context& context, std::string_view form) {
  context.log.write("Set new sorting rules. (" + context.request.query_string + ")");
  if (refuse_cross_site(context, "sorting")) return;
  requested_sort_rules requested = sort_rules_from_query(form, *context.config.machine_code_page);
  if (requested.fault == form_fault::control_byte) {
    context.log.write("Sorting rules refused: the target holds a control character.");
    return;
  }
  if (requested.fault != form_fault::none) refuse_form_value(context, "target", requested.fault);
  if (!sort_rules_file_name(context)) {
    context.log.write("Sorting rules not stored: the client address cannot name a file.");
    return;
  }
  write_sort_rules(context, requested.rules);
  context.change.emplace();
}

}  // namespace amw
