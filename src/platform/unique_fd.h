// unique_fd.h: a file descriptor with one owner, closed when the owner goes.
//
// Every descriptor the programs open is held in one of these, so no path out of a function
// (an early return, an io_error) leaves one open, and whoever holds a plain int descriptor
// knows that it only borrows it. Every descriptor is opened close-on-exec: the shell and the
// encoder the programs start never inherit one.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <string>

namespace amw {

class unique_fd {
 public:
  // Holds no descriptor.
  unique_fd() = default;
  // Takes ownership of the descriptor; a negative one (a failed open) holds none.
  explicit unique_fd(int descriptor) : descriptor_(descriptor < 0 ? -1 : descriptor) {}
  ~unique_fd() { reset(); }
  unique_fd(unique_fd&& other) noexcept : descriptor_(other.release()) {}
  unique_fd& operator=(unique_fd&& other) noexcept;
  unique_fd(const unique_fd&) = delete;
  unique_fd& operator=(const unique_fd&) = delete;

  explicit operator bool() const { return descriptor_ >= 0; }
  // The descriptor, to be borrowed for a call; -1 when none is held.
  int get() const { return descriptor_; }

  // Closes the descriptor now; false (errno set) when the close reports a failure, as one of
  // a file written through NFS may. The descriptor is gone either way.
  [[nodiscard]] bool close();
  // Closes the descriptor, if any, where a failure of the close cannot lose anything: the file
  // was only read, or is being removed.
  void reset();
  // Hands the descriptor over to the caller, who must close it.
  [[nodiscard]] int release();

 private:
  int descriptor_ = -1;
};

// Opens the path with the flags (O_CLOEXEC added) and, with O_CREAT, the mode. Holds nothing,
// errno set, when the open fails.
[[nodiscard]] unique_fd open_file(const std::string& path, int flags, mode_t mode = 0);
// The same for a name relative to an open directory (or AT_FDCWD), borrowed for the call.
[[nodiscard]] unique_fd open_file_at(int directory, const char* name, int flags);

}  // namespace amw
