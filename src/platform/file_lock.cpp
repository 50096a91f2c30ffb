// file_lock.cpp: flock on a lock file, waiting through interruptions.
#include "platform/file_lock.h"

#include <sys/file.h>

#include <cerrno>

#include "platform/retry.h"
#include "platform/safe_open.h"

namespace amw {

std::variant<file_lock, file_lock::failure> file_lock::take(const std::string& lock_file) {
  unique_fd descriptor = open_own_file(lock_file, O_RDWR | O_CREAT);
  if (!descriptor) return failure{failure::step::open, errno};
  if (retry_interrupted([&] { return ::flock(descriptor.get(), LOCK_EX); }) != 0)
    return failure{failure::step::lock, errno};
  return file_lock(std::move(descriptor));
}

}  // namespace amw
