// file_helpers.h: number formatting, directory texts and small file operations.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/io_error.h"

namespace amw {

// Decimal digits of n, with a leading '-' when negative.
std::string int_to_text(int32_t n);

// The directory text ending with '/'; an empty text gives "/".
std::string with_trailing_separator(std::string_view directory);

// The directory that holds a directory text or a file name: "/a/b/" and "/a/f.cfg" give "/a/".
std::string parent_dir(std::string_view directory);

// True when a wildcard search for the name (which may hold '*' and '?') finds any entry,
// directories and dot files included, without regard to case.
[[nodiscard]] bool any_entry_matches(std::string_view name);

// True when the name (found without regard to case) is a regular file; directories, symbolic
// links and other kinds of entry do not count.
[[nodiscard]] bool plain_file_exists(const std::string& name);
// The same for the name exactly as given: for a name already found on disk.
[[nodiscard]] bool is_plain_file(const std::string& exact_name);

// Copies the bytes of source into destination (made anew: whatever had its name, a link
// included, is removed first, never written through); false when the source
// cannot be opened, the destination cannot be created, or a write stores less than asked.
[[nodiscard]] bool copy_file(const std::string& source, const std::string& destination);

// Deletes the file; false when that did not work (a missing file included).
[[nodiscard]] bool erase_file(const std::string& name);

// "Cant <operation> <file's name>: <strerror>", e.g. "Cant create am-nam.new: File exists".
std::string failure_text(std::string_view operation, std::string_view file, int error_number);
std::string failure_text(const io_error& failure);

// True when the named file exists and can be opened for reading.
[[nodiscard]] bool file_readable(const std::string& name);

}  // namespace amw
