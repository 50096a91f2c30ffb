// file_lock.cpp: flock on a lock file, waiting through interruptions.
#include "platform/file_lock.h"

#include <sys/file.h>

#include <cerrno>

#include "platform/retry.h"
#include "platform/safe_open.h"

namespace amw {

std::variant<file_lock, file_lock::failure> file_lock::take(const std::string& lock_file,
                                                            waiting how) {
  unique_fd descriptor = open_own_file(lock_file, O_RDWR | O_CREAT);
  if (!descriptor) return failure{failure::step::open, errno};
  int operation = how == waiting::wait ? LOCK_EX : LOCK_EX | LOCK_NB;
  if (retry_interrupted([&] { return ::flock(descriptor.get(), operation); }) != 0)
    return failure{failure::step::lock, errno};
  return file_lock(std::move(descriptor));
}

}  // namespace amw
