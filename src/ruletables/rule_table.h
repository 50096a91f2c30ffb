// rule_table.h: the answering machine's three rule tables and the rules for reading them.
//
// The caller rules (ansamat.nam), the port table (ansamat.prt) and the remote actions
// (ansamat.act) are pipe-separated text files in the data directory, one entry a line. The
// answering machine owns them; the front end lists them and switches one thing in them, the
// active flag of an entry. The three tables differ only in the values of their rule_table
// description below, so the code that splits, lists and toggles them is written once.
//
// A line is empty, a comment (first character '#'), a line beginning with a space (listed,
// never switched), or an entry: fields separated by '|', the last field taking the rest of
// the line. An entry's key is its first field; entries are named by their key only.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "web/request_context.h"

namespace amw {

struct rule_table {
  std::string_view file_name;       // the table in the data directory
  std::string_view new_file_name;   // the replacement, written completely before it goes in
  std::string_view old_file_name;   // the table as it was before the latest toggle
  size_t field_count;               // fields per entry line
  size_t flag_field;                // the active flag, counted from 1
  size_t log_field;                 // the field a toggle's log line names, counted from 1
  std::string_view switch_off_log;  // + field + "\"."
  std::string_view switch_on_log;   // + field + "\"."
  std::string_view open_failure;    // told (log and warning) when the table cannot be opened
  std::string_view keep_failure;    // ... when the previous table cannot be kept as the old file
  std::string_view missing_table_line;  // the list page's line in place of the rows
};

inline constexpr rule_table caller_rules_table = {
    .file_name = "ansamat.nam",
    .new_file_name = "am-nam.new",
    .old_file_name = "am-nam.old",
    .field_count = 9,
    .flag_field = 7,
    .log_field = 2,
    .switch_off_log = "Deaktivating callerrules for \"",
    .switch_on_log = "Aktivating callerrules for \"",
    .open_failure = "Cant open ansamat.nam",
    .keep_failure = "Cant rename (write) ansamat.nam",
    .missing_table_line = "<b>File ANSAMAT.NAM not found !</b>",
};

inline constexpr rule_table port_table = {
    .file_name = "ansamat.prt",
    .new_file_name = "am-prt.new",
    .old_file_name = "am-prt.old",
    .field_count = 9,
    .flag_field = 7,
    .log_field = 2,
    .switch_off_log = "Deaktivating port \"",
    .switch_on_log = "Aktivating port \"",
    .open_failure = "Cant open ansamat.prt",
    .keep_failure = "Cant rename (write) ansamat.prt",
    .missing_table_line = "<b>File ANSAMAT.PRT not found !</b>",
};

// The flag is the last field here. The misspelt failure texts are what users and scripts
// watching the log have always seen.
inline constexpr rule_table remote_actions_table = {
    .file_name = "ansamat.act",
    .new_file_name = "am-act.new",
    .old_file_name = "am-act.old",
    .field_count = 6,
    .flag_field = 6,
    .log_field = 1,
    .switch_off_log = "Deaktivating remote action for \"",
    .switch_on_log = "Aktivating remote action for \"",
    .open_failure = "Cant open ansamat.act",
    .keep_failure = "Cant reacte (write) ansamat.act",
    .missing_table_line = "<b>File ANSAMAT.ACT not found !</b>",
};

// The table's path and those of its companion files in the data directory.
std::string table_path(const web_config& settings, const rule_table& table);
std::string new_file_path(const web_config& settings, const rule_table& table);
std::string old_file_path(const web_config& settings, const rule_table& table);

// Splits a line into n fields (n >= 1): each of the first n-1 fields is the text before the
// next '|' (empty, with nothing consumed, when no '|' is left); the last field is the whole
// rest of the line, further '|' included.
std::vector<std::string> split_table_line(std::string_view line, size_t n);
// The same fields as views into the line, in a vector the caller reuses: a list of many
// lines then allocates nothing per line.
void split_table_fields(std::string_view line, size_t n, std::vector<std::string_view>& fields);

// Joins fields with '|': the inverse of split_table_line for a line with every separator.
std::string join_table_fields(const std::vector<std::string>& fields);

// The key of an entry line: the text before its first '|', empty when it has none.
std::string_view table_key(std::string_view line);

// A line that the lists skip: empty, or a comment.
bool skipped_by_lists(std::string_view line);

// A line that a toggle copies unchanged, whatever its key: empty, a comment, or beginning
// with a space.
bool kept_by_toggle(std::string_view line);

// The active flag within the flag field: the text up to a further '|'. Where the flag is the
// last field, text after it ("1|note") is the answering machine's and is carried along.
std::string_view flag_text(std::string_view flag_field);

// True when a line, read whole, is an entry line of the key: one that a toggle may switch,
// whose key on the line as the list pages see it (its first 255 characters) is the key. So
// a link of a list page always reaches the entry it shows.
bool is_entry_of(std::string_view line, std::string_view key);

// True when the flag field marks the entry active ("1").
bool is_active(std::string_view flag_field);

// Calls row for the fields of every listed line of the table, in file order. When the table
// cannot be opened it writes the table's missing-table line to the response, logs the
// open-failure line and returns.
void for_each_listed_entry(request_context& context, const rule_table& table,
                           const std::function<void(const std::vector<std::string_view>&)>& row);

}  // namespace amw
