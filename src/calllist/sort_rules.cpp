// sort_rules.cpp: reading, writing and setting a client's calls list filter.
#include "calllist/sort_rules.h"

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "calllist/calls_list_keys.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "platform/safe_open.h"
#include "platform/unique_fd.h"
#include "store/file_helpers.h"
#include "store/file_replacement.h"
#include "text/text.h"
#include "text/utf8.h"
#include "web/cross_site.h"
#include "web/failure_page.h"

namespace amw {

// A whole decimal number of at most nine digits, so that no page or row count overflows.
std::optional<size_t> count_in_text(std::string_view text) {
  size_t number = 0;
  if (text.empty() || text.size() > 9) return std::nullopt;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

namespace {

constexpr std::string_view file_prefix = "sortrule.sem.";
constexpr std::string_view voice_record_key = "list_voice_record=";
constexpr std::string_view voice_call_key = "list_voice_call=";
constexpr std::string_view data_call_key = "list_data_call=";
constexpr std::string_view target_key = "list_target=";
constexpr std::string_view newest_first_key = "list_newest_first=";
constexpr std::string_view rows_key = "list_rows=";
constexpr std::string_view search_key = "list_search=";
constexpr std::string_view page_key = "list_page=";
constexpr std::string_view hide_no_message_key = "list_hide_no_message=";
constexpr std::string_view search_utf8_key = "list_search_utf8=";
constexpr size_t rules_lines = 10;
constexpr size_t search_utf8_line = 9;
// The characters a search may hold: its line of the file in the code page.
constexpr size_t search_room = max_text_length - search_key.size();

// The flag of a line is the character right after its key; the key itself is not checked.
bool flag_after(const std::string& line, std::string_view key) {
  return line.size() > key.size() && line[key.size()] == '1';
}

std::string_view flag_text(bool flag) { return flag ? "1" : "0"; }

std::string text_after(const std::string& line, std::string_view key) {
  return line.size() > key.size() ? line.substr(key.size()) : "";
}

// One of the page sizes, else 0 (all rows).
size_t page_size_in(std::string_view text) {
  std::optional<size_t> rows = count_in_text(text);
  if (rows && std::ranges::find(page_sizes, *rows) != std::end(page_sizes)) return *rows;
  return 0;
}

size_t page_in(std::string_view text) {
  return std::max<size_t>(1, count_in_text(text).value_or(1));
}

// The search of the file: its tenth line where that holds well-formed UTF-8 that fits,
// otherwise the seventh, in the code page.
std::string search_in(const std::string& code_page_line, const std::string& utf8_line,
                      const code_page& page) {
  if (utf8_line.starts_with(search_utf8_key)) {
    std::string text = utf8_line.substr(search_utf8_key.size());
    std::optional<std::u32string> characters = decode_utf8(text);
    if (!text.empty() && characters && characters->size() <= search_room) return text;
  }
  std::string text;
  for (unsigned char byte : text_after(code_page_line, search_key))
    append_utf8(text, unicode_of(page, byte));
  return text;
}

sort_rules read_sort_rules_file(const std::string& name, const code_page& page) {
  sort_rules rules;
  // The front end writes this file itself, always under this exact name: a link or anything
  // but a regular file in its place was not made here.
  unique_fd descriptor = open_regular_file(name, O_RDONLY | O_NOFOLLOW);
  // Only a client without a file is new; one whose file cannot be read (a link, a directory)
  // gets the defaults of a file of before.
  if (!descriptor) return errno == ENOENT ? new_client_sort_rules() : sort_rules{};
  line_reader file(std::move(descriptor), name);
  std::string lines[rules_lines];
  size_t read = 0;
  // Only the UTF-8 search may be longer than 255 bytes; the other lines are cut as ever.
  while (read < rules_lines && file.next_whole_line(lines[read])) {
    if (read != search_utf8_line) cut_text_in_place(lines[read]);
    ++read;
  }
  rules.list_voice_record = flag_after(lines[0], voice_record_key);
  rules.list_voice_call = flag_after(lines[1], voice_call_key);
  rules.list_data_call = flag_after(lines[2], data_call_key);
  rules.list_target = text_after(lines[3], target_key);
  rules.list_newest_first = flag_after(lines[4], newest_first_key);
  rules.list_rows = page_size_in(text_after(lines[5], rows_key));
  rules.list_search = search_in(lines[6], lines[search_utf8_line], page);
  rules.list_page = page_in(text_after(lines[7], page_key));
  rules.list_hide_no_message = flag_after(lines[8], hide_no_message_key);
  return rules;
}

}  // namespace

size_t requested_page(const form_fields& input) {
  return count_in_text(input.encoded(calls_keys::page_shown)).value_or(0);
}

void keep_page_shown(page_after_change& page, size_t shown) {
  if (shown == 0) return;
  if (!page.query.empty()) page.query.push_back('&');
  page.query.append(calls_keys::page_shown).append("=").append(std::to_string(shown));
}

sort_rules new_client_sort_rules() {
  sort_rules rules;
  rules.list_newest_first = true;
  rules.list_rows = page_sizes[0];
  return rules;
}

std::optional<std::string> sort_rules_file_name(const request_context& context) {
  const std::string& address = context.request.remote_addr;
  if (address.find(path_separator) != std::string::npos) return std::nullopt;
  return context.calls.directory + std::string(file_prefix) + address;
}

sort_rules read_sort_rules(const request_context& context) {
  std::optional<std::string> name = sort_rules_file_name(context);
  if (!name) return new_client_sort_rules();
  try {
    return read_sort_rules_file(*name, *context.config.machine_code_page);
  } catch (const io_error&) {
    return {};  // opened but not readable (a directory of that name): the defaults
  }
}

namespace {

void write_sort_rules_file(const std::string& name, const std::string& directory,
                           const sort_rules& rules, const code_page& page) {
  // One lock for all sort rules files of a directory, so that no lock file is left behind
  // per client address.
  file_replacement file(name, directory + "." + std::string(name_part(name)) + ".new", std::nullopt,
                        directory + ".sortrules.lock");
  line_writer& output = file.writer();
  output.line(std::string(voice_record_key).append(flag_text(rules.list_voice_record)));
  output.line(std::string(voice_call_key).append(flag_text(rules.list_voice_call)));
  output.line(std::string(data_call_key).append(flag_text(rules.list_data_call)));
  output.line(std::string(target_key).append(rules.list_target));
  output.line(std::string(newest_first_key).append(flag_text(rules.list_newest_first)));
  output.line(std::string(rows_key).append(std::to_string(rules.list_rows)));
  std::optional<std::u32string> search = decode_utf8(rules.list_search);
  std::optional<std::string> search_bytes =
      search ? to_code_page(page, *search) : std::optional<std::string>();
  output.line(std::string(search_key).append(search_bytes.value_or("")));
  output.line(std::string(page_key).append(std::to_string(rules.list_page)));
  output.line(std::string(hide_no_message_key).append(flag_text(rules.list_hide_no_message)));
  if (!search_bytes) output.whole_line(std::string(search_utf8_key).append(rules.list_search));
  // Without an old file to keep, a commit fails only by throwing.
  static_cast<void>(file.commit());
}

}  // namespace

outcome write_sort_rules(const request_context& context, const sort_rules& rules) {
  std::optional<std::string> name = sort_rules_file_name(context);
  if (!name) return outcome::main_page();
  // A directory or a link in place of the file (or of its new file or lock) was not made here:
  // it is told, and nothing is written through it.
  try {
    write_sort_rules_file(*name, context.calls.directory, rules, *context.config.machine_code_page);
  } catch (const io_error& failure) {
    return outcome::warning(failure_text(failure));
  }
  return outcome::changed();
}

namespace {

// Reads the order, rows and search fields; the fault of the search, if any.
form_fault read_list_choices(const form_fields& choices, sort_rules& rules) {
  rules.list_newest_first = choices.encoded("order") == "newest";
  rules.list_rows = page_size_in(choices.encoded("rows"));
  form_value search = decode_form_text(choices.encoded("search"), search_room);
  rules.list_search = std::move(search.text);
  return search.fault;
}

}  // namespace

requested_sort_rules sort_rules_from_query(const form_fields& query, const code_page& page) {
  sort_rules rules;
  rules.list_voice_call = query.mentions("display=voice");
  rules.list_voice_record = query.mentions("display=recvoice");
  rules.list_data_call = query.mentions("display=data");
  rules.list_hide_no_message = query.mentions("hide=nomessage");
  form_fields::running_value target_field = query.value_running_up_to("target=", "&order=");
  form_fault search_fault = read_list_choices(target_field.rest, rules);
  if (search_fault != form_fault::none)
    return {rules, search_fault, "search", std::string(target_field.rest.encoded("search"))};
  if (!target_field.value) return {rules, form_fault::none, {}, {}};
  form_value target =
      decode_form_value(*target_field.value, page, max_text_length - target_key.size());
  if (target.fault != form_fault::none)
    return {rules, target.fault, "target", std::string(*target_field.value)};
  if (target.text != "All targets" && target.text != "All")
    rules.list_target = std::move(target.text);
  return {rules, form_fault::none, {}, {}};
}

outcome set_list_page(request_context& context, const form_fields& input) {
  if (refuse_cross_site(context, "listpage")) return outcome::main_page();
  if (!sort_rules_file_name(context)) return outcome::main_page();
  sort_rules rules = read_sort_rules(context);
  rules.list_page = page_in(input.encoded(calls_keys::list_page));
  outcome written = write_sort_rules(context, rules);
  if (written.what != outcome::kind::changed) return written;
  // On to the page in the address, where Back and bookmarks find it.
  keep_page_shown(written.page, rules.list_page);
  return written;
}

}  // namespace amw
