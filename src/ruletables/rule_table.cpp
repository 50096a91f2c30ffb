// rule_table.cpp: splitting table lines, the line kinds, and reading a table for a list.
#include "ruletables/rule_table.h"

#include "text/text.h"

namespace amw {

// Splits the lines of a rule table, decides which are listed or switched, and walks a table for
// the list pages. for_each_listed_entry drops the lines skipped_by_lists names, splits the rest
// and hands the fields to the row callback. is_entry_of builds on the same line test, through
// kept_by_toggle, to match an entry to a key.
std::string table_path(const web_config& settings, const rule_table& table) {
  return settings.ansamat_path + std::string(table.file_name);
}

std::string new_file_path(const web_config& settings, const rule_table& table) {
  return settings.ansamat_path + std::string(table.new_file_name);
}

std::string old_file_path(const web_config& settings, const rule_table& table) {
  return settings.ansamat_path + std::string(table.old_file_name);
}

void split_table_fields(std::string_view line, size_t n, std::vector<std::string_view>& fields) {
  fields.clear();
  std::string_view rest = line;
  // The result has n fields whatever the line holds, so callers may index up to n - 1. With n = 3,
  // "a|b|c|d" gives "a", "b" and "c|d", while "a" gives two empty fields and then "a".
  for (size_t k = 1; k < n; ++k) {
    size_t bar = rest.find('|');
    if (bar == std::string_view::npos) {
      fields.emplace_back();
      continue;
    }
    fields.push_back(rest.substr(0, bar));
    rest.remove_prefix(bar + 1);
  }
  fields.push_back(rest);
}

std::vector<std::string> split_table_line(std::string_view line, size_t n) {
  std::vector<std::string_view> views;
  split_table_fields(line, n, views);
  // Copies the views into strings, so the fields no longer depend on the line.
  return std::vector<std::string>(views.begin(), views.end());
}

std::string join_table_fields(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t k = 0; k < fields.size(); ++k) {
    if (k > 0) line.push_back('|');
    line += fields[k];
  }
  return line;
}

std::string_view table_key(std::string_view line) {
  size_t bar = line.find('|');
  // Agrees with split_table_fields, which also leaves the first of several fields empty when there
  // is no '|'.
  return bar == std::string_view::npos ? std::string_view() : line.substr(0, bar);
}

bool skipped_by_lists(std::string_view line) { return line.empty() || line.front() == '#'; }

bool kept_by_toggle(std::string_view line) { return skipped_by_lists(line) || line.front() == ' '; }

bool is_entry_of(std::string_view line, std::string_view key) {
  // An entry of the key begins with it: the one look most lines of a long table get, at the
  // key's last character first, where numbers of one length differ most.
  if (line.size() < key.size() || (!key.empty() && line[key.size() - 1] != key.back()) ||
      !line.starts_with(key))
    return false;
  // Only a line that passed the cheap test is cut. If the cut removes the first '|', table_key
  // gives an empty key and a longer key does not match.
  std::string_view seen = cut_text(line);
  return !kept_by_toggle(seen) && table_key(seen) == key;
}

std::string_view flag_text(std::string_view flag_field) {
  // Without a '|', find gives npos and substr keeps the whole field.
  return flag_field.substr(0, flag_field.find('|'));
}

bool is_active(std::string_view flag_field) { return flag_text(flag_field) == "1"; }

void for_each_listed_entry(request_context& context, const rule_table& table,
                           const std::function<void(const std::vector<std::string_view>&)>& row) {
  line_reader file(table_path(context.config, table));
  if (!file.is_open()) {
    context.response.line(table.missing_table_line);
    context.log.write(std::string("Error - ").append(table.open_failure).append(" !"));
    return;
  }
  std::string line;
  std::vector<std::string_view> fields;
  while (file.next_line(line)) {
    if (skipped_by_lists(line)) continue;
    split_table_fields(line, table.field_count, fields);
    // The views point into line, which the next read overwrites, so row must copy whatever it
    // keeps.
    row(fields);
  }
}

}  // namespace amw
