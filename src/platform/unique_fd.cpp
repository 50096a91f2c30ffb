// unique_fd.cpp: opening and closing the descriptors of the programs.
#include "platform/unique_fd.h"

#include <unistd.h>

namespace amw {

unique_fd& unique_fd::operator=(unique_fd&& other) noexcept {
  if (this != &other) {
    reset();
    descriptor_ = other.release();
  }
  return *this;
}

bool unique_fd::close() {
  int descriptor = release();
  // After an EINTR Linux has closed the descriptor already: it is never closed twice.
  return descriptor < 0 || ::close(descriptor) == 0;
}

void unique_fd::reset() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
}

int unique_fd::release() {
  int descriptor = descriptor_;
  descriptor_ = -1;
  return descriptor;
}

unique_fd open_file(const std::string& path, int flags, mode_t mode) {
  return unique_fd(::open(path.c_str(), flags | O_CLOEXEC, mode));
}

unique_fd open_file_at(int directory, const char* name, int flags) {
  return unique_fd(::openat(directory, name, flags | O_CLOEXEC));
}

}  // namespace amw
