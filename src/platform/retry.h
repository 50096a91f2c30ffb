// retry.h: a system call retried when a signal interrupts it, written once.
#pragma once

#include <cerrno>

namespace amw {

// Calls the system call until it ends for another reason than a signal (EINTR), and returns
// what it returned last: a negative result with errno set is its own failure.
template <typename system_call>
auto retry_interrupted(system_call call) {
  auto result = call();
  while (result < 0 && errno == EINTR) result = call();
  return result;
}

}  // namespace amw
