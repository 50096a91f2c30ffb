// file_lock.cpp: flock on a lock file, waiting through interruptions.
#include "platform/file_lock.h"

#include <sys/file.h>

#include <cerrno>

#include "platform/retry.h"
#include "platform/safe_open.h"

namespace amw {

namespace {
void (*action_before_waiting)() = nullptr;
}  // namespace

void file_lock::before_waiting(void (*action)()) { action_before_waiting = action; }

// A lock nobody holds costs one flock, as before; only a lock held elsewhere runs the action.
std::variant<file_lock, file_lock::failure> file_lock::take(const std::string& lock_file,
                                                            waiting how) {
  // Never written, so its kind does not matter: no fstat. A link is not followed, and a
  // directory in its place cannot be opened for writing.
  unique_fd descriptor = open_file(lock_file, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY,
                                   created_file_mode);
  if (!descriptor) return failure{failure::step::open, errno};
  if (retry_interrupted([&] { return ::flock(descriptor.get(), LOCK_EX | LOCK_NB); }) == 0)
    return file_lock(std::move(descriptor));
  if (how == waiting::give_up || errno != EWOULDBLOCK) return failure{failure::step::lock, errno};
  if (action_before_waiting != nullptr) action_before_waiting();
  if (retry_interrupted([&] { return ::flock(descriptor.get(), LOCK_EX); }) != 0)
    return failure{failure::step::lock, errno};
  return file_lock(std::move(descriptor));
}

}  // namespace amw
