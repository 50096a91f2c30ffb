// safe_open.cpp: no links followed for writing, regular files only, no wait on a FIFO.
#include "platform/safe_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/retry.h"

namespace amw {

namespace {

// The descriptor when it is a regular file (what fstat says of it in info); otherwise none,
// errno saying what it was.
unique_fd only_regular(unique_fd file, struct stat& info) {
  if (!file) return file;
  if (::fstat(file.get(), &info) != 0) return unique_fd();
  if (S_ISREG(info.st_mode)) return file;
  file.reset();
  errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
  return unique_fd();
}

}  // namespace

unique_fd open_own_file(const std::string& path, int flags) {
  // O_NONBLOCK keeps a FIFO from making the open wait; writes to a regular file ignore it.
  struct stat info;
  return only_regular(
      open_file(path, flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, created_file_mode), info);
}

unique_fd create_new_file(const std::string& path) {
  ::unlink(path.c_str());  // a link, or what a writer that died left behind
  return open_file(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, created_file_mode);
}

// Reads of a regular file ignore O_NONBLOCK, so the flag stays: one system call less for
// each of the many small files a page reads.
unique_fd open_regular_file(const std::string& path, int flags) {
  struct stat info;
  return open_regular_file(path, flags, info);
}

unique_fd open_regular_file(const std::string& path, int flags, struct stat& info) {
  return only_regular(open_file(path, flags | O_NONBLOCK | O_NOCTTY), info);
}

std::string read_own_file_start(const std::string& path, size_t limit) {
  unique_fd descriptor = open_regular_file(path, O_RDONLY | O_NOFOLLOW);
  if (!descriptor) return {};
  std::string content(limit, '\0');
  size_t have = 0;
  while (have < content.size()) {
    ssize_t count = retry_interrupted(
        [&] { return ::read(descriptor.get(), content.data() + have, content.size() - have); });
    if (count <= 0) break;
    have += static_cast<size_t>(count);
  }
  content.resize(have);
  return content;
}

}  // namespace amw
