// file_lock.h: the lock that serialises the writers of one file or one directory.
//
// A lock is flock on a lock file of its own, beside what it guards: the lock file is never
// renamed or replaced, so every writer locks the same file, and a writer that dies releases
// its lock with its descriptor. The lock file is opened close-on-exec, so no command a writer
// starts holds the lock after the writer is gone.
#pragma once

#include <string>
#include <variant>

#include "platform/unique_fd.h"

namespace amw {

class file_lock {
 public:
  // Why a lock could not be taken: the lock file could not be opened (or created), or not
  // locked.
  struct failure {
    enum class step { open, lock };
    step failed;
    int error_number;
  };

  enum class waiting { wait, give_up };

  // Opens the lock file, creating it when missing, and waits until this process holds its
  // exclusive lock. With waiting::give_up a lock held by another process is a failure of the
  // lock step with EWOULDBLOCK at once; with waiting::wait the action set by before_waiting
  // runs first.
  [[nodiscard]] static std::variant<file_lock, failure> take(const std::string& lock_file,
                                                             waiting how = waiting::wait);

  // What the process does before it waits for a lock (the activity log hands its lines over,
  // so they are on disk however long the wait): one action for the process, none at first.
  static void before_waiting(void (*action)());

  // The lock is released when the lock goes.
  file_lock(file_lock&&) = default;
  file_lock& operator=(file_lock&&) = default;

 private:
  explicit file_lock(unique_fd descriptor) : descriptor_(std::move(descriptor)) {}

  unique_fd descriptor_;
};

}  // namespace amw
