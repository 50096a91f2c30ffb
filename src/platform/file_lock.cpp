// file_lock.cpp: flock on a lock file, waiting through interruptions.
#include "platform/file_lock.h"

#include <sys/file.h>

#include <cerrno>

namespace amw {

std::variant<file_lock, file_lock::failure> file_lock::take(const std::string& lock_file) {
  unique_fd descriptor = open_file(lock_file, O_RDWR | O_CREAT | O_NOCTTY, 0644);
  if (!descriptor) return failure{failure::step::open, errno};
  while (::flock(descriptor.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return failure{failure::step::lock, errno};
  }
  return file_lock(std::move(descriptor));
}

}  // namespace amw
