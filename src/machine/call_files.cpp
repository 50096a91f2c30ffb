// call_files.cpp: moving call files, by rename or by a copy flushed to disk.
#include "machine/call_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "machine/call_index.h"
#include "platform/paths.h"
#include "platform/unique_fd.h"
#include "store/file_helpers.h"

namespace amw {

bool holds_call(const std::string& directory, std::string_view call_number) {
  return any_entry_matches(directory + "CALL" + std::string(call_number) + ".*");
}

namespace {

// False when the file or directory cannot be opened or flushed.
[[nodiscard]] bool flush_to_disk(const std::string& path) {
  unique_fd opened = open_file(path.empty() ? "." : path, O_RDONLY);
  return opened && ::fsync(opened.get()) == 0;
}

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// A rename that keeps an existing destination where asked. A file system that cannot rename
// without replacing is checked just before the plain rename.
bool rename_file(const std::string& source, const std::string& destination,
                 existing_file existing) {
  if (existing == existing_file::replace) return ::rename(source.c_str(), destination.c_str()) == 0;
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (exists(destination)) {
    errno = EEXIST;
    return false;
  }
  return ::rename(source.c_str(), destination.c_str()) == 0;
}

}  // namespace

bool is_call_file(std::string_view name) {
  if (name.size() != 12 || strncasecmp(name.data(), "CALL", 4) != 0 ||
      !is_call_number(name.substr(4, 4)))
    return false;
  for (std::string_view extension : call_extensions)
    if (strncasecmp(name.data() + 8, extension.data(), extension.size()) == 0) return true;
  return false;
}

bool same_entry(const std::string& a, const std::string& b) {
  struct stat first, second;
  if (::stat(a.empty() ? "." : a.c_str(), &first) != 0) return false;
  if (::stat(b.empty() ? "." : b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool move_file(const std::string& source, const std::string& destination, existing_file existing) {
  if (rename_file(source, destination, existing)) return true;
  if (errno != EXDEV) return false;
  // Across file systems rename says EXDEV before it looks for the source: a missing member
  // must not cost the destination a file of the same name.
  if (!plain_file_exists(source)) return false;
  if (existing == existing_file::keep && exists(destination)) return false;
  if (!copy_file(source, destination) || !flush_to_disk(destination) ||
      !flush_to_disk(std::string(directory_part(destination)))) {
    ::unlink(destination.c_str());
    return false;
  }
  ::unlink(source.c_str());  // a failure to delete is passed over, as for every delete
  return true;
}

}  // namespace amw
