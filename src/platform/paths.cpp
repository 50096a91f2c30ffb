// paths.cpp: path conversion and case-insensitive name lookup.
#include "platform/paths.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "platform/directory_stream.h"

namespace amw {

std::string native_path(std::string_view configured) {
  std::string path(configured);
  std::replace(path.begin(), path.end(), '\\', path_separator);
  return path;
}

std::string program_directory() {
  char buffer[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return {};
  return std::string(directory_part(std::string_view(buffer, static_cast<size_t>(length))));
}

std::string_view directory_part(std::string_view name) {
  size_t slash = name.rfind(path_separator);
  return slash == std::string_view::npos ? std::string_view() : name.substr(0, slash + 1);
}

std::string_view name_part(std::string_view name) {
  size_t slash = name.rfind(path_separator);
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

std::string name_on_disk(std::string_view name) {
  std::string given(name);
  struct stat info;
  if (given.empty() || lstat(given.c_str(), &info) == 0) return given;

  std::string directory(directory_part(name));
  std::string wanted(name_part(name));
  directory_stream listing(directory);
  if (!listing) return given;
  // Several entries may differ only in case; the first in name order is taken, so the
  // choice does not depend on the order the file system delivers them in.
  std::string found;
  while (dirent* entry = listing.next()) {
    if (strcasecmp(entry->d_name, wanted.c_str()) == 0 && (found.empty() || found > entry->d_name))
      found = entry->d_name;
  }
  return found.empty() ? given : directory + found;
}

}  // namespace amw
