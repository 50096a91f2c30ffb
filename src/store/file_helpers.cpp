// file_helpers.cpp: small helpers every program shares.
#include "store/file_helpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/directory.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "platform/safe_open.h"
#include "platform/unique_fd.h"
#include "text/text.h"

namespace amw {

std::string int_to_text(int32_t n) { return std::to_string(n); }

// The text is cut a second time after the separator is added, since that addition can take it past
// the length cut_text allows.
std::string with_trailing_separator(std::string_view directory) {
  std::string text(cut_text(directory));
  if (text.empty() || text.back() != path_separator) text.push_back(path_separator);
  cut_text_in_place(text);
  return text;
}

std::string parent_dir(std::string_view directory) {
  // The last character goes first, whatever it is, so that a trailing '/' does not stop the loop
  // at once: "/a/b/" becomes "/a/b" and then "/a/". A name without any '/' and "/" itself both
  // give an empty text.
  if (!directory.empty()) directory.remove_suffix(1);
  while (!directory.empty() && directory.back() != path_separator) directory.remove_suffix(1);
  return std::string(directory);
}

bool any_entry_matches(std::string_view name) {
  if (name.empty()) return false;
  if (name.find_first_of("*?") == std::string_view::npos) {
    // A plain name: a direct look, then the look without regard to case.
    if (::access(std::string(name).c_str(), F_OK) == 0) return true;
  }
  // Reached by patterns and by plain names access() did not find, such as one written in another
  // case or a link whose target is gone.
  return !search_directory(name, entry_kind::any_entry).empty();
}

bool plain_file_exists(const std::string& name) { return is_plain_file(name_on_disk(name)); }

bool is_plain_file(const std::string& exact_name) {
  struct stat info;
  // lstat looks at the link itself where stat would follow it, so a link to a regular file gives
  // false.
  return ::lstat(exact_name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool copy_file(const std::string& source, const std::string& destination) {
  // A link in place of a file is not copied through: what it points to is not ours.
  unique_fd input = open_file(name_on_disk(source), O_RDONLY | O_NOFOLLOW);
  if (!input) return false;
  // Made only once the source is open, so a missing source leaves an existing destination
  // untouched.
  unique_fd output = create_new_file(destination);
  if (!output) return false;
  std::string block(256 * 1024, '\0');
  bool complete = true;
  for (;;) {
    ssize_t count = read_some(input.get(), block.data(), block.size());
    // A failed read throws, unlike the other failures here, which return false.
    if (count < 0) throw_io_error("read", source);
    if (count == 0) break;
    if (!write_all(output.get(), std::string_view(block.data(), static_cast<size_t>(count)))) {
      complete = false;  // disk full, or the destination failed otherwise
      break;
    }
  }
  input.reset();
  // Some file systems report a failed write only at close, so its result counts towards the
  // copy's.
  if (!output.close()) complete = false;
  return complete;
}

// unlink removes a link itself, not what it points to.
bool erase_file(const std::string& name) { return ::unlink(name_on_disk(name).c_str()) == 0; }

std::string failure_text(std::string_view operation, std::string_view file, int error_number) {
  std::string text("Cant ");
  text.append(operation).append(" ").append(name_part(file)).append(": ");
  return text.append(std::strerror(error_number));
}

std::string failure_text(const io_error& failure) {
  return failure_text(failure.operation(), failure.file(), failure.error_number());
}

// The descriptor is a temporary, closed again before the function returns; actually opening the
// file tests the access this process really has.
bool file_readable(const std::string& name) {
  return static_cast<bool>(open_regular_file(name_on_disk(name), O_RDONLY));
}

}  // namespace amw
