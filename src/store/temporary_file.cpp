// temporary_file.cpp: create, flush, rename or remove one file beside its target.
#include "store/temporary_file.h"

#include <unistd.h>

#include <cerrno>

#include "platform/io_error.h"
#include "platform/safe_open.h"

namespace amw {

int temporary_file::create() {
  descriptor_ = create_new_file(path_);
  if (!descriptor_) throw_io_error("create", path_);
  // Set only after success: when create() throws, the destructor leaves the path alone.
  owned_ = true;
  return descriptor_.get();
}

void temporary_file::finish() {
  // Flushed before any rename, so that a crash cannot leave the target's name on incomplete
  // content.
  if (::fsync(descriptor_.get()) != 0) throw_io_error("fsync", path_);
  if (!descriptor_.close()) throw_io_error("close", path_);
}

bool temporary_file::rename_to(const std::string& target) {
  if (::rename(path_.c_str(), target.c_str()) != 0) return false;
  // From here on the path may name another writer's file, which remove() must not delete.
  owned_ = false;
  return true;
}

void temporary_file::remove() {
  if (!owned_) return;
  const int error = errno;
  descriptor_.reset();
  ::unlink(path_.c_str());
  owned_ = false;
  errno = error;
}

}  // namespace amw
