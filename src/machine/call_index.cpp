// call_index.cpp: reading, rewriting and listing call index files.
#include "machine/call_index.h"

#include <fcntl.h>
#include <strings.h>

#include "platform/paths.h"
#include "platform/unique_fd.h"
#include "store/file_replacement.h"
#include "text/text.h"

namespace amw {

namespace {

constexpr size_t record_lines = 8;

// The new file of an index rewrite.
std::string new_index_name(const std::string& path) {
  return std::string(directory_part(path)) + "." + std::string(name_part(path)) + ".new";
}

}  // namespace

call_kind kind_of(const call_record& record) {
  if (record.voice) return record.has_recording() ? call_kind::voice_record : call_kind::voice_call;
  return record.has_recording() ? call_kind::none : call_kind::data_call;
}

namespace {

// The call number that line 6 names: "CALL" (in any case), four digits, then '.' or the
// line's end. Anything else ("CALL10005.WAV", "CALL12") names no call and leaves it empty,
// so that no link of the row names another call.
void assign_call_number(const std::string& file_name, std::string& call_number) {
  constexpr std::string_view prefix = "CALL";
  constexpr size_t number_end = prefix.size() + 4;
  const bool named = file_name.size() >= number_end &&
                     strncasecmp(file_name.data(), prefix.data(), prefix.size()) == 0 &&
                     is_call_number(std::string_view(file_name).substr(prefix.size(), 4)) &&
                     (file_name.size() == number_end || file_name[number_end] == '.');
  if (named)
    call_number.assign(file_name, prefix.size(), 4);
  else
    call_number.clear();
}

// Fills every field of the record, reusing the room its strings already have: a listing of
// many calls then allocates next to nothing per call.
void parse_call_record(line_reader& file, call_record& record) {
  std::string* text_fields[] = {&record.caller,   &record.call_date, &record.call_time,
                                &record.rec_time, &record.target,    &record.file_name};
  for (std::string* field : text_fields) {
    if (!file.next_line(*field)) field->clear();
  }
  std::string line;  // the flags: short enough to stay in the string itself
  record.heard = !(file.next_line(line) && line == "0");
  record.all_lines = file.next_line(line);
  record.voice = record.all_lines && line == "0";
  assign_call_number(record.file_name, record.call_number);
}

}  // namespace

// Call files are the answering machine's; a symbolic link in their place is not one of them
// and is never followed out of the directory.
std::optional<call_record> read_call_record(const std::string& path) {
  line_reader file(path, line_reader::links::refuse);
  if (!file.is_open()) return std::nullopt;
  call_record record;
  parse_call_record(file, record);
  return record;
}

call_record_reader::call_record_reader(std::string directory)
    : directory_(std::move(directory)),
      opened_(open_file(directory_.empty() ? "." : directory_, O_RDONLY | O_DIRECTORY)) {}

bool call_record_reader::read(std::string_view name, call_record& record) {
  int base = opened_ ? opened_.get() : AT_FDCWD;
  size_t name_start = opened_ ? directory_.size() : 0;
  path_.assign(directory_).append(name);
  line_reader file(base, path_.c_str() + name_start, path_, buffer_, line_reader::links::refuse);
  if (!file.is_open()) return false;
  parse_call_record(file, record);
  return true;
}

namespace {

// Apart from the listing, so that the reader's buffer takes stack only when there are records:
// an empty directory's count then stays within the stack pages that the start touched.
[[gnu::noinline]] void visit_call_records(const std::string& directory, const name_list& names,
                                          const std::function<void(const call_record&)>& visit) {
  call_record_reader reader(directory);
  call_record record;
  for (std::string_view name : names) {
    if (reader.read(name, record)) visit(record);
  }
}

}  // namespace

void for_each_call_record(const std::string& directory,
                          const std::function<void(const call_record&)>& visit) {
  name_list names = scan_call_index(directory);
  if (names.empty()) return;  // no directory to open for the records
  visit_call_records(directory, names, visit);
}

namespace {

enum class flag_change { invert, set_heard, set_new };

// The rewrite of lines 7 and 8 under the call lock; a flag set or cleared that is so already
// leaves the file alone (the replacement is rolled back).
bool rewrite_heard_flag(const std::string& path, flag_change change) {
  file_replacement replacement(path, new_index_name(path), std::nullopt,
                               call_lock_name(std::string(directory_part(path))));
  line_reader file(replacement.target(), line_reader::links::refuse);
  if (!file.is_open()) return false;
  line_writer& output = replacement.writer();
  bool was_heard = true;  // a record without line 7 reads as heard
  // Lines 7 and 8 as read (255 characters) decide, as they do for every reader of the record.
  auto flag_line = [&](size_t number, std::string_view text) -> std::string_view {
    if (number != 7) return cut_text(text) == "0" ? "0" : "1";
    was_heard = cut_text(text) != "0";
    if (change == flag_change::invert) return was_heard ? "0" : "1";
    return change == flag_change::set_heard ? "1" : "0";
  };
  std::string line;
  size_t number = 0;
  while (file.next_whole_line(line)) {
    ++number;
    output.whole_line(number == 7 || number == 8 ? flag_line(number, line) : line);
  }
  const bool already = change == flag_change::set_heard ? was_heard : !was_heard;
  if (change != flag_change::invert && number >= 7 && already) return true;
  for (++number; number <= record_lines; ++number)
    output.whole_line(number == 7 || number == 8 ? flag_line(number, "") : "");
  return replacement.commit();
}

}  // namespace

bool change_heard_flag(const std::string& path) {
  return rewrite_heard_flag(path, flag_change::invert);
}

bool set_heard_flag(const std::string& path) {
  return rewrite_heard_flag(path, flag_change::set_heard);
}

bool clear_heard_flag(const std::string& path) {
  return rewrite_heard_flag(path, flag_change::set_new);
}

// One lock for the directory, so that deleted calls leave no lock files behind.
std::string call_lock_name(const std::string& directory) { return directory + ".callindex.lock"; }

name_list scan_call_index(const std::string& directory) {
  return search_directory(directory + "*.idx", entry_kind::ordinary_files);
}

bool is_call_number(std::string_view text) {
  if (text.size() != 4) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string call_file_name(const std::string& directory, std::string_view call_number,
                           std::string_view extension) {
  std::string name = directory + "CALL";
  name.append(call_number);
  name.append(extension);
  return name_on_disk(name);
}

}  // namespace amw
