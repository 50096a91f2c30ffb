// file_update.h: changing one of the answering machine's files from a request, or telling why
// not.
//
// The sequence every editor follows: the file must be there before its lock is taken; it is
// read under the lock, so that a change that finished a moment ago is not lost; the new
// content goes through a file_replacement with the previous file kept as the old file. Any
// step that fails is told with the warning line and logged, and the file stays as it was.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "store/file_replacement.h"

namespace amw {

struct file_update {
  std::string target;
  std::string new_file;
  std::string old_file;
  std::string_view cannot_open;  // the problem told when the file cannot be read
  std::string_view cannot_keep;  // ... and when the previous file cannot be kept as the old
};

// Reads the current file and writes the new content through the replacement; false to leave
// the file as it is, with nothing written.
using file_edit = std::function<bool(line_reader& current, file_replacement& replacement)>;

// What an update came to: the file replaced, left as it was, or the problem that stopped it.
struct [[nodiscard]] update_result {
  bool replaced = false;
  std::string problem;  // told with the warning outcome when not empty
  bool failed() const { return !problem.empty(); }
};

// Runs the edit under the file's lock and, when it wrote, makes its content the file. A file
// that cannot be opened, a previous file that cannot be kept, and a lock or new file that
// cannot be made ("Cant create am-nam.new: File exists") are returned as the problem.
[[nodiscard]] update_result update_file(const file_update& update, const file_edit& edit);

}  // namespace amw
